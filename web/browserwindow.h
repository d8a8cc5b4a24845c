#pragma once

#include <QMainWindow>
#include <QString>
#include <QWebEnginePage>

class Browser;
class QLineEdit;
class QProgressBar;
class QToolBar;
class QWebEngineProfile;
class TabWidget;
class WebView;

// One main window of the tabbed browser: navigation tool bar, address bar, progress line and tabs.
class BrowserWindow : public QMainWindow {
    Q_OBJECT
public:
    BrowserWindow(Browser* browser, QWebEngineProfile* profile, bool forDevTools = false);

    QSize sizeHint() const override;
    TabWidget* tabWidget() const { return m_tabWidget; }
    WebView* currentTab() const;
    // Null once the owning browser is gone.
    Browser* browser() const { return m_browser; }
    void browserGone() { m_browser = nullptr; }
    QWebEngineProfile* profile() const { return m_profile; }
    // The session id of the OA address the window was opened with.
    QString sessionId() const { return m_sessionId; }
    void setSessionId(const QString& sessionId) { m_sessionId = sessionId; }
    QLineEdit* urlLineEdit() const { return m_urlLineEdit; }

protected:
    void closeEvent(QCloseEvent* event) override;

private slots:
    void handleWebViewTitleChanged(const QString& title);
    void handleWebViewLoadProgress(int progress);
    void handleWebActionEnabledChanged(QWebEnginePage::WebAction action, bool enabled);
    void handleDevToolsRequested(QWebEnginePage* source);

private:
    QToolBar* createToolBar();
    void updateAddressBar(const QUrl& url);

    QString m_sessionId;
    Browser* m_browser;
    QWebEngineProfile* m_profile;
    TabWidget* m_tabWidget;
    QProgressBar* m_progressBar = nullptr;
    QAction* m_historyBackAction = nullptr;
    QAction* m_historyForwardAction = nullptr;
    QAction* m_stopReloadAction = nullptr;
    QLineEdit* m_urlLineEdit = nullptr;
    QAction* m_favAction = nullptr;
};

// The address as the address bar shows it: cut just before the session id marker.
QString addressBarText(const QUrl& url);
