#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>
#include <optional>

// The process-wide message handler: one record per message, appended to the daily log file
// Documents/brimlo_zelk/log/<yyyy-MM-dd><account>.txt.
void outputMessage(QtMsgType type, const QMessageLogContext& context, const QString& msg);

// The rules of the sink, kept apart so they can be checked one by one.
namespace logsink {

// A local date and time as the record and the file name need it.
struct LocalTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
    int dayOfWeek = 0;  // 1 Monday ... 7 Sunday
};
// The clock of the sink: localtime_r, which reads the time zone once per process, where
// QDateTime::currentDateTime() looks at the zone file again for every record.
LocalTime localNow();
LocalTime localTimeOf(const QDateTime& when);
// "(yyyy-MM-dd hh:mm:ss:zzz-ddd)" in UTF-8, the day name abbreviated in the system locale: the text of
// QLocale::system().toString(when, "yyyy-MM-dd hh:mm:ss:zzz-ddd") in parentheses.
QByteArray recordStamp(const LocalTime& when);
// The rest of a record after its stamp, in UTF-8 without the line end: " <label> File:(<file>)Line:(<line>)"
// and the text with session ids hidden.
QByteArray recordTail(QtMsgType type, const char* file, int line, const QString& text);

bool isNoise(const QString& text);
// The account name an account marker in this message sets (empty for the switch and relogin markers), or
// nothing when the message carries no marker.
std::optional<QString> markedAccount(const QString& text);
// The account name after this message: changed by the account markers, otherwise unchanged.
QString accountAfter(const QString& text, const QString& currentAccount);
QString levelLabel(QtMsgType type);
QString formatRecord(QtMsgType type, const char* file, int line, const QString& text, const QDateTime& when);
// Session ids hidden: the value after "JSESSIONID1=" (also percent-encoded) and of a JSON member
// "JSESSIONID1" becomes "***".
QString hideSessionIds(const QString& text);
// The file name for a day and an account; the account cannot lead out of the log folder.
QString logFileName(const QDate& day, const QString& account);
QString logFolder();
// The account name of the current log file.
QString currentAccount();

}  // namespace logsink
