#pragma once

#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWebEngineView>

class Interface;
class OaWindowPage;
class QWebChannel;

// A top-level OA web window whose page talks to the client through the web channel object "interface".
class sigWebEngnie : public QWebEngineView {
    Q_OBJECT
public:
    // A bare window (children and pop-ups): an empty page, no channel, not shown.
    explicit sigWebEngnie(QWidget* parent = nullptr);
    // A window opened by the front end: loads url and shows itself.
    sigWebEngnie(QString url, QString title1, bool maxshow, QString urlHead, QWidget* parent = nullptr);
    ~sigWebEngnie() override;

    bool maximiseChildren() const { return m_bMaxShow; }
    QString urlHead() const { return m_strUrlHead; }
    QWebChannel* webChannel() const { return m_pWebChannel; }

signals:
    void _sig_callBackWindow(QString, QString, QString);
    void _sig_closeWindow();

public slots:
    void _slot_callBackWindow(QString a, QString b, QString c);
    void _slot_loadFinished(bool ok);

protected:
    QWebEngineView* createWindow(QWebEnginePage::WebWindowType type) override;
    void changeEvent(QEvent* event) override;

private:
    void _vInitWindow(QString url, QString title1, bool maxshow);
    // Flags, settings, cache, deletion on close, size policy and a channel with bridge, owned by owner.
    void applyStandardSetup(Interface* bridge, sigWebEngnie* channelOwner);
    void setTrustedUrl(const QUrl& url);
    void placeCentred();
    void openChildWindow(const QString& path, const QString& title);
    void closeUnlessKeptBy(const QString& text);

    OaWindowPage* m_pPage;
    QWebChannel* m_pWebChannel = nullptr;
    bool m_bMaxShow = false;
    QString m_strUrlHead;
    // The address the front end opened the window (or its opener) for: only pages of its server
    // reach the bridge.
    QUrl m_trustedUrl;
    // Channels this window created for its children and pop-ups; handed over to them when it closes first.
    QList<QPair<QPointer<QWebChannel>, QPointer<sigWebEngnie>>> m_lentChannels;
};
