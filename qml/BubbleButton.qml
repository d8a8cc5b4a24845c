import QtQuick 2.15
import QtQuick.Controls 2.15

// An action of one message (下载, 打开, 播放…): a link-coloured word as wide as its text, so that a
// message's actions sit side by side in a narrow bubble. Never a Tab stop: the message list's Enter
// reaches it through the bubble.
Button {
    id: button
    flat: true
    focusPolicy: Qt.NoFocus
    padding: Math.round(Theme.gap / 2)
    leftPadding: Theme.gap
    rightPadding: Theme.gap
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    contentItem: Label {
        text: button.text
        textFormat: Text.PlainText
        color: button.enabled ? Theme.accent : Theme.muted
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
