#pragma once

#include <QDateTime>
#include <QString>

// Where received and recorded files are kept, and how a colliding received file is renamed.
namespace receivedfiles {

// "savepath" of group "openfiledialog", or the documents folder when that is empty.
QString storageBaseFolder();
// The cache folder below the storage base for a type text ("1" file, "2" picture, "3" voice); empty for
// others.
QString typeFolder(const QString& strFileType);
// storageBaseFolder() + "/brimlo_zelk/Cache/file/" + the month of moment as "yyyy-MM", without a final "/".
QString fileMonthFolder(const QDateTime& moment);

// Whether c reorders how the text around it is drawn (embeddings, overrides, isolates and marks).
bool isBidiControl(QChar c);

// The last path component of a name that came from outside without its bidirectional controls, or
// empty when that is no usable file name (empty, ".", "..", or holding a NUL character).
QString safeFileName(const QString& name);

// A whole number of seconds since 1970 from a send-time text; 0 when it is no such number.
qint64 sendTimeSeconds(const QString& strSendTime);
// path with "[yyyy-MM-dd_hh-mm-ss]" (local time of seconds) before the last "." of its file name,
// or at the end of the name when the name has no ".".
QString timeStampedPath(const QString& path, qint64 seconds);

}  // namespace receivedfiles
