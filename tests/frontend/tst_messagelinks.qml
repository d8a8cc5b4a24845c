import QtQuick 2.15
import QtTest 1.15
import "../../qml/logic/MessageLinks.js" as Links

TestCase {
    name: "MessageLinks"

    function test_segments_data() {
        return [
            { tag: "plain", text: "no address here", pieces: [["no address here", ""]] },
            { tag: "http", text: "see http://oa.example/a?b=1&c=2 now",
              pieces: [["see ", ""], ["http://oa.example/a?b=1&c=2", "http://oa.example/a?b=1&c=2"], [" now", ""]] },
            { tag: "https upper case", text: "HTTPS://X.Y/z", pieces: [["HTTPS://X.Y/z", "HTTPS://X.Y/z"]] },
            { tag: "sentence end", text: "open https://a.b/c.", pieces: [["open ", ""], ["https://a.b/c", "https://a.b/c"], [".", ""]] },
            { tag: "bracket around", text: "(http://a.b/c)", pieces: [["(", ""], ["http://a.b/c", "http://a.b/c"], [")", ""]] },
            { tag: "bracket inside", text: "http://w.org/A_(b)", pieces: [["http://w.org/A_(b)", "http://w.org/A_(b)"]] },
            { tag: "chinese punctuation", text: "看http://a.b/c，好", pieces: [["看", ""], ["http://a.b/c", "http://a.b/c"], ["，好", ""]] },
            { tag: "quote ends", text: 'x "http://a.b/c" y', pieces: [['x "', ""], ["http://a.b/c", "http://a.b/c"], ['" y', ""]] },
            { tag: "markup ends", text: "http://a.b/<script>", pieces: [["http://a.b/", "http://a.b/"], ["<script>", ""]] },
            { tag: "scheme only", text: "http:// nothing", pieces: [["http:// nothing", ""]] },
            { tag: "javascript", text: "javascript:alert(1)", pieces: [["javascript:alert(1)", ""]] },
            { tag: "file", text: "file:///etc/passwd", pieces: [["file:///etc/passwd", ""]] },
            { tag: "ftp", text: "ftp://a.b/c", pieces: [["ftp://a.b/c", ""]] },
            { tag: "www only", text: "www.a.com", pieces: [["www.a.com", ""]] },
            { tag: "two", text: "http://a.b https://c.d", pieces: [["http://a.b", "http://a.b"], [" ", ""], ["https://c.d", "https://c.d"]] },
            { tag: "empty", text: "", pieces: [] }
        ]
    }

    function test_segments(row) {
        var pieces = Links.segments(row.text)
        compare(pieces.length, row.pieces.length)
        var joined = ""
        for (var i = 0; i < pieces.length; ++i) {
            compare(pieces[i].text, row.pieces[i][0])
            compare(pieces[i].url, row.pieces[i][1])
            joined += pieces[i].text
        }
        compare(joined, row.text)
        compare(Links.hasLink(row.text), row.pieces.some(function(p) { return p[1] !== "" }))
    }

    function test_linkedHtmlEscapesEverything_data() {
        return [
            { tag: "markup stays text", text: "<b>x</b> & <img src=y>", html: "&lt;b&gt;x&lt;/b&gt; &amp; &lt;img src=y&gt;" },
            { tag: "link with ampersand", text: "http://a.b/?x=1&y=2",
              html: '<a href="http://a.b/?x=1&amp;y=2">http://a.b/?x=1&amp;y=2</a>' },
            { tag: "quote cannot leave the attribute", text: "http://a.b/x'onclick=1",
              html: '<a href="http://a.b/x">http://a.b/x</a>&#39;onclick=1' },
            { tag: "line break", text: "a\nb", html: "a<br>b" }
        ]
    }

    function test_linkedHtmlEscapesEverything(row) {
        compare(Links.linkedHtml(row.text), row.html)
    }

    function test_openable_data() {
        return [
            { tag: "http", url: "http://a.b/c", ok: true },
            { tag: "https", url: "https://a.b", ok: true },
            { tag: "javascript", url: "javascript:alert(1)", ok: false },
            { tag: "file", url: "file:///etc/passwd", ok: false },
            { tag: "space", url: "http://a b", ok: false },
            { tag: "empty", url: "", ok: false }
        ]
    }

    function test_openable(row) {
        compare(Links.isOpenable(row.url), row.ok)
    }
}
