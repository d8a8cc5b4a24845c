#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

// The process-wide message handler: one record per message, appended to the daily log file
// Documents/brimlo_zelk/log/<yyyy-MM-dd><account>.txt.
void outputMessage(QtMsgType type, const QMessageLogContext& context, const QString& msg);

// The rules of the sink, kept apart so they can be checked one by one.
namespace logsink {

bool isNoise(const QString& text);
// The account name after this message: changed by the account markers, otherwise unchanged.
QString accountAfter(const QString& text, const QString& currentAccount);
QString levelLabel(QtMsgType type);
QString formatRecord(QtMsgType type, const char* file, int line, const QString& text, const QDateTime& when);
// Session ids hidden: the value after "JSESSIONID1=" becomes "***".
QString hideSessionIds(const QString& text);
// The file name for a day and an account; the account cannot lead out of the log folder.
QString logFileName(const QDate& day, const QString& account);
QString logFolder();
// The account name of the current log file.
QString currentAccount();

}  // namespace logsink
