#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// Small file helpers shared by the tests.
namespace testfiles {

// Writes content to path, creating missing folders first; true when all of it was written.
bool writeFile(const QString& path, const QByteArray& content = "x");

// The file's bytes; empty when it cannot be read.
QByteArray readFile(const QString& path);

// The monthly cache folder of a kind ("file", "img", "voice"), with a final "/": base (the documents
// folder when empty) + "/brimlo_zelk/Cache/" + kind + "/" + the "yyyy-MM" of moment + "/".
QString cacheFolder(const QString& kind, const QString& base = QString(),
                    const QDateTime& moment = QDateTime::currentDateTime());

// A PNG of that size in one colour.
QByteArray png(int width, int height);

// data in gzip format, as a server sends it with "Content-Encoding: gzip".
QByteArray gzipped(const QByteArray& data);

}  // namespace testfiles
