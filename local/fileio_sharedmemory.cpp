#include <sys/ipc.h>
#include <sys/shm.h>
#include <QDebug>
#include <QFile>
#include <QSharedMemory>
#include <QStringList>
#include <cstring>

#include "local/fileio.h"
#include "local/logging.h"

namespace {

const QString segmentKey = QStringLiteral("cgpwcqAndDcz");
constexpr int segmentSize = 1000;
const QString entryMark = QStringLiteral("----");

// The list up to its ending zero byte, never past the segment. Call under the segment's lock.
QString readContent(const QSharedMemory& memory) {
    const char* data = static_cast<const char*>(memory.constData());
    return QString::fromLocal8Bit(data, int(qstrnlen(data, uint(memory.size()))));
}

// Writes the list and its ending zero byte; a list that would not fit is refused and the segment
// keeps the old one. Call under the segment's lock.
bool writeContent(QSharedMemory& memory, const QString& content) {
    const QByteArray bytes = content.toLocal8Bit();
    qCDebug(lcLocal).noquote() << "from_size:" << bytes.size() + 1 << " shareMemory.size:" << memory.size();
    if (bytes.size() + 1 > memory.size()) {
        qCDebug(lcLocal).noquote() << "shareMemory: list too long for the segment, left unchanged:"
                                   << content;
        return false;
    }
    std::memcpy(memory.data(), bytes.constData(), size_t(bytes.size()) + 1);
    return true;
}

QString withoutEntries(const QString& content, const QString& name) {
    QStringList pieces = content.split(entryMark);
    pieces.removeAll(name);
    return pieces.join(entryMark);
}

// Whether this process is the segment's only holder. The system keeps a segment after its last
// holder ended without detaching (killed, crashed); such a list names copies that no longer run.
bool heldByThisProcessOnly(const QSharedMemory& memory) {
    const key_t key = ftok(QFile::encodeName(memory.nativeKey()).constData(), 'Q');
    const int id = key == -1 ? -1 : shmget(key, 0, 0);
    struct shmid_ds status {};
    return id != -1 && shmctl(id, IPC_STAT, &status) == 0 && status.shm_nattch == 1;
}

// Attaches to the segment, creating it first when it does not exist yet. Another copy may end
// between a failed create and the attach, so that pair is tried twice.
bool createOrAttach(QSharedMemory& memory) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (memory.create(segmentSize, QSharedMemory::ReadWrite)) {
            qCDebug(lcLocal).noquote() << "shareMemory.create successful";
            return true;
        }
        qCDebug(lcLocal).noquote() << "shareMemory.create error(code 4 for AlreadyExists):"
                                   << int(memory.error());
        if (memory.attach(QSharedMemory::ReadWrite)) {
            if (heldByThisProcessOnly(memory) && memory.lock()) {
                qCDebug(lcLocal).noquote()
                    << "shareMemory: left by copies that ended, list cleared:" << readContent(memory);
                writeContent(memory, QString());
                memory.unlock();
            }
            return true;
        }
    }
    return false;
}

}  // namespace

QString FileIo::exereadsharememory() {
    shareMemory->setKey(segmentKey);
    const bool wasAttached = shareMemory->isAttached();
    if (!wasAttached && !shareMemory->attach(QSharedMemory::ReadWrite)) {
        qCDebug(lcLocal).noquote() << tr("fileio: can not attach shared Memory")
                                   << shareMemory->errorString();
        return QString();
    }
    QString content;
    if (shareMemory->lock()) {
        content = readContent(*shareMemory);
        qCDebug(lcLocal).noquote() << "exereadsharememory:" << content;
        shareMemory->unlock();
    } else {
        qCDebug(lcLocal).noquote() << "exereadsharememory: lock failed:" << shareMemory->errorString();
    }
    // Only an attachment made for this read ends with it; one kept by a save stays.
    if (!wasAttached) {
        shareMemory->detach();
    }
    return content;
}

void FileIo::exesavesharememory(QString struser) {
    shareMemory->setKey(segmentKey);
    if (!shareMemory->isAttached() && !createOrAttach(*shareMemory)) {
        qCDebug(lcLocal).noquote() << tr("fileio: can not attach shared Memory")
                                   << shareMemory->errorString();
        return;
    }
    if (!shareMemory->lock()) {
        qCDebug(lcLocal).noquote() << "exesavesharememory: lock failed:" << shareMemory->errorString();
        return;
    }
    // Read and write under one hold of the lock, so a save by another copy cannot slip in between.
    const QString content = readContent(*shareMemory) + entryMark + struser;
    qCDebug(lcLocal).noquote() << "prepare the from str:" << content;
    if (writeContent(*shareMemory, content)) {
        qCDebug(lcLocal).noquote() << "exesavesharememory memcpy OK:" << readContent(*shareMemory);
    }
    shareMemory->unlock();
}

void FileIo::exequitsharememory(QString struser) {
    if (struser.isEmpty()) {
        return;
    }
    shareMemory->setKey(segmentKey);
    if (!shareMemory->isAttached() && !shareMemory->attach(QSharedMemory::ReadWrite)) {
        qCDebug(lcLocal).noquote() << tr("fileio: can not attach shared Memory")
                                   << shareMemory->errorString();
        return;
    }
    if (!shareMemory->lock()) {
        qCDebug(lcLocal).noquote() << "exequitsharememory: lock failed:" << shareMemory->errorString();
        return;
    }
    const QString current = readContent(*shareMemory);
    qCDebug(lcLocal).noquote() << "exereadsharememory:" << current;
    const QString content = withoutEntries(current, struser);
    qCDebug(lcLocal).noquote() << "prepare the from str:" << content;
    if (writeContent(*shareMemory, content)) {
        qCDebug(lcLocal).noquote() << "----- exequitsharememory memcpy OK:" << readContent(*shareMemory);
    }
    shareMemory->unlock();
}

bool FileIo::findstrusersharememory(QString struser) {
    if (struser.isEmpty()) {
        return false;
    }
    const QString content = exereadsharememory();
    qCDebug(lcLocal).noquote() << "findstrusersharememory str:" << content;
    qCDebug(lcLocal).noquote() << "struser:" << struser;
    return content.split(entryMark).contains(struser);
}
