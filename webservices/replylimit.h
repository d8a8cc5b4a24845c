#pragma once

#include <QByteArray>
#include <QString>

class QNetworkReply;

// The bound on what the OA server's replies may make the client hold: the replies of these services are
// small JSON documents or texts, so a body beyond the limit (after content decoding) is refused.
namespace replylimit {

constexpr qint64 kDefaultMaxBodyBytes = 4 * 1024 * 1024;
// A reply that has not ended this long after its request is aborted: the front end gives up on a request
// after 15 s and takes the next reply for the next request, so an answer must come before that.
constexpr int kDefaultMaxReplyMs = 12000;
// At most this much of a reply goes into one log line.
constexpr int kLoggedBytes = 4 * 1024;

qint64 maxBodyBytes();
// Process-wide; tests set a small one.
void setMaxBodyBytes(qint64 bytes);

int maxReplyMs();
// Process-wide; tests set a short one.
void setMaxReplyMs(int ms);

// Aborts the reply once its announced length or the (decoded) body received passes the limit, and holds
// the network layer back from reading far ahead of it. With deadlineMs > 0 it also aborts the reply when
// it has not finished by then (a server that stalls or trickles).
void watch(QNetworkReply* reply, int deadlineMs);
// Whether watch() aborted the reply for its size or its time.
bool exceeded(const QNetworkReply* reply);
// The body of a finished reply; empty when it was aborted or cut for its size.
QByteArray readBody(QNetworkReply* reply);

// The start of a body for a log line, with its whole size when it is cut.
QString logExcerpt(const QByteArray& body);

}  // namespace replylimit
