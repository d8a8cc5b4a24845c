// The upload reply as the OA server sends it, through the worker's reply handling: any body is
// classified without fault, and only a JSON object with "status" "ok" is reported.
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QSignalSpy>
#include <cstring>

#include "fuzz/fuzzsupport.h"
#include "transfer/chattransferfilethread.h"

namespace {

// A finished reply that serves a fixed body.
class CannedReply : public QNetworkReply {
public:
    explicit CannedReply(const QByteArray& body) : m_body(body) {
        open(QIODevice::ReadOnly);
        setFinished(true);
    }
    void abort() override {}
    qint64 bytesAvailable() const override { return m_body.size() - m_offset + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        const qint64 count = qMin(maxSize, qint64(m_body.size()) - m_offset);
        std::memcpy(data, m_body.constData() + m_offset, size_t(count));
        m_offset += count;
        return count;
    }

private:
    QByteArray m_body;
    qint64 m_offset = 0;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray body = fuzzsupport::bytes(data, size);
    auto* worker = new ChatTransferFileThread;
    auto* reply = new CannedReply(body);
    QSignalSpy reported(worker, &ChatTransferFileThread::sigReplyMessage);
    QMetaObject::invokeMethod(worker, "replyFinished", Qt::DirectConnection, Q_ARG(QNetworkReply*, reply));
    // The worker hands itself and the reply to deferred deletion.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QJsonParseError error;
    const QJsonObject object = QJsonDocument::fromJson(body, &error).object();
    const bool ok = error.error == QJsonParseError::NoError &&
                    object.value(QStringLiteral("status")).toString() == QStringLiteral("ok");
    if (reported.count() != (ok ? 1 : 0)) {
        __builtin_trap();
    }
    if (ok) {
        const int msgType = reported.first().at(0).toInt();
        const int expected = object.contains(QStringLiteral("file_height"))  ? 2
                             : object.contains(QStringLiteral("voice_time")) ? 3
                                                                             : 1;
        if (msgType != expected) {
            __builtin_trap();
        }
    }
    return 0;
}
