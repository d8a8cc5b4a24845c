#pragma once

#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QVariant>
#include <memory>

class QQmlApplicationEngine;
class QQuickWindow;

// The real main.qml on the real back end inside the test process, loaded as start-up loads it: the
// translator installed, the creatable types registered, the back end published, texts retranslated when
// the language changes. The language goes back to Chinese when it ends.
class RealFrontEnd {
public:
    RealFrontEnd();
    ~RealFrontEnd();

    // False when main.qml gives no window; the reason is logged.
    bool load();
    QQuickWindow* window() const { return m_window; }
    // A feature of the session ("account", "chats", ...) and any object by its objectName.
    QObject* feature(const char* name) const;
    QObject* named(const char* objectName) const;
    // Logged in as a user with the given name and signature (no servers involved).
    void logIn(const QString& name, const QString& signature = QString());

    // A chat payload as the back end hands it on, sent at 1700000000 by 李四.
    static QString payload(const char* type, const QJsonValue& data, const char* uuid);
    // Calls a QML function with up to four arguments; warns when there is none of that name.
    static QVariant invoke(QObject* target, const char* function, const QVariantList& args = {});

private:
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow* m_window = nullptr;
    QObject* m_session = nullptr;
};
