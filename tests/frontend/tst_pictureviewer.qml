import QtQuick 2.15
import QtQuick.Controls 2.15
import QtTest 1.15
import Qt.labs.platform 1.1 as Platform
import "../../qml"

// The viewer shows a picture at its own size and shrinks one larger than the window to fit, never
// blowing a small one up.
TestCase {
    id: test
    name: "PictureViewer"
    width: 600
    height: 400
    when: windowShown

    Rectangle {
        id: drawing
        color: "teal"
        Rectangle { width: parent.width / 3; height: parent.height / 3; color: "orange" }
    }

    PictureViewer { id: viewer }

    function pictureFile(width, height) {
        drawing.width = width
        drawing.height = height
        var path = String(Platform.StandardPaths.writableLocation(Platform.StandardPaths.TempLocation)).replace(/^file:\/\//, "")
                   + "/viewer-" + width + "x" + height + ".png"
        var saved = false
        verify(drawing.grabToImage(function (result) { saved = result.saveToFile(path) }, Qt.size(width, height)))
        tryVerify(function () { return saved }, 3000, "the picture is written")
        return path
    }

    function test_shownAtItsOwnSizeOrFitted_data() {
        return [
            { tag: "smaller than the window", width: 120, height: 80, claimed: true },
            { tag: "smaller, size unknown", width: 120, height: 80, claimed: false },
            { tag: "wider than the window", width: 1500, height: 300, claimed: true },
            { tag: "taller than the window", width: 300, height: 1200, claimed: true }
        ]
    }

    function test_shownAtItsOwnSizeOrFitted(row) {
        var path = pictureFile(row.width, row.height)
        viewer.show(path, row.claimed ? row.width : 0, row.claimed ? row.height : 0)
        var picture = findChild(viewer.contentItem, "viewedPicture")
        tryCompare(picture, "status", Image.Ready)
        var fit = Math.min(1, viewer.width * 0.94 / row.width, viewer.height * 0.94 / row.height)
        fuzzyCompare(picture.width, row.width * fit, 1.5)
        fuzzyCompare(picture.height, row.height * fit, 1.5)
        verify(picture.width <= viewer.width && picture.height <= viewer.height)
        viewer.close()
        tryCompare(viewer, "visible", false)
    }
}
