import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15

// Language choice; it takes effect at once. Each language is named in its own language.
ColumnLayout {
    id: page
    property var session
    spacing: Theme.gap

    function load() {
        var language = session.backend.readSetting("def", "language")
        english.checked = language === "en"
        chinese.checked = language !== "en"
    }

    Component.onCompleted: load()

    Label { text: qsTr("语言"); font.bold: true }
    RadioButton { id: chinese; objectName: "chineseOption"; text: "中文" }
    RadioButton { id: english; objectName: "englishOption"; text: "English" }
    // Filling the width too: without a child that fills, the page is only as wide as its widest control,
    // and the button at its right sits at the dialog's left.
    Item { Layout.fillWidth: true; Layout.fillHeight: true }
    Button {
        objectName: "saveLanguage"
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
