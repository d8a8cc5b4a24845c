import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Dialogs 1.3
import QtQuick.Layouts 1.15

// Where received and recorded files are kept ("savepath"; empty means the documents folder).
ColumnLayout {
    id: page
    property var session
    spacing: 10

    function load() {
        folder.text = session.backend.readSetting("openfiledialog", "savepath")
    }

    Component.onCompleted: load()

    // The chooser starts in the folder written in the field, else in the documents folder (the default),
    // never in the program's working folder.
    function chooserStart() {
        var path = folder.text.trim()
        if (path.length === 0)
            return chooser.shortcuts.documents
        return "file://" + path.split("/").map(encodeURIComponent).join("/")
    }

    Label { id: folderLabel; text: qsTr("文件保存位置"); font.bold: true }
    RowLayout {
        TextField {
            id: folder
            Layout.fillWidth: true
            placeholderText: qsTr("默认：文档文件夹")
            Accessible.name: folderLabel.text
            selectByMouse: true
        }
        Button {
            text: qsTr("浏览…")
            onClicked: {
                chooser.folder = page.chooserStart()
                chooser.open()
            }
        }
    }
    Item { Layout.fillHeight: true }
    RowLayout {
        Layout.alignment: Qt.AlignRight
        Button { text: qsTr("取消"); onClicked: page.load() }
        Button {
            text: qsTr("保存")
            highlighted: true
            onClicked: {
                session.backend.writeSetting("openfiledialog", "savepath", folder.text.trim())
                session.notice(qsTr("已保存"))
            }
        }
    }

    FileDialog {
        id: chooser
        title: qsTr("选择文件保存位置")
        selectFolder: true
        onAccepted: {
            var text = fileUrl.toString()
            folder.text = text.indexOf("file://") === 0 ? decodeURIComponent(text.substring(7)) : text
        }
    }
}
