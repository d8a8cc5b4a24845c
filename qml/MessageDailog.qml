import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15

// A small modal message with an optional question.
Dialog {
    id: dialog
    property string message: ""
    property bool question: false
    signal confirmed()

    modal: true
    // Takes the keyboard when open, so that Esc closes it.
    focus: true
    anchors.centerIn: Overlay.overlay
    width: Math.min(Theme.em * 25, parent ? parent.width - Theme.em * 2 : Theme.em * 25)
    standardButtons: Dialog.NoButton

    contentItem: ColumnLayout {
        spacing: Theme.em
        Label {
            Layout.fillWidth: true
            text: dialog.message
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            Button {
                visible: dialog.question
                text: qsTr("取消")
                onClicked: dialog.reject()
            }
            Button {
                text: qsTr("确定")
                highlighted: true
                onClicked: {
                    dialog.accept()
                    if (dialog.question)
                        dialog.confirmed()
                }
            }
        }
    }

    function show(title, text, asQuestion) {
        dialog.title = title
        dialog.message = text
        dialog.question = !!asQuestion
        open()
    }
}
