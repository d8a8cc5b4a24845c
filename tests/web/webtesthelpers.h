#pragma once

#include <QApplication>
#include <QByteArray>
#include <QList>
#include <QVariant>
#include <QWebEnginePage>
#include <QtTest>

namespace webtest {

// An OA page that reaches the client's bridge and offers send(a, b, c) to the test.
inline QByteArray channelPage(const QByteArray& title, const QByteArray& body = QByteArray()) {
    return "<!DOCTYPE html><html><head><meta charset='utf-8'><title>" + title +
           "</title><script src='qrc:///qtwebchannel/qwebchannel.js'></script><script>"
           "var bridge = null;"
           "new QWebChannel(qt.webChannelTransport, function(c) { bridge = c.objects.interface; });"
           "function send(a, b, c) { bridge.zelk_sms(a, b, c); }"
           "</script></head><body>" +
           body + "</body></html>";
}

// Runs a script in the page and waits for its result.
inline QVariant evaluate(QWebEnginePage* page, const QString& script) {
    QVariant result;
    bool done = false;
    page->runJavaScript(script, [&](const QVariant& value) {
        result = value;
        done = true;
    });
    return QTest::qWaitFor([&] { return done; }, 5000) ? result : QVariant();
}

inline bool bridgeReady(QWebEnginePage* page) {
    return evaluate(page, QStringLiteral("typeof bridge !== 'undefined' && bridge !== null")).toBool();
}

// Top-level widgets of a type that are alive (not yet deleted).
template <typename T>
QList<T*> topLevels() {
    QList<T*> found;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* typed = qobject_cast<T*>(widget)) {
            found << typed;
        }
    }
    return found;
}

// Lets pending deletions run.
inline void flushDeletions() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTest::qWait(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace webtest
