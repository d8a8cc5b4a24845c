#pragma once

#include <QIcon>
#include <QWebEnginePage>
#include <QWebEngineView>

class WebPage;

// One browser tab or pop-up: load state, favicon, where new windows go, developer tools.
class WebView : public QWebEngineView {
    Q_OBJECT
public:
    explicit WebView(QWidget* parent = nullptr);

    void setPage(WebPage* page);
    // 100 at first, 0 when a load starts, the progress while loading, 100 when done, -1 when it failed.
    int loadProgress() const { return m_loadProgress; }
    bool isWebActionEnabled(QWebEnginePage::WebAction webAction) const;
    QIcon favIcon() const;

signals:
    void webActionEnabledChanged(QWebEnginePage::WebAction webAction, bool enabled);
    void favIconChanged(const QIcon& icon);
    void devToolsRequested(QWebEnginePage* source);

protected:
    QWebEngineView* createWindow(QWebEnginePage::WebWindowType type) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void createWebActionTrigger(QWebEnginePage* page, QWebEnginePage::WebAction webAction);
    void handleRenderProcessTerminated(QWebEnginePage::RenderProcessTerminationStatus status, int code);
    void logDocumentViewerAddress();
    // Closes this tab (its window, when it is the only one) while it has shown no page.
    void closeBlankTab();

    int m_loadProgress = 100;
    bool m_loadBecameDownload = false;  // the running load handed its answer to a download
};

// The document-viewer address as the log shows it, rebuilt from the last clicked link; empty when the
// link is no document-viewer address.
QString documentViewerLogAddress(const QString& lastClickedLink, const QString& sessionId);
