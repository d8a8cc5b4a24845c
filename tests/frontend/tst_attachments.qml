import QtQuick 2.15
import QtTest 1.15
import "../../qml/logic/Attachments.js" as Attachments

TestCase {
    name: "Attachments"

    function test_typeOf_data() {
        return [
            { tag: "png", path: "/tmp/a.png", type: 2 },
            { tag: "upper case jpeg", path: "file:///home/u/Photo.JPEG", type: 2 },
            { tag: "pdf", path: "/tmp/report.pdf", type: 1 },
            { tag: "no extension", path: "/tmp/README", type: 1 },
            { tag: "dot in folder only", path: "/tmp/pics.png/notes", type: 1 },
            { tag: "picture name without picture", path: "/tmp/png", type: 1 }
        ]
    }

    function test_typeOf(row) {
        compare(Attachments.typeOf(row.path), row.type)
    }

    function test_localFilesOnly() {
        compare(Attachments.localFiles(["file:///tmp/a.png", "https://oa.example/b.pdf", "javascript:x",
                                        "FILE:///tmp/c.txt"]), ["file:///tmp/a.png", "FILE:///tmp/c.txt"])
        compare(Attachments.localFiles([]), [])
        compare(Attachments.localFiles(null), [])
    }
}
