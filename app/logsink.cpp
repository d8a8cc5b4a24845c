#include "app/logsink.h"

#include <fcntl.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "local/datapaths.h"

namespace {

std::mutex sinkLock;
QString strUser;  // guarded by sinkLock
thread_local bool insideSink = false;

const QString accountMarker = QStringLiteral("开始保存到共享内存账号:");
const int accountMarkerSkip = 13;  // the marker's 12 characters and the console's space
const int maxAccountInFileName = 100;

// The local date and time as plain fields. localtime_r reads the zone once per process, where
// QDateTime::currentDateTime() looks at the zone file again for every record.
QDateTime localWallClock() {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    tm local;
    localtime_r(&now.tv_sec, &local);
    return QDateTime(QDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday),
                     QTime(local.tm_hour, local.tm_min, local.tm_sec, int(now.tv_nsec / 1000000)), Qt::UTC);
}

// One record appended with a single write: open, append, close.
bool appendRecord(const QString& path, const QByteArray& bytes) {
    const int fd = open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    const bool written = write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    close(fd);
    return written;
}

}  // namespace

namespace logsink {

bool isNoise(const QString& text) {
    static const char* const noise[] = {
        "Binding loop detected for property", "ReferenceError",
        "isn't a parent or sibling",          "Cannot call method 'connect' of undefined",
        "Can't assign to existing role",      "Cannot specify left",
    };
    for (const char* pattern : noise) {
        if (text.contains(QLatin1String(pattern))) {
            return true;
        }
    }
    return false;
}

QString accountAfter(const QString& text, const QString& currentAccount) {
    if (text.contains(accountMarker)) {
        return text.mid(accountMarkerSkip);
    }
    if (text.contains(QStringLiteral("点击了切换用户")) || text.contains(QStringLiteral("点击了重新登录"))) {
        return QString();
    }
    return currentAccount;
}

QString levelLabel(QtMsgType type) {
    switch (type) {
        case QtDebugMsg:
            return QStringLiteral("Debug:");
        case QtWarningMsg:
            return QStringLiteral("Warning:");
        case QtCriticalMsg:
            return QStringLiteral("Critical:");
        case QtFatalMsg:
            return QStringLiteral("Fatal:");
        default:
            return QString();
    }
}

QString formatRecord(QtMsgType type, const char* file, int line, const QString& text, const QDateTime& when) {
    const QString stamp = QLocale::system().toString(when, QStringLiteral("yyyy-MM-dd hh:mm:ss:zzz-ddd"));
    const QString source = QStringLiteral("File:(%1)Line:(%2)").arg(QString::fromUtf8(file)).arg(line);
    return QStringLiteral("%1 %2 %3%4")
        .arg(QStringLiteral("(%1)").arg(stamp), levelLabel(type), source, hideSessionIds(text));
}

QString hideSessionIds(const QString& text) {
    if (!text.contains(QLatin1String("JSESSIONID1"), Qt::CaseInsensitive)) {
        return text;
    }
    // Plain and percent-encoded forms, as addresses and cookie headers carry them.
    static const QRegularExpression plainValue(QStringLiteral("(JSESSIONID1=)[^&;,\\s\"'#<>]+"),
                                               QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression encodedValue(QStringLiteral("(JSESSIONID1%3D)[^%&;,\\s\"'#<>]+"),
                                                 QRegularExpression::CaseInsensitiveOption);
    QString hidden = text;
    hidden.replace(plainValue, QStringLiteral("\\1***"));
    hidden.replace(encodedValue, QStringLiteral("\\1***"));
    return hidden;
}

QString logFileName(const QDate& day, const QString& account) {
    QString safeAccount = account.left(maxAccountInFileName);
    for (QChar& c : safeAccount) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 0x20) {
            c = QLatin1Char('_');
        }
    }
    return day.toString(QStringLiteral("yyyy-MM-dd")) + safeAccount + QStringLiteral(".txt");
}

QString logFolder() {
    return datapaths::documentsFolder() + QStringLiteral("/brimlo_zelk/log");
}

QString currentAccount() {
    std::lock_guard<std::mutex> locker(sinkLock);
    return strUser;
}

}  // namespace logsink

void outputMessage(QtMsgType type, const QMessageLogContext& context, const QString& msg) {
    if (insideSink) {
        // A message raised by the sink's own work goes to the framework's fallback.
        fprintf(stderr, "%s\n", qUtf8Printable(logsink::hideSessionIds(msg)));
        return;
    }
    if (logsink::isNoise(msg)) {
        return;
    }
    insideSink = true;
    {
        std::lock_guard<std::mutex> locker(sinkLock);
        strUser = logsink::accountAfter(msg, strUser);
        const QDateTime now = localWallClock();
        const QByteArray record =
            logsink::formatRecord(type, context.file, context.line, msg, now).toUtf8() + "\r\n";
        // The documents folder is fixed for the life of the process.
        static const QString folder = logsink::logFolder();
        const QString path = folder + QLatin1Char('/') + logsink::logFileName(now.date(), strUser);
        if (!appendRecord(path, record) && !QDir(folder).exists() && QDir().mkdir(folder)) {
            appendRecord(path, record);
        }
    }
    insideSink = false;
}
