/*
 * Opens addresses either in the system browser or in a new window of the program's own browser,
 * and picks the session id out of the address for the latter. A new window gets its address, title
 * and session id first and its position last. An ini setting decides whether the system browser is
 * used at all.
 */
#include "web/webieplatform.h"

#include <QProcess>
#include <QScreen>
#include <QUrl>
#include <QWebEngineSettings>

#include "local/desktop.h"
#include "local/fileio.h"
#include "web/browserwindow.h"
#include "web/screenfit.h"
#include "web/tabwidget.h"

// The result runs to the end of the address, so the id has to be its last part. For
// "p?JSESSIONID1=ab12" the marker is at 2 and 12 characters long, so mid(14) gives "ab12".
QString sessionIdOf(const QString& url) {
    const QLatin1String marker("JSESSIONID1=");
    const int at = url.indexOf(marker);
    return at < 0 ? QString() : url.mid(at + marker.size());
}

WebIEPlatform::WebIEPlatform(QObject* parent) : QObject(parent) {}

QString WebIEPlatform::_GetIeVersion() {
    return QString();
}

void WebIEPlatform::_SetRegeditIeVersion() {}

void WebIEPlatform::WriteRegeditIeVersion(int IeVersion) {
    Q_UNUSED(IeVersion)
}

void WebIEPlatform::_vNewWindows_IE(QString strurl, QString strwindowtext) {
    Q_UNUSED(strwindowtext)
    if (FileIo().readIniFile(QStringLiteral("Iemodeconfig"), QStringLiteral("openwebrealmode")) ==
        QLatin1String("false")) {
        Desktop::current().openUrl(QUrl(strurl));
    }
}

void WebIEPlatform::_vNewWindows_ZELKbrowser(QString strurl, QString strwindowtext, bool fullScreen) {
    QWebEngineSettings::defaultSettings()->setAttribute(QWebEngineSettings::PluginsEnabled, true);
    BrowserWindow* window = m_browser.createWindow(false);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->tabWidget()->setUrl(QUrl(strurl));
    window->setWindowTitle(strwindowtext);
    // WebView reads this id back when it builds a viewer address for the log.
    window->setSessionId(sessionIdOf(strurl));
    if (fullScreen) {
        window->showMaximized();
    } else if (const QScreen* screen = window->screen()) {
        window->move(
            screenfit::within(QPoint(100, 50), window->frameGeometry().size(), screen->availableGeometry()));
    } else {
        window->move(100, 50);
    }
}

void WebIEPlatform::_vNewWindows_IE_quit() {
    // execute() waits for killall to end, so the caller is blocked until then.
    QProcess::execute(QStringLiteral("killall"), {QStringLiteral("brimlo_zelk")});
}

void WebIEPlatform::setopenIemode(bool bopenwindow) {
    m_bOpenIeMode = bopenwindow;
}

void WebIEPlatform::setIeSilentMode(bool bSilentMode) {
    m_bSilentMode = bSilentMode;
}
