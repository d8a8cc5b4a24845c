/*
 * Checks the list of user names that running copies of the program share through a memory segment.
 * This process works on its own FileIo, while a helper program plays a second copy that saves,
 * reads, finds, quits or crashes. The list is plain text with "----" before each name, and it
 * lasts as long as some process is attached. Both processes must therefore see the same TMPDIR,
 * and cleanup() has to detach before the next test begins.
 */
#include <QDir>
#include <QProcess>
#include <QtTest>

#include "local/fileio.h"
#include "support/testenvironment.h"

namespace {

// Runs one operation in a second process and returns what it printed.
QString inOtherProcess(const QString& command, const QString& name = QString()) {
    QProcess helper;
    helper.setProcessChannelMode(QProcess::SeparateChannels);
    helper.start(QStringLiteral(ACCOUNT_LIST_HELPER), {command, name});
    // A timeout or a non-zero exit code gives a marker text that none of the expected results
    // equals, so the caller's comparison fails visibly. The kill and second wait keep a stuck
    // helper from outliving the call.
    if (!helper.waitForFinished(20000) || helper.exitCode() != 0) {
        helper.kill();
        helper.waitForFinished();
        return QStringLiteral("<helper failed>");
    }
    return QString::fromUtf8(helper.readAllStandardOutput());
}

}  // namespace

class TestSharedMemory : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // Segments are named after files in the temporary folder: a private one keeps this test to itself.
        m_tempFolder = testenv::home() + QStringLiteral("/tmp");
        QVERIFY(QDir().mkpath(m_tempFolder));
        // Set in this process's environment, which the helper inherits, so both sides arrive at
        // the same segment.
        qputenv("TMPDIR", QFile::encodeName(m_tempFolder));
    }
    void init() { m_fileIo = new FileIo; }
    void cleanup() {
        // Ends this process's hold, so the next test starts without a segment.
        m_fileIo->shareMemory->detach();
        delete m_fileIo;
        // unreachableSegment() points TMPDIR at a file. It has to be put back before the helper
        // starts, because the helper inherits it.
        qputenv("TMPDIR", QFile::encodeName(m_tempFolder));
        // A fresh process must find nothing, which shows that the detach above really ended the
        // segment.
        QCOMPARE(inOtherProcess(QStringLiteral("read")), QString());
    }

    void aliceThenBob() {
        m_fileIo->exesavesharememory(QStringLiteral("alice"));
        QCOMPARE(m_fileIo->exereadsharememory(), QStringLiteral("----alice"));
        // The helper has exited by the next line, yet its entry stays because this process still
        // holds the segment.
        QCOMPARE(inOtherProcess(QStringLiteral("save"), QStringLiteral("bob")), QString());
        QCOMPARE(m_fileIo->exereadsharememory(), QStringLiteral("----alice----bob"));
        QCOMPARE(inOtherProcess(QStringLiteral("find"), QStringLiteral("alice")), QStringLiteral("true"));
        QCOMPARE(inOtherProcess(QStringLiteral("find"), QStringLiteral("Alice")), QStringLiteral("false"));
        QVERIFY(m_fileIo->findstrusersharememory(QStringLiteral("bob")));
        // "bo" occurs inside the text "----alice----bob", so a plain text search would find it.
        // Names must match as a whole and in case, and an empty name is not found.
        QVERIFY(!m_fileIo->findstrusersharememory(QStringLiteral("bo")));
        QVERIFY(!m_fileIo->findstrusersharememory(QString()));
    }

    // Reading must not give up the hold taken by saving. If it did, no process would be attached
    // and the helper would find an empty list.
    void readKeepsSaversHold() {
        m_fileIo->exesavesharememory(QStringLiteral("alice"));
        m_fileIo->exereadsharememory();
        QVERIFY(m_fileIo->shareMemory->isAttached());
        QCOMPARE(inOtherProcess(QStringLiteral("read")), QStringLiteral("----alice"));
    }

    // Here the helper is the sole holder, so the segment goes when it exits and this process has
    // nothing left to read.
    void listEndsWithLastCopy() {
        QCOMPARE(inOtherProcess(QStringLiteral("save"), QStringLiteral("alice")), QString());
        QCOMPARE(m_fileIo->exereadsharememory(), QString());
        QVERIFY(!m_fileIo->findstrusersharememory(QStringLiteral("alice")));
    }

    // A crashed copy can leave its entry behind. With no copy running, the next save starts the
    // list afresh, so alice is gone. While this process holds the list, carol's entry stays
    // although her process has ended.
    void listOfEndedCopiesIsCleared() {
        QCOMPARE(inOtherProcess(QStringLiteral("crash"), QStringLiteral("alice")), QString());
        m_fileIo->exesavesharememory(QStringLiteral("bob"));
        QCOMPARE(m_fileIo->exereadsharememory(), QStringLiteral("----bob"));
        // A list still held by a running copy is kept.
        QCOMPARE(inOtherProcess(QStringLiteral("crash"), QStringLiteral("carol")), QString());
        QCOMPARE(m_fileIo->exereadsharememory(), QStringLiteral("----bob----carol"));
    }

    void removal_data() {
        QTest::addColumn<QStringList>("saved");
        QTest::addColumn<QString>("removed");
        QTest::addColumn<QString>("expected");
        const QStringList aliceBob{"alice", "bob"};
        QTest::newRow("first") << aliceBob << "alice"
                               << "----bob";
        QTest::newRow("last") << aliceBob << "bob"
                              << "----alice";
        QTest::newRow("not-listed") << aliceBob << "carol"
                                    << "----alice----bob";
        QTest::newRow("case-sensitive") << aliceBob << "Alice"
                                        << "----alice----bob";
        // Removal takes out each matching entry, not just the first.
        QTest::newRow("both-duplicates") << QStringList{"alice", "bob", "alice"} << "alice"
                                         << "----bob";
        // The list is "----bobby----bob". Cutting out the text "----bob" wherever it occurs would
        // leave "by", so entries have to be compared whole.
        QTest::newRow("bob-not-bobby") << QStringList{"bobby", "bob"} << "bob"
                                       << "----bobby";
        QTest::newRow("empty-name") << aliceBob << ""
                                    << "----alice----bob";
        QTest::newRow("only-entry") << QStringList{"alice"} << "alice"
                                    << "";
    }
    void removal() {
        QFETCH(QStringList, saved);
        QFETCH(QString, removed);
        QFETCH(QString, expected);
        for (const QString& name : saved) {
            m_fileIo->exesavesharememory(name);
        }
        // The names were saved here but are removed by the helper, so a copy can take out entries
        // it did not add.
        QCOMPARE(inOtherProcess(QStringLiteral("quit"), removed), QString());
        QCOMPARE(m_fileIo->exereadsharememory(), expected);
    }

    void overflow_data() {
        QTest::addColumn<int>("nameLength");
        QTest::addColumn<bool>("fits");
        // "----alice" (9 bytes) + "----" + name + the ending zero byte against 1000 bytes.
        QTest::newRow("exactly-full") << 986 << true;
        // For 986 the sum is 9 + 4 + 986 + 1 = 1000, which just fits; 987 gives 1001 and is
        // refused.
        QTest::newRow("one-byte-over") << 987 << false;
        QTest::newRow("far-over") << 1200 << false;
    }
    void overflow() {
        QFETCH(int, nameLength);
        QFETCH(bool, fits);
        m_fileIo->exesavesharememory(QStringLiteral("alice"));
        const QString name(nameLength, QLatin1Char('x'));
        if (!fits) {
            QTest::ignoreMessage(
                QtDebugMsg,
                QRegularExpression(QStringLiteral("^shareMemory: list too long for the segment")));
        }
        m_fileIo->exesavesharememory(name);
        // A name that does not fit is left out entirely, not cut short, and the list before it
        // stays intact.
        const QString expected = fits ? QStringLiteral("----alice----") + name : QStringLiteral("----alice");
        QCOMPARE(inOtherProcess(QStringLiteral("read")), expected);
        // The list still takes entries that fit.
        if (!fits) {
            QCOMPARE(inOtherProcess(QStringLiteral("save"), QStringLiteral("bob")), QString());
            QCOMPARE(m_fileIo->exereadsharememory(), QStringLiteral("----alice----bob"));
        }
    }

    void unreachableSegment() {
        // A temporary "folder" that is a file: no key file can be made there.
        const QString notAFolder = m_tempFolder + QStringLiteral("/not-a-folder");
        // Opening for writing creates the empty file; its content does not matter, only that the
        // path is not a folder.
        QFile file(notAFolder);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        qputenv("TMPDIR", QFile::encodeName(notAFolder));
        // One registration covers one message, so it is repeated before each of the three calls.
        QTest::ignoreMessage(QtDebugMsg,
                             QRegularExpression(QStringLiteral("^fileio: can not attach shared Memory")));
        m_fileIo->exesavesharememory(QStringLiteral("alice"));
        QVERIFY(!m_fileIo->shareMemory->isAttached());
        QTest::ignoreMessage(QtDebugMsg,
                             QRegularExpression(QStringLiteral("^fileio: can not attach shared Memory")));
        QCOMPARE(m_fileIo->exereadsharememory(), QString());
        QTest::ignoreMessage(QtDebugMsg,
                             QRegularExpression(QStringLiteral("^fileio: can not attach shared Memory")));
        // There is no result to compare. The test requires that the call returns and logs its
        // message, since an announced message that stays away counts as a failure.
        m_fileIo->exequitsharememory(QStringLiteral("alice"));
    }

private:
    QString m_tempFolder;
    // Replaced for each test: init() creates it and cleanup() detaches and deletes it.
    FileIo* m_fileIo = nullptr;
};

BRIMLO_TEST_MAIN(TestSharedMemory)
#include "tst_sharedmemory.moc"
