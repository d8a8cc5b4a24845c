// Writes a short sine tone as 16-bit mono PCM WAV: tonegen <file> <frequency Hz> <duration ms>
#include <QDataStream>
#include <QFile>
#include <QtMath>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: tonegen <file> <frequency Hz> <duration ms>\n");
        return 2;
    }
    const double frequency = QByteArray(argv[2]).toDouble();
    const int durationMs = QByteArray(argv[3]).toInt();
    const quint32 sampleRate = 22050;
    const quint32 samples = sampleRate * quint32(durationMs) / 1000;
    const quint32 dataBytes = samples * 2;

    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "tonegen: cannot write %s\n", argv[1]);
        return 1;
    }
    QDataStream out(&file);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    out << quint32(36 + dataBytes);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(1) << sampleRate << quint32(sampleRate * 2) << quint16(2)
        << quint16(16);
    out.writeRawData("data", 4);
    out << dataBytes;
    for (quint32 i = 0; i < samples; ++i) {
        // Short fade in and out so the tone does not click.
        const double edge = qMin(1.0, qMin(i, samples - i) / (sampleRate * 0.01));
        out << qint16(qRound(9000.0 * edge * qSin(2.0 * M_PI * frequency * i / sampleRate)));
    }
    return out.status() == QDataStream::Ok ? 0 : 1;
}
