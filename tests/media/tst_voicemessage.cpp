/*
 * Drives one shared voice recorder and player against real files and, where there is one, a real
 * PulseAudio server. Recordings take their input from a source named in the environment, and the
 * WAV left behind is read back; playback runs on tones written by sox while signal spies count
 * ends and failures. The voice object and the player live through the whole run, so a remembered
 * path or a player still running carries over from one test to the next. Tests that need sound
 * skip without a server, and others expect a different outcome there.
 */
#include <QAudioRecorder>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include "local/fileio.h"
#include "media/chatvoicemessage.h"
#include "media/playvoice.h"
#include "media/wavreader.h"
#include "support/logcapture.h"
#include "support/testenvironment.h"
#include "support/testfiles.h"

namespace {

using testfiles::cacheFolder;

// The setting lives in an ini file and so outlasts the test that writes it. init() puts it back to
// empty before each test, which undoes what savePathSettingIsTheBase and unusableFolderGivesNoFile
// leave there.
void setSavePath(const QString& path) {
    FileIo().writeIniFile(QStringLiteral("openfiledialog"), QStringLiteral("savepath"), path);
}

// A tone made by an independent writer of WAV files.
QString makeTone(const QString& name, const QString& seconds) {
    const QString path = testenv::home() + "/" + name;
    // Blocks until sox exits. A sox that can't be started or crashes gives a negative code, so
    // that too ends as a null path, which callers catch with isEmpty(). For "0.3" seconds the file
    // holds 0.3 * 44100 = 13230 samples, or 26460 bytes of sound.
    const int code = QProcess::execute(
        QStringLiteral("sox"),
        {"-n", "-r", "44100", "-c", "1", "-b", "16", path, "synth", seconds, "sine", "440", "vol", "0.5"});
    return code == 0 ? path : QString();
}

// The test run's private PulseAudio; a PULSE_SERVER naming no socket stands for a machine without one.
bool haveAudioServer() {
    const QString server = qEnvironmentVariable("PULSE_SERVER");
    // mid(5) strips "unix:", so "unix:/run/pulse/native" is looked up as "/run/pulse/native". An
    // unset variable or a tcp address gives false. Only the socket's presence is checked, not that
    // a server answers on it.
    return server.startsWith(QLatin1String("unix:")) && QFileInfo::exists(server.mid(5));
}

// Recordings take their input from PULSE_SOURCE: the server's silent source, or the monitor of its sink,
// into which the test plays a tone (scripts/test-services.sh names both).
const QByteArray silentSource = "nullsrc";
const QByteArray toneSource = "nullsink.monitor";

}  // namespace

class TestVoiceMessage : public QObject {
    Q_OBJECT
    ChatVoiceMessage* voice = nullptr;
    QProcess toneMaker;
    QProcess tonePlayer;

    // Records for a moment. With waitForRecording, slow runs first wait until samples are being written.
    QString record(const QString& name, bool keep, bool waitForRecording = false) {
        voice->startRecorder(name);
        // Looked up as a child of the voice object, after startRecorder(). If there is none, the
        // wait is skipped and the recording is still stopped and judged.
        QMediaRecorder* recorder = voice->findChild<QMediaRecorder*>();
        if (waitForRecording && recorder) {
            // Judged by the recording that follows.
            (void)QTest::qWaitFor([&] { return recorder->status() == QMediaRecorder::RecordingStatus; },
                                  5000);
        }
        // qWait() keeps the event loop running, so the recorder's signals are handled while sound
        // comes in. Without the wait above, part of these 400 ms can pass before the first sample
        // is written.
        QTest::qWait(400);
        return voice->stopRecorder(keep);
    }

private slots:
    void initTestCase() {
        FileIo().IsIniPath();
        voice = ChatVoiceMessage::getInstance();
        QCOMPARE(voice, ChatVoiceMessage::getInstance());
        if (haveAudioServer()) {
            // The pipe must be set up before either process starts. Raw samples carry no header,
            // so rate, channels and sample format have to agree in both command lines. pacat takes
            // the tone at playing speed, so its 600 seconds cover about ten minutes of tests;
            // after that the monitor would fall silent.
            toneMaker.setStandardOutputProcess(&tonePlayer);
            toneMaker.start(QStringLiteral("sox"),
                            {"-n", "-t", "raw", "-r", "44100", "-c", "1", "-b", "16", "-e", "signed", "-",
                             "synth", "600", "sine", "440", "vol", "0.5"});
            tonePlayer.start(QStringLiteral("pacat"), {"--raw", "--rate=44100", "--channels=1",
                                                       "--format=s16le", "--device=nullsink"});
            // A failure here, in initTestCase, makes Qt Test leave out the test functions, so a
            // missing sox or pacat shows up once and not as a row of silent recordings.
            QVERIFY(toneMaker.waitForStarted() && tonePlayer.waitForStarted());
        }
    }
    void cleanupTestCase() {
        // Without an audio server neither process was started; kill() then does nothing and
        // waitForFinished() returns at once. Otherwise the wait lets each process end before its
        // QProcess is destroyed.
        for (QProcess* process : {&toneMaker, &tonePlayer}) {
            process->kill();
            process->waitForFinished();
        }
    }
    void init() {
        setSavePath(QString());
        // noInputIsReportedAndNothingKept switches to the silent source; this brings the tone back
        // for the test after it.
        qputenv("PULSE_SOURCE", toneSource);
    }

    // Runs first: nothing has been recorded in this process yet.
    void stopWithoutRecordingReturnsEmpty() {
        // This must stay the first test: once a recording has been kept, stopRecorder(true)
        // without a new start returns that recording's path, as the next test checks.
        QCOMPARE(voice->stopRecorder(true), QString());
        QCOMPARE(voice->stopRecorder(false), QString());
    }

    void keptRecordingIsAWavInTheMonthsFolder() {
        if (!haveAudioServer()) {
            QSKIP("needs the test run's audio server (PULSE_SERVER)");
        }
        QSignalSpy missing(voice, &ChatVoiceMessage::voiceInputMissing);
        // The expected folder comes from cacheFolder() alone. The digits serve only as the file
        // name, although they look like a date.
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
        // A valid header and a data size above zero would also fit a file full of silence, so the
        // samples themselves are looked at.
        QVERIFY(wavHoldsSound(file, stream));
        QCOMPARE(missing.count(), 0);
        // The path stays until the next recording.
        QCOMPARE(voice->stopRecorder(true), path);
    }

    // A silent source (the server's null source), or no sound server at all: said once, nothing kept.
    void noInputIsReportedAndNothingKept() {
        qputenv("PULSE_SOURCE", silentSource);
        QSignalSpy missing(voice, &ChatVoiceMessage::voiceInputMissing);
        const QString folder = cacheFolder("voice");
        // With a server the recording has to reach the point of writing samples, or it would be
        // judged before any silence was recorded. Without one there is nothing to wait for.
        QCOMPARE(record(QStringLiteral("silent"), true, haveAudioServer()), QString());
        QCOMPARE(missing.count(), 1);
        QCOMPARE(missing.at(0).at(0).toInt(), int(haveAudioServer() ? ChatVoiceMessage::NothingRecorded
                                                                    : ChatVoiceMessage::NoInputDevice));
        QVERIFY(!QFile::exists(folder + "silent.wav"));
        // The refused recording leaves no path behind, and asking again must not report the
        // missing input a second time.
        QCOMPARE(voice->stopRecorder(true), QString());
        QCOMPARE(missing.count(), 1);
    }

    void runningTimeIsReportedWhileRecording() {
        if (!haveAudioServer()) {
            QSKIP("needs the test run's audio server (PULSE_SERVER)");
        }
        QSignalSpy duration(voice, &ChatVoiceMessage::recordingDurationChanged);
        voice->startRecorder(QStringLiteral("timed"));
        // Waiting for the reported duration, not for a fixed time, allows for a slow start of the
        // recorder. The 15 seconds only bound a recording that never gets going.
        QTRY_VERIFY_WITH_TIMEOUT(voice->recordingDuration() >= 1500, 15000);
        const QString path = voice->stopRecorder(true);
        QVERIFY(!path.isEmpty());
        QVERIFY(duration.count() >= 2);
        // Starting at -1 lets a first report of 0 pass. After that each report must be larger than
        // the one before: 0, 1000, 2000 passes, while 0, 1000, 1000 fails.
        qint64 last = -1;
        for (const QList<QVariant>& arguments : duration) {
            QVERIFY(arguments.at(0).toLongLong() > last || (last == -1 && arguments.at(0).toLongLong() == 0));
            last = arguments.at(0).toLongLong();
        }
        QCOMPARE(last, voice->recordingDuration());
        // The next recording starts again from zero.
        voice->startRecorder(QStringLiteral("timed2"));
        // No events are processed between the start and these two checks, so both the reset and
        // its signal have to come from within startRecorder().
        QCOMPARE(voice->recordingDuration(), qint64(0));
        QCOMPARE(duration.last().at(0).toLongLong(), qint64(0));
        voice->stopRecorder(false);
    }

    void discardedRecordingIsDeleted() {
        const QString folder = cacheFolder("voice");
        // There is no skip here: with or without a server, a discarded recording must give an
        // empty path and leave no file.
        QCOMPARE(record(QStringLiteral("discarded"), false, true), QString());
        QVERIFY(!QFile::exists(folder + "discarded.wav"));
        // Discarding also clears the remembered path; otherwise this call would hand out a file
        // that no longer exists.
        QCOMPARE(voice->stopRecorder(true), QString());
    }

    void savePathSettingIsTheBase() {
        if (!haveAudioServer()) {
            QSKIP("needs the test run's audio server (PULSE_SERVER)");
        }
        // The folder has a space in its name and nothing in this test creates it, so the recorder
        // has to make it along with its subfolders.
        const QString base = testenv::home() + QStringLiteral("/voice base");
        setSavePath(base);
        const QString path = record(QStringLiteral("n1"), true, true);
        QCOMPARE(path, cacheFolder("voice", base) + "n1.wav");
        QVERIFY(QFile::exists(path));
    }

    void unusableFolderGivesNoFile() {
        const QString blocker = testenv::home() + QStringLiteral("/a file");
        // A plain file stands where the base folder is expected, so no folder can be made beneath
        // it. This holds for root too, whom missing write permission would not stop.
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
        // QChar() is the character U+0000. QString keeps it inside the name, whereas a C file
        // function would take the name to end after "a".
        QTest::newRow("nul") << QStringLiteral("a") + QChar() + "b";
    }
    void namesThatLeaveTheFolderAreRefused() {
        QFETCH(QString, name);
        // With a server this leaves a path to remember, so the empty result below also shows that
        // a refused name doesn't return the previous recording.
        record(QStringLiteral("before"), true);
        QCOMPARE(record(name, true), QString());
        // Recordings go to Cache/voice/<month>/, so "../../escaped" would land in
        // Cache/escaped.wav. The other rows are judged by the empty path alone.
        QVERIFY(!QFile::exists(testenv::documentsFolder() + "/brimlo_zelk/Cache/escaped.wav"));
    }

    void monthFolders_data() {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("folder");
        // Two neighbouring days on either side of the new year must give different folders, with
        // the month padded to two digits.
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
        // A folder that already exists counts as success as well.
        QVERIFY(voice->isDirExist(folder));
    }

    void voiceNameUsesBackslashes_data() {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("stored");
        QTest::newRow("absolute") << "/home/u/v.wav"
                                  << "\\home\\u\\v.wav";
        // Slashes are swapped one for one and nothing is tidied up: two slashes become two
        // backslashes, and a trailing one stays.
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
        // The end must be reported when the sound is over, not when the samples have been handed
        // on. 250 ms leaves 50 ms of slack for a tone of 300 ms.
        QVERIFY2(clock.elapsed() >= 250, qPrintable(QString::number(clock.elapsed())));
        // The signal can arrive while the player is still winding down, so the test waits for it
        // to stop before counting and playing again.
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
        // Stopping the player directly reports no end, unlike stopVoice(), which the next test
        // covers.
        PlayVoice::getInstance()->stop();
        QVERIFY(PlayVoice::getInstance()->wait(3000));
        // Delivers a report that may still be queued for this thread; without this a count of 0
        // would prove little.
        QCoreApplication::processEvents();
        QCOMPARE(finished.count(), 0);
    }

    // The user stops a long note: the end is reported once, long before the note's own end, and the next
    // plays.
    void stopVoiceReportsTheEndOnce() {
        if (!haveAudioServer()) {
            QSKIP("needs the test run's audio server (PULSE_SERVER)");
        }
        const QString tone = makeTone(QStringLiteral("long.wav"), QStringLiteral("10"));
        QVERIFY(!tone.isEmpty());
        QSignalSpy finished(voice, &ChatVoiceMessage::playVoiceFinished);
        QSignalSpy failed(voice, &ChatVoiceMessage::playVoiceFailed);
        voice->stopVoice();  // nothing plays: nothing to report
        QCoreApplication::processEvents();
        QCOMPARE(finished.count(), 0);
        voice->playVoice(tone);
        // stopVoice() does nothing while nothing plays, so a stop that came before the player was
        // running could be lost.
        QTRY_VERIFY(PlayVoice::getInstance()->isRunning());
        QElapsedTimer clock;
        clock.start();
        voice->stopVoice();
        QVERIFY(finished.wait(3000));
        QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(PlayVoice::getInstance()->wait(3000));
        QCoreApplication::processEvents();
        QCOMPARE(finished.count(), 1);
        QCOMPARE(failed.count(), 0);
        voice->playVoice(tone);
        QTRY_VERIFY(PlayVoice::getInstance()->isRunning());
        voice->stopVoice();
        // The spy goes on counting from the first stop, so the second one brings it to 2.
        QTRY_COMPARE(finished.count(), 2);
    }

    void unplayableFileStillFinishes_data() {
        QTest::addColumn<QByteArray>("content");
        // A null array stands for no file at all. An empty but non-null one would create an empty
        // file, since the test asks isNull().
        QTest::newRow("missing") << QByteArray();
        QTest::newRow("not a wav") << QByteArray("plain text, not audio");
    }
    void unplayableFileStillFinishes() {
        QFETCH(QByteArray, content);
        const QString path = testenv::home() + QStringLiteral("/bad.wav");
        // Both rows use the same path, so a file from an earlier row must go or "missing" would
        // depend on the order of the rows.
        QFile::remove(path);
        if (!content.isNull()) {
            // The file is closed at the end of this block, which puts its content on disk before
            // the player opens the path.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        QSignalSpy finished(voice, &ChatVoiceMessage::playVoiceFinished);
        QSignalSpy failed(voice, &ChatVoiceMessage::playVoiceFailed);
        voice->playVoice(path);
        QVERIFY(finished.wait(3000));
        // A failed play sends both signals. No events run between the end and this check, so the
        // failure has to be in by then.
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), path);
        QVERIFY(PlayVoice::getInstance()->wait(2000));
    }

    void toneWithoutAudioServerFails() {
        if (haveAudioServer()) {
            QSKIP("runs without an audio server");
        }
        const QString tone = makeTone(QStringLiteral("unheard.wav"), QStringLiteral("0.3"));
        QVERIFY(!tone.isEmpty());
        QSignalSpy finished(voice, &ChatVoiceMessage::playVoiceFinished);
        QSignalSpy failed(voice, &ChatVoiceMessage::playVoiceFailed);
        LogCapture log;
        for (int play = 1; play <= 3; ++play) {
            voice->playVoice(tone);
            QVERIFY(finished.wait(5000));
            // The count grows with each round: a later play must report its own failure even if
            // the audio layer isn't asked again.
            QCOMPARE(failed.count(), play);
            QVERIFY(PlayVoice::getInstance()->wait(2000));
        }
        // The audio layer is asked once, not at every play.
        QCOMPARE(log.lines().filter(QStringLiteral("output device")), QStringList());
        QVERIFY(log.lines().filter(QStringLiteral("PulseAudio")).size() <= 1);
    }

    // Each note is asked for from the handler of the previous one's end, the moment it arrives: a real
    // event loop runs the handler at once (QTest::qWait would sleep between events and hide the race).
    void playAskedForFromTheFinishedHandlerPlays() {
        // Needs no skip: without an audio server each play fails but still reports its end, so the
        // chain goes on.
        const QString tone = makeTone(QStringLiteral("short.wav"), QStringLiteral("0.05"));
        QVERIFY(!tone.isEmpty());
        const int plays = 8;
        int finished = 0;
        QEventLoop loop;
        const QMetaObject::Connection chain = connect(voice, &ChatVoiceMessage::playVoiceFinished, this, [&] {
            // The ends of plays 1 to 7 each start the next one, and the eighth leaves the loop.
            if (++finished < plays) {
                voice->playVoice(tone);
            } else {
                loop.quit();
            }
        });
        // If a play were lost, no further end would come and the loop would never return. The
        // timer ends it after 30 seconds, and the count below then falls short of 8.
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        voice->playVoice(tone);
        loop.exec();
        // The handler refers to local variables and the voice object outlives them, so the
        // connection has to go before this function returns.
        disconnect(chain);
        QCOMPARE(finished, plays);
        QVERIFY(PlayVoice::getInstance()->wait(2000));
    }
};

BRIMLO_TEST_MAIN(TestVoiceMessage)
#include "tst_voicemessage.moc"
