#pragma once

#include <QMap>
#include <QObject>
#include <QString>

// The relay that carries data from outside the front end (the OA web windows) to it: every delivery is
// announced by _sig_trigger, and the delivered keys are remembered until removed.
class TransData : public QObject {
    Q_OBJECT
public:
    explicit TransData(QObject* parent = nullptr);
    static TransData* getInstance();

public slots:
    void setData(QString Key, QString Key1, QString data);
    void removeData(QString Key);
    bool isExist(QString dataKey);

signals:
    void _sig_trigger(QString Key, QString Key1, QString data);

private:
    static TransData* m_instance;

    QMap<QString, QString> m_mapData;
};
