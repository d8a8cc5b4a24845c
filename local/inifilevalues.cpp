#include "local/inifilevalues.h"

#include <sys/stat.h>
#include <QFile>
#include <QHash>
#include <QSettings>
#include <mutex>

namespace inifilevalues {
namespace {

// What tells one state of a file from the next, including a file written anew under the same name.
struct Signature {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    bool operator==(const Signature& other) const {
        return exists == other.exists && device == other.device && inode == other.inode &&
               size == other.size && modified.tv_sec == other.modified.tv_sec &&
               modified.tv_nsec == other.modified.tv_nsec && changed.tv_sec == other.changed.tv_sec &&
               changed.tv_nsec == other.changed.tv_nsec;
    }
};

Signature signatureOf(const QString& file) {
    struct stat status;
    Signature signature;
    if (::stat(QFile::encodeName(file).constData(), &status) != 0) {
        return signature;
    }
    signature.exists = true;
    signature.device = status.st_dev;
    signature.inode = status.st_ino;
    signature.size = status.st_size;
    signature.modified = status.st_mtim;
    signature.changed = status.st_ctim;
    return signature;
}

struct Cached {
    Signature signature;
    QHash<QString, QString> values;
};

std::mutex cacheLock;
QHash<QString, Cached> cache;  // by file name; guarded by cacheLock

}  // namespace

QString value(const QString& file, const QString& key) {
    const Signature now = signatureOf(file);
    {
        std::lock_guard<std::mutex> locker(cacheLock);
        const auto cached = cache.constFind(file);
        if (cached != cache.cend() && cached->signature == now) {
            const auto found = cached->values.constFind(key);
            if (found != cached->values.cend()) {
                return *found;
            }
        }
    }
    // Read after the stat: a change in between is stored under the older signature and read again next time.
    const QString read = QSettings(file, QSettings::IniFormat).value(key).toString();
    std::lock_guard<std::mutex> locker(cacheLock);
    Cached& cached = cache[file];
    if (!(cached.signature == now)) {
        cached.signature = now;
        cached.values.clear();
    }
    cached.values.insert(key, read);
    return read;
}

void forget(const QString& file) {
    std::lock_guard<std::mutex> locker(cacheLock);
    cache.remove(file);
}

}  // namespace inifilevalues
