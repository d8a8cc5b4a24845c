#pragma once

#include <QObject>
#include <QString>

// Local services for the front end and the back end: settings store, records, utilities.
// Settings operations keep no state: each call opens the settings file, works and closes it.
class FileIo : public QObject {
    Q_OBJECT
public:
    explicit FileIo(QObject* parent = nullptr);

    // Start-up check: makes sure the data folder and the user settings file are in place.
    void IsIniPath();

    Q_INVOKABLE void writeIniFile(QString strGroup, QString strKey, QString strValue);
    Q_INVOKABLE QString readIniFile(QString strGroup, QString strKey);

    // Transfer records, callback flags, the remembered dialog folder and the version mark.
    Q_INVOKABLE bool readCallBackIniFile(QString strKey);
    Q_INVOKABLE bool writeCallBackIniFile(QString strKey, QString vle = QStringLiteral("0"));
    Q_INVOKABLE bool checkcallbackMSG(QString strip);
    Q_INVOKABLE QString readinifilepath();
    Q_INVOKABLE void writeinifilepath(QString strfirepath);
    Q_INVOKABLE void writeiniSendfilenotes(QString strfilepath, QString strfilename, QString strSendTime);
    Q_INVOKABLE QString readiniSendfilenotes(QString strfilename, QString strSendTime);
    Q_INVOKABLE void writeiniRevfilenotes(QString strfilepath, QString strfilename, QString strSendTime,
                                          QString struuid);
    Q_INVOKABLE QString readiniRevfilenotes(QString strfilename, QString strSendTime, QString struuid);
    Q_INVOKABLE void setVersion(QString versionNum);
    Q_INVOKABLE void setInit();
    // Whether the file of a received file message is present locally; strPath is the file name.
    Q_INVOKABLE bool findfilepathissame(QString strPath, QString strSendtime, QString struuid);
};
