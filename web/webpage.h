#pragma once

#include <QWebEngineCertificateError>
#include <QWebEnginePage>
#include <QWebEngineRegisterProtocolHandlerRequest>

class QAuthenticator;
class QWebEngineClientCertificateSelection;

// A browser page that answers the engine's questions (credentials, permissions, certificates) with dialogs.
class WebPage : public QWebEnginePage {
    Q_OBJECT
public:
    WebPage(QWebEngineProfile* profile, QObject* parent = nullptr);

    // The last clicked link of the browser; read and written from the engine's threads too.
    static QString lastClickedLink();
    static void setLastClickedLink(const QString& link);

    // The permission question for a feature, with %1 for the host; empty when the feature is never granted.
    static QString permissionQuestion(QWebEnginePage::Feature feature);

protected:
    bool certificateError(const QWebEngineCertificateError& error) override;

private slots:
    void handleAuthenticationRequired(const QUrl& requestUrl, QAuthenticator* auth);
    void handleFeaturePermissionRequested(const QUrl& securityOrigin, QWebEnginePage::Feature feature);
    void handleProxyAuthenticationRequired(const QUrl& requestUrl, QAuthenticator* auth,
                                           const QString& proxyHost);
    void handleRegisterProtocolHandlerRequested(QWebEngineRegisterProtocolHandlerRequest request);
    void handleSelectClientCertificate(QWebEngineClientCertificateSelection clientCertSelection);

private:
    QWidget* dialogParent() const;
    bool askCredentials(const QString& infoText, QAuthenticator* auth);

    static QString mLastClickedLink;
};
