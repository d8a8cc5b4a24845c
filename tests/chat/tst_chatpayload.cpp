/*
 * Checks the exact text of chat message bodies and the rules for reading account names and member
 * lists, without a server or a login. Bodies are compared as whole strings, so field order,
 * quoting and spacing count as part of the format. Most checks are table-driven: a _data slot
 * fills the rows and the slot of the same name runs once per row. Bodies built by singleChatBody
 * are also fed to receivedSingleChatBody, which covers the way from sender to receiver.
 */
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include "chat/accountnames.h"
#include "chat/chatpayload.h"
#include "support/testenvironment.h"

using namespace chatpayload;

namespace {
const quint32 sendTime = 1700000000;
const QString fileData = QStringLiteral("{\"url\":\"/f/1\",\"size\":3}");
}  // namespace

class TestChatPayload : public QObject {
    Q_OBJECT
private slots:
    // Text and shaking data goes between quotes, while file, img and voice data is itself a JSON
    // object and goes in bare. An empty expected string means that the type has no one-to-one
    // form, which also holds for numbers outside the known types.
    void singleChatForms_data() {
        QTest::addColumn<int>("msgType");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("expected");
        // The send time is written as a quoted string, not as a JSON number.
        const QString tail =
            QStringLiteral(",\"send_time\":\"1700000000\",\"name\":\"张三\",\"uuid\":\"u-1\"}");
        // The data arrives already escaped, as hi \"x\", and has to come out with the same
        // backslashes, neither doubled nor removed.
        QTest::newRow("text") << 0 << "hi \\\"x\\\""
                              << "{\"type\":\"text\",\"data\":\"hi \\\"x\\\"\"" + tail;
        QTest::newRow("file") << 1 << fileData << "{\"type\":\"file\",\"data\":" + fileData + tail;
        QTest::newRow("img") << 2 << fileData << "{\"type\":\"img\",\"data\":" + fileData + tail;
        QTest::newRow("voice") << 3 << fileData << "{\"type\":\"voice\",\"data\":" + fileData + tail;
        QTest::newRow("shaking") << 4 << "shake"
                                 << "{\"type\":\"shaking\",\"data\":\"shake\"" + tail;
        QTest::newRow("groupgeneral-has-no-single-form") << 5 << "notice" << QString();
        QTest::newRow("unknown") << 6 << "x" << QString();
        QTest::newRow("negative") << -1 << "x" << QString();
    }
    void singleChatForms() {
        QFETCH(int, msgType);
        QFETCH(QString, data);
        QFETCH(QString, expected);
        QCOMPARE(singleChatBody(msgType, data, QStringLiteral("张三"), QStringLiteral("u-1"), sendTime),
                 expected);
    }

    void groupForms_data() {
        QTest::addColumn<int>("msgType");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("expected");
        const QString time = QStringLiteral(",\"send_time\":\"1700000000\",");
        // Group bodies come in two field orders: uuid before name for text, file, voice and
        // groupgeneral, and name before uuid for img. The comparison is on text, so merging the
        // two would fail the img row.
        const QString uuidFirst =
            time + QStringLiteral("\"uuid\":\"u-2\",\"name\":\"李四\",\"groupname\":\"研发\"}");
        const QString nameFirst =
            time + QStringLiteral("\"name\":\"李四\",\"uuid\":\"u-2\",\"groupname\":\"研发\"}");
        QTest::newRow("text") << 0 << "hello"
                              << "{\"type\":\"text\",\"data\":\"hello\"" + uuidFirst;
        QTest::newRow("file") << 1 << fileData << "{\"type\":\"file\",\"data\":" + fileData + uuidFirst;
        QTest::newRow("img-name-before-uuid")
            << 2 << fileData << "{\"type\":\"img\",\"data\":" + fileData + nameFirst;
        QTest::newRow("voice") << 3 << fileData << "{\"type\":\"voice\",\"data\":" + fileData + uuidFirst;
        // The reverse of the one-to-one table: type 4 has no group form, and type 5 has one.
        QTest::newRow("shaking-has-no-group-form") << 4 << "shake" << QString();
        QTest::newRow("groupgeneral") << 5 << "notice"
                                      << "{\"type\":\"groupgeneral\",\"data\":\"notice\"" + uuidFirst;
        QTest::newRow("unknown") << 99 << "x" << QString();
        QTest::newRow("negative") << -5 << "x" << QString();
    }
    void groupForms() {
        QFETCH(int, msgType);
        QFETCH(QString, data);
        QFETCH(QString, expected);
        QCOMPARE(groupBody(msgType, data, QStringLiteral("李四"), QStringLiteral("u-2"),
                           QStringLiteral("研发"), sendTime),
                 expected);
    }

    void valuesAreInsertedVerbatim() {
        // An unescaped quote breaks the JSON, and is still written as given.
        const QString body =
            singleChatBody(Text, QStringLiteral("a\"b"), QStringLiteral("n"), QStringLiteral("u"), 1);
        QVERIFY(body.startsWith(QStringLiteral("{\"type\":\"text\",\"data\":\"a\"b\",")));
        // The body does not parse as JSON, so the receiving side hands it back untouched and the
        // time 5 appears nowhere in it.
        QCOMPARE(receivedSingleChatBody(body, 5), body);
    }

    void receipt_() { QCOMPARE(receipt(QStringLiteral("ab-12")), QStringLiteral("callbackmsg/ab-12")); }

    // An object or array is written out again with sorted keys, four-space indents and a final
    // newline; other input comes back as it was. Only a send_time at the top level of an object is
    // replaced, by the given time plus one: the slot passes 42, so 1700000000 becomes "43".
    void receivedRewrite_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("expected");
        QTest::newRow("send-time-set-to-now-plus-one")
            << singleChatBody(Text, QStringLiteral("hi"), QStringLiteral("n"), QStringLiteral("u"), sendTime)
            << QStringLiteral(
                   "{\n    \"data\": \"hi\",\n    \"name\": \"n\",\n    \"send_time\": \"43\",\n"
                   "    \"type\": \"text\",\n    \"uuid\": \"u\"\n}\n");
        // Reformatted and sorted, but no send_time is added where there was none.
        QTest::newRow("object-without-send-time") << QStringLiteral("{\"b\":1,\"a\":[true]}")
                                                  << QStringLiteral(
                                                         "{\n    \"a\": [\n        true\n    ],\n"
                                                         "    \"b\": 1\n}\n");
        // The array is reformatted, yet the send_time of the object inside it stays "1".
        QTest::newRow("array-not-rewritten")
            << QStringLiteral("[{\"send_time\":\"1\"}]")
            << QStringLiteral("[\n    {\n        \"send_time\": \"1\"\n    }\n]\n");
        QTest::newRow("receipt") << QStringLiteral("callbackmsg/u-9") << QStringLiteral("callbackmsg/u-9");
        // A bare number or string is not an object or array, so it keeps its exact text, without
        // an added newline.
        QTest::newRow("bare-number") << QStringLiteral("42") << QStringLiteral("42");
        QTest::newRow("bare-string") << QStringLiteral("\"s\"") << QStringLiteral("\"s\"");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("truncated") << QStringLiteral("{\"type\":\"te") << QStringLiteral("{\"type\":\"te");
        // Nested far too deep for the JSON parser and never closed; the text has to come back
        // whole instead of exhausting the stack.
        QTest::newRow("deep-nesting")
            << QString(100000, QLatin1Char('[')) << QString(100000, QLatin1Char('['));
        // fromUtf8 has already turned the two bad bytes into U+FFFD, so the function under test
        // sees valid text and reformats it.
        QTest::newRow("invalid-utf8") << QString::fromUtf8("{\"a\":\"\xff\xfe\"}")
                                      << QStringLiteral("{\n    \"a\": \"\uFFFD\uFFFD\"\n}\n");
        QTest::newRow("nul-inside") << QString::fromUtf8("{\"a\":\"x\0y\"}", 12)
                                    << QString::fromUtf8("{\"a\":\"x\0y\"}", 12);
    }
    void receivedRewrite() {
        QFETCH(QString, body);
        QFETCH(QString, expected);
        QCOMPARE(receivedSingleChatBody(body, 42), expected);
    }

    // The largest 32-bit time plus one has to give 4294967296. Adding in 32 bits would wrap round
    // to 0.
    void sendTimeAtTheEndOfTheRange() {
        const QString body = singleChatBody(Text, QStringLiteral("x"), QString(), QString(), 4294967295u);
        QVERIFY(body.contains(QStringLiteral("\"send_time\":\"4294967295\"")));
        const QJsonObject object =
            QJsonDocument::fromJson(receivedSingleChatBody(body, 4294967295u).toUtf8()).object();
        QCOMPARE(object.value(QStringLiteral("send_time")).toString(), QStringLiteral("4294967296"));
    }

    void notices() {
        QCOMPARE(addedNotice(QStringLiteral("王五"), QStringLiteral("甲,乙")),
                 QStringLiteral("王五邀请甲,乙加入了本群"));
        QCOMPARE(removedNotice(QStringLiteral("王五"), QStringLiteral("甲")),
                 QStringLiteral("王五将甲移出了本群"));
    }

    // The id is the number between the first "pq" and the next one or the end: "12pq7pq9" gives 7.
    // A missing or non-numeric id gives 0, and so does a name without the separator, so
    // isUserAccount is needed to tell those cases apart.
    void senderIds_data() {
        QTest::addColumn<QString>("account");
        QTest::addColumn<bool>("isUser");
        QTest::addColumn<int>("id");
        QTest::newRow("plain") << "12pq345" << true << 345;
        QTest::newRow("nothing-after-separator") << "12pq" << true << 0;
        QTest::newRow("second-separator") << "12pq7pq9" << true << 7;
        QTest::newRow("not-a-number") << "12pqabc" << true << 0;
        QTest::newRow("room") << "1700000000" << false << 0;
    }
    void senderIds() {
        QFETCH(QString, account);
        QFETCH(bool, isUser);
        QFETCH(int, id);
        QCOMPARE(accountnames::isUserAccount(account), isUser);
        QCOMPARE(accountnames::senderId(account), id);
    }

    // Both modes drop whatever follows the last comma, so "12,34" yields only 12 and a full list
    // needs a trailing comma. They differ for a list without any comma: Creating finds no member
    // in "12", Changing takes it as one id.
    void memberLists_data() {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QStringList>("creating");
        QTest::addColumn<QStringList>("changing");
        QTest::newRow("trailing-comma") << "12,34," << QStringList{"12", "34"} << QStringList{"12", "34"};
        QTest::newRow("no-trailing-comma") << "12,34" << QStringList{"12"} << QStringList{"12"};
        QTest::newRow("single-id") << "12" << QStringList{} << QStringList{"12"};
    }
    void memberLists() {
        QFETCH(QString, list);
        QFETCH(QStringList, creating);
        QFETCH(QStringList, changing);
        QCOMPARE(accountnames::memberIds(list, accountnames::MemberList::Creating), creating);
        QCOMPARE(accountnames::memberIds(list, accountnames::MemberList::Changing), changing);
    }

    // The prefix ends at the first "pq", so "7pq1pq2" gives 7; a name without the separator is
    // returned whole.
    void memberAddresses() {
        QCOMPARE(accountnames::organisationPrefix(QStringLiteral("7pq1pq2")), QStringLiteral("7"));
        QCOMPARE(accountnames::organisationPrefix(QStringLiteral("room")), QStringLiteral("room"));
        QCOMPARE(
            accountnames::memberJid(QStringLiteral("7"), QStringLiteral("12"), QStringLiteral("d.example")),
            QStringLiteral("7pq12@d.example"));
        QCOMPARE(accountnames::memberNick(QStringLiteral("7"), QStringLiteral("12")),
                 QStringLiteral("7pq12"));
    }
};

BRIMLO_TEST_MAIN(TestChatPayload)
#include "tst_chatpayload.moc"
