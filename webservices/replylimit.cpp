/*
 * Stops network replies that grow too large or run too long, and marks them so that later readers
 * can tell. watch() ties its checks to the reply's own signals and, if asked, a timer. A check
 * that trips sets a dynamic property, which exceeded() reads back and readBody() obeys. The limits
 * are process-wide atomics.
 */
#include "webservices/replylimit.h"
#include "webservices/logging.h"

#include <QDebug>
#include <QNetworkReply>
#include <QTimer>
#include <QVariant>
#include <atomic>

#include "local/utf8text.h"

namespace {

std::atomic<qint64> maxBytes{replylimit::kDefaultMaxBodyBytes};
std::atomic<int> maxMs{replylimit::kDefaultMaxReplyMs};
const char* const kExceededProperty = "brimloReplyTooLarge";

}  // namespace

namespace replylimit {

qint64 maxBodyBytes() {
    return maxBytes.load();
}

void setMaxBodyBytes(qint64 bytes) {
    // Negative values become 0, under which a single body byte is already too much.
    maxBytes.store(qMax<qint64>(0, bytes));
}

int maxReplyMs() {
    return maxMs.load();
}

void setMaxReplyMs(int ms) {
    maxMs.store(qMax(0, ms));
}

void watch(QNetworkReply* reply, int deadlineMs) {
    // Read once, so a later setMaxBodyBytes() leaves this reply alone. The extra 64 KiB below also
    // keeps the buffer size above zero, which Qt would take as unlimited.
    const qint64 limit = maxBodyBytes();
    // The network layer reads ahead only this far, so a body that runs on (or inflates) is held back
    // while this check is still to see it; the margin lets the body pass the limit instead of stalling.
    reply->setReadBufferSize(2 * limit + 64 * 1024);
    auto check =
        [reply, limit] {
            if (reply->isFinished() || exceeded(reply)) {
                return;
            }
            const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
            // bytesAvailable() counts unread bytes only, so the body must stay unread until the
            // reply finishes. A body of exactly the limit passes.
            if (reply->bytesAvailable() > limit || (announced.isValid() && announced.toLongLong() > limit)) {
                qCDebug(lcOa).noquote()
                    << "答复超过" << limit << "字节，已中止:"
                    << reply->url().adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo).toString();
                // Set before abort(), which emits finished(): handlers there may already ask
                // exceeded().
                reply->setProperty(kExceededProperty, true);
                reply->abort();
            }
        };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, check);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, check);
    if (deadlineMs > 0) {
        // With the reply as context, the timer's lambda is dropped if the reply is destroyed
        // first.
        QTimer::singleShot(
            deadlineMs, reply, [reply, deadlineMs] {
                if (reply->isFinished() || exceeded(reply)) {
                    return;
                }
                qCDebug(lcOa).noquote()
                    << "答复" << deadlineMs << "毫秒内未完成，已中止:"
                    << reply->url().adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo).toString();
                reply->setProperty(kExceededProperty, true);
                reply->abort();
            });
    }
}

bool exceeded(const QNetworkReply* reply) {
    return reply->property(kExceededProperty).toBool();
}

QByteArray readBody(QNetworkReply* reply) {
    if (!reply->isOpen() || exceeded(reply)) {
        return QByteArray();
    }
    return reply->readAll();
}

QString logExcerpt(const QByteArray& body) {
    if (body.size() <= kLoggedBytes) {
        return utf8UpToNul(body);
    }
    // A 5000-byte body yields its first 4096 bytes and the suffix "…(5000 字节)".
    return utf8UpToNul(body.left(kLoggedBytes)) + QStringLiteral("…(%1 字节)").arg(body.size());
}

}  // namespace replylimit
