#include "app/logsink.h"

#include <fcntl.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QStringMatcher>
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

// The system locale's abbreviated day names, read once; index 1 Monday ... 7 Sunday. Empty when the locale
// writes numbers with digits other than ASCII ones: its stamps are then left to the locale.
struct DayNames {
    QByteArray names[8];
    bool asciiDigits = false;
};
const DayNames& dayNames() {
    static const DayNames names = [] {
        DayNames made;
        const QLocale system = QLocale::system();
        made.asciiDigits = system.zeroDigit() == QLatin1Char('0');
        for (int day = 1; day <= 7; ++day) {
            made.names[day] = system.dayName(day, QLocale::ShortFormat).toUtf8();
        }
        return made;
    }();
    return names;
}

void appendDigits(QByteArray& out, int value, int width) {
    char digits[12];
    int count = 0;
    do {
        digits[count++] = char('0' + value % 10);
        value /= 10;
    } while (value > 0 && count < int(sizeof digits));
    for (int pad = count; pad < width; ++pad) {
        out += '0';
    }
    while (count > 0) {
        out += digits[--count];
    }
}

const char* levelLabelText(QtMsgType type) {
    switch (type) {
        case QtDebugMsg:
            return "Debug:";
        case QtWarningMsg:
            return "Warning:";
        case QtCriticalMsg:
            return "Critical:";
        case QtFatalMsg:
            return "Fatal:";
        default:
            return "";
    }
}

// Whether text holds "JSESSIONID1" in any case, as a case-insensitive search would find it: ASCII letters
// in either case, and the long s, whose case folding is "s". One pass, no case folding.
bool mentionsSessionId(const QString& text) {
    static const char name[] = "jsessionid1";
    const int length = int(sizeof name) - 1;
    const QChar* const chars = text.constData();
    for (int start = 0; start + length <= text.size(); ++start) {
        int matched = 0;
        while (matched < length) {
            const ushort c = chars[start + matched].unicode();
            const ushort lower = c >= 'A' && c <= 'Z' ? ushort(c + ('a' - 'A'))
                                 : c == 0x017F        ? ushort('s')
                                                      : c;
            if (lower != ushort(name[matched])) {
                break;
            }
            ++matched;
        }
        if (matched == length) {
            return true;
        }
    }
    return false;
}

// The log file's path for a day and an account, kept until either changes.
struct PathCache {
    int year = 0, month = 0, day = 0;
    QString account;
    QByteArray path;  // encoded for the file system
};

// One log file opened for one record, closed when it goes out of scope.
class RecordFile {
public:
    RecordFile() = default;
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;
    ~RecordFile() { reset(-1); }
    // Opens path for appending; creates it only when asked to.
    bool open(const QByteArray& path, bool create) {
        reset(::open(path.constData(), O_WRONLY | O_APPEND | O_CLOEXEC | (create ? O_CREAT : 0), 0644));
        return m_fd >= 0;
    }
    bool isOpen() const { return m_fd >= 0; }
    // One record with a single write.
    void append(const QByteArray& bytes) {
        [[maybe_unused]] const ssize_t written = write(m_fd, bytes.constData(), size_t(bytes.size()));
    }

private:
    void reset(int fd) {
        if (m_fd >= 0) {
            close(m_fd);
        }
        m_fd = fd;
    }
    int m_fd = -1;
};

// The file this thread wrote its last record to. Most records go where the previous one went, so that file
// is opened before the lock is taken; files are only ever made under the lock.
thread_local QByteArray lastPath;

}  // namespace

namespace logsink {

bool isNoise(const QString& text) {
    static const QStringMatcher noise[] = {
        QStringMatcher(QStringLiteral("Binding loop detected for property")),
        QStringMatcher(QStringLiteral("ReferenceError")),
        QStringMatcher(QStringLiteral("isn't a parent or sibling")),
        QStringMatcher(QStringLiteral("Cannot call method 'connect' of undefined")),
        QStringMatcher(QStringLiteral("Can't assign to existing role")),
        QStringMatcher(QStringLiteral("Cannot specify left")),
    };
    for (const QStringMatcher& pattern : noise) {
        if (pattern.indexIn(text) >= 0) {
            return true;
        }
    }
    return false;
}

std::optional<QString> markedAccount(const QString& text) {
    static const QStringMatcher account(accountMarker);
    static const QStringMatcher switchUser(QStringLiteral("点击了切换用户"));
    static const QStringMatcher relogin(QStringLiteral("点击了重新登录"));
    if (account.indexIn(text) >= 0) {
        return text.mid(accountMarkerSkip);
    }
    if (switchUser.indexIn(text) >= 0 || relogin.indexIn(text) >= 0) {
        return QString();
    }
    return std::nullopt;
}

QString accountAfter(const QString& text, const QString& currentAccount) {
    const std::optional<QString> marked = markedAccount(text);
    return marked ? *marked : currentAccount;
}

QString levelLabel(QtMsgType type) {
    return QLatin1String(levelLabelText(type));
}

LocalTime localNow() {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    // Offsets change only at whole seconds, so one conversion per second and thread serves.
    thread_local time_t convertedSecond = -1;
    thread_local tm local;
    if (now.tv_sec != convertedSecond) {
        localtime_r(&now.tv_sec, &local);
        convertedSecond = now.tv_sec;
    }
    LocalTime when;
    when.year = local.tm_year + 1900;
    when.month = local.tm_mon + 1;
    when.day = local.tm_mday;
    when.hour = local.tm_hour;
    when.minute = local.tm_min;
    when.second = local.tm_sec;
    when.millisecond = int(now.tv_nsec / 1000000);
    when.dayOfWeek = local.tm_wday == 0 ? 7 : local.tm_wday;
    return when;
}

LocalTime localTimeOf(const QDateTime& when) {
    const QDate date = when.date();
    const QTime time = when.time();
    LocalTime fields;
    fields.year = date.year();
    fields.month = date.month();
    fields.day = date.day();
    fields.hour = time.hour();
    fields.minute = time.minute();
    fields.second = time.second();
    fields.millisecond = time.msec();
    fields.dayOfWeek = date.dayOfWeek();
    return fields;
}

QByteArray recordStamp(const LocalTime& when) {
    const DayNames& names = dayNames();
    if (!names.asciiDigits || when.year < 0 || when.dayOfWeek < 1 || when.dayOfWeek > 7) {
        const QDateTime dateTime(QDate(when.year, when.month, when.day),
                                 QTime(when.hour, when.minute, when.second, when.millisecond));
        return '(' +
               QLocale::system().toString(dateTime, QStringLiteral("yyyy-MM-dd hh:mm:ss:zzz-ddd")).toUtf8() +
               ')';
    }
    QByteArray stamp;
    stamp.reserve(32 + names.names[when.dayOfWeek].size());
    stamp += '(';
    appendDigits(stamp, when.year, 4);
    stamp += '-';
    appendDigits(stamp, when.month, 2);
    stamp += '-';
    appendDigits(stamp, when.day, 2);
    stamp += ' ';
    appendDigits(stamp, when.hour, 2);
    stamp += ':';
    appendDigits(stamp, when.minute, 2);
    stamp += ':';
    appendDigits(stamp, when.second, 2);
    stamp += ':';
    appendDigits(stamp, when.millisecond, 3);
    stamp += '-';
    stamp += names.names[when.dayOfWeek];
    stamp += ')';
    return stamp;
}

QByteArray recordTail(QtMsgType type, const char* file, int line, const QString& text) {
    const char* const label = levelLabelText(type);
    const QByteArray body = hideSessionIds(text).toUtf8();
    const int fileLength = file != nullptr ? int(qstrlen(file)) : 0;
    QByteArray tail;
    tail.reserve(fileLength + body.size() + 40);
    tail += ' ';
    tail += label;
    tail += " File:(";
    if (fileLength > 0) {
        tail += QString::fromUtf8(file, fileLength).toUtf8();
    }
    tail += ")Line:(";
    tail += QByteArray::number(line);
    tail += ')';
    tail += body;
    return tail;
}

QString formatRecord(QtMsgType type, const char* file, int line, const QString& text, const QDateTime& when) {
    return QString::fromUtf8(recordStamp(localTimeOf(when)) + recordTail(type, file, line, text));
}

QString hideSessionIds(const QString& text) {
    if (!mentionsSessionId(text)) {
        return text;
    }
    // Plain and percent-encoded forms, as addresses and cookie headers carry them.
    static const QRegularExpression plainValue(QStringLiteral("(JSESSIONID1=)[^&;,\\s\"'#<>]+"),
                                               QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression encodedValue(QStringLiteral("(JSESSIONID1%3D)[^%&;,\\s\"'#<>]+"),
                                                 QRegularExpression::CaseInsensitiveOption);
    // A JSON member, as the login reply carries it: "JSESSIONID1":"<id>", also with escaped quotes
    // (a reply quoted inside a logged string), a bare value, or percent-encoded in an address.
    static const QRegularExpression jsonValue(
        QStringLiteral("(JSESSIONID1\\\\?[\"']\\s*:\\s*(?:\\\\?[\"'])?)[^\"'\\\\,}\\]\\s]+"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression encodedJsonValue(
        QStringLiteral("(JSESSIONID1%22(?:%20)*%3A(?:%20)*(?:%22)?)[^%&,}\\]\\s\"'#<>]+"),
        QRegularExpression::CaseInsensitiveOption);
    QString hidden = text;
    hidden.replace(plainValue, QStringLiteral("\\1***"));
    hidden.replace(encodedValue, QStringLiteral("\\1***"));
    hidden.replace(jsonValue, QStringLiteral("\\1***"));
    hidden.replace(encodedJsonValue, QStringLiteral("\\1***"));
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
    return datapaths::dataFolder() + QStringLiteral("/log");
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
    // What does not depend on the time or the account is made before the lock, and the file of this
    // thread's last record is opened (and closed after the lock), so that threads do that work side by side.
    QByteArray record = logsink::recordTail(type, context.file, context.line, msg);
    const std::optional<QString> marked = logsink::markedAccount(msg);
    RecordFile file;
    if (!lastPath.isEmpty()) {
        file.open(lastPath, false);
    }
    {
        std::lock_guard<std::mutex> locker(sinkLock);
        if (marked) {
            strUser = *marked;
        }
        const logsink::LocalTime now = logsink::localNow();
        record.prepend(logsink::recordStamp(now));
        record += "\r\n";
        // The documents folder is fixed for the life of the process.
        static const QString folder = logsink::logFolder();
        static PathCache cached;
        if (cached.path.isEmpty() || cached.day != now.day || cached.month != now.month ||
            cached.year != now.year || cached.account != strUser) {
            cached.year = now.year;
            cached.month = now.month;
            cached.day = now.day;
            cached.account = strUser;
            cached.path =
                QFile::encodeName(folder + QLatin1Char('/') +
                                  logsink::logFileName(QDate(now.year, now.month, now.day), strUser));
        }
        if (!file.isOpen() || lastPath != cached.path) {
            lastPath = cached.path;
            if (!file.open(lastPath, true) && !QDir(folder).exists() && QDir().mkdir(folder)) {
                file.open(lastPath, true);
            }
        }
        if (file.isOpen()) {
            file.append(record);
        }
    }
    insideSink = false;
}
