// The real front end fed what a hostile or broken peer may send, one to one and in a room, with the
// conversation on screen: valid JSON of absurd values, wrong types, deep nesting, huge texts, names that
// climb out of folders or turn text around. Nothing the front end writes shows a script fault, every
// item keeps a finite size, a message it shows carries only sane values, and a flood of shakes raises
// the window once.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>
#include <cmath>
#include <memory>

#include "support/logcapture.h"
#include "support/qmlfaults.h"
#include "support/realfrontend.h"
#include "support/testenvironment.h"

namespace {

const QString kPeer = QStringLiteral("5");
const QString kRoom = QStringLiteral("1700@conference.127.0.0.1");
// The part before the first slash is kRoom, and the room pass looks for the message under exactly
// that id, so the two must stay in step.
const QString kRouting = kRoom + QStringLiteral("/2pq9/2pq1@127.0.0.1/PC1/m1");

// Compact output matters beyond size: absurdPayloadsShowSafely finds the uuid by searching for
// "uuid":"u" with no space after the colon, which indented output would not contain.
QString payloadText(const QJsonObject& payload) {
    return QString::fromUtf8(QJsonDocument(payload).toJson(QJsonDocument::Compact));
}

// Name and size are taken as JSON values rather than as text and number, so a row can pass an
// object or an array where the front end expects something else.
QJsonObject file(const QJsonValue& name, const QJsonValue& size,
                 const QString& url = "http://127.0.0.1:1/f") {
    return QJsonObject{{"file_name", name}, {"file_size", size}, {"file_url", url}};
}

QString message(const char* type, const QJsonValue& data, const QString& uuid) {
    return payloadText(QJsonObject{
        {"type", type}, {"data", data}, {"send_time", "1700000000"}, {"uuid", uuid}, {"name", "李四"}});
}

// Items whose size is not a finite, plausible number.
QStringList badGeometry(QQuickItem* item) {
    // Depth first: an item reports itself, then its children. The implicit sizes are tested too,
    // but the entry prints only width and height, so an entry with plausible numbers points at an
    // implicit size.
    QStringList bad;
    const qreal sides[] = {item->width(), item->height(), item->implicitWidth(), item->implicitHeight()};
    for (const qreal side : sides) {
        if (!std::isfinite(side) || std::abs(side) > 1e6) {
            bad << QStringLiteral("%1 %2x%3")
                       .arg(QString::fromLatin1(item->metaObject()->className()),
                            QString::number(item->width()), QString::number(item->height()));
            // One entry per item is enough, even when several of its four sides are out of range.
            break;
        }
    }
    // These are the visual children, the ones drawn inside the item, which need not be the same as
    // its QObject children.
    const QList<QQuickItem*> children = item->childItems();
    for (QQuickItem* child : children) {
        bad << badGeometry(child);
    }
    return bad;
}

// With no messages the map is empty, and every value read from it then converts to an empty text
// or 0.
QVariantMap lastOf(const QVariantList& messages) {
    return messages.isEmpty() ? QVariantMap() : messages.last().toMap();
}

}  // namespace

// One front end is loaded for the whole run and shared by the tests, so conversations keep the
// messages of earlier rows. The tests therefore compare message counts before and after, or clear
// the list first, and empty the log before each delivery. Each payload goes straight into the
// handlers of the "chats" feature, by method name; what is then judged is the captured log, the
// item tree of the window and the stored messages.
class TestHostileFrontEnd : public QObject {
    Q_OBJECT
    std::unique_ptr<RealFrontEnd> frontEnd;
    // Declared after the front end, so it is destroyed before it, the same order cleanupTestCase
    // uses.
    std::unique_ptr<LogCapture> log;
    int uuids = 0;

    QObject* chats() const { return frontEnd->feature("chats"); }
    QVariantList messagesOf(const QString& id) const {
        return RealFrontEnd::invoke(chats(), "messagesOf", {id}).toList();
    }
    void open(const QString& id, const char* kind) {
        RealFrontEnd::invoke(frontEnd->named("mainWindow"), "open", {id, kind, QStringLiteral("李四")});
    }

private slots:
    // The main window is there only some time after the login, hence the retrying check. The log
    // capture is created last, which keeps start and login out of it. If a check fails here,
    // QtTest runs none of the tests but still calls cleanupTestCase, where resetting an empty
    // pointer does nothing.
    void initTestCase() {
        frontEnd = std::make_unique<RealFrontEnd>();
        QVERIFY(frontEnd->load());
        frontEnd->window()->show();
        frontEnd->logIn(QStringLiteral("王五"));
        QTRY_VERIFY(frontEnd->named("mainWindow"));
        log = std::make_unique<LogCapture>();
    }
    void cleanupTestCase() {
        log.reset();
        frontEnd.reset();
    }

    // "shown" tells whether the body must add exactly one message on each road or none at all.
    // Most bodies carry the uuid "u" as a placeholder that the test replaces.
    void absurdPayloadsShowSafely_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("shown");
        const QString url = QStringLiteral("http://127.0.0.1:1/f");
        // This is 2^63, one more than the largest signed 64-bit integer, so a plain conversion of
        // the size to such an integer would overflow.
        const QJsonValue huge = QJsonValue(9.2233720368547758e18);
        QTest::newRow("text of 2 MB") << message("text", QString(2 << 20, QLatin1Char('x')), "u") << true;
        QTest::newRow("text with controls and overrides")
            << message(
                   "text",
                   QStringLiteral("a\u202eb") + QChar(0) + QStringLiteral("c\u0007\u2066d") + QChar(0xd800),
                   "u")
            << true;
        QTest::newRow("text of the wrong type")
            << message("text", QJsonArray{1, 2, QJsonObject{}}, "u") << true;
        // Shown is true although the name is hostile: the message has to appear, only with a name
        // that has lost its slashes.
        QTest::newRow("file climbing out") << message("file", file("../../../.bashrc", 12), "u") << true;
        QTest::newRow("file with NUL and slashes")
            << message("file", file(QStringLiteral("/etc/") + QChar(0) + QStringLiteral("passwd\\x"), 12),
                       "u")
            << true;
        // U+202E makes the text after it run right to left, so an unfiltered "fdp.exe" would read
        // as "exe.pdf" and the program would pass for a document.
        QTest::newRow("file turning its name around")
            << message("file", file(QStringLiteral("invoice\u202efdp.exe"), 12), "u") << true;
        QTest::newRow("file name of 10000 characters")
            << message("file", file(QString(10000, QChar(0x6587)), 12), "u") << true;
        QTest::newRow("file name of the wrong type")
            << message("file", file(QJsonObject{{"a", 1}}, 12), "u") << true;
        QTest::newRow("file of negative size") << message("file", file("a.txt", -1), "u") << true;
        QTest::newRow("file of 2^63 bytes") << message("file", file("a.txt", huge), "u") << true;
        QTest::newRow("file size of the wrong type")
            << message("file", file("a.txt", QJsonArray{}), "u") << true;
        // Here the address decides: file name and size are ordinary, yet no message may appear.
        // The cases are three schemes other than http, a host with a space in it and an empty
        // address.
        for (const char* address :
             {"javascript:alert(1)", "file:///etc/passwd", "data:text/html,<b>x</b>", "http://a b", ""}) {
            QTest::newRow(qPrintable(QStringLiteral("file at %1").arg(QLatin1String(address))))
                << message("file", file("a.txt", 1, QLatin1String(address)), "u") << false;
        }
        QJsonObject picture = file("p.png", 1000, url);
        // Both sides still fit in a double, so this is valid JSON and the picture must be shown,
        // with its sides brought into range.
        picture.insert("file_width", 1e308);
        picture.insert("file_height", -1e308);
        QTest::newRow("picture of absurd sides") << message("img", picture, "u") << true;
        // QJsonObject cannot hold an infinite number, so 1e999 has to be written into the finished
        // text. The empty data object is the only {} in that text, so nothing else is replaced.
        QString infinite = message("img", QJsonObject{}, "u");
        infinite.replace(QStringLiteral("{}"), QStringLiteral(R"({"file_url":"%1","file_width":1e999,)"
                                                              R"("file_height":1e999})")
                                                   .arg(url));
        // Numbers beyond a double and nesting this deep are no JSON the front end reads.
        QTest::newRow("picture of infinite sides") << infinite << false;
        QJsonObject voice = file("v.wav", 10, url);
        // Taken as seconds, 1e12 is about 31,700 years; the test accepts at most 86400, one day.
        voice.insert("voice_time", 1e12);
        QTest::newRow("voice note of 30000 years") << message("voice", voice, "u") << true;
        // Inserting under the same key overwrites the value; the row above has already turned its
        // own copy into text.
        voice.insert("voice_time", -5);
        QTest::newRow("voice note of negative length") << message("voice", voice, "u") << true;
        QTest::newRow("every field of the wrong type")
            << payloadText(QJsonObject{{"type", "text"},
                                       {"data", QJsonObject{}},
                                       {"send_time", QJsonArray{}},
                                       {"uuid", 12},
                                       {"name", QJsonObject{{"x", 1}}}})
            << true;
        // The time travels as text, so it keeps all its digits: 9223372036854775808 is one above
        // the signed 64-bit maximum, while the test accepts at most 4294967295.
        QTest::newRow("time of 2^63")
            << payloadText(QJsonObject{
                   {"type", "text"}, {"data", "t"}, {"send_time", "9223372036854775808"}, {"uuid", "u"}})
            << true;
        QTest::newRow("type of the wrong type")
            << payloadText(QJsonObject{{"type", 0}, {"data", "t"}}) << false;
        QTest::newRow("nested 100000 deep")
            << QString(100000, QLatin1Char('[')) + QString(100000, QLatin1Char(']')) << false;
        // The envelope around it is sound and names a known type; only the depth of the data makes
        // the body unreadable.
        QTest::newRow("object nested 50000 deep")
            << QStringLiteral(R"({"type":"text","data":)") + QString(50000, QLatin1Char('[')) +
                   QString(50000, QLatin1Char(']')) + QLatin1Char('}')
            << false;
        QTest::newRow("name of 10000 characters")
            << payloadText(QJsonObject{{"type", "text"},
                                       {"data", "t"},
                                       {"uuid", "u"},
                                       {"name", QString(10000, QLatin1Char('n'))}})
            << true;
        QTest::newRow("uuid of 100000 characters")
            << message("text", "t", QString(100000, QLatin1Char('u'))) << true;
    }
    void absurdPayloadsShowSafely() {
        QFETCH(QString, body);
        QFETCH(bool, shown);
        // A uuid of its own per row and road, so no row is taken for a repeat of another.
        const QString uuid = QStringLiteral("hostile-%1").arg(++uuids);
        // The closing quote is part of the pattern, so only a uuid that is exactly "u" is
        // replaced. The uuid of 100000 characters and the numeric 12 reach the front end as they
        // are.
        body.replace(QStringLiteral(R"("uuid":"u")"), QStringLiteral(R"("uuid":"%1")").arg(uuid));
        for (const bool inRoom : {false, true}) {
            const QString id = inRoom ? kRoom : kPeer;
            open(id, inRoom ? "group" : "user");
            // Counted after the conversation is open and before the delivery, because earlier rows
            // have left their messages in it.
            const int before = messagesOf(id).size();
            // Faults logged while the conversation was opening are dropped, so what is found below
            // belongs to this payload.
            log->clear();
            if (inRoom) {
                RealFrontEnd::invoke(chats(), "onGroupMessage", {body, kRouting});
            } else {
                RealFrontEnd::invoke(chats(), "onSingleMessage", {body, kPeer.toInt()});
            }
            // The wait lets the event loop create and lay out the new items, and the grab forces a
            // frame to be drawn. The picture itself is not used; the point is that faults which
            // appear only while drawing are in the log before it is read.
            QTest::qWait(50);
            frontEnd->window()->grabWindow();
            const QString road = inRoom ? QStringLiteral("room") : QStringLiteral("one to one");
            QVERIFY2(qmlfaults::in(log->lines()).isEmpty(),
                     qPrintable(road + QLatin1Char(' ') + qmlfaults::in(log->lines()).join('\n').left(2000)));
            const QStringList bad = badGeometry(frontEnd->window()->contentItem());
            QVERIFY2(bad.isEmpty(), qPrintable(road + QLatin1Char(' ') + bad.join(", ")));
            const QVariantList messages = messagesOf(id);
            // Equality catches both directions: a message that should not show, and one that shows
            // twice.
            QCOMPARE(messages.size() - before, shown ? 1 : 0);
            if (!shown) {
                continue;
            }
            const QVariantMap shownMessage = lastOf(messages);
            // A message without a file gives an empty name here, which passes both name checks, so
            // text rows need no case of their own.
            const QString name = shownMessage.value("fileName").toString();
            QVERIFY2(name.size() <= 120, qPrintable(road));
            // Forbidden are both kinds of slash, the control characters 0 to 1f including NUL, and
            // the direction marks U+202A to U+202E.
            QVERIFY2(!name.contains(QRegularExpression(QStringLiteral(R"([/\\\x00-\x1f\x{202a}-\x{202e}])"))),
                     qPrintable(road + QLatin1Char(' ') + name));
            // A role the message lacks reads as 0 and passes. The upper limit is 2^53 - 1, up to
            // which a double holds every whole number exactly; a file size left at 2^63, about
            // 9.2e18, would exceed it.
            for (const char* role : {"fileSize", "imgWidth", "imgHeight", "voiceTime", "time"}) {
                const double value = shownMessage.value(role).toDouble();
                QVERIFY2(
                    std::isfinite(value) && value >= 0 && value <= 9007199254740991.0,
                    qPrintable(road + QLatin1Char(' ') + role + QLatin1Char('=') + QString::number(value)));
            }
            QVERIFY2(shownMessage.value("voiceTime").toDouble() <= 86400, qPrintable(road));
            // The limit is 2^32 - 1, the largest unsigned 32-bit number.
            QVERIFY2(shownMessage.value("time").toDouble() <= 4294967295.0, qPrintable(road));
        }
    }

    // Conversation lists a broken or hostile OA server may send: thousands of entries, absurd counts,
    // times and names, fields of the wrong type. The list shows what it can, the unread total stays a
    // plausible number and nothing the front end writes shows a script fault.
    void absurdConversationListsShowSafely_data() {
        QTest::addColumn<QJsonArray>("conversations");
        // The unread total the whole list must add up to, not a count per conversation.
        QTest::addColumn<int>("unread");
        QJsonArray many;
        for (int i = 0; i < 4000; ++i) {
            many.append(QJsonObject{{"id", QString::number(10000 + i)},
                                    {"kind", "user"},
                                    {"name", QStringLiteral("u%1").arg(i)},
                                    {"last_type", "text"},
                                    {"last_data", "6869"},
                                    {"last_time", 1700000000 + i},
                                    {"unread", 1},
                                    {"unread_uuids", QJsonArray{QStringLiteral("many-%1").arg(i)}}});
        }
        QTest::newRow("4000 conversations") << many << 4000;
        // As many names as the unread count claims, so count and names agree and the full 20000 is
        // expected.
        QJsonArray names;
        for (int i = 0; i < 20000; ++i) {
            names.append(QStringLiteral("named-%1").arg(i));
        }
        QTest::newRow("20000 unread named")
            << QJsonArray{QJsonObject{{"id", "20001"}, {"unread", 20000}, {"unread_uuids", names}}} << 20000;
        // The total must come out at exactly 1000000: the count of 1e308 is cut down to that, and
        // neither the -5 nor the text "x" may shift it.
        QTest::newRow("absurd values") << QJsonArray{QJsonObject{{"id", "20002"},
                                                                 {"unread", 1e308},
                                                                 {"last_time", 1e300},
                                                                 {"kind", "group"},
                                                                 {"members", "x"},
                                                                 {"name", QString(10000, QLatin1Char('n'))}},
                                                     QJsonObject{{"id", QJsonObject{}},
                                                                 {"unread", -5},
                                                                 {"last_time", -1},
                                                                 {"last_type", 7},
                                                                 {"last_data", QJsonArray{}}},
                                                     QJsonObject{{"id", 20003},
                                                                 {"unread", "x"},
                                                                 {"unread_uuids", "y"},
                                                                 {"last_type", "img"},
                                                                 {"last_data", "7b7d"}}}
                                       << 1000000;
    }
    void absurdConversationListsShowSafely() {
        QFETCH(QJsonArray, conversations);
        QFETCH(int, unread);
        QObject* list = chats();
        // Without this the unread counts of the row before, or of the payload tests, could enter
        // the total. The conversation is opened again afterwards so that one is on screen when the
        // list arrives.
        RealFrontEnd::invoke(list, "clear");
        open(kPeer, "user");
        log->clear();
        RealFrontEnd::invoke(list, "onConversationListReply",
                             {payloadText(QJsonObject{{"conversations", conversations}})});
        QTest::qWait(50);
        frontEnd->window()->grabWindow();
        QVERIFY2(qmlfaults::in(log->lines()).isEmpty(),
                 qPrintable(qmlfaults::in(log->lines()).join('\n').left(2000)));
        const QStringList bad = badGeometry(frontEnd->window()->contentItem());
        QVERIFY2(bad.isEmpty(), qPrintable(bad.join(", ")));
        QCOMPARE(list->property("unreadTotal").toInt(), unread);
    }

    // A peer that shakes without pause raises the window once; the shakes still show in the conversation.
    void shakeFloodRaisesTheWindowOnce() {
        QObject* session = frontEnd->window()->findChild<QObject*>(QStringLiteral("session"));
        // The session is known here only as a QObject found by its object name, so the signal has
        // to be named as text.
        QSignalSpy raised(session, SIGNAL(shakeRequested()));
        open(QStringLiteral("6"), "user");
        const int before = messagesOf(QStringLiteral("6")).size();
        // Each shake has its own uuid, so none can be dropped as a repeat and all 50 must be
        // stored. The sender 6 is the number form of the id opened above, which the payload tests
        // do not use.
        for (int i = 0; i < 50; ++i) {
            RealFrontEnd::invoke(chats(), "onSingleMessage",
                                 {message("shaking", "", QStringLiteral("shake-%1").arg(i)), 6});
        }
        QCOMPARE(messagesOf(QStringLiteral("6")).size() - before, 50);
        QCOMPARE(raised.count(), 1);
    }
};

BRIMLO_TEST_MAIN(TestHostileFrontEnd)
#include "tst_hostilefrontend.moc"
