import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15

// Language choice.
ColumnLayout {
    id: page
    property var session
    spacing: 10

    function load() {
        var language = session.backend.readSetting("def", "language")
        english.checked = language === "en"
        chinese.checked = language !== "en"
    }

    Component.onCompleted: load()

    Label { text: qsTr("语言选择"); font.bold: true }
    RadioButton { id: chinese; text: qsTr("中文") }
    RadioButton { id: english; text: qsTr("English") }
    Item { Layout.fillHeight: true }
    Button {
        Layout.alignment: Qt.AlignRight
        text: qsTr("保存")
        highlighted: true
        onClicked: {
            var language = english.checked ? "en" : "zh"
            session.backend.writeSetting("def", "language", language)
            if (session.backend.lang)
                session.backend.lang.load(language)
            session.notice(qsTr("已保存"))
        }
    }
}
