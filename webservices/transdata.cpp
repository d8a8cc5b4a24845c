#include "webservices/transdata.h"

TransData* TransData::m_instance = nullptr;

TransData::TransData(QObject* parent) : QObject(parent) {}

TransData* TransData::getInstance() {
    if (!m_instance) {
        m_instance = new TransData();
    }
    return m_instance;
}

void TransData::setData(QString Key, QString Key1, QString data) {
    m_mapData.insert(Key, data);
    emit _sig_trigger(Key, Key1, data);
}

void TransData::removeData(QString Key) {
    m_mapData.remove(Key);
}

bool TransData::isExist(QString dataKey) {
    return m_mapData.contains(dataKey);
}
