/*
 * Declares the tab strip that a BrowserWindow hands out through tabWidget(). Callers steer it
 * through the slots and follow the page in front through the signals, so a listener need not track
 * tab switches itself. WebView calls back into it to open tabs for new pages and to close its own
 * tab when that stays blank.
 */
#pragma once

#include <QIcon>
#include <QTabWidget>
#include <QUrl>
#include <QWebEnginePage>

class QWebEngineProfile;
class WebView;

// The tab bar of one browser window; each tab holds a web view.
class TabWidget : public QTabWidget {
    Q_OBJECT
public:
    TabWidget(QWebEngineProfile* profile, QWidget* parent = nullptr);

    WebView* currentWebView() const;
    WebView* webView(int index) const;

signals:
    // The state of the current tab.
    void linkHovered(const QString& link);
    void loadProgress(int progress);
    void titleChanged(const QString& title);
    void urlChanged(const QUrl& url);
    void favIconChanged(const QIcon& icon);
    void webActionEnabledChanged(QWebEnginePage::WebAction action, bool enabled);
    // From any tab.
    void devToolsRequested(QWebEnginePage* source);

public slots:
    void setUrl(const QUrl& url);
    void triggerWebPageAction(QWebEnginePage::WebAction action);
    // WebView::createWindow returns this view to the engine, which then loads the new page into
    // it.
    WebView* createTab();
    WebView* createBackgroundTab();
    void closeTab(int index);
    void cloneTab(int index);
    void closeOtherTabs(int index);
    void reloadAllTabs();
    void reloadTab(int index);

private slots:
    void handleCurrentChanged(int index);
    void handleContextMenuRequested(const QPoint& pos);

private:
    void setupView(WebView* webView);

    QWebEngineProfile* m_profile;
};
