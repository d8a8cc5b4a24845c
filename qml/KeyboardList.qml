import QtQuick 2.15

// A list that is one stop of the Tab order (while it has rows): the arrows move through its rows, Enter or Space opens the
// current one. Its rows take no keyboard focus of their own.
ListView {
    id: list
    signal rowActivated(int row)

    // An empty list is no stop: there is nothing to show the keyboard on.
    activeFocusOnTab: count > 0
    keyNavigationEnabled: true
    highlightMoveDuration: 0
    // The keyboard's row, framed while the list has the keyboard.
    highlight: Rectangle {
        z: 2
        color: "transparent"
        border.color: Theme.accent
        border.width: 2
        visible: list.activeFocus
    }

    function activateCurrent() {
        if (currentIndex >= 0 && currentIndex < count)
            rowActivated(currentIndex)
    }

    Keys.onReturnPressed: activateCurrent()
    Keys.onEnterPressed: activateCurrent()
    Keys.onSpacePressed: activateCurrent()
}
