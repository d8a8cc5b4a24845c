/*
 * Builds small WAV files in memory, byte by byte, and runs the header reader, the device over the
 * samples and the silence check on them. The helpers nest: fields go into chunks and chunks into a
 * RIFF file, so a row can spoil a single field and leave the rest valid. Each data row holds a
 * whole file, and the test functions open it through a QBuffer, so neither disk files nor audio
 * hardware are involved.
 */
#include <QBuffer>
#include <QtEndian>
#include <QtTest>

#include "media/wavreader.h"
#include "support/testenvironment.h"

namespace {

// WAV fields are little-endian, and the conversion gives that on a host of either byte order:
// 0x0102 becomes the bytes 02 01.
QByteArray le16(quint16 v) {
    QByteArray b(2, 0);
    qToLittleEndian(v, b.data());
    return b;
}
QByteArray le32(quint32 v) {
    QByteArray b(4, 0);
    qToLittleEndian(v, b.data());
    return b;
}
// The size field takes declaredSize as given, so a test can claim 1000 bytes for a body of 6. A
// body of odd length gets a padding byte that its size doesn't count: "abc" has size 3 but takes 8
// + 3 + 1 = 12 bytes.
QByteArray chunk(const QByteArray& id, const QByteArray& body, quint32 declaredSize) {
    QByteArray c = id + le32(declaredSize) + body;
    if (body.size() & 1) {
        c += '\0';
    }
    return c;
}
QByteArray chunk(const QByteArray& id, const QByteArray& body) {
    return chunk(id, body, body.size());
}
// The byte rate and the block size are derived from the other fields: 44100 Hz, mono, 16 bit gives
// 88200 bytes per second and 2 bytes per block. The body is 16 bytes long.
QByteArray fmtBody(quint16 tag, quint16 channels, quint32 rate, quint16 bits) {
    return le16(tag) + le16(channels) + le32(rate) + le32(rate * channels * bits / 8) +
           le16(channels * bits / 8) + le16(bits);
}
QByteArray riff(const QByteArray& chunks) {
    // The RIFF size counts "WAVE" and the chunks but not the first eight bytes. A 24-byte format
    // chunk and a 14-byte data chunk give 4 + 38 = 42 in a file of 50 bytes.
    return "RIFF" + le32(4 + chunks.size()) + "WAVE" + chunks;
}

const QByteArray pcm16Mono = fmtBody(1, 1, 44100, 16);
const QByteArray samples = QByteArray("\x01\x02\x03\x04\x05\x06", 6);

}  // namespace

class TestWavReader : public QObject {
    Q_OBJECT
private slots:
    void header_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("sampleRate");
        QTest::addColumn<int>("sampleSize");
        QTest::addColumn<qint64>("dataOffset");
        QTest::addColumn<qint64>("dataSize");

        // The samples start at 12 (RIFF header) + 24 (format chunk) + 8 (data chunk header) = 44.
        QTest::newRow("pcm16 mono") << riff(chunk("fmt ", pcm16Mono) + chunk("data", samples)) << true << 1
                                    << 44100 << 16 << qint64(44) << qint64(6);
        QTest::newRow("stereo 8 bit") << riff(chunk("fmt ", fmtBody(1, 2, 8000, 8)) + chunk("data", samples))
                                      << true << 2 << 8000 << 8 << qint64(44) << qint64(6);
        QTest::newRow("float32") << riff(chunk("fmt ", fmtBody(3, 1, 48000, 32)) + chunk("data", samples))
                                 << true << 1 << 48000 << 32 << qint64(44) << qint64(6);
        // Tag 0xFFFE means that the real format stands in the extension: le16(1), PCM, opens the
        // 16-byte subformat, and 14 filler bytes complete it. The body is 40 bytes long, so the
        // samples start at 12 + 48 + 8 = 68.
        QTest::newRow("extensible pcm")
            << riff(chunk("fmt ", fmtBody(0xFFFE, 1, 44100, 16) + le16(22) + le16(16) + le32(4) + le16(1) +
                                      QByteArray(14, 'g')) +
                    chunk("data", samples))
            << true << 1 << 44100 << 16 << qint64(68) << qint64(6);
        // The padding byte has to be skipped as well: 44 + 12 = 56. A reader that forgot it would
        // look for "data" one byte too early.
        QTest::newRow("list chunk, odd size, before data")
            << riff(chunk("fmt ", pcm16Mono) + chunk("LIST", "abc") + chunk("data", samples)) << true << 1
            << 44100 << 16 << qint64(56) << qint64(6);
        QTest::newRow("data size beyond the file")
            << riff(chunk("fmt ", pcm16Mono) + chunk("data", samples, 1000)) << true << 1 << 44100 << 16
            << qint64(44) << qint64(6);
        // The largest 32-bit size would turn negative in an int. It must be cut to the 6 bytes
        // that are there, like the 1000 above.
        QTest::newRow("streamed data size")
            << riff(chunk("fmt ", pcm16Mono) + chunk("data", samples, 0xFFFFFFFF)) << true << 1 << 44100 << 16
            << qint64(44) << qint64(6);
        QTest::newRow("trailing chunk after data")
            << riff(chunk("fmt ", pcm16Mono) + chunk("data", samples) + chunk("LIST", "tail")) << true << 1
            << 44100 << 16 << qint64(44) << qint64(6);

        // The zeros only fill the columns; header() returns before fetching them when the file is
        // invalid.
        const auto invalid = [](const char* name, const QByteArray& file) {
            QTest::newRow(name) << file << false << 0 << 0 << 0 << qint64(0) << qint64(0);
        };
        invalid("empty", QByteArray());
        invalid("not riff", "RIFX" + riff(chunk("fmt ", pcm16Mono)).mid(4));
        // Bytes 8 to 11 hold the form type, right after "RIFF" and the size.
        invalid("not wave", riff(chunk("fmt ", pcm16Mono) + chunk("data", samples)).replace(8, 4, "AVI "));
        invalid("no data chunk", riff(chunk("fmt ", pcm16Mono)));
        invalid("data before fmt", riff(chunk("data", samples) + chunk("fmt ", pcm16Mono)));
        // Twelve bytes end after the byte rate, so the block size and the bits per sample are
        // missing.
        invalid("short fmt", riff(chunk("fmt ", pcm16Mono.left(12)) + chunk("data", samples)));
        invalid("fmt beyond the file", riff(chunk("fmt ", pcm16Mono, 200)));
        // Tag 0x55 is neither integer PCM (1) nor float (3), the plain tags accepted above.
        invalid("compressed", riff(chunk("fmt ", fmtBody(0x55, 1, 44100, 16)) + chunk("data", samples)));
        invalid("zero channels", riff(chunk("fmt ", fmtBody(1, 0, 44100, 16)) + chunk("data", samples)));
        invalid("zero rate", riff(chunk("fmt ", fmtBody(1, 1, 0, 16)) + chunk("data", samples)));
        invalid("12 bit", riff(chunk("fmt ", fmtBody(1, 1, 44100, 12)) + chunk("data", samples)));
        invalid("truncated chunk header", riff(chunk("fmt ", pcm16Mono) + "dat"));
    }
    void header() {
        QFETCH(QByteArray, file);
        QFETCH(bool, valid);
        QBuffer buffer(&file);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        WavStream stream;
        QCOMPARE(readWavHeader(buffer, &stream), valid);
        if (!valid) {
            return;
        }
        QFETCH(int, channels);
        QFETCH(int, sampleRate);
        QFETCH(int, sampleSize);
        QFETCH(qint64, dataOffset);
        QFETCH(qint64, dataSize);
        QCOMPARE(stream.format.channelCount(), channels);
        QCOMPARE(stream.format.sampleRate(), sampleRate);
        QCOMPARE(stream.format.sampleSize(), sampleSize);
        QCOMPARE(stream.format.byteOrder(), QAudioFormat::LittleEndian);
        QCOMPARE(stream.dataOffset, dataOffset);
        QCOMPARE(stream.dataSize, dataSize);
        QVERIFY(stream.format.isValid());
    }

    void dataDeviceReadsOnlyTheSamples() {
        QByteArray file = riff(chunk("fmt ", pcm16Mono) + chunk("data", samples) + chunk("LIST", "tail"));
        QBuffer buffer(&file);
        buffer.open(QIODevice::ReadOnly);
        WavStream stream;
        QVERIFY(readWavHeader(buffer, &stream));
        WavDataDevice device(&buffer, stream.dataOffset, stream.dataSize);
        // Unbuffered, so each read goes straight to the device's own code and QIODevice doesn't
        // read ahead.
        QVERIFY(device.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
        QCOMPARE(device.read(4), samples.left(4));
        // Only two of the six samples' bytes are left. The read must stop there and not run on
        // into the LIST chunk that follows.
        QCOMPARE(device.read(100), samples.mid(4));
        QCOMPARE(device.read(100), QByteArray());
        // Positions count from the first sample byte, not from the start of the file; 7 lies
        // beyond the 6 bytes and is refused.
        QVERIFY(device.seek(1));
        QCOMPARE(device.readAll(), samples.mid(1));
        QVERIFY(!device.seek(7));
    }

    void soundOrSilence_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("sound");
        const QByteArray zeros(4000, '\0');
        QByteArray quietTail = zeros;
        quietTail += le16(3);  // one sample above silence at the very end, past the first scan block
        QByteArray dither;
        for (int i = 0; i < 1000; ++i) {
            // Alternates between 2 and -2 (0xFFFE), so both signs are covered. These count as
            // silence while a single 3 in quietTail counts as sound, which puts the limit between
            // the two.
            dither += le16(quint16(i % 2 == 0 ? 2 : -2));
        }
        QByteArray longSilenceThenSound(200 * 1024, '\0');
        longSilenceThenSound += le16(quint16(-1000));
        QTest::newRow("16 bit zeros") << riff(chunk("fmt ", pcm16Mono) + chunk("data", zeros)) << false;
        QTest::newRow("16 bit dither of two steps")
            << riff(chunk("fmt ", pcm16Mono) + chunk("data", dither)) << false;
        QTest::newRow("16 bit one quiet sample")
            << riff(chunk("fmt ", pcm16Mono) + chunk("data", quietTail)) << true;
        QTest::newRow("16 bit sound after blocks of silence")
            << riff(chunk("fmt ", pcm16Mono) + chunk("data", longSilenceThenSound)) << true;
        QTest::newRow("no samples") << riff(chunk("fmt ", pcm16Mono) + chunk("data", QByteArray())) << false;
        // A single byte is less than one 16-bit sample, so there is nothing to judge, whatever its
        // value.
        QTest::newRow("odd byte only")
            << riff(chunk("fmt ", pcm16Mono) + chunk("data", QByteArray(1, 'x'))) << false;
        // 8-bit WAV samples are unsigned with their middle at 0x80, so this is silence although no
        // byte is zero; 0xa0 lies 32 steps above it.
        QTest::newRow("8 bit mid-scale")
            << riff(chunk("fmt ", fmtBody(1, 1, 8000, 8)) + chunk("data", QByteArray(800, '\x80'))) << false;
        QTest::newRow("8 bit sound") << riff(chunk("fmt ", fmtBody(1, 1, 8000, 8)) +
                                             chunk("data", QByteArray(800, '\xa0')))
                                     << true;
        QByteArray floats;
        // -0.0f has its sign bit set and so isn't all zero bytes. "float zeros" takes just the
        // first two values, 8 bytes, and must still be silent.
        for (float value : {0.0f, -0.0f, 0.25f}) {
            QByteArray b(4, 0);
            qToLittleEndian(value, b.data());
            floats += b;
        }
        QTest::newRow("float sound") << riff(chunk("fmt ", fmtBody(3, 1, 48000, 32)) + chunk("data", floats))
                                     << true;
        QTest::newRow("float zeros") << riff(chunk("fmt ", fmtBody(3, 1, 48000, 32)) +
                                             chunk("data", floats.left(8)))
                                     << false;
        // Little-endian 00 00 ff is -65536: only the last byte shows sound and sign. The length is
        // passed because the literal starts with zero bytes.
        QTest::newRow("24 bit negative")
            << riff(chunk("fmt ", fmtBody(1, 1, 48000, 24)) + chunk("data", QByteArray("\0\0\xff", 3)))
            << true;
    }
    void soundOrSilence() {
        QFETCH(QByteArray, file);
        QFETCH(bool, sound);
        QBuffer buffer(&file);
        buffer.open(QIODevice::ReadOnly);
        WavStream stream;
        // Silent and empty files must still pass the header check; silence is judged separately.
        QVERIFY(readWavHeader(buffer, &stream));
        QCOMPARE(wavHoldsSound(buffer, stream), sound);
    }
};

BRIMLO_TEST_MAIN(TestWavReader)
#include "tst_wavreader.moc"
