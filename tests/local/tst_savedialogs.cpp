/*
 * Tests how FileIo asks where to save, what it remembers of the answer and what it copies. Before
 * each run init installs a RecordingDialogs, which notes each question in calls and answers with
 * fileAnswer, an empty answer standing for a cancelled dialog. init also clears the data folder,
 * since the rows that expect nothing remembered must not see an earlier choice. One test puts the
 * real dialogs back to see where a QFileDialog opens.
 */
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTimer>
#include <QtTest>

#include "local/dialogs.h"
#include "local/fileio.h"
#include "support/recordingdialogs.h"
#include "support/testenvironment.h"
#include "support/testfiles.h"

namespace {

using testfiles::readFile;
using testfiles::writeFile;

// Reads through a new FileIo, so the value must have outlived the object that stored it.
QString rememberedPath() {
    return FileIo().readIniFile(QStringLiteral("openfiledialog"), QStringLiteral("filepath"));
}

}  // namespace

class TestSaveDialogs : public QObject {
    Q_OBJECT
private slots:
    // A real file dialog given no folder, or a bare name, starts in the documents folder, not in the
    // working folder (the program's own, as start-up makes it).
    void realDialogStartsInTheDocumentsFolder_data() {
        QTest::addColumn<QString>("dir");
        QTest::addColumn<bool>("save");
        QTest::addColumn<QString>("folder");  // relative to the documents folder
        QTest::addColumn<QString>("name");
        QTest::newRow("save, bare name") << "photo.png" << true << ""
                                         << "photo.png";
        QTest::newRow("save, nothing") << "" << true << ""
                                       << "";
        QTest::newRow("open, nothing") << "" << false << ""
                                       << "";
        QTest::newRow("save, in a folder") << "brimlo_zelk/x.txt" << true << "brimlo_zelk"
                                           << "x.txt";
    }
    void realDialogStartsInTheDocumentsFolder() {
        QFETCH(QString, dir);
        QFETCH(bool, save);
        QFETCH(QString, folder);
        QFETCH(QString, name);
        // init has just installed the recording dialogs; null brings back the real ones for this
        // test.
        Dialogs::install(nullptr);
        const QString working = QDir::currentPath();
        // Makes the working folder differ from the documents folder, so a dialog that starts in
        // the wrong one is noticed.
        QVERIFY(QDir::setCurrent(m_root));
        QString shownFolder;
        QString shownName;
        QTimer poll;
        // The dialog call below blocks in an event loop of its own, so the dialog has to be read
        // and closed from a timer started beforehand. Ticks that come before the dialog is up find
        // no modal widget and do nothing.
        connect(&poll, &QTimer::timeout, this, [&] {
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                shownFolder = dialog->directory().absolutePath();
                // This is the object name of the name field in Qt's own file dialog, so the test
                // depends on that dialog and not a native one being shown.
                shownName = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
                                ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text()
                                : QString();
                dialog->reject();
            }
        });
        poll.start(20);
        const QString chosen =
            save ? Dialogs::current().getSaveFileName(nullptr, QStringLiteral("t"), dir, QString())
                 : Dialogs::current().getOpenFileName(nullptr, QStringLiteral("t"), dir, QString());
        // Put back before the checks, because a failed check leaves the function at once and later
        // tests would run in the wrong folder.
        QDir::setCurrent(working);
        QVERIFY(chosen.isEmpty());
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // For the rows without a folder this strips the slash left at the end, since absolutePath
        // gives none.
        QCOMPARE(shownFolder, QDir::cleanPath(documents + QLatin1Char('/') + folder));
        QCOMPARE(shownName, name);
    }

    void init() {
        QDir(testenv::dataFolder()).removeRecursively();
        m_root = testenv::home() + QStringLiteral("/saves");
        QDir(m_root).removeRecursively();
        // "chosen" is the folder that exists; "gone", used in the proposal rows, is never made.
        QVERIFY(QDir().mkpath(m_root + QStringLiteral("/chosen")));
        QVERIFY(QDir().mkpath(testenv::dataFolder()));
        Dialogs::install(&m_dialogs);
        m_dialogs.clear();
        // A test that sets no answer therefore sees a cancelled dialog.
        m_dialogs.fileAnswer.clear();
    }
    // Qt Test calls this after a failed test too, so m_dialogs does not stay installed.
    void cleanup() { Dialogs::install(nullptr); }

    // What the dialog proposes, from what was remembered.
    void proposal_data() {
        QTest::addColumn<QString>("remembered");  // "<root>" stands for the test folder
        QTest::addColumn<QString>("expected");    // "<data>" stands for the data folder
        QTest::newRow("nothing-remembered") << ""
                                            << "photo.png";
        QTest::newRow("remembered-folder-exists") << "<root>/chosen/old.jpg"
                                                  << "<root>/chosen/photo.png";
        // When the remembered folder no longer exists, the proposal falls back to the data folder,
        // whereas with nothing remembered it is the bare name.
        QTest::newRow("remembered-folder-gone") << "<root>/gone/old.jpg"
                                                << "<data>/photo.png";
    }
    void proposal() {
        QFETCH(QString, remembered);
        QFETCH(QString, expected);
        // The table is filled before init runs for its rows, so m_root cannot be relied on there
        // and is put in here.
        remembered.replace(QStringLiteral("<root>"), m_root);
        expected.replace(QStringLiteral("<root>"), m_root)
            .replace(QStringLiteral("<data>"), testenv::dataFolder());
        if (!remembered.isEmpty()) {
            FileIo().writeinifilepath(remembered);
        }
        // fileAnswer is empty, so both dialogs in this test are cancelled. Nothing is remembered
        // from the first, and the second must propose the same path.
        QCOMPARE(FileIo().savePicture(QStringLiteral("photo.png")), QString());
        QCOMPARE(m_dialogs.calls, QStringList{QStringLiteral("save|保存图片|") + expected});
        // The file dialog takes the name of the file being saved.
        m_dialogs.clear();
        // The source does not exist and need not: the proposal takes just its last part,
        // photo.png.
        FileIo().saveFile(m_root + QStringLiteral("/cache/photo.png"), QStringLiteral("1579000000"));
        QCOMPARE(m_dialogs.calls, QStringList{QStringLiteral("save|保存文件|") + expected});
    }

    void savePictureRemembersChoice() {
        m_dialogs.fileAnswer = m_root + QStringLiteral("/chosen/picture.png");
        QCOMPARE(FileIo().savePicture(QStringLiteral("a.png")), m_dialogs.fileAnswer);
        QCOMPARE(rememberedPath(), m_dialogs.fileAnswer);
        QVERIFY(!QFile::exists(m_dialogs.fileAnswer));  // writing is the caller's job
    }

    void cancelledPictureRemembersNothing() {
        // Remembered beforehand, so the test can tell an untouched value from one overwritten by
        // the cancelled dialog.
        FileIo().writeinifilepath(m_root + QStringLiteral("/chosen/old.png"));
        QCOMPARE(FileIo().savePicture(QStringLiteral("a.png")), QString());
        QCOMPARE(rememberedPath(), m_root + QStringLiteral("/chosen/old.png"));
    }

    void saveFileCopies_data() {
        QTest::addColumn<bool>("targetExists");
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<QByteArray>("expectedTarget");
        QTest::newRow("copied") << false << false << QByteArray("received");
        QTest::newRow("existing-never-replaced") << true << false << QByteArray("earlier");
        QTest::newRow("cancelled") << false << true << QByteArray();
    }
    void saveFileCopies() {
        QFETCH(bool, targetExists);
        QFETCH(bool, cancelled);
        QFETCH(QByteArray, expectedTarget);
        const QString source = m_root + QStringLiteral("/received.doc");
        const QString target = m_root + QStringLiteral("/chosen/copy.doc");
        QVERIFY(writeFile(source, "received"));
        if (targetExists)
            QVERIFY(writeFile(target, "earlier"));
        m_dialogs.fileAnswer = cancelled ? QString() : target;
        const bool copied = !targetExists && !cancelled;
        // ignoreMessage also fails the test if the message does not arrive, so it checks the
        // reported outcome. A cancelled dialog is logged as a failed copy, like an existing
        // target.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(copied ? QStringLiteral("^成功拷贝文件到: ")
                                                                   : QStringLiteral("^失败拷贝文件到:")));
        // The result is empty in all three rows; success shows in the log message and in the
        // target file.
        QCOMPARE(FileIo().saveFile(source, QStringLiteral("1579000000")), QString());
        QCOMPARE(readFile(target), expectedTarget);
        QCOMPARE(readFile(source), QByteArray("received"));
        // The choice is remembered even when the copy is refused because the target exists;
        // cancelling alone leaves nothing.
        QCOMPARE(rememberedPath(), cancelled ? QString() : target);
    }

private:
    // Shared by all tests and installed by address, which is why init resets it and cleanup
    // uninstalls it.
    RecordingDialogs m_dialogs;
    QString m_root;
};

BRIMLO_TEST_MAIN(TestSaveDialogs)
#include "tst_savedialogs.moc"
