/*
 * Finds the sample data in a WAV file, checks whether it is louder than silence and serves it as a
 * device of its own. readWavHeader() walks the chunks and fills a WavStream with the format and
 * the place of the data. wavHoldsSound() needs that result to step through the samples, and
 * WavDataDevice needs its offset and size to keep reads inside the data.
 */
#include "media/wavreader.h"

#include <QtEndian>

namespace {

constexpr quint16 formatPcm = 1;
constexpr quint16 formatFloat = 3;
constexpr quint16 formatExtensible = 0xFFFE;
// A 16-bit sample of 2 still counts as silence and 3 as sound. In 8-bit data a single step is
// 1/128, already far above this limit.
constexpr double silencePeak = 2.0 / 32768.0;  // full scale is 1
constexpr qint64 scanBlock = 64 * 1024;

bool readExactly(QIODevice& device, char* data, qint64 size) {
    return device.read(data, size) == size;
}

// Accepts 8, 16, 24 or 32-bit integer PCM and 32-bit float. The format is written only after the
// checks have passed, so a rejected chunk leaves it unchanged.
bool formatFrom(const QByteArray& fmt, QAudioFormat* format) {
    if (fmt.size() < 16) {
        return false;
    }
    const uchar* p = reinterpret_cast<const uchar*>(fmt.constData());
    quint16 tag = qFromLittleEndian<quint16>(p);
    const quint16 channels = qFromLittleEndian<quint16>(p + 2);
    const quint32 sampleRate = qFromLittleEndian<quint32>(p + 4);
    const quint16 bits = qFromLittleEndian<quint16>(p + 14);
    if (tag == formatExtensible) {
        // The sub-format's first two bytes carry the real format tag.
        if (fmt.size() < 26) {
            return false;
        }
        tag = qFromLittleEndian<quint16>(p + 24);
    }
    const bool integer = tag == formatPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    const bool floating = tag == formatFloat && bits == 32;
    if (!(integer || floating) || channels == 0 || channels > 8 || sampleRate == 0 || sampleRate > 384000) {
        return false;
    }
    format->setCodec(QStringLiteral("audio/pcm"));
    format->setChannelCount(channels);
    format->setSampleRate(int(sampleRate));
    format->setSampleSize(bits);
    format->setByteOrder(QAudioFormat::LittleEndian);
    format->setSampleType(floating    ? QAudioFormat::Float
                          : bits == 8 ? QAudioFormat::UnSignedInt
                                      : QAudioFormat::SignedInt);
    return true;
}

// The sample at p as a fraction of full scale.
double sampleAt(const uchar* p, const QAudioFormat& format) {
    switch (format.sampleSize()) {
        case 8:
            // 8-bit WAV samples are unsigned with the middle at 128: 128 gives 0 and 0 gives -1.
            return (int(*p) - 128) / 128.0;
        case 16:
            return qFromLittleEndian<qint16>(p) / 32768.0;
        case 24:
            // The three bytes go into the top of 32 bits so that the shift back by 8 extends the
            // sign: FF FF FF becomes FFFFFF00 and then -1.
            return (qint32(quint32(p[0]) << 8 | quint32(p[1]) << 16 | quint32(p[2]) << 24) >> 8) / 8388608.0;
        default:
            if (format.sampleType() == QAudioFormat::Float) {
                return double(qFromLittleEndian<float>(p));
            }
            return qFromLittleEndian<qint32>(p) / 2147483648.0;
    }
}

}  // namespace

// Stops at the first sample above the limit. A failed seek or a read that ends early also returns
// false, so false does not prove silence.
bool wavHoldsSound(QIODevice& device, const WavStream& stream) {
    const int bytes = stream.format.sampleSize() / 8;
    if (bytes <= 0 || !device.seek(stream.dataOffset)) {
        return false;
    }
    for (qint64 left = stream.dataSize - stream.dataSize % bytes; left > 0;) {
        // The block is cut to whole samples so that none is split between reads: with 3 bytes per
        // sample, 65536 becomes 65535.
        const QByteArray block = device.read(qMin(left, scanBlock - scanBlock % bytes));
        if (block.isEmpty()) {
            return false;
        }
        left -= block.size();
        const uchar* p = reinterpret_cast<const uchar*>(block.constData());
        for (int at = 0; at + bytes <= block.size(); at += bytes) {
            if (qAbs(sampleAt(p + at, stream.format)) > silencePeak) {
                return true;
            }
        }
    }
    return false;
}

bool readWavHeader(QIODevice& device, WavStream* stream) {
    if (!device.seek(0)) {
        return false;
    }
    char riff[12];
    if (!readExactly(device, riff, 12) || qstrncmp(riff, "RIFF", 4) != 0 ||
        qstrncmp(riff + 8, "WAVE", 4) != 0) {
        return false;
    }
    const qint64 fileSize = device.size();
    bool haveFormat = false;
    qint64 pos = 12;
    while (pos + 8 <= fileSize) {
        char header[8];
        if (!device.seek(pos) || !readExactly(device, header, 8)) {
            return false;
        }
        // Held in 64 bits, so adding a chunk size near 4 GiB to the position cannot overflow.
        const qint64 chunkSize = qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(header + 4));
        const qint64 body = pos + 8;
        if (qstrncmp(header, "fmt ", 4) == 0) {
            // The limit bounds how much is read into memory on the word of the file.
            if (chunkSize > 4096 || body + chunkSize > fileSize) {
                return false;
            }
            if (!formatFrom(device.read(chunkSize), &stream->format)) {
                return false;
            }
            haveFormat = true;
        } else if (qstrncmp(header, "data", 4) == 0) {
            // The format chunk has to come before the data, since the walk ends at the data chunk.
            if (!haveFormat) {
                return false;
            }
            const qint64 available = fileSize - body;
            stream->dataOffset = body;
            // A size of 0 or one beyond the file means the rest of the file: with 1044 bytes and
            // the data at 44, that is 1000.
            stream->dataSize = (chunkSize == 0 || chunkSize > available) ? available : chunkSize;
            return true;
        }
        pos = body + chunkSize + (chunkSize & 1);  // chunks are padded to an even size
    }
    return false;
}

// Keeps the source pointer, so the source has to stay open and outlive the reads.
WavDataDevice::WavDataDevice(QIODevice* source, qint64 offset, qint64 size)
    : m_source(source), m_offset(offset), m_size(size) {}

// Positions count from the start of the sample data; the position just past the last byte is
// allowed.
bool WavDataDevice::seek(qint64 pos) {
    if (pos < 0 || pos > m_size) {
        return false;
    }
    m_readPos = pos;
    return QIODevice::seek(pos);
}

qint64 WavDataDevice::readData(char* data, qint64 maxSize) {
    const qint64 wanted = qMin(maxSize, m_size - m_readPos);
    if (wanted <= 0) {
        return 0;
    }
    // Seeks before each read, so the source's own position does not matter: with the data at 44
    // and 100 bytes read, it goes to 144.
    if (!m_source->seek(m_offset + m_readPos)) {
        return -1;
    }
    const qint64 got = m_source->read(data, wanted);
    if (got > 0) {
        m_readPos += got;
    }
    return got;
}
