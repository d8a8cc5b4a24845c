/*
 * Checks how HTTP/1.x responses are parsed and how their bodies are decompressed, using tables of
 * hand-written bytes. The framing, size and header tests push wire bytes through a fresh
 * HttpResponseParser, tell it about a closed connection where the row asks for that, and then read
 * its state. The content coding tests skip the parser and hand a body straight to
 * httpcontentcoding::decode, which works on it in place. No state passes from one row to the next,
 * so rows can be added or reordered freely.
 */
#include <QtTest>

#include "support/testenvironment.h"
#include "support/testfiles.h"
#include "transfer/httpcontentcoding.h"
#include "transfer/httpresponseparser.h"

namespace {

// The expected plaintext of the coding rows. The gzip bytes in contentCodings_data are a fixed
// literal that must unpack to exactly this text, so a change here needs new bytes there; the
// deflate bodies are computed from it and follow by themselves.
const QByteArray kJson = R"({"status":"ok","file_height":"9"})";

}  // namespace

// Qt Test pairs slots by name: it runs x_data() first, then x() once per row. QFETCH looks columns
// up by name and type, so a renamed or retyped column must change in both slots.
class TestHttpResponse : public QObject {
    Q_OBJECT
private slots:
    // Each response is fed whole, then again one byte at a time: the outcome may not depend on how the
    // bytes were split.
    void framing_data() {
        QTest::addColumn<QByteArray>("wire");
        QTest::addColumn<bool>("closeAfter");
        QTest::addColumn<int>("expectedStatus");  // 0: the response fails
        QTest::addColumn<QByteArray>("expectedBody");

        QTest::newRow("content-length") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello")
                                        << false << 200 << QByteArray("hello");
        // The feeding loop does not stop at completion, so in the one-byte pass the parser is
        // still fed after "hi" and must keep its status of 200.
        QTest::newRow("bytes-after-response-ignored")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhiHTTP/1.1 500 X\r\n") << false << 200
            << QByteArray("hi");
        QTest::newRow("bare-line-feeds") << QByteArray("HTTP/1.0 201 Created\nContent-Length: 2\n\nok")
                                         << false << 201 << QByteArray("ok");
        // The size is hexadecimal and counts raw bytes: A is 10, which covers the 8 characters of
        // "pedia in" plus a CRLF that belongs to the data. The extension after the semicolon and
        // the trailer field must not reach the body.
        QTest::newRow("chunked-with-extension-and-trailer")
            << QByteArray(
                   "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                   "4;name=x\r\nwiki\r\nA\r\npedia in\r\n\r\n0\r\nExpires: never\r\n\r\n")
            << false << 200 << QByteArray("wikipedia in\r\n");
        // Were the length of 99 used, the response would stay incomplete. The coding name matches
        // in any case, and the parser only removes the chunking: "abc" comes out as sent although
        // gzip is listed too.
        QTest::newRow("chunked-wins-over-length")
            << QByteArray(
                   "HTTP/1.1 200 OK\r\nContent-Length: 99\r\nTransfer-Encoding: gzip, Chunked\r\n\r\n"
                   "3\r\nabc\r\n0\r\n\r\n")
            << false << 200 << QByteArray("abc");
        QTest::newRow("interim-continue-skipped")
            << QByteArray("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nx")
            << false << 200 << QByteArray("x");
        // Has neither a length nor a close, so the status alone must complete it; otherwise the
        // parser would go on waiting for a body.
        QTest::newRow("no-content-has-no-body")
            << QByteArray("HTTP/1.1 204 No Content\r\n\r\n") << false << 204 << QByteArray();
        QTest::newRow("body-up-to-close")
            << QByteArray("HTTP/1.1 500 Oops\r\nConnection: close\r\n\r\n<html>x</html>") << true << 500
            << QByteArray("<html>x</html>");
        QTest::newRow("status-without-reason")
            << QByteArray("HTTP/1.1 200\r\nContent-Length: 0\r\n\r\n") << false << 200 << QByteArray();
        // The explicit size is needed because the one-argument constructor stops at the first NUL.
        // It is 17 bytes of status line, 19 of header, 2 of blank line and 3 of body, 41 in all;
        // recount it when the text changes.
        QTest::newRow("nul-in-body-kept")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\na\0b", 41) << false << 200
            << QByteArray("a\0b", 3);

        QTest::newRow("closed-before-length")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nabc") << true << 0 << QByteArray();
        QTest::newRow("closed-inside-chunks")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nab") << true << 0
            << QByteArray();
        QTest::newRow("closed-in-head")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-") << true << 0 << QByteArray();
        // Not closed afterwards, so the bytes alone must cause the failure. The same holds for the
        // failing rows below.
        QTest::newRow("not-http") << QByteArray("SSH-2.0-OpenSSH\r\n\r\n") << false << 0 << QByteArray();
        QTest::newRow("status-not-digits")
            << QByteArray("HTTP/1.1 2x0 OK\r\nContent-Length: 0\r\n\r\n") << false << 0 << QByteArray();
        QTest::newRow("header-without-colon")
            << QByteArray("HTTP/1.1 200 OK\r\nBroken\r\n\r\n") << false << 0 << QByteArray();
        QTest::newRow("length-not-a-number")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\nabc") << false << 0 << QByteArray();
        QTest::newRow("chunk-size-not-hex")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nab\r\n0\r\n\r\n")
            << false << 0 << QByteArray();
        // After the 2 announced bytes "ab" a line end is due, but "cd" follows.
        QTest::newRow("chunk-without-line-end")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nabcd\r\n0\r\n\r\n")
            << false << 0 << QByteArray();
        // No line end ever follows the 70000 bytes, so the parser has to give up on an unfinished
        // line by itself.
        QTest::newRow("endless-head")
            << QByteArray("HTTP/1.1 200 OK\r\n") + QByteArray(70000, 'x') << false << 0 << QByteArray();
        // Each line is valid and short, 8 bytes, but together they make 80000 and no blank line
        // ends the head. A limit on single lines would not catch this.
        QTest::newRow("too-many-header-lines")
            << QByteArray("HTTP/1.1 200 OK\r\n") + QByteArray("X-A: 1\r\n").repeated(10000) << false << 0
            << QByteArray();
    }
    void framing() {
        QFETCH(QByteArray, wire);
        QFETCH(bool, closeAfter);
        QFETCH(int, expectedStatus);
        QFETCH(QByteArray, expectedBody);
        // The first pass feeds everything in one call, the second byte by byte. Both list elements
        // must have the same type, so this relies on size() returning int.
        for (const int piece : {wire.size(), 1}) {
            HttpResponseParser parser;
            for (int at = 0; at < wire.size() && !parser.hasFailed(); at += piece) {
                parser.feed(wire.mid(at, piece));
            }
            if (closeAfter) {
                parser.connectionClosed();
            }
            // Zero is the marker for an expected failure; status and body are not compared then,
            // and the loop moves on to the next piece size.
            if (expectedStatus == 0) {
                QVERIFY2(parser.hasFailed(), qPrintable(QStringLiteral("piece %1").arg(piece)));
                continue;
            }
            QVERIFY2(parser.isComplete(), qPrintable(QStringLiteral("piece %1").arg(piece)));
            QCOMPARE(parser.statusCode(), expectedStatus);
            QCOMPARE(parser.body(), expectedBody);
        }
    }

    // A body may not pass the parser's limit, however it is framed; it fails as soon as it would.
    void bodyLimit_data() {
        QTest::addColumn<QByteArray>("wire");
        QTest::addColumn<bool>("closeAfter");
        QTest::addColumn<bool>("tooLarge");
        const QByteArray ok = "HTTP/1.1 200 OK\r\n";
        QTest::newRow("length-at-limit")
            << ok + "Content-Length: 16\r\n\r\n" + QByteArray(16, 'a') << false << false;
        // No body byte is sent, so the announced length alone must trigger the refusal.
        QTest::newRow("length-announced-over-limit") << ok + "Content-Length: 17\r\n\r\n" << false << true;
        // The largest signed 64-bit value: it must count as too large, not as a malformed number.
        QTest::newRow("length-huge") << ok + "Content-Length: 9223372036854775807\r\n\r\n" << false << true;
        QTest::newRow("chunks-at-limit") << ok + "Transfer-Encoding: chunked\r\n\r\n8\r\naaaaaaaa\r\n"
                                                 "8\r\nbbbbbbbb\r\n0\r\n\r\n"
                                         << false << false;
        // The limit applies to the sum: 8 + 9 = 17, though each chunk alone would fit into 16.
        QTest::newRow("chunks-over-limit") << ok + "Transfer-Encoding: chunked\r\n\r\n8\r\naaaaaaaa\r\n"
                                                   "9\r\nbbbbbbbbb\r\n0\r\n\r\n"
                                           << false << true;
        QTest::newRow("chunk-announced-huge")
            << ok + "Transfer-Encoding: chunked\r\n\r\n7fffffffffffffff\r\n" + QByteArray(17, 'c') << false
            << true;
        QTest::newRow("to-close-at-limit") << ok + "\r\n" + QByteArray(16, 'a') << true << false;
        // Without a length nothing is announced, so the 17th byte itself must cause the failure,
        // before any close.
        QTest::newRow("to-close-running-on") << ok + "\r\n" + QByteArray(17, 'a') << false << true;
    }
    void bodyLimit() {
        QFETCH(QByteArray, wire);
        QFETCH(bool, closeAfter);
        QFETCH(bool, tooLarge);
        for (const int piece : {wire.size(), 1}) {
            HttpResponseParser parser(16);
            for (int at = 0; at < wire.size() && !parser.hasFailed(); at += piece) {
                parser.feed(wire.mid(at, piece));
            }
            if (closeAfter) {
                parser.connectionClosed();
            }
            // One flag serves both checks: a row over the limit must fail for that very reason,
            // and a row within it must not fail at all.
            QCOMPARE(parser.bodyTooLarge(), tooLarge);
            QCOMPARE(parser.hasFailed(), tooLarge);
            if (!tooLarge) {
                QVERIFY(parser.isComplete());
                // Holds because the accepted rows all carry exactly 16 bytes; a new accepted row
                // needs the same size.
                QCOMPARE(parser.body().size(), 16);
            }
        }
    }

    void headerFieldsJoinedAndFolded() {
        HttpResponseParser parser;
        parser.feed(
            "HTTP/1.1 200 OK\r\nX-Tag: a\r\nx-tag: b\r\nX-Long: first\r\n  second\r\n"
            "Content-Length: 0\r\n\r\n");
        QVERIFY(parser.isComplete());
        QCOMPARE(parser.reasonPhrase(), QByteArray("OK"));
        // Repeated fields are joined in order of arrival with a comma and a space, and names match
        // in any case, both when stored and when looked up.
        QCOMPARE(parser.header("X-TAG"), QByteArray("a, b"));
        // The line break and the indentation of the continuation line shrink to a single space.
        QCOMPARE(parser.header("X-Long"), QByteArray("first second"));
        QCOMPARE(parser.header("Missing"), QByteArray());
    }

    void contentCodings_data() {
        QTest::addColumn<QByteArray>("coding");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("decodes");
        const QByteArray gzip = QByteArray::fromHex(
            "1f8b0800000000000203ab562a2e492c292d56b252cacf56d2514acbcc498dcf48cd4ccf28010a592ad5020069c049ca"
            "21"
            "000000");
        // qCompress puts a 4-byte length before the zlib stream; HTTP bodies do not have it, so it
        // is cut off.
        const QByteArray zlibWrapped = qCompress(kJson).mid(4);
        // Drops the 2-byte zlib header and the 4-byte checksum at the end, leaving bare deflate
        // data. Both forms are sent under the name "deflate", so decode must accept either.
        const QByteArray rawDeflate = zlibWrapped.mid(2).chopped(4);
        QTest::newRow("none") << QByteArray() << kJson << true;
        QTest::newRow("identity") << QByteArray("Identity") << kJson << true;
        QTest::newRow("gzip") << QByteArray("gzip") << gzip << true;
        QTest::newRow("x-gzip") << QByteArray(" X-GZIP ") << gzip << true;
        QTest::newRow("deflate-zlib") << QByteArray("deflate") << zlibWrapped << true;
        QTest::newRow("deflate-raw") << QByteArray("deflate") << rawDeflate << true;
        QTest::newRow("gzip-truncated") << QByteArray("gzip") << gzip.left(gzip.size() / 2) << false;
        QTest::newRow("gzip-garbage") << QByteArray("gzip") << QByteArray("not compressed") << false;
        // An empty body is not a valid gzip stream, so it is an error rather than an empty result.
        QTest::newRow("gzip-empty") << QByteArray("gzip") << QByteArray() << false;
        QTest::newRow("unknown") << QByteArray("br") << kJson << false;
    }
    void contentCodings() {
        QFETCH(QByteArray, coding);
        QFETCH(QByteArray, body);
        QFETCH(bool, decodes);
        QCOMPARE(httpcontentcoding::decode(coding, &body), decodes);
        if (decodes) {
            QCOMPARE(body, kJson);
        }
    }

    // A small body that inflates beyond the limit is refused while it is decoded, not after.
    void decodedSizeLimit_data() {
        QTest::addColumn<QByteArray>("coding");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<bool>("decodes");
        const QByteArray zeros(1 << 20, '\0');
        // The limit is inclusive: 1048576 bytes pass at a limit of 1048576, and the next row fails
        // with the limit one byte lower.
        QTest::newRow("gzip-at-limit")
            << QByteArray("gzip") << testfiles::gzipped(zeros) << qint64(1 << 20) << true;
        QTest::newRow("gzip-over-limit")
            << QByteArray("gzip") << testfiles::gzipped(zeros) << qint64((1 << 20) - 1) << false;
        QTest::newRow("deflate-over-limit")
            << QByteArray("deflate") << qCompress(zeros).mid(4) << qint64(4096) << false;
        // Cuts 6 bytes in front, the 4-byte qCompress length and the 2-byte zlib header, so the
        // limit is also tested on the raw deflate form.
        QTest::newRow("raw-deflate-over-limit")
            << QByteArray("deflate") << qCompress(zeros).mid(6).chopped(4) << qint64(4096) << false;
        // 64 MiB of zeros in about 64 KiB: the default limit stops it at a few MiB.
        QTest::newRow("gzip-bomb-default-limit")
            << QByteArray("gzip") << testfiles::gzipped(QByteArray(64 << 20, '\0'))
            << replylimit::kDefaultMaxBodyBytes << false;
    }
    void decodedSizeLimit() {
        QFETCH(QByteArray, coding);
        QFETCH(QByteArray, body);
        QFETCH(qint64, limit);
        QFETCH(bool, decodes);
        // Kept for the comparison below, since decode gets a pointer to body and may replace its
        // content.
        const QByteArray sent = body;
        QCOMPARE(httpcontentcoding::decode(coding, &body, limit), decodes);
        if (!decodes) {
            QCOMPARE(body, sent);  // left as it was
        } else {
            // Fits the one accepted row, which unpacks to 1 MiB; another accepted row would have
            // to unpack to the same size.
            QCOMPARE(body.size(), 1 << 20);
        }
    }
};

// The class has Q_OBJECT inside a .cpp file, so the moc output must be included here, after the
// class definition, or its meta-object code would be missing at link time.
BRIMLO_TEST_MAIN(TestHttpResponse)
#include "tst_httpresponse.moc"
