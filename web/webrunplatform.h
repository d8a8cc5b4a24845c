#pragma once

#include <QObject>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;

// The front end's way to OA web windows, to a GET with the session cookie and to the window-closed flag.
class WebRunPlatform : public QObject {
    Q_OBJECT
public:
    explicit WebRunPlatform(QObject* parent = nullptr);

    // Closes every OA web window, pop-up and browser window at once, e.g. when the user logs out.
    Q_INVOKABLE void closeAllWindows();
    // OA pages in the web windows and the tabbed browser go on with a renewed session: the cookie
    // "JSESSIONID1" for the host of strOaBase in the shared web profile; an empty id removes it.
    Q_INVOKABLE void setSessionCookie(QString strOaBase, QString strJessionId);

signals:
    void _sig_webgetDatal(QString, QString, QString);
    void sigReplyMessage(QString);
    void _sig_close();

public slots:
    void _vNewWindows(QString url, QString title1 = QStringLiteral("Brimlo"), bool maxshow = true,
                      QString urlHead = QString());
    void _slot_request(QString url, QString cookie);
    void _slot_webgetData(QString a, QString b, QString c);
    void _slot_close();
    bool _slot_returnStat();
    void _slot_setStat(bool);
    void _slot_setRoomid(QString roomId);
    void replyFinished(QNetworkReply* reply);

private:
    QNetworkAccessManager* m_pManager;
    QString m_strCookie;
    QString m_strRoomId;
};
