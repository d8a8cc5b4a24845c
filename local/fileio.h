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
};
