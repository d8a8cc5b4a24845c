import QtQuick 2.15
import QtTest 1.15
import Qt.labs.platform 1.1 as Platform
import "../../qml"

// The folder chooser of the file location page starts where the user would look.
TestCase {
    id: test
    name: "SaveFolder"
    when: windowShown

    property var settings: ({})
    property QtObject fakeSession: QtObject {
        property QtObject backend: QtObject {
            function readSetting(group, key) { return test.settings[group + "/" + key] || "" }
            function writeSetting(group, key, value) { test.settings[group + "/" + key] = String(value) }
        }
        function notice(text) {}
    }

    Component {
        id: pageComponent
        SelfdomSetting { session: test.fakeSession }
    }

    function test_chooserStart_data() {
        return [
            { tag: "nothing set: documents", saved: "", start: "documents" },
            { tag: "a folder", saved: "/home/u/收到的文件", start: "file:///home/u/" + encodeURIComponent("收到的文件") },
            { tag: "spaces and a hash", saved: "/home/u/my files #2", start: "file:///home/u/my%20files%20%232" }
        ]
    }

    function test_chooserStart(data) {
        settings = { "openfiledialog/savepath": data.saved }
        var page = createTemporaryObject(pageComponent, test)
        var start = String(page.chooserStart())
        compare(start, data.start === "documents"
                ? String(Platform.StandardPaths.writableLocation(Platform.StandardPaths.DocumentsLocation)) : data.start)
    }
}
