#pragma once

#include <QObject>
#include <QString>

class QWidget;

// The bridge that OA pages reach through the web channel under the name "interface".
class Interface : public QObject {
    Q_OBJECT
public:
    explicit Interface(QObject* parent = nullptr);

    // The bridge of the windows the front end opens and of their pop-ups.
    static Interface* getInstance();
    // The bridge of child windows; nothing listens to it. The widget is not used.
    static Interface* getInstance(QWidget* widget);

public slots:
    void zelk_sms(QString msg1, QString msg2, QString msg3);

signals:
    void _sig_CgetDataSignal(QString msg1, QString msg2, QString msg3);
};
