#pragma once

#include <QByteArray>
#include <QString>

// Small file helpers shared by the tests.
namespace testfiles {

// Writes content to path, creating missing folders first; true when all of it was written.
bool writeFile(const QString& path, const QByteArray& content = "x");

// The file's bytes; empty when it cannot be read.
QByteArray readFile(const QString& path);

}  // namespace testfiles
