#pragma once

#include <QObject>
#include <QString>

#include "web/browser.h"

// The front end's way into the tabbed browser and to the system browser.
class WebIEPlatform : public QObject {
    Q_OBJECT
public:
    explicit WebIEPlatform(QObject* parent = nullptr);

    Browser& browser() { return m_browser; }

public slots:
    // The external browser mode these serve is not offered: no version, nothing to set.
    QString _GetIeVersion();
    void _SetRegeditIeVersion();
    void WriteRegeditIeVersion(int IeVersion);
    // Opens strurl in the system browser when the setting "openwebrealmode" is "false".
    void _vNewWindows_IE(QString strurl, QString strwindowtext);
    void _vNewWindows_ZELKbrowser(QString strurl, QString strwindowtext, bool fullScreen);
    void _vNewWindows_IE_quit();
    void setopenIemode(bool bopenwindow);
    void setIeSilentMode(bool bSilentMode);

private:
    bool m_bOpenIeMode = true;
    bool m_bSilentMode = false;
    Browser m_browser;
};

// The session id an OA address carries: the text after its first "JSESSIONID1="; empty without one.
QString sessionIdOf(const QString& url);
