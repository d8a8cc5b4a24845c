#pragma once

#include <QHostInfo>
#include <QObject>
#include <QProcess>
#include <QString>

class QSharedMemory;
class QSoundEffect;
class QWidget;

// Local services for the front end and the back end: settings store, records, utilities.
// Settings operations keep no state: each call opens the settings file, works and closes it.
class FileIo : public QObject {
    Q_OBJECT
public:
    explicit FileIo(QObject* parent = nullptr);
    ~FileIo() override;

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

    // --- Server address resolution ---
    Q_INVOKABLE int checkIP(QString strip);
    Q_INVOKABLE QString getDNSFromFile();
    Q_INVOKABLE QString getIPFromDNS();
    Q_INVOKABLE QString getLoginAddress();
    Q_INVOKABLE void setstrDns(QString str);

    // --- Shared-memory list of the accounts logged in on this computer ---
    Q_INVOKABLE void exesavesharememory(QString struser);
    Q_INVOKABLE void exequitsharememory(QString struser);
    Q_INVOKABLE QString exereadsharememory();
    Q_INVOKABLE bool findstrusersharememory(QString struser);

    // --- Saving files and small utilities ---
    Q_INVOKABLE QString percentEncoding2ByteArray(QString strInput);
    Q_INVOKABLE void setwindowAcceptDrops(QWidget* parent);
    Q_INVOKABLE QString findfilepathUseRegExp(QString str);
    Q_INVOKABLE QString removeSubstr(QString Str);
    Q_INVOKABLE QString savePicture(QString strPath);
    Q_INVOKABLE QString saveFile(QString strPath, QString strSendtime);
    Q_INVOKABLE bool copyFile(QString strFile, QString strNewFile, QString strNewFilePath);
    Q_INVOKABLE bool objTostring(QString str);
    Q_INVOKABLE QString strGetFilePath(QString str);
    Q_INVOKABLE void autoRun(bool _bReg);
    Q_INVOKABLE QString tobase64string(QString password);
    Q_INVOKABLE QString stringfrombase64(QString filepassword);
    Q_INVOKABLE int getfilesize(QString strfirepath);
    Q_INVOKABLE QString filepathtouppath(QString strfilename);
    Q_INVOKABLE void WriteLogString(QString strlog);
    Q_INVOKABLE void WriteLogint(short intlog);
    Q_INVOKABLE void warningtone();
    Q_INVOKABLE void playmusic(QString filename);
    Q_INVOKABLE void stopmusic();
    Q_INVOKABLE QString getCurrTime();
    Q_INVOKABLE QString getCurrTimestr();
    Q_INVOKABLE void getClipboard();
    Q_INVOKABLE void setClipboard(QString str);
    Q_INVOKABLE QString utf8fu(QString str);
    // Initials for searching names ("张三" -> "zs").
    Q_INVOKABLE QString pinyinInitials(const QString& strName) const;
    // What a paste into the composer sends: the local files the clipboard names, or else the picture it
    // holds, written into strFolder as a PNG; empty for anything else (text pastes as text).
    Q_INVOKABLE QStringList pastedAttachments(const QString& strFolder);

    // The path a save dialog proposes for newName, from the remembered dialog path (readinifilepath()):
    // every "file:///" removed, then the last component replaced by newName (the bare name when
    // nothing is remembered).
    static QString proposedSavePath(const QString& rememberedPath, const QString& newName);

public slots:
    void slot_get_ip(QHostInfo host_info);

signals:
    void sigDomainResolutionOpenfire(QString strOpenfireIp);

public:
    QString strIp;            // last address found for the server host
    QString strDns;           // server host derived from the login settings
    QString strLoginAddress;  // raw "dnsip" setting as last read
    QSharedMemory* shareMemory;
    QSoundEffect* soundPlayer;  // made by the first warningtone(): it opens a connection to the audio server
    QProcess playerProcess;
};
