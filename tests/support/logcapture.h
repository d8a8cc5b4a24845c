#pragma once

#include <QStringList>

// Collects every message of the framework's message system, from any thread, while it exists, and
// prints it to stderr. Only one may exist at a time. QtTest installs its own handler when the test run
// starts: create the capture in initTestCase or later.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList lines() const;
    bool contains(const QString& text) const;
    int count(const QString& text) const;  // lines equal to text
    void clear();
};
