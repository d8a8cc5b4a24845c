#pragma once

#include <QAudioFormat>
#include <QIODevice>

// Where the samples of a PCM WAV file lie and how they are laid out.
struct WavStream {
    QAudioFormat format;
    qint64 dataOffset = 0;
    qint64 dataSize = 0;
};

// Reads the RIFF header of a WAV file from the start of device. False when the file is not a WAV of
// integer PCM or float samples. A data size beyond the end of the file (or left open by a recorder
// that streamed it) is cut to what the file holds.
bool readWavHeader(QIODevice& device, WavStream* stream);

// True when some sample of the stream's data rises above digital silence (more than a few steps of 16 bits
// from zero), as any microphone's noise does; false for silence, no samples, or a read error.
bool wavHoldsSound(QIODevice& device, const WavStream& stream);

// A read-only window onto [offset, offset + size) of another device: the samples, without the
// chunks around them. Open it unbuffered.
class WavDataDevice : public QIODevice {
public:
    WavDataDevice(QIODevice* source, qint64 offset, qint64 size);

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_size; }
    bool seek(qint64 pos) override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QIODevice* m_source;
    qint64 m_offset;
    qint64 m_size;
    qint64 m_readPos = 0;
};
