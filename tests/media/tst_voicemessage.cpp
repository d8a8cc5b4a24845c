#include <QAudioRecorder>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include "local/fileio.h"
#include "media/chatvoicemessage.h"
#include "media/playvoice.h"
#include "media/wavreader.h"
#include "support/testenvironment.h"
#include "support/testfiles.h"

namespace {

using testfiles::cacheFolder;

void setSavePath(const QString& path) {
    FileIo().writeIniFile(QStringLiteral("openfiledialog"), QStringLiteral("savepath"), path);
}

// A tone made by an independent writer of WAV files.
QString makeTone(const QString& name, const QString& seconds) {
    const QString path = testenv::home() + "/" + name;
    const int code = QProcess::execute(
        QStringLiteral("sox"),
        {"-n", "-r", "44100", "-c", "1", "-b", "16", path, "synth", seconds, "sine", "440", "vol", "0.5"});
    return code == 0 ? path : QString();
}

bool haveAudioServer() {
    return !qEnvironmentVariableIsEmpty("PULSE_SERVER");
}

}  // namespace

class TestVoiceMessage : public QObject {
    Q_OBJECT
    ChatVoiceMessage* voice = nullptr;

    // Records for a moment. With waitForRecording, slow runs first wait until samples are being written.
    QString record(const QString& name, bool keep, bool waitForRecording = false) {
        voice->startRecorder(name);
        QMediaRecorder* recorder = voice->findChild<QMediaRecorder*>();
        for (int waited = 0;
             waitForRecording && recorder->status() != QMediaRecorder::RecordingStatus && waited < 5000;
             waited += 20) {
            QTest::qWait(20);
        }
        QTest::qWait(400);
        return voice->stopRecorder(keep);
    }

private slots:
    void initTestCase() {
        FileIo().IsIniPath();
        voice = ChatVoiceMessage::getInstance();
        QCOMPARE(voice, ChatVoiceMessage::getInstance());
    }
    void init() { setSavePath(QString()); }

    // Runs first: nothing has been recorded in this process yet.
    void stopWithoutRecordingReturnsEmpty() {
        QCOMPARE(voice->stopRecorder(true), QString());
        QCOMPARE(voice->stopRecorder(false), QString());
    }

    void keptRecordingIsAWavInTheMonthsFolder() {
        const QString expected = cacheFolder("voice") + "20240115093000.wav";
        const QString path = record(QStringLiteral("20240115093000"), true, true);
        QCOMPARE(path, expected);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        WavStream stream;
        QVERIFY(readWavHeader(file, &stream));
        QCOMPARE(stream.format.sampleRate(), 44100);
        QCOMPARE(stream.format.channelCount(), 1);
        QVERIFY2(stream.dataSize > 0, qPrintable(QString::number(stream.dataSize)));
        // The path stays until the next recording.
        QCOMPARE(voice->stopRecorder(true), path);
    }

    void discardedRecordingIsDeleted() {
        const QString folder = cacheFolder("voice");
        QCOMPARE(record(QStringLiteral("discarded"), false, true), QString());
        QVERIFY(!QFile::exists(folder + "discarded.wav"));
        QCOMPARE(voice->stopRecorder(true), QString());
    }

    void savePathSettingIsTheBase() {
        const QString base = testenv::home() + QStringLiteral("/voice base");
        setSavePath(base);
        const QString path = record(QStringLiteral("n1"), true, true);
        QCOMPARE(path, cacheFolder("voice", base) + "n1.wav");
        QVERIFY(QFile::exists(path));
    }

    void unusableFolderGivesNoFile() {
        const QString blocker = testenv::home() + QStringLiteral("/a file");
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        setSavePath(blocker);
        QCOMPARE(record(QStringLiteral("n2"), true), QString());
    }

    void namesThatLeaveTheFolderAreRefused_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("parent") << "../../escaped";
        QTest::newRow("absolute") << "/tmp/escaped";
        QTest::newRow("backslash") << "..\\escaped";
        QTest::newRow("nul") << QStringLiteral("a") + QChar() + "b";
    }
    void namesThatLeaveTheFolderAreRefused() {
        QFETCH(QString, name);
        record(QStringLiteral("before"), true);
        QCOMPARE(record(name, true), QString());
        QVERIFY(!QFile::exists(testenv::documentsFolder() + "/brimlo_zelk/Cache/escaped.wav"));
    }

    void monthFolders_data() {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("folder");
        QTest::newRow("december") << QDate(2023, 12, 31) << "/base/brimlo_zelk/Cache/voice/2023-12/";
        QTest::newRow("january") << QDate(2024, 1, 1) << "/base/brimlo_zelk/Cache/voice/2024-01/";
    }
    void monthFolders() {
        QFETCH(QDate, day);
        QFETCH(QString, folder);
        QCOMPARE(ChatVoiceMessage::voiceFolder(QStringLiteral("/base"), day), folder);
    }

    void isDirExistCreatesParents() {
        const QString folder = testenv::home() + QStringLiteral("/x/y/z");
        QVERIFY(voice->isDirExist(folder));
        QVERIFY(QDir(folder).exists());
        QVERIFY(voice->isDirExist(folder));
    }

    void voiceNameUsesBackslashes_data() {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("stored");
        QTest::newRow("absolute") << "/home/u/v.wav"
                                  << "\\home\\u\\v.wav";
        QTest::newRow("double slash") << "a//b.wav"
                                      << "a\\\\b.wav";
        QTest::newRow("trailing") << "a/"
                                  << "a\\";
        QTest::newRow("no slash") << "v.wav"
                                  << "v.wav";
        QTest::newRow("empty") << ""
                               << "";
    }
    void voiceNameUsesBackslashes() {
        QFETCH(QString, given);
        QFETCH(QString, stored);
        PlayVoice::getInstance()->setVoiceName(given);
        QCOMPARE(PlayVoice::getInstance()->voiceName(), stored);
    }

    void playingToTheEndSignalsFinished() {
        if (!haveAudioServer()) {
            QSKIP("needs the test run's audio server (PULSE_SERVER)");
        }
        const QString tone = makeTone(QStringLiteral("tone.wav"), QStringLiteral("0.3"));
        QVERIFY(!tone.isEmpty());
        QSignalSpy finished(voice, &ChatVoiceMessage::playVoiceFinished);
        QElapsedTimer clock;
        clock.start();
        voice->playVoice(tone);
        QVERIFY(finished.wait(5000));
        QVERIFY2(clock.elapsed() >= 250, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(PlayVoice::getInstance()->wait(2000));
        QCOMPARE(finished.count(), 1);

        // The player can be started again.
        voice->playVoice(tone);
        QVERIFY(finished.wait(5000));
        QVERIFY(PlayVoice::getInstance()->wait(2000));
    }

    void stopEndsThePlayer() {
        if (!haveAudioServer()) {
            QSKIP("needs the test run's audio server (PULSE_SERVER)");
        }
        const QString tone = makeTone(QStringLiteral("long.wav"), QStringLiteral("10"));
        QVERIFY(!tone.isEmpty());
        QSignalSpy finished(voice, &ChatVoiceMessage::playVoiceFinished);
        voice->playVoice(tone);
        QTest::qWait(300);
        QVERIFY(PlayVoice::getInstance()->isRunning());
        PlayVoice::getInstance()->stop();
        QVERIFY(PlayVoice::getInstance()->wait(3000));
        QCoreApplication::processEvents();
        QCOMPARE(finished.count(), 0);
    }

    void unplayableFileStillFinishes_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("missing") << QByteArray();
        QTest::newRow("not a wav") << QByteArray("plain text, not audio");
    }
    void unplayableFileStillFinishes() {
        QFETCH(QByteArray, content);
        const QString path = testenv::home() + QStringLiteral("/bad.wav");
        QFile::remove(path);
        if (!content.isNull()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        QSignalSpy finished(voice, &ChatVoiceMessage::playVoiceFinished);
        voice->playVoice(path);
        QVERIFY(finished.wait(3000));
        QVERIFY(PlayVoice::getInstance()->wait(2000));
    }
};

BRIMLO_TEST_MAIN(TestVoiceMessage)
#include "tst_voicemessage.moc"
