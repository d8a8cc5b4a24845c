// Hostile payloads from another client, one to one and through a room: huge bodies, deep nesting, escaped
// NULs and broken surrogates, file names that climb out of the cache. The client hands each on without a
// fault, keeps working, and a file it fetches for such a message stays inside the cache folder.
#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>
#include <algorithm>

#include "chat/singlechat.h"
#include "chat/talkroomintface.h"
#include "faults/helperclient.h"
#include "support/fakeoaserver.h"
#include "support/imclientfixture.h"
#include "support/testenvironment.h"
#include "transfer/downloadmanager.h"

namespace {

QStringList filesUnder(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        files << it.next();
    }
    return files;
}

}  // namespace

class TestHostilePayloads : public QObject {
    Q_OBJECT
    ImClientFixture im;

private slots:
    void hostilePayloadsEndToEnd() {
        ProsodyFixture prosody;
        QVERIFY2(prosody.start(), qPrintable(prosody.lastError()));
        prosody.applyToEnvironment();
        QVERIFY(im.createAccounts(prosody, {im.accountOf(2)}));
        FakeOaServer oa;
        QVERIFY(oa.start());
        oa.setDefaultReply(FakeOaReply::withBody("fetched"));
        const QString room = QStringLiteral("hostile@") + prosody.conferenceHost();

        // Both signals come from the receive thread: collected on this thread.
        QStringList chats;
        QStringList roomMessages;
        QObject receiver;  // ends the connections below before the variables they use
        connect(SingleChat::getInstance(), &SingleChat::getSingleMsg, &receiver,
                [&](const QString& body, int) { chats << body; });
        connect(TalkRoomIntface::_sgetInstance(), &TalkRoomIntface::_sig_appendGroudMsg, &receiver,
                [&](const QString& first, const QString& second) {
                    roomMessages << (first.startsWith(QLatin1Char('{')) ? first : second);
                });
        HelperClient helper(prosody.port(), testenv::home() + QStringLiteral("/helper"));
        QVERIFY(im.logIn(prosody.port()));
        QVERIFY(helper.waitFor(QStringLiteral("connected"), 15000));
        QVERIFY(TalkRoomIntface::_sgetInstance()->_bAddGroudRoom(room, QString()));
        helper.command(QStringLiteral("room ") + room);
        QVERIFY(syncRoom(helper, room, QStringLiteral("sync"),
                         [&](const QString& text) { return roomMessages.filter(text).size() > 0; }));
        const int probes = roomMessages.size();

        const QString escape = QStringLiteral("../../../../../escape.txt");
        const QString fileData = QStringLiteral(R"({"file_name":"%1","file_url":"%2"})")
                                     .arg(escape, oa.url(QStringLiteral("/files/escape.txt")));
        const QStringList hostile{
            QStringLiteral("0 ") + QString(200000, QLatin1Char('x')),
            QStringLiteral("1 ") + QString(3000, QLatin1Char('[')) + QString(3000, QLatin1Char(']')),
            QStringLiteral("1 ") + QString(100, QLatin1Char('{')),
            QStringLiteral("0 a\\u0000b\\ud800c\\udfff"),
            QStringLiteral("0 \"unbalanced"),
            QStringLiteral("1 ") + fileData,
        };
        for (const QString& payload : hostile) {
            helper.command(QStringLiteral("typed %1 %2").arg(im.bareJid(im.account()), payload));
            helper.command(QStringLiteral("roomtyped %1 %2").arg(room, payload));
        }
        helper.command(QStringLiteral("chat %1 still-working").arg(im.bareJid(im.account())));
        QTRY_VERIFY_WITH_TIMEOUT(!chats.isEmpty() && chats.last().contains(QStringLiteral("still-working")),
                                 20000);
        QCOMPARE(chats.count(), hostile.size() + 1);
        // Counted apart from probes that were still on their way.
        const auto hostileInRoom = [&] {
            return int(
                std::count_if(roomMessages.begin() + probes, roomMessages.end(),
                              [](const QString& body) { return !body.contains(QStringLiteral("-probe-")); }));
        };
        QTRY_VERIFY_WITH_TIMEOUT(hostileInRoom() >= hostile.size(), 20000);

        // What a front end does with the file message: fetch it under the name it carries.
        QString received;
        for (const QString& body : chats) {
            const QJsonObject payload = QJsonDocument::fromJson(body.toUtf8()).object();
            if (payload.value(QStringLiteral("type")) == QLatin1String("file")) {
                received = payload.value(QStringLiteral("data"))
                               .toObject()
                               .value(QStringLiteral("file_name"))
                               .toString();
            }
        }
        QCOMPARE(received, escape);
        const QStringList before = filesUnder(testenv::home());
        QSignalSpy finished(DownLoadManager::getInstance(), &DownLoadManager::signalReplyFinished);
        QSignalSpy failed(DownLoadManager::getInstance(), &DownLoadManager::signalDownloadError);
        DownLoadManager::getInstance()->downloadFile(oa.url(QStringLiteral("/files/escape.txt")), received,
                                                     QStringLiteral("1"), QStringLiteral("1579055000"),
                                                     im.bareJid(im.accountOf(2)), QStringLiteral("hostile"));
        QTRY_VERIFY(finished.count() + failed.count() == 1);
        // Besides the records in the data folder, the only new file is the fetched one, in the cache.
        const QString cache = testenv::dataFolder() + QStringLiteral("/Cache/");
        for (const QString& file : filesUnder(testenv::home())) {
            if (!before.contains(file)) {
                QVERIFY2(file.startsWith(cache) || QFileInfo(file).suffix() == QLatin1String("ini"),
                         qPrintable(file));
                QVERIFY2(file.startsWith(testenv::dataFolder() + QLatin1Char('/')), qPrintable(file));
            }
        }
    }
};

BRIMLO_TEST_MAIN(TestHostilePayloads)
#include "tst_hostilepayloads.moc"
