import QtQuick 2.15
import QtQuick.Controls 2.15

// A menu entry with room at both ends of its text, as desktop menus have (the style's entry starts its text a
// few pixels from the edge).
MenuItem {
    leftPadding: Theme.em
    rightPadding: Theme.em
}
