#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class Interface;
class QWebEnginePage;

// What a page sees as "interface" in its window's channel: passes the page's commands on to the
// bridge only while the page comes from the server the window was opened for, so a foreign page
// that a window navigates to or opens as a pop-up cannot command the client.
class BridgeGate : public QObject {
    Q_OBJECT
public:
    BridgeGate(Interface* bridge, QWebEnginePage* page, const QUrl& trusted, QObject* parent = nullptr);

    static bool sameOrigin(const QUrl& one, const QUrl& other);

public slots:
    void zelk_sms(QString msg1, QString msg2, QString msg3);

private:
    Interface* const m_bridge;
    QPointer<QWebEnginePage> m_page;
    const QUrl m_trusted;
};
