/*
 * Pins down the pure rules behind the web services, with no server involved: how reply bytes
 * become text, how a session id becomes a cookie value, what the message post looks like, how
 * replies are judged and how retry delays grow. Except for messagePostBody, each test is a pair:
 * QTest runs the _data function first, then calls the test once per row, fetching the columns by
 * name. Column names and types must therefore match between the two halves.
 */
#include <QtTest>

#include <limits>

#include "support/testenvironment.h"
#include "webservices/chatmessagefromserver.h"
#include "webservices/messagepostbody.h"
#include "webservices/oarequest.h"
#include "webservices/replyrules.h"

using replyrules::VersionReply;
// QTest stores column values in QVariant, so the enum has to be a known metatype. The macro must
// stand at global scope, ahead of the first use in versionReply_data.
Q_DECLARE_METATYPE(VersionReply::Kind)

class TestWebServiceRules : public QObject {
    Q_OBJECT
private slots:
    void replyText_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << QByteArray("{\"a\":1}") << "{\"a\":1}";
        QTest::newRow("empty") << QByteArray() << "";
        // Without the length of 7 the QByteArray constructor would itself stop at the NUL, and the
        // row would no longer test the cut in replyText.
        QTest::newRow("cut-at-nul") << QByteArray("abc\0def", 7) << "abc";
        QTest::newRow("leading-nul") << QByteArray("\0abc", 4) << "";
        QTest::newRow("utf8") << QByteArray("\xe4\xbd\xa0\xe5\xa5\xbd") << QString::fromUtf8("你好");
        // The literals are split because a hex escape takes as many hex digits as follow: "\xffb"
        // would be read as one oversized character. The invalid byte FF becomes U+FFFD, which is
        // EF BF BD in UTF-8.
        QTest::newRow("invalid-utf8") << QByteArray(
                                             "a\xff"
                                             "b")
                                      << QString::fromUtf8(
                                             "a\xef\xbf\xbd"
                                             "b");
    }
    void replyText() {
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        QCOMPARE(oarequest::replyText(body), expected);
    }

    void sessionCookieValue_data() {
        QTest::addColumn<QString>("sessionId");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("plain") << "A1B2C3" << QByteArray("A1B2C3");
        QTest::newRow("empty") << "" << QByteArray();
        // The value is Latin-1, one byte per character: U+00E4 gives E4, not the UTF-8 pair C3 A4.
        QTest::newRow("latin1") << QString::fromUtf8("ä") << QByteArray("\xe4");
        // CR and LF are dropped while the text around them stays, so a session id cannot begin a
        // second header line.
        QTest::newRow("line-break") << "ab\r\nX-Injected: 1" << QByteArray("abX-Injected: 1");
        QTest::newRow("nul") << QString::fromLatin1("a\0b", 3) << QByteArray("ab");
    }
    void sessionCookieValue() {
        QFETCH(QString, sessionId);
        QFETCH(QByteArray, expected);
        QCOMPARE(oarequest::sessionCookieValue(sessionId), expected);
    }

    void messagePostBody() {
        const QByteArray boundary = "--------------------------------------adf70as00sd0fsf";
        QCOMPARE(messagepost::boundary(), boundary);
        QCOMPARE(boundary.size(), 53);
        QCOMPARE(messagepost::contentType(), "multipart/form-data; boundary=" + boundary);
        // Three form fields of four lines each, the six-line upload part and the closing delimiter
        // make the 19 lines. Delimiter lines are the boundary with two extra dashes in front, and
        // the last one has two more behind.
        const QList<QByteArray> lines = {
            "--" + boundary,
            "Content-Disposition: form-data; name=\"DEST_UID\"",
            "",
            "1",
            "--" + boundary,
            "Content-Disposition: form-data; name=\"DURATION\"",
            "",
            "0",
            "--" + boundary,
            "Content-Disposition: form-data; name=\"UPLOAD_MODE\"",
            "",
            "0",
            "--" + boundary,
            "Content-Type: multipart/form-data",
            "",
            "Content-Disposition: form-data; name=\"upload\"",
            "",
            "1",
            "--" + boundary + "--",
        };
        QCOMPARE(lines.size(), 19);
        // join puts CRLF between the lines only, so the one that ends the closing delimiter is
        // added by hand.
        QCOMPARE(messagepost::body(), lines.join("\r\n") + "\r\n");
    }

    // Only a JSON boolean true under "flag" in a top-level object confirms a logout. The string
    // "true", the number 1 and bodies that do not parse all count as not confirmed.
    void logoutConfirmed_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("true") << QByteArray("{\"flag\":true}") << true;
        QTest::newRow("true-with-more") << QByteArray("{\"msg\":\"ok\",\"flag\":true}") << true;
        QTest::newRow("string") << QByteArray("{\"flag\":\"true\"}") << false;
        QTest::newRow("number") << QByteArray("{\"flag\":1}") << false;
        QTest::newRow("false") << QByteArray("{\"flag\":false}") << false;
        QTest::newRow("null") << QByteArray("{\"flag\":null}") << false;
        QTest::newRow("missing") << QByteArray("{}") << false;
        QTest::newRow("array") << QByteArray("[true]") << false;
        QTest::newRow("not-json") << QByteArray("<html>") << false;
        QTest::newRow("empty") << QByteArray() << false;
        // The 15 bytes are 13 of valid JSON, a NUL and an x. Unlike replyText, this rule does not
        // cut at the NUL, so the bytes after it spoil the document and the answer is false.
        QTest::newRow("nul-inside") << QByteArray("{\"flag\":true}\0x", 15) << false;
    }
    void logoutConfirmed() {
        QFETCH(QByteArray, body);
        QFETCH(bool, confirmed);
        QCOMPARE(replyrules::logoutConfirmed(body), confirmed);
    }

    // The kind depends on two steps: a body that is not JSON is Unreadable, and JSON without a
    // top-level "object" key is Unanswered. Once the key is there the reply counts as Found, even
    // if its value is not an object; whatever cannot be read then stays an empty string.
    void versionReply_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<VersionReply::Kind>("kind");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("address");
        QTest::newRow("found") << QByteArray("{\"object\":{\"softVersionPCNO\":\"A\",\"pcfilePath\":\"B\"}}")
                               << VersionReply::Found << "A"
                               << "B";
        // A version that is a number is not converted to text: it reads as empty, while the
        // address beside it is still taken.
        QTest::newRow("version-number")
            << QByteArray("{\"object\":{\"softVersionPCNO\":2021,\"pcfilePath\":\"B\"}}")
            << VersionReply::Found << ""
            << "B";
        QTest::newRow("keys-missing") << QByteArray("{\"object\":{}}") << VersionReply::Found << ""
                                      << "";
        QTest::newRow("object-not-object") << QByteArray("{\"object\":\"x\"}") << VersionReply::Found << ""
                                           << "";
        QTest::newRow("no-object") << QByteArray("{\"softVersionPCNO\":\"A\"}") << VersionReply::Unanswered
                                   << ""
                                   << "";
        QTest::newRow("array") << QByteArray("[1]") << VersionReply::Unanswered << ""
                               << "";
        QTest::newRow("empty") << QByteArray() << VersionReply::Unreadable << ""
                               << "";
        QTest::newRow("not-json") << QByteArray("<html>502</html>") << VersionReply::Unreadable << ""
                                  << "";
        QTest::newRow("truncated") << QByteArray("{\"object\":{\"softVer") << VersionReply::Unreadable << ""
                                   << "";
    }
    void versionReply() {
        QFETCH(QByteArray, body);
        QFETCH(VersionReply::Kind, kind);
        QFETCH(QString, version);
        QFETCH(QString, address);
        const VersionReply reply = replyrules::readVersionReply(body);
        QCOMPARE(reply.kind, kind);
        QCOMPARE(reply.softVersionPCNO, version);
        QCOMPARE(reply.pcfilePath, address);
    }

    // An empty result means no problem. A missing flag is accepted, but a flag that is present
    // must be the boolean true, so the string "true" is reported just like false.
    void messagePostProblem_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("problemStart");
        QTest::newRow("flag-true") << QByteArray("{\"flag\":true}") << "";
        QTest::newRow("no-flag") << QByteArray("{\"a\":1}") << "";
        QTest::newRow("flag-false") << QByteArray("{\"flag\":false}")
                                    << "TODO上传出错 error, shoud json object";
        QTest::newRow("flag-string") << QByteArray("{\"flag\":\"true\"}")
                                     << "TODO上传出错 error, shoud json object";
        QTest::newRow("array") << QByteArray("[]") << "error, shoud json object";
        QTest::newRow("not-json") << QByteArray("oops") << "error: ";
    }
    void messagePostProblem() {
        QFETCH(QByteArray, body);
        QFETCH(QString, problemStart);
        const QString problem = replyrules::messagePostProblem(body);
        // Every string starts with the empty string, so the rows without a problem need an exact
        // comparison; startsWith would let them pass with any message.
        if (problemStart.isEmpty()) {
            QCOMPARE(problem, QString());
        } else {
            QVERIFY2(problem.startsWith(problemStart), qPrintable(problem));
        }
    }

    // The delay is the first delay doubled once per repetition: repetition 4 with 1000 ms gives
    // 1000 * 16 = 16000. A negative repetition counts as 0, and a negative first delay gives 0.
    void conversationRetryDelay_data() {
        QTest::addColumn<int>("repetition");
        QTest::addColumn<int>("firstDelay");
        QTest::addColumn<int>("expected");
        const int intMax = std::numeric_limits<int>::max();
        QTest::newRow("first") << 0 << 1000 << 1000;
        QTest::newRow("second") << 1 << 1000 << 2000;
        QTest::newRow("fifth") << 4 << 1000 << 16000;
        QTest::newRow("negative-repetition") << -3 << 1000 << 1000;
        // Doubling stops after 16 steps, so 40 repetitions still give 1 * 65536.
        QTest::newRow("doublings-capped") << 40 << 1 << 65536;
        // 1000000 * 65536 is about 65.5 billion, far above the int maximum of 2147483647, so the
        // result is held at that maximum instead of wrapping round.
        QTest::newRow("saturates") << 16 << 1000000 << intMax;
        QTest::newRow("largest-first") << 1 << intMax << intMax;
        QTest::newRow("negative-first") << 2 << -1000 << 0;
    }
    void conversationRetryDelay() {
        QFETCH(int, repetition);
        QFETCH(int, firstDelay);
        QFETCH(int, expected);
        QCOMPARE(replyrules::conversationRetryDelayMs(repetition, firstDelay), expected);
    }

    // Hex digits become bytes, and the bytes are read as UTF-8. Characters that are not hex digits
    // are skipped, and text ends at a NUL, whether it stands among the digits or comes out of
    // decoding a 00 pair.
    void strHexToText_data() {
        QTest::addColumn<QString>("digits");
        QTest::addColumn<QString>("expected");
        QTest::newRow("chinese") << "e4bda0e5a5bd" << QString::fromUtf8("你好");
        QTest::newRow("upper-case") << "E4BDA0E5A5BD" << QString::fromUtf8("你好");
        QTest::newRow("ascii") << "414243"
                               << "ABC";
        QTest::newRow("cut-at-decoded-nul") << "41004243"
                                            << "A";
        // The literal is split because "\043" would be one octal escape. The 7 characters are
        // 4142, the NUL and 43, and the digits behind the NUL must not add a C.
        QTest::newRow("cut-at-text-nul") << QString::fromLatin1(
                                                "4142\0"
                                                "43",
                                                7)
                                         << "AB";
        QTest::newRow("non-hex-skipped") << "41 42-43"
                                         << "ABC";
        QTest::newRow("no-digits") << "xyz!"
                                   << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("non-latin1") << QString::fromUtf8("41你42") << "AB";
        // Pairs are formed from the first digit: a stray last digit must not shift every byte.
        QTest::newRow("odd-digit-count") << "e4bda0e5a5bd4" << QString::fromUtf8("你好");
        QTest::newRow("single-digit") << "4"
                                      << "";
    }
    void strHexToText() {
        QFETCH(QString, digits);
        QFETCH(QString, expected);
        ChatMessageFromServer messages;
        QCOMPARE(messages.strHexToText(digits), expected);
    }
};

BRIMLO_TEST_MAIN(TestWebServiceRules)
#include "tst_webservicerules.moc"
