#pragma once

#include <QUrl>
#include <QWebEnginePage>

// The page of an OA web window. Scripts may use the clipboard without a click only while everything the
// page shows comes from the server the window was opened for: a navigation of the page to another
// origin, or a frame of another origin inside it, switches that off for the page.
class OaWindowPage : public QWebEnginePage {
    Q_OBJECT
public:
    explicit OaWindowPage(QObject* parent = nullptr);

    void setTrustedUrl(const QUrl& url) { m_trusted = url; }

    // Whether a navigation to url keeps clipboard access for the page.
    static bool keepsClipboard(const QUrl& url, const QUrl& trusted, bool isMainFrame);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

private:
    QUrl m_trusted;
};
