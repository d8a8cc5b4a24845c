import QtQuick 2.15
import QtTest 1.15
import "../../qml/logic/MessagePreview.js" as Preview

// Without a translator the words are the source texts.
TestCase {
    name: "MessagePreview"

    // data as the payload carries it; content: what the list keeps; line: what is shown.
    function test_preview_data() {
        return [
            { tag: "text flattened", type: 0, data: " a\n\nb\t c ", content: "a b c", line: "a b c" },
            { tag: "markup stays text", type: 0, data: "<b>x</b>", content: "<b>x</b>", line: "<b>x</b>" },
            { tag: "empty text", type: 0, data: "", content: "", line: "" },
            { tag: "file by name", type: 1, data: { file_name: "报告 2024.pdf", file_size: 3 },
              content: "报告 2024.pdf", line: "[文件] 报告 2024.pdf" },
            { tag: "file without name", type: 1, data: { file_size: 3 }, content: "", line: "[文件]" },
            { tag: "file name with a line break", type: 1, data: { file_name: "a\nb.txt" }, content: "a b.txt",
              line: "[文件] a b.txt" },
            { tag: "picture", type: 2, data: { file_name: "x.png" }, content: "", line: "[图片]" },
            { tag: "voice note", type: 3, data: { voice_time: 4 }, content: "", line: "[语音]" },
            { tag: "shake", type: 4, data: "shake", content: "", line: "[窗口抖动]" },
            { tag: "group notice", type: 5, data: "周五开会", content: "周五开会", line: "[群通知] 周五开会" },
            { tag: "unknown type", type: -1, data: "x", content: "", line: "" },
            { tag: "type as text", type: "2", data: null, content: "", line: "[图片]" }
        ]
    }

    function test_preview(row) {
        var content = Preview.content(row.type, row.data)
        compare(content, row.content)
        compare(Preview.text(row.type, content), row.line)
    }

    // A message of a conversation: a file by its name, other kinds by their word.
    function test_ofMessage() {
        compare(Preview.ofMessage({ type: 1, text: "", fileName: "a.zip" }), "[文件] a.zip")
        compare(Preview.ofMessage({ type: 2, text: "", fileName: "p.png" }), "[图片]")
        compare(Preview.ofMessage({ type: 0, text: "hi\nthere", fileName: "" }), "hi there")
    }
}
