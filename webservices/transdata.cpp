/*
 * Keeps the latest value per key and broadcasts each store; Key1 travels only in the signal.
 */
#include "webservices/transdata.h"
#include "local/processwide.h"

TransData* TransData::m_instance = nullptr;

TransData::TransData(QObject* parent) : QObject(parent) {}

TransData* TransData::getInstance() {
    return createOnce(m_instance, [] { return new TransData(); });
}

void TransData::setData(QString Key, QString Key1, QString data) {
    // Stored before the signal, so a directly connected slot already finds the key.
    m_mapData.insert(Key, data);
    emit _sig_trigger(Key, Key1, data);
}

void TransData::removeData(QString Key) {
    m_mapData.remove(Key);
}

bool TransData::isExist(QString dataKey) {
    return m_mapData.contains(dataKey);
}
