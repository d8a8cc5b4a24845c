/*
 * Turns the engine's callbacks into modal dialogs and hands the user's answer back to the engine.
 * The constructor wires each request signal to its handler; certificate errors arrive through a
 * virtual method instead. Handlers that need a name and password share askCredentials, and the
 * dialogs take their parent from dialogParent. Apart from that, the class keeps one link for the
 * whole process, which the request interceptor writes and WebView reads, under a lock because the
 * two may run on different threads.
 */
#include "web/webpage.h"

#include <QAuthenticator>
#include <QMutex>
#include <QMutexLocker>
#include <QStyle>
#include <QWebEngineClientCertificateSelection>

#include "local/dialogs.h"
#include "ui_certificateerrordialog.h"
#include "ui_passworddialog.h"

namespace {
// Guards mLastClickedLink; go through the two accessors below rather than touching the string
// directly.
QMutex lastClickedLinkLock;
const int dialogIconSize = 32;
}  // namespace

QString WebPage::mLastClickedLink;

QString WebPage::lastClickedLink() {
    QMutexLocker locker(&lastClickedLinkLock);
    // The copy is made while the lock is still held, so the caller can use it freely after a later
    // write.
    return mLastClickedLink;
}

void WebPage::setLastClickedLink(const QString& link) {
    QMutexLocker locker(&lastClickedLinkLock);
    mLastClickedLink = link;
}

WebPage::WebPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {
    // The two authentication signals pass a pointer that the engine reads once the slot returns.
    // The handlers must therefore run directly, not queued, and block until the user has answered.
    connect(this, &QWebEnginePage::authenticationRequired, this, &WebPage::handleAuthenticationRequired);
    connect(this, &QWebEnginePage::featurePermissionRequested, this,
            &WebPage::handleFeaturePermissionRequested);
    connect(this, &QWebEnginePage::proxyAuthenticationRequired, this,
            &WebPage::handleProxyAuthenticationRequired);
    connect(this, &QWebEnginePage::registerProtocolHandlerRequested, this,
            &WebPage::handleRegisterProtocolHandlerRequested);
    connect(this, &QWebEnginePage::selectClientCertificate, this, &WebPage::handleSelectClientCertificate);
}

// A page need not be shown in a view; then the result is null and the dialog opens without a
// parent. Otherwise the top-level window is used, so the dialog belongs to the whole window and
// not to the view inside it.
QWidget* WebPage::dialogParent() const {
    QWidget* shown = view();
    return shown ? shown->window() : nullptr;
}

// The return value decides the load: true goes on in spite of the error, false gives it up. Only
// an overridable error offers that choice; any other is just reported and ends in false.
bool WebPage::certificateError(const QWebEngineCertificateError& error) {
    QWidget* parent = dialogParent();
    if (error.isOverridable()) {
        QDialog dialog(parent);
        dialog.setModal(true);
        dialog.setWindowFlags(dialog.windowFlags() & ~Qt::WindowContextHelpButtonHint);
        Ui::CertificateErrorDialog form;
        form.setupUi(&dialog);
        form.m_iconLabel->setText(QString());
        const QIcon icon(dialog.style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, &dialog));
        form.m_iconLabel->setPixmap(icon.pixmap(dialogIconSize, dialogIconSize));
        form.m_errorLabel->setText(error.errorDescription());
        dialog.setWindowTitle(QStringLiteral("Certificate Error"));
        return Dialogs::current().execDialog(&dialog) == QDialog::Accepted;
    }
    Dialogs::current().critical(parent, QStringLiteral("Certificate Error"), error.errorDescription());
    return false;
}

// Writes to auth only when the dialog is accepted. On false it is untouched, and the caller has to
// reset it to cancel the request. infoText is shown as rich text, so callers escape whatever a
// server supplied.
bool WebPage::askCredentials(const QString& infoText, QAuthenticator* auth) {
    QDialog dialog(dialogParent());
    dialog.setModal(true);
    dialog.setWindowFlags(dialog.windowFlags() & ~Qt::WindowContextHelpButtonHint);
    Ui::PasswordDialog form;
    form.setupUi(&dialog);
    form.m_iconLabel->setText(QString());
    const QIcon icon(dialog.style()->standardIcon(QStyle::SP_MessageBoxQuestion, nullptr, &dialog));
    form.m_iconLabel->setPixmap(icon.pixmap(dialogIconSize, dialogIconSize));
    // The text is markup with every server-given part escaped, so a realm or host shows as what it says.
    form.m_infoLabel->setTextFormat(Qt::RichText);
    form.m_infoLabel->setText(infoText);
    form.m_infoLabel->setWordWrap(true);
    if (Dialogs::current().execDialog(&dialog) != QDialog::Accepted) {
        return false;
    }
    auth->setUser(form.m_userNameLineEdit->text());
    auth->setPassword(form.m_passwordLineEdit->text());
    return true;
}

void WebPage::handleAuthenticationRequired(const QUrl& requestUrl, QAuthenticator* auth) {
    // The two-argument arg() fills both places in one pass. A realm that itself contains "%2" is
    // shown as it is and does not swallow the address.
    const QString info = QStringLiteral("Enter username and password for \"%1\" at %2")
                             .arg(auth->realm().toHtmlEscaped(), requestUrl.toString().toHtmlEscaped());
    if (!askCredentials(info, auth)) {
        // An empty authenticator cancels the request.
        *auth = QAuthenticator();
    }
}

void WebPage::handleProxyAuthenticationRequired(const QUrl&, QAuthenticator* auth, const QString& proxyHost) {
    const QString info = QStringLiteral("Connect to proxy \"%1\" using:").arg(proxyHost.toHtmlEscaped());
    if (!askCredentials(info, auth)) {
        *auth = QAuthenticator();
    }
}

QString WebPage::permissionQuestion(QWebEnginePage::Feature feature) {
    switch (feature) {
        case QWebEnginePage::Geolocation:
            return QStringLiteral("允许 %1 获取你的当前位置,以便于显示所在地天气么?");
        case QWebEnginePage::MediaAudioCapture:
            return QStringLiteral("允许 %1 使用你的麦克风么?");
        case QWebEnginePage::MediaVideoCapture:
            return QStringLiteral("允许 %1 使用你的摄像头吗?");
        case QWebEnginePage::MediaAudioVideoCapture:
            return QStringLiteral("允许 %1使用你的麦克风和摄像头吗?");
        case QWebEnginePage::MouseLock:
            return QStringLiteral("允许 %1 锁定你的鼠标光标吗?");
        case QWebEnginePage::DesktopVideoCapture:
            return QStringLiteral("允许 %1 录制你的电脑桌面视频么?");
        case QWebEnginePage::DesktopAudioVideoCapture:
            return QStringLiteral("允许 %1 录制你的电脑桌面视频和音频么?");
        // A feature without a case, such as Notifications, gets the empty text, and
        // handleFeaturePermissionRequested then denies it. A feature that should be grantable
        // needs a case here.
        default:
            return QString();
    }
}

void WebPage::handleFeaturePermissionRequested(const QUrl& securityOrigin, QWebEnginePage::Feature feature) {
    const QString question = permissionQuestion(feature);
    bool granted = false;
    if (!question.isEmpty()) {
        // Just a Yes grants the feature; any other result of the dialog counts as a denial.
        granted = Dialogs::current().question(dialogParent(), QStringLiteral("Permission Request"),
                                              question.arg(securityOrigin.host()),
                                              QMessageBox::Yes | QMessageBox::No,
                                              QMessageBox::NoButton) == QMessageBox::Yes;
    }
    // Reached on every path, so the engine gets an answer even when no question was asked.
    setFeaturePermission(
        securityOrigin, feature,
        granted ? QWebEnginePage::PermissionGrantedByUser : QWebEnginePage::PermissionDeniedByUser);
}

void WebPage::handleRegisterProtocolHandlerRequested(QWebEngineRegisterProtocolHandlerRequest request) {
    const QString text =
        QStringLiteral("Allow %1 to open all %2 links?").arg(request.origin().host(), request.scheme());
    const bool accepted = Dialogs::current().question(dialogParent(), QStringLiteral("Permission Request"),
                                                      text, QMessageBox::Yes | QMessageBox::No,
                                                      QMessageBox::NoButton) == QMessageBox::Yes;
    if (accepted) {
        request.accept();
    } else {
        request.reject();
    }
}

void WebPage::handleSelectClientCertificate(QWebEngineClientCertificateSelection clientCertSelection) {
    // No dialog here: the first certificate on offer is taken, so the order of the engine's list
    // decides.
    const QVector<QSslCertificate> offered = clientCertSelection.certificates();
    if (!offered.isEmpty()) {
        clientCertSelection.select(offered.first());
    }
}
