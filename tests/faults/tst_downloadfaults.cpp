// A download that fails half-way, by the server or by the disk, while an earlier copy of the same file is
// in the cache: exactly one clear error, no record, the earlier copy untouched and nothing half-written left.
// The disk's refusal is a file-size limit, which the program meets by its own start-up settings.
#include <sys/resource.h>

#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QNetworkReply>
#include <QPointer>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>
#include <csignal>
#include <memory>

#include "app/startup.h"
#include "local/fileio.h"
#include "support/fakeoaserver.h"
#include "support/programrunner.h"
#include "support/testenvironment.h"
#include "transfer/downloadmanager.h"

namespace {

const QString sendTime = QStringLiteral("1579055000");
const qint64 largeSize = 8 << 20;

QString fileFolder() {
    return testenv::dataFolder() + QStringLiteral("/Cache/file/") +
           QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM")) + QLatin1Char('/');
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// While it lives, this process cannot make any file larger than the limit: writes beyond it fail with
// EFBIG (for root as well, unlike file modes) once the program's start-up settings are in force.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        m_active = getrlimit(RLIMIT_FSIZE, &m_saved) == 0;
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        m_active = m_active && setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &m_saved); }
    bool isActive() const { return m_active; }

private:
    rlimit m_saved{};
    bool m_active = false;
};

// A program started while it lives gets the file-size limit and the default action of the limit's
// signal (which ends a process), whatever this process set: a child keeps both across exec.
class ChildStartsLimited {
public:
    explicit ChildStartsLimited(rlim_t bytes) : m_limit(bytes) {
        m_oldHandler = std::signal(SIGXFSZ, SIG_DFL);
    }
    ~ChildStartsLimited() { std::signal(SIGXFSZ, m_oldHandler); }
    bool isActive() const { return m_limit.isActive(); }

private:
    FileSizeLimit m_limit;
    void (*m_oldHandler)(int) = SIG_DFL;
};

// Downloads one file as soon as it has loaded, prints how that ended and quits.
QByteArray downloadingWindow(const QString& url) {
    return QByteArray(R"(
import QtQuick 2.15
import QtQuick.Window 2.15
Window {
    function brimlo() {} function about() {} function switchUser() {}
    function relogin() {} function main_quit() {} function trayIconTriggered() {}
    Connections {
        target: downLoadManager
        function onSignalDownloadError() { console.log("probe download failed"); Qt.callLater(Qt.quit) }
        function onSignalReplyFinished(code) { console.log("probe download finished"); Qt.callLater(Qt.quit) }
    }
    Component.onCompleted: downLoadManager.downloadFile("URL", "big.bin", "1", "1579055000", "j", "u")
}
)")
        .replace("URL", url.toUtf8());
}

}  // namespace

class TestDownloadFaults : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        prepareProcess();
        FileIo().IsIniPath();
        QVERIFY(m_server.start());
        m_largeFile = testenv::home() + QStringLiteral("/large.bin");
        QFile file(m_largeFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(QByteArray(largeSize, 'n')), largeSize);

        // Pictures come from the OA server only, and must be pictures: noise, so it stays large as a PNG.
        FileIo().writeIniFile(QStringLiteral("login"), QStringLiteral("dnsip"), m_server.baseUrl());
        QImage noise(1024, 1024, QImage::Format_RGB32);
        QRandomGenerator random(12345);
        for (int y = 0; y < noise.height(); ++y) {
            random.fillRange(reinterpret_cast<quint32*>(noise.scanLine(y)), noise.width());
        }
        m_largePicture = testenv::home() + QStringLiteral("/large.png");
        QVERIFY(noise.save(m_largePicture, "PNG"));
        QVERIFY(QFileInfo(m_largePicture).size() > 2 << 20);
    }

    void failureHalfWayKeepsTheEarlierCopy_data() {
        QTest::addColumn<QString>("fault");
        QTest::newRow("server-cuts-off") << "cut";
        QTest::newRow("writes-refused") << "limit";
        // The last byte has been written when the file is taken away: only the completion can tell.
        QTest::newRow("file-removed-at-end") << "remove";
        QTest::newRow("file-turned-folder-at-end") << "folder";
    }
    void failureHalfWayKeepsTheEarlierCopy() {
        QFETCH(QString, fault);
        DownLoadManager* manager = DownLoadManager::getInstance();
        QSignalSpy finished(manager, &DownLoadManager::signalReplyFinished);
        QSignalSpy failed(manager, &DownLoadManager::signalDownloadError);
        const QString name = fault + QStringLiteral(".bin");

        m_server.setRoute("/small", FakeOaReply::withBody("the earlier copy"));
        manager->downloadFile(m_server.url(QStringLiteral("/small")), name, QStringLiteral("1"), sendTime,
                              QStringLiteral("j"), fault + QStringLiteral("-first"));
        QTRY_COMPARE(finished.count(), 1);
        const QString earlier = fileFolder() + name;
        QCOMPARE(readFile(earlier), QByteArray("the earlier copy"));

        FakeOaReply large;
        large.bodyFile = m_largeFile;
        if (fault == QLatin1String("cut")) {
            large.truncateAfter = largeSize / 2;
        }
        m_server.setRoute("/large", large);
        const QStringList before = QDir(fileFolder()).entryList(QDir::Files);
        std::unique_ptr<FileSizeLimit> limit;
        if (fault == QLatin1String("limit")) {
            limit = std::make_unique<FileSizeLimit>(1 << 20);
            QVERIFY(limit->isActive());
        }
        const QMetaObject::Connection sabotage = connect(
            manager, &DownLoadManager::signalDownloadProcess, this, [&](qint64 received, qint64 total) {
                if (received != total ||
                    (fault != QLatin1String("remove") && fault != QLatin1String("folder"))) {
                    return;
                }
                for (const QString& entry : QDir(fileFolder()).entryList(QDir::Files)) {
                    if (!before.contains(entry)) {
                        QFile::remove(fileFolder() + entry);
                        if (fault == QLatin1String("folder")) {
                            QDir().mkpath(fileFolder() + entry);
                        }
                    }
                }
            });
        manager->downloadFile(m_server.url(QStringLiteral("/large")), name, QStringLiteral("1"), sendTime,
                              QStringLiteral("j"), fault + QStringLiteral("-second"));
        QTRY_COMPARE_WITH_TIMEOUT(failed.count() + finished.count(), 2, 20000);
        disconnect(sabotage);
        limit.reset();
        QCOMPARE(failed.count(), 1);
        QCOMPARE(finished.count(), 1);

        QCOMPARE(readFile(earlier), QByteArray("the earlier copy"));
        QCOMPARE(FileIo().readiniRevfilenotes(name, QString(), fault + QStringLiteral("-first")), earlier);
        QCOMPARE(FileIo().readiniRevfilenotes(name, QString(), fault + QStringLiteral("-second")), QString());
        QCOMPARE(QDir(fileFolder()).entryList(QDir::Files), before);

        // The manager takes the next download.
        manager->downloadFile(m_server.url(QStringLiteral("/small")), QStringLiteral("next-") + name,
                              QStringLiteral("1"), sendTime, QStringLiteral("j"),
                              fault + QStringLiteral("-third"));
        QTRY_COMPARE(finished.count(), 2);
        // Nor did a late report of the second come before it.
        QCOMPARE(failed.count(), 1);
        QCOMPARE(readFile(fileFolder() + QStringLiteral("next-") + name), QByteArray("the earlier copy"));
    }

    // A partial picture or message file would pass for a whole one (a message file is not fetched again).
    void refusedWritesLeaveNoPartialFile_data() {
        QTest::addColumn<bool>("picture");
        QTest::newRow("picture") << true;
        QTest::newRow("message-file") << false;
    }
    void refusedWritesLeaveNoPartialFile() {
        QFETCH(bool, picture);
        DownLoadManager* manager = DownLoadManager::getInstance();
        FakeOaReply large;
        large.bodyFile = picture ? m_largePicture : m_largeFile;
        m_server.setRoute("/picture.png", large);
        const QString name = picture ? QStringLiteral("picture.png") : QStringLiteral("message.bin");
        const QString path = picture ? testenv::home() + QLatin1Char('/') + name : fileFolder() + name;
        const QString url = m_server.url(QStringLiteral("/picture.png"));
        // Starts the fetch and returns its reply, which is deleted once the fetch has ended.
        const auto fetch = [&]() -> QPointer<QNetworkReply> {
            if (picture) {
                manager->downloadPicture(url, path);
            } else {
                manager->downloadMsgFile(url, name);
            }
            const QList<QNetworkReply*> replies = manager->findChildren<QNetworkReply*>();
            return replies.isEmpty() ? nullptr : replies.last();
        };

        {
            FileSizeLimit limit(1 << 20);
            QVERIFY(limit.isActive());
            const QPointer<QNetworkReply> refused = fetch();
            QVERIFY(refused);
            QTRY_VERIFY_WITH_TIMEOUT(refused.isNull(), 20000);
        }
        QVERIFY(!QFileInfo::exists(path));

        const QPointer<QNetworkReply> again = fetch();
        QVERIFY(again);
        QTRY_VERIFY_WITH_TIMEOUT(again.isNull(), 20000);
        QCOMPARE(QFileInfo(path).size(), QFileInfo(large.bodyFile).size());
    }

    // The server sends the headers and part of the body, then nothing, without closing the connection.
    void stallHalfWayFailsAndLeavesNothing() {
        QTcpServer stalling;
        QVERIFY(stalling.listen(QHostAddress::LocalHost, 0));
        connect(&stalling, &QTcpServer::newConnection, this, [&] {
            QTcpSocket* peer = stalling.nextPendingConnection();
            connect(peer, &QTcpSocket::readyRead, peer, [peer] {
                if (peer->readAll().contains("\r\n\r\n")) {
                    peer->write("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + QByteArray(400, 's'));
                }
            });
        });
        DownLoadManager manager;
        manager.setStallTimeout(1000);
        QSignalSpy finished(&manager, &DownLoadManager::signalReplyFinished);
        QSignalSpy failed(&manager, &DownLoadManager::signalDownloadError);
        const QString path = fileFolder() + QStringLiteral("stall.bin");
        manager.downloadFile(QStringLiteral("http://127.0.0.1:%1/stall.bin").arg(stalling.serverPort()),
                             QStringLiteral("stall.bin"), QStringLiteral("1"), sendTime, QStringLiteral("j"),
                             QStringLiteral("stalled"));
        QTRY_COMPARE(QFileInfo(path).size(), qint64(400));
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 10000);
        QCOMPARE(finished.count(), 0);
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(
            FileIo().readiniRevfilenotes(QStringLiteral("stall.bin"), QString(), QStringLiteral("stalled")),
            QString());
    }

    // The delivered program under a limit below the file's size (its start-up writes its settings, the
    // log and caches under the limit as well): the download fails as any refused write does, and the
    // program goes on.
    void programUnderFileSizeLimitReportsTheFailure_data() {
        QTest::addColumn<int>("layout");
        QTest::addColumn<int>("limit");
        QTest::newRow("development") << int(ProgramRunner::Layout::Development) << (1 << 20);
        QTest::newRow("delivered-small-limit") << int(ProgramRunner::Layout::Delivered) << (16 << 10);
    }
    void programUnderFileSizeLimitReportsTheFailure() {
        QFETCH(int, layout);
        QFETCH(int, limit);
        FakeOaReply large;
        large.bodyFile = m_largeFile;
        m_server.setRoute("/big.bin", large);
        ProgramRunner runner(downloadingWindow(m_server.url(QStringLiteral("/big.bin"))),
                             ProgramRunner::Layout(layout));
        QVERIFY(runner.isValid());
        {
            const ChildStartsLimited limited{rlim_t(limit)};
            QVERIFY(limited.isActive());
            QVERIFY(runner.start());
        }
        QTRY_VERIFY_WITH_TIMEOUT(runner.process().state() == QProcess::NotRunning, 30000);
        runner.stop();
        const QByteArray output = runner.output();
        QCOMPARE(runner.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(runner.process().exitCode(), 0);
        if (layout == int(ProgramRunner::Layout::Development)) {
            QVERIFY2(output.contains("probe download failed"), output.constData());
        }
        const QString folder = runner.dataFolder() + QStringLiteral("/Cache/file/") +
                               QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM"));
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/big.bin")));
    }

private:
    FakeOaServer m_server;
    QString m_largeFile;
    QString m_largePicture;
};

BRIMLO_TEST_MAIN(TestDownloadFaults)
#include "tst_downloadfaults.moc"
