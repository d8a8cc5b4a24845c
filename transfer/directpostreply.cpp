/*
 * Performs an HTTP or HTTPS POST over its own socket and presents it as a QNetworkReply, feeding a
 * large body in blocks so that little of it sits in memory. Once connected, or once encrypted for
 * HTTPS, the head goes out and sendBody() fills the socket; each drain of the socket's buffers
 * calls it again. Incoming bytes go through the response parser until it is complete or fails.
 * Both outcomes end in finish(), and the isFinished() checks keep a later event from reporting a
 * second one. handles() states which requests the constructor can serve.
 */
#include "transfer/directpostreply.h"

#include <QNetworkProxyFactory>
#include <QSslSocket>
#include <QTimer>
#include <QUrl>
#include <cstring>

#include "transfer/httpcontentcoding.h"
#include "transfer/httprequesthead.h"
#include "webservices/replylimit.h"

namespace {

// The body goes to the socket in blocks of this size while less than kWriteAhead is still waiting in it.
constexpr qint64 kBlock = 1024 * 1024;
// The limit is tested before a block is added, so just under 1 MiB waiting still admits another
// full block, and close to 2 MiB can be queued.
constexpr qint64 kWriteAhead = 1024 * 1024;
constexpr qint64 kProgressIntervalMs = 100;

// The reply sets its socket to use no proxy, so a URL for which the system names a real proxy has
// to be turned away here.
bool isDirect(const QUrl& url) {
    const QList<QNetworkProxy> proxies = QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(url));
    return proxies.isEmpty() || proxies.first().type() == QNetworkProxy::NoProxy ||
           proxies.first().type() == QNetworkProxy::DefaultProxy;
}

QNetworkReply::NetworkError socketError(QAbstractSocket::SocketError error) {
    switch (error) {
        case QAbstractSocket::HostNotFoundError:
            return QNetworkReply::HostNotFoundError;
        case QAbstractSocket::ConnectionRefusedError:
            return QNetworkReply::ConnectionRefusedError;
        case QAbstractSocket::RemoteHostClosedError:
            return QNetworkReply::RemoteHostClosedError;
        case QAbstractSocket::SocketTimeoutError:
            return QNetworkReply::TimeoutError;
        case QAbstractSocket::SslHandshakeFailedError:
            return QNetworkReply::SslHandshakeFailedError;
        default:
            return QNetworkReply::UnknownNetworkError;
    }
}

// Meant for statuses from 400 up. Unlisted ones fall into two groups: 422 becomes
// UnknownContentError, 502 UnknownServerError.
QNetworkReply::NetworkError statusError(int status) {
    switch (status) {
        case 401:
            return QNetworkReply::AuthenticationRequiredError;
        case 403:
            return QNetworkReply::ContentAccessDenied;
        case 404:
            return QNetworkReply::ContentNotFoundError;
        case 405:
            return QNetworkReply::ContentOperationNotPermittedError;
        case 409:
            return QNetworkReply::ContentConflictError;
        case 410:
            return QNetworkReply::ContentGoneError;
        case 500:
            return QNetworkReply::InternalServerError;
        case 501:
            return QNetworkReply::OperationNotImplementedError;
        case 503:
            return QNetworkReply::ServiceUnavailableError;
        default:
            return status < 500 ? QNetworkReply::UnknownContentError : QNetworkReply::UnknownServerError;
    }
}

}  // namespace

// Accepts only what this class can do itself. The body must be random access because its length is
// announced up front from size() and pos(). Redirects are not followed, so the policy has to be
// unset or manual.
bool DirectPostReply::handles(const QNetworkRequest& request, QIODevice* body) {
    const QUrl url = request.url();
    const QVariant redirects = request.attribute(QNetworkRequest::RedirectPolicyAttribute);
    return body && body->isOpen() && body->isReadable() && !body->isSequential() && url.isValid() &&
           (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) &&
           !url.host().isEmpty() && url.userInfo().isEmpty() && !request.hasRawHeader("Host") &&
           (!redirects.isValid() || redirects.toInt() == QNetworkRequest::ManualRedirectPolicy) &&
           isDirect(url);
}

// The length is what remains after the body's current position, so a body of 1000 bytes read up to
// 200 sends 800. The block buffer is no larger than needed: 800 bytes here, at least 1 for an
// empty body and at most 1 MiB. The body is not owned and has to stay open while it is being sent.
DirectPostReply::DirectPostReply(const QNetworkRequest& request, QIODevice* body, QObject* parent)
    : QNetworkReply(parent),
      m_body(body),
      m_bodySize(body->size() - body->pos()),
      m_block(int(qBound<qint64>(1, m_bodySize, kBlock)), '\0') {
    setRequest(request);
    setUrl(request.url());
    setOperation(QNetworkAccessManager::PostOperation);
    open(QIODevice::ReadOnly);
    m_head = httprequesthead::build(QByteArrayLiteral("POST"), request, m_bodySize);
    m_response = HttpResponseParser(replylimit::maxBodyBytes());

    const QUrl url = request.url();
    if (url.scheme() == QLatin1String("https")) {
        auto* socket = new QSslSocket(this);
        socket->setSslConfiguration(request.sslConfiguration());
        // For HTTPS the head waits for the end of the handshake, not merely for the TCP
        // connection.
        connect(socket, &QSslSocket::encrypted, this, &DirectPostReply::sendHead);
        // Encrypted bytes wait in a buffer of their own; the body is refilled as that one drains. The
        // handshake drains it too, before the head has been sent.
        connect(socket, &QSslSocket::encryptedBytesWritten, this, [this] {
            if (m_headSent && !isFinished()) {
                sendBody();
            }
        });
        connect(socket, QOverload<const QList<QSslError>&>::of(&QSslSocket::sslErrors), this,
                &DirectPostReply::sslErrors);
        m_socket = socket;
    } else {
        m_socket = new QTcpSocket(this);
        connect(m_socket, &QTcpSocket::connected, this, &DirectPostReply::sendHead);
    }
    m_socket->setProxy(QNetworkProxy::NoProxy);
    connect(m_socket, &QTcpSocket::bytesWritten, this, &DirectPostReply::onBytesWritten);
    connect(m_socket, &QTcpSocket::readyRead, this, &DirectPostReply::onReadyRead);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &DirectPostReply::onSocketError);

    watchForStall(request.transferTimeout());

    // Started from the event loop, as the framework's replies are: every report comes after post() returned.
    QTimer::singleShot(0, this, [this, url] {
        if (isFinished()) {
            return;  // aborted before it started
        }
        if (auto* socket = qobject_cast<QSslSocket*>(m_socket)) {
            socket->connectToHostEncrypted(url.host(), quint16(url.port(443)));
        } else {
            m_socket->connectToHost(url.host(), quint16(url.port(80)));
        }
    });
}

// Limits the silence between two movements, not the whole transfer: with 30000 ms, an upload may
// take an hour as long as no gap reaches 30 seconds. Needs m_socket to exist. The timer starts at
// once, so looking up the host and connecting count as silence too. A limit of zero or less means
// no watch.
void DirectPostReply::watchForStall(int timeoutMs) {
    if (timeoutMs <= 0) {
        return;
    }
    auto* stall = new QTimer(this);
    stall->setSingleShot(true);
    stall->setInterval(timeoutMs);
    const auto moved = [stall] { stall->start(); };
    connect(m_socket, &QTcpSocket::connected, stall, moved);
    connect(m_socket, &QTcpSocket::bytesWritten, stall, moved);
    connect(m_socket, &QTcpSocket::readyRead, stall, moved);
    if (auto* socket = qobject_cast<QSslSocket*>(m_socket)) {
        connect(socket, &QSslSocket::encrypted, stall, moved);
        connect(socket, &QSslSocket::encryptedBytesWritten, stall, moved);
    }
    connect(stall, &QTimer::timeout, this, [this] {
        fail(OperationCanceledError, QStringLiteral("Nothing moved on the connection within the time limit"));
    });
    stall->start();
}

void DirectPostReply::abort() {
    if (!isFinished()) {
        // finished() is emitted before abort() returns, so callers have to set any state their
        // slots read beforehand.
        fail(OperationCanceledError, QStringLiteral("Operation canceled"));
    }
}

qint64 DirectPostReply::bytesAvailable() const {
    // The base class counts what its own read buffer holds; the rest is the content not yet copied
    // out by readData().
    return QNetworkReply::bytesAvailable() + (m_content.size() - m_readPos);
}

void DirectPostReply::ignoreSslErrors() {
    if (auto* socket = qobject_cast<QSslSocket*>(m_socket)) {
        socket->ignoreSslErrors();
    }
}

qint64 DirectPostReply::readData(char* data, qint64 maxSize) {
    const qint64 count = qMin(maxSize, m_content.size() - m_readPos);
    if (count <= 0) {
        // With nothing left to copy, 0 means that more may come and -1 marks the end, which is
        // certain only once the reply has finished.
        return isFinished() ? -1 : 0;
    }
    std::memcpy(data, m_content.constData() + m_readPos, size_t(count));
    m_readPos += count;
    return count;
}

void DirectPostReply::sendHead() {
    m_socket->write(m_head);
    m_headSent = true;
    sendBody();
}

qint64 DirectPostReply::bytesWaiting() const {
    const auto* socket = qobject_cast<const QSslSocket*>(m_socket);
    // On a TLS socket, data moves from the plain buffer to the encrypted one. Counting only the
    // first would make the socket look drained and let sendBody() pile up the body in the second.
    return m_socket->bytesToWrite() + (socket ? socket->encryptedBytesToWrite() : 0);
}

void DirectPostReply::sendBody() {
    while (m_bodyRead < m_bodySize && bytesWaiting() < kWriteAhead) {
        // The last read is cut to what is left: with full reads, a body of 2.5 MiB goes out as 1,
        // 1 and 0.5 MiB. The length is already announced in the head, so a body that runs dry
        // early can only fail the request.
        const qint64 got = m_body->read(m_block.data(), qMin(kBlock, m_bodySize - m_bodyRead));
        if (got <= 0) {
            fail(UnknownContentError, QStringLiteral("The request body ended before its announced length"));
            return;
        }
        m_socket->write(m_block.constData(), got);
        m_bodyRead += got;
    }
}

void DirectPostReply::onBytesWritten(qint64 bytes) {
    m_written += bytes;
    // The written count includes the head, which is not progress of the body. With a head of 300
    // bytes and a body of 1000, 200 written bytes count as 0 and 800 as 500.
    const qint64 sent = qBound<qint64>(0, m_written - m_head.size(), m_bodySize);
    const bool due = !m_sinceProgress.isValid() || m_sinceProgress.elapsed() >= kProgressIntervalMs;
    // Reports are at least 100 ms apart, except that the final one goes out at once. Requiring
    // growth keeps the same count from being reported twice.
    if (sent > m_reported && (due || sent == m_bodySize)) {
        m_reported = sent;
        m_sinceProgress.start();
        emit uploadProgress(sent, m_bodySize);
    }
    // A slot on uploadProgress may have aborted the reply, so its state is checked again before
    // more is sent.
    if (!isFinished()) {
        sendBody();
    }
}

void DirectPostReply::onReadyRead() {
    m_response.feed(m_socket->readAll());
    if (m_response.bodyTooLarge()) {
        fail(UnknownContentError, QStringLiteral("The server's response is too large"));
    } else if (m_response.hasFailed()) {
        fail(ProtocolFailure, QStringLiteral("The server's response is not valid HTTP"));
    } else if (m_response.isComplete()) {
        // The answer may be complete before the whole body has gone out; finishing then drops the
        // connection and the rest of the body is not sent.
        finishWithResponse();
    }
}

void DirectPostReply::onSocketError(QAbstractSocket::SocketError error) {
    if (isFinished()) {
        return;
    }
    // In HTTP, a body without a stated length ends when the server closes the connection. The
    // remaining bytes are fed first and the parser is told of the close; if the response is still
    // incomplete, the close is an error.
    if (error == QAbstractSocket::RemoteHostClosedError) {
        m_response.feed(m_socket->readAll());
        m_response.connectionClosed();
        if (m_response.isComplete()) {
            finishWithResponse();
            return;
        }
    }
    fail(socketError(error), m_socket->errorString());
}

void DirectPostReply::finishWithResponse() {
    QByteArray content = m_response.body();
    // A caller that set its own Accept-Encoding gets the body as it came and decodes it itself.
    // Otherwise it is decoded here, with the size limit applied again, because a small compressed
    // body can expand far beyond it.
    const bool weAskedForCoding = !request().hasRawHeader("Accept-Encoding");
    if (weAskedForCoding && !httpcontentcoding::decode(m_response.header("Content-Encoding"), &content,
                                                       replylimit::maxBodyBytes())) {
        fail(ProtocolFailure,
             QStringLiteral("The server's response body does not decode within the size limit"));
        return;
    }
    const int status = m_response.statusCode();
    setAttribute(QNetworkRequest::HttpStatusCodeAttribute, status);
    setAttribute(QNetworkRequest::HttpReasonPhraseAttribute, QString::fromLatin1(m_response.reasonPhrase()));
    for (const HttpResponseParser::Header& header : m_response.headers()) {
        if (!hasRawHeader(header.first)) {
            setRawHeader(header.first, m_response.header(header.first));
        }
    }
    // The content is in place before the signals, so a slot on readyRead can read it right away.
    // An error status is reported after that, and its body stays readable.
    m_content = content;
    emit metaDataChanged();
    if (!m_content.isEmpty()) {
        emit readyRead();
    }
    if (status >= 400) {
        setError(statusError(status), QString::fromLatin1(m_response.reasonPhrase()));
        emit errorOccurred(error());
    }
    finish();
}

void DirectPostReply::fail(NetworkError code, const QString& text) {
    // The first outcome stands: a stall or socket error after the end changes nothing.
    if (isFinished()) {
        return;
    }
    setError(code, text);
    emit errorOccurred(code);
    finish();
}

void DirectPostReply::finish() {
    if (isFinished()) {
        return;
    }
    // The socket is disconnected from this object before it is aborted, so that its closing
    // signals cannot come back into the handlers. The finished state is set before the signal,
    // because slots and readData() look at it.
    m_socket->disconnect(this);
    m_socket->abort();
    setFinished(true);
    emit finished();
}
