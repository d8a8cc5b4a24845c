/*
 * Checks the two ways of making sound: voice files played by an external ffplay process, and short
 * message tones played by QSoundEffect. For the first, init() builds a scratch folder with a fake
 * player, puts it at the front of PATH and makes a program folder the current one. The fake player
 * writes down its arguments under its process id, which ties a record to the process FileIo
 * started. The tone tests depend on the machine: some need a PulseAudio socket and skip without
 * one, another runs just when there is none.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSoundEffect>
#include <QtTest>

#include "chat/messagesound.h"
#include "local/datapaths.h"
#include "local/fileio.h"
#include "support/logcapture.h"
#include "support/testenvironment.h"

namespace {

// The test run's private PulseAudio; a PULSE_SERVER naming no socket stands for a machine without one.
bool haveAudioServer() {
    const QString server = qEnvironmentVariable("PULSE_SERVER");
    // The first five characters are "unix:", so "unix:/run/x" is tested as the path /run/x. An
    // unset variable gives an empty string and therefore false.
    return server.startsWith(QLatin1String("unix:")) && QFileInfo::exists(server.mid(5));
}

// A stand-in for the audio player: records its arguments in <pid>.args beside itself, then waits.
bool writePlayer(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    // $$ is the shell's process id, and exec keeps that id for sleep, so the file name matches
    // QProcess::processId(). printf repeats its format for each argument, giving one per line. The
    // sleep keeps the player running long enough to be stopped, yet ends it by itself after 30
    // seconds.
    file.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/$$.args\"\nexec sleep 30\n");
    file.close();
    // A new file is not executable, and without this bit the script could not be started.
    return file.setPermissions(file.permissions() | QFile::ExeOwner);
}

// Returns an empty string while the record does not exist yet, so callers can poll until the
// player has written it.
QString recordedArguments(const QString& folder, qint64 pid) {
    QFile file(folder + QStringLiteral("/%1.args").arg(pid));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

}  // namespace

class TestSounds : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // Saved once before init() changes them, so cleanup() can restore the real values and PATH
        // does not grow from test to test.
        m_originalPath = qgetenv("PATH");
        m_originalFolder = QDir::currentPath();
    }
    void init() {
        m_root = testenv::home() + QStringLiteral("/sounds");
        // Starting from an empty folder also removes the ffplay.exe of shippedPlayerPreferred(),
        // which would otherwise win over the player in PATH.
        QDir(m_root).removeRecursively();
        m_pathPlayers = m_root + QStringLiteral("/bin");
        QVERIFY(writePlayer(m_pathPlayers + QStringLiteral("/ffplay")));
        // The fake player's folder comes first, so it is found before an installed ffplay. The
        // original entries stay because the script itself needs dirname and sleep.
        qputenv("PATH", QFile::encodeName(m_pathPlayers) + ":" + m_originalPath);
        QVERIFY(QDir().mkpath(m_root + QStringLiteral("/program")));
        // The current folder matters: shippedPlayerPreferred() places its player at
        // ffmpeg/ffplay.exe below it.
        QVERIFY(QDir::setCurrent(m_root + QStringLiteral("/program")));
    }
    void cleanup() {
        qputenv("PATH", m_originalPath);
        QDir::setCurrent(m_originalFolder);
    }

    void playsWithPlayerFromPath() {
        FileIo fileIo;
        QTest::ignoreMessage(QtDebugMsg, "-------------start ffplay -----------");
        fileIo.playmusic(QStringLiteral("/voice/a b.wav"));
        QVERIFY(fileIo.playerProcess.waitForStarted(10000));
        const qint64 pid = fileIo.playerProcess.processId();
        // The blank in "a b.wav" must not split the path into two arguments. The check polls
        // because the script writes its record some time after the process has started.
        QTRY_COMPARE(recordedArguments(m_pathPlayers, pid),
                     QStringLiteral("-i\n-autoexit\n-vn\n-nodisp\n/voice/a b.wav\n"));
    }

    void shippedPlayerPreferred() {
        const QString shippedFolder = m_root + QStringLiteral("/program/ffmpeg");
        QVERIFY(writePlayer(shippedFolder + QStringLiteral("/ffplay.exe")));
        FileIo fileIo;
        fileIo.playmusic(QStringLiteral("voice.wav"));
        QVERIFY(fileIo.playerProcess.waitForStarted(10000));
        // The record is written beside the script that ran, so finding it in this folder shows
        // that the shipped player was chosen although PATH offers one as well.
        QTRY_VERIFY(!recordedArguments(shippedFolder, fileIo.playerProcess.processId()).isEmpty());
    }

    void stopEndsOnlyOwnPlayer() {
        // The same program started outside FileIo. Stopping players by name would end this one
        // too.
        QProcess otherProgramsPlayer;
        otherProgramsPlayer.start(m_pathPlayers + QStringLiteral("/ffplay"), {QStringLiteral("other.wav")});
        QVERIFY(otherProgramsPlayer.waitForStarted(10000));

        FileIo fileIo;
        fileIo.playmusic(QStringLiteral("first.wav"));
        QVERIFY(fileIo.playerProcess.waitForStarted(10000));
        const qint64 first = fileIo.playerProcess.processId();
        // Playing again ends the previous player first.
        fileIo.playmusic(QStringLiteral("second.wav"));
        QVERIFY(fileIo.playerProcess.waitForStarted(10000));
        QVERIFY(fileIo.playerProcess.processId() != first);
        // On Linux a process has no /proc entry once it has ended and been waited for, so the
        // first player is really gone and not just signalled.
        QVERIFY(QFile::exists(QStringLiteral("/proc/%1").arg(first)) == false);

        fileIo.stopmusic();
        // Checked straight after the call, without polling, so stopmusic() has to return with the
        // process already ended.
        QCOMPARE(fileIo.playerProcess.state(), QProcess::NotRunning);
        QCOMPARE(otherProgramsPlayer.state(), QProcess::Running);
        otherProgramsPlayer.kill();
        otherProgramsPlayer.waitForFinished();
    }

    void missingPlayerFailsQuietly() {
        // PATH is replaced here, not extended, and its one folder is never created, so no player
        // can be found, installed or fake.
        qputenv("PATH", QFile::encodeName(m_root + QStringLiteral("/empty")));
        FileIo fileIo;
        fileIo.playmusic(QStringLiteral("voice.wav"));
        QCOMPARE(fileIo.playerProcess.state(), QProcess::NotRunning);
        // Stopping must also work when no player ever started.
        fileIo.stopmusic();
    }

    void messageTone() {
        if (!haveAudioServer()) {
            QSKIP("needs the test run's audio server (PULSE_SERVER)");
        }
        FileIo fileIo;
        fileIo.warningtone();
        QVERIFY(fileIo.soundPlayer);
        const QString tone = QCoreApplication::applicationDirPath() + QStringLiteral("/mysound/msg.wav");
        QVERIFY(QFileInfo(tone).isFile());
        QCOMPARE(fileIo.soundPlayer->source(), QUrl::fromLocalFile(tone));
        QCOMPARE(fileIo.soundPlayer->volume(), 1.0);
        // Loaded and played to its end.
        QTRY_COMPARE_WITH_TIMEOUT(fileIo.soundPlayer->status(), QSoundEffect::Ready, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!fileIo.soundPlayer->isPlaying(), 10000);
    }

    // The settings page's switch: only "0" silences the tones, of messages and of the front end alike.
    void tonesFollowTheSoundSetting_data() {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<bool>("sounds");
        // The null string means that no setting is written at all, which is different from storing
        // an empty one.
        QTest::newRow("never set") << QString() << true;
        QTest::newRow("on") << QStringLiteral("1") << true;
        QTest::newRow("off") << QStringLiteral("0") << false;
        QTest::newRow("anything else") << QStringLiteral("no") << true;
    }
    void tonesFollowTheSoundSetting() {
        QFETCH(QString, setting);
        QFETCH(bool, sounds);
        if (!haveAudioServer()) {
            QSKIP("needs the test run's audio server (PULSE_SERVER)");
        }
        // init() does not touch the settings file, so a value left by the previous row has to be
        // removed here.
        QFile::remove(datapaths::userSettingsFile());
        FileIo fileIo;
        if (!setting.isNull()) {
            fileIo.writeIniFile(QStringLiteral("notify"), QStringLiteral("sound"), setting);
        }
        MessageSound sound(QStringLiteral("msg.wav"));
        sound.play();
        fileIo.warningtone();
        // Lets events that are already queued run before the sound effects are counted.
        QCoreApplication::processEvents();
        // The effect is looked for among the object's children: exactly one when tones are on,
        // none when they are off.
        QCOMPARE(sound.findChildren<QSoundEffect*>().size(), sounds ? 1 : 0);
        QCOMPARE(fileIo.soundPlayer != nullptr, sounds);
        // Played to their end before their players go: a stream torn down while the sound server still
        // sets it up aborts the audio layer at exit.
        for (QSoundEffect* effect :
             sound.findChildren<QSoundEffect*>() + fileIo.findChildren<QSoundEffect*>()) {
            QTRY_COMPARE_WITH_TIMEOUT(effect->status(), QSoundEffect::Ready, 10000);
            QTRY_VERIFY_WITH_TIMEOUT(!effect->isPlaying(), 10000);
        }
        // A stored "0" would silence the tones of tests that run after this one.
        QFile::remove(datapaths::userSettingsFile());
    }

    // Without a sound server no sound effect is made: one would try to reach the server again every
    // 30 s, writing two lines to the log each time. The audio layer is asked once.
    void withoutSoundServerTonesAreSkippedAndAskedOnce() {
        if (haveAudioServer()) {
            QSKIP("runs without an audio server");
        }
        // Created before the two objects, so that lines logged during their construction are
        // captured too.
        LogCapture log;
        FileIo fileIo;
        MessageSound sound(QStringLiteral("msg.wav"));
        for (int i = 0; i < 3; ++i) {
            fileIo.warningtone();
            sound.play();
        }
        // Leaves time for late messages from the audio layer to reach the log before the lines are
        // counted.
        QTest::qWait(500);
        QVERIFY(!fileIo.soundPlayer);
        QCOMPARE(fileIo.findChildren<QSoundEffect*>().size() + sound.findChildren<QSoundEffect*>().size(), 0);
        QStringList audioLines;
        for (const QString& line : log.lines()) {
            if (line.contains(QLatin1String("PulseAudio")) || line.contains(QLatin1String("pa_context"))) {
                audioLines.append(line);
            }
        }
        // Three rounds with two tones each make six requests. At most one audio line may result,
        // so asking again per tone would show up here, and the lines found are printed on failure.
        QVERIFY2(audioLines.size() <= 1, qPrintable(audioLines.join(QLatin1Char('\n'))));
    }

private:
    QByteArray m_originalPath;
    QString m_originalFolder;
    QString m_root;
    QString m_pathPlayers;
};

BRIMLO_TEST_MAIN(TestSounds)
#include "tst_sounds.moc"
