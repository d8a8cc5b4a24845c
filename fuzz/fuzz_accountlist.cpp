// The shared-memory account list as another copy of the client (or anything else) left it: raw bytes,
// perhaps without an ending zero. Reading, finding, removing and adding never read or write past the
// segment, and a removed name is gone afterwards.
#include <QSharedMemory>
#include <cstring>

#include "fuzz/fuzzsupport.h"
#include "local/fileio.h"

namespace {

FileIo* fileIo = nullptr;

void fillSegment(const QByteArray& content) {
    QSharedMemory* memory = fileIo->shareMemory;
    memory->lock();
    std::memset(memory->data(), 'x', size_t(memory->size()));
    std::memcpy(memory->data(), content.constData(), size_t(qMin(content.size(), memory->size())));
    memory->unlock();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::initialise();
    fileIo = new FileIo;
    // Creates the segment and keeps this object attached to it.
    fileIo->exesavesharememory(QStringLiteral("seed"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const size_t nameLength = qMin(size_t(data[0] % 32), size - 1);
    const QString name = fuzzsupport::text(data + 1, nameLength);
    const QByteArray content = fuzzsupport::bytes(data + 1 + nameLength, size - 1 - nameLength);

    fillSegment(content);
    const QString listed = fileIo->exereadsharememory();
    if (listed.contains(QChar(0)) || listed.size() > fileIo->shareMemory->size()) {
        __builtin_trap();
    }
    fileIo->findstrusersharememory(name);
    fileIo->exequitsharememory(name);
    const bool rewritable = listed.toLocal8Bit().size() < fileIo->shareMemory->size();
    if (rewritable && !name.isEmpty() && !name.contains(QStringLiteral("----")) &&
        fileIo->findstrusersharememory(name)) {
        __builtin_trap();
    }
    fileIo->exesavesharememory(name);
    return 0;
}
