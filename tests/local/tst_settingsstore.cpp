/*
 * Checks where FileIo gets the user's setting.ini from, how values survive writing and reading,
 * and whether cached lookups notice changes to the file. IsIniPath() prepares the data folder and
 * may fill it from a copy beside the program or from an old one in the documents folder. Values
 * then go in through FileIo or by direct edits and come back through readIniFile(), inifilevalues
 * and messagetones. Message boxes go to a recorder, so a test can require a certain box or none at
 * all.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QtTest>

#include "local/dialogs.h"
#include "local/fileio.h"
#include "local/inifilevalues.h"
#include "local/messagetones.h"
#include "support/recordingdialogs.h"
#include "support/testenvironment.h"
#include "support/testfiles.h"

namespace {

using testfiles::readFile;
using testfiles::writeFile;

// A function and not a constant, because applicationDirPath() needs the application object, which
// does not exist yet during static initialisation.
const QString programCopy() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/setting.ini");
}
const QString userFile() {
    return testenv::dataFolder() + QStringLiteral("/setting.ini");
}
const QString oldCopy() {
    return testenv::documentsFolder() + QStringLiteral("/setting.ini");
}

}  // namespace

class TestSettingsStore : public QObject {
    Q_OBJECT
private slots:
    // The whole data folder goes, not just the file: one test checks that it gets created, and
    // another puts a folder where the file belongs. Both possible sources are removed too, or they
    // would be copied in unasked.
    void init() {
        QDir(testenv::dataFolder()).removeRecursively();
        QFile::remove(programCopy());
        QFile::remove(oldCopy());
        Dialogs::install(&m_dialogs);
        m_dialogs.clear();
    }
    // The program copy lies outside the data folder and would otherwise stay beside the
    // executable. The recorder is uninstalled because it is a member of this object and must not
    // be used after it.
    void cleanup() {
        QFile::remove(programCopy());
        Dialogs::install(nullptr);
    }

    // With neither source present, only the folder appears: no empty settings file is made, and
    // the lack of one is not reported as an error.
    void createsDataFolder() {
        FileIo().IsIniPath();
        QVERIFY(QFileInfo(testenv::dataFolder()).isDir());
        QVERIFY(!QFile::exists(userFile()));
        QVERIFY(m_dialogs.calls.isEmpty());
    }

    void copyRules_data() {
        QTest::addColumn<bool>("userPresent");
        QTest::addColumn<bool>("programPresent");
        QTest::addColumn<bool>("oldPresent");
        QTest::addColumn<QByteArray>("expected");
        // Each file holds its own origin as the value of k, so the content shows which one was
        // used. An existing user file is left alone; otherwise the program copy comes before the
        // old one.
        QTest::newRow("user-file-kept") << true << true << true << QByteArray("[a]\nk=user\n");
        QTest::newRow("program-copy-wins") << false << true << true << QByteArray("[a]\nk=program\n");
        QTest::newRow("old-copy") << false << false << true << QByteArray("[a]\nk=old\n");
    }
    void copyRules() {
        QFETCH(bool, userPresent);
        QFETCH(bool, programPresent);
        QFETCH(bool, oldPresent);
        QFETCH(QByteArray, expected);
        QDir().mkpath(testenv::dataFolder());
        if (userPresent)
            QVERIFY(writeFile(userFile(), "[a]\nk=user\n"));
        if (programPresent)
            QVERIFY(writeFile(programCopy(), "[a]\nk=program\n"));
        if (oldPresent)
            QVERIFY(writeFile(oldCopy(), "[a]\nk=old\n"));
        FileIo().IsIniPath();
        QCOMPARE(readFile(userFile()), expected);
        QVERIFY(m_dialogs.calls.isEmpty());
    }

    void failedCopyShowsBox() {
        // A folder where the user file should be: not a regular file, and copying onto it fails.
        QDir().mkpath(userFile());
        QVERIFY(writeFile(oldCopy(), "[a]\nk=old\n"));
        FileIo().IsIniPath();
        QCOMPARE(m_dialogs.calls.size(), 0);  // something exists at the path, so nothing is copied

        QDir(userFile()).removeRecursively();
        // Without write permission no file can be created in the folder, while read and execute
        // still let the code look inside it.
        QFile::setPermissions(testenv::dataFolder(), QFile::ReadOwner | QFile::ExeOwner);
        QVERIFY(writeFile(programCopy(), "[a]\nk=program\n"));
        FileIo().IsIniPath();
        // Restored before the checks below, since a skip or a failed comparison leaves the
        // function at once and init() could then not clear the folder.
        QFile::setPermissions(testenv::dataFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // A privileged user such as root can write regardless of the permission bits. The copy
        // then succeeds and there is no failure to observe.
        if (QFile::exists(userFile())) {
            QSKIP("running with rights that ignore folder permissions");
        }
        // Both sources exist at this point, the old copy being left from the first half. The
        // single call reports two failures, numbered 1 and 2 in that order.
        QCOMPARE(m_dialogs.calls.size(), 2);
        QCOMPARE(m_dialogs.calls.at(0),
                 QStringLiteral("about|错误提示|恢复原有配置失败1，请重新设置网络环境"));
        QCOMPARE(m_dialogs.calls.at(1),
                 QStringLiteral("about|错误提示|恢复原有配置失败2，请重新设置网络环境"));
    }

    void roundTrip_data() {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("plain") << "login"
                               << "dnsip"
                               << "http://10.0.0.1:8080/oa";
        QTest::newRow("chinese") << "def"
                                 << "name"
                                 << "中文名字";
        // Blanks, an equals sign, a semicolon, a comma and quotes can carry meaning in ini text,
        // so they must be escaped on writing and restored on reading.
        QTest::newRow("special-key") << "grp"
                                     << "a b=c;d"
                                     << "x,y \"z\"";
        QTest::newRow("empty") << "grp"
                               << "empty"
                               << "";
    }
    void roundTrip() {
        QFETCH(QString, group);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QDir().mkpath(testenv::dataFolder());
        // The writer is still alive when a second FileIo reads, so the value must be visible
        // without waiting for the writer's destruction.
        FileIo writer;
        writer.writeIniFile(group, key, value);
        QCOMPARE(FileIo().readIniFile(group, key), value);
    }

    void missingReadsEmpty() {
        QCOMPARE(FileIo().readIniFile(QStringLiteral("never"), QStringLiteral("written")), QString());
    }

    // A value asked for at every message is read again whenever the file changed: written by this
    // process (also twice within one tick of the file system's clock, to the same size), replaced or
    // edited by another program, removed.
    void askedValuesFollowTheFile() {
        QDir().mkpath(testenv::dataFolder());
        // The lookup takes group and key joined by a slash, while writeIniFile() takes them
        // separately.
        const QString sound = QStringLiteral("notify/sound");
        QCOMPARE(inifilevalues::value(userFile(), sound), QString());
        QVERIFY(messagetones::enabled());
        FileIo fileIo;
        // The lookups run after each write, so an answer remembered from the previous round would
        // not match.
        for (const QString& setting : {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("0")}) {
            fileIo.writeIniFile(QStringLiteral("notify"), QStringLiteral("sound"), setting);
            QCOMPARE(inifilevalues::value(userFile(), sound), setting);
            QCOMPARE(messagetones::enabled(), setting != QLatin1String("0"));
        }
        QVERIFY(writeFile(userFile(), "[notify]\nsound=off\n"));
        QCOMPARE(inifilevalues::value(userFile(), sound), QStringLiteral("off"));
        // The new content is prepared under another name and renamed into place, so the path leads
        // to a different file and not to an edited one. QFile::rename() does not overwrite, hence
        // the removal first.
        const QString replacement = userFile() + QStringLiteral(".new");
        QVERIFY(writeFile(replacement, "[notify]\nsound=0\n"));
        QFile::remove(userFile());
        QVERIFY(QFile::rename(replacement, userFile()));
        QVERIFY(!messagetones::enabled());
        // With the file gone the last value, "0", must be forgotten: the lookup is empty and tones
        // are on again by default.
        QFile::remove(userFile());
        QCOMPARE(inifilevalues::value(userFile(), sound), QString());
        QVERIFY(messagetones::enabled());
    }

private:
    RecordingDialogs m_dialogs;
};

BRIMLO_TEST_MAIN(TestSettingsStore)
#include "tst_settingsstore.moc"
