// A download cut off half-way by the server while an earlier copy of the same file is
// in the cache: a clear error, no record, the earlier copy untouched and nothing half-written left.
#include <QDateTime>
#include <QDir>
#include <QSignalSpy>
#include <QtTest>

#include "local/fileio.h"
#include "support/fakeoaserver.h"
#include "support/testenvironment.h"
#include "transfer/downloadmanager.h"

namespace {

const QString sendTime = QStringLiteral("1579055000");

QString fileFolder() {
    return testenv::dataFolder() + QStringLiteral("/Cache/file/") +
           QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM")) + QLatin1Char('/');
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

}  // namespace

class TestDownloadFaults : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        FileIo().IsIniPath();
        QVERIFY(m_server.start());
        m_large = QByteArray(48 << 20, 'n');
        m_largeFile = testenv::home() + QStringLiteral("/large.bin");
        QFile file(m_largeFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(m_large);
    }

    void serverCutOffKeepsTheEarlierCopy() {
        DownLoadManager* manager = DownLoadManager::getInstance();
        QSignalSpy finished(manager, &DownLoadManager::signalReplyFinished);
        QSignalSpy failed(manager, &DownLoadManager::signalDownloadError);
        const QString name = QStringLiteral("report.bin");

        m_server.setRoute("/small", FakeOaReply::withBody("the earlier copy"));
        manager->downloadFile(m_server.url(QStringLiteral("/small")), name, QStringLiteral("1"), sendTime,
                              QStringLiteral("j"), QStringLiteral("first"));
        QTRY_COMPARE(finished.count(), 1);
        const QString earlier = fileFolder() + name;
        QCOMPARE(readFile(earlier), QByteArray("the earlier copy"));

        FakeOaReply large;
        large.bodyFile = m_largeFile;
        large.truncateAfter = m_large.size() / 2;
        m_server.setRoute("/large", large);
        const QStringList before = QDir(fileFolder()).entryList(QDir::Files);
        manager->downloadFile(m_server.url(QStringLiteral("/large")), name, QStringLiteral("1"), sendTime,
                              QStringLiteral("j"), QStringLiteral("second"));
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 20000);
        QTest::qWait(100);
        QCOMPARE(finished.count(), 1);

        QCOMPARE(readFile(earlier), QByteArray("the earlier copy"));
        QCOMPARE(FileIo().readiniRevfilenotes(name, QString(), QStringLiteral("first")), earlier);
        QCOMPARE(FileIo().readiniRevfilenotes(name, QString(), QStringLiteral("second")), QString());
        QCOMPARE(QDir(fileFolder()).entryList(QDir::Files), before);

        // The manager takes the next download.
        manager->downloadFile(m_server.url(QStringLiteral("/small")), QStringLiteral("next-") + name,
                              QStringLiteral("1"), sendTime, QStringLiteral("j"), QStringLiteral("third"));
        QTRY_COMPARE(finished.count(), 2);
    }

private:
    FakeOaServer m_server;
    QByteArray m_large;
    QString m_largeFile;
};

BRIMLO_TEST_MAIN(TestDownloadFaults)
#include "tst_downloadfaults.moc"
