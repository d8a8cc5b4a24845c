#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

#include "webservices/replylimit.h"

// Reads one HTTP/1.x response as it arrives in pieces: the status line, the header fields, then the body
// framed by Content-Length, by chunked transfer coding or by the end of the connection. Interim 1xx
// answers are skipped. The body is kept as sent (content codings are not removed), up to a limit: a
// longer one (announced or received) fails the response.
class HttpResponseParser {
public:
    using Header = QPair<QByteArray, QByteArray>;

    explicit HttpResponseParser(qint64 maxBodyBytes = replylimit::kDefaultMaxBodyBytes)
        : m_maxBody(maxBodyBytes) {}

    // Takes the next received bytes; false once the response is malformed. Bytes after a complete
    // response are ignored.
    bool feed(const QByteArray& bytes);
    // The peer closed the connection: this ends a body that runs to the close, and fails any other
    // response that is not complete yet.
    void connectionClosed();

    bool isComplete() const { return m_state == State::Complete; }
    bool hasFailed() const { return m_state == State::Failed; }
    // The response failed because its body would pass the limit.
    bool bodyTooLarge() const { return m_tooLarge; }
    int statusCode() const { return m_status; }
    QByteArray reasonPhrase() const { return m_reason; }
    QList<Header> headers() const { return m_headers; }
    // The field's values joined by ", " (names compared without case); empty when absent.
    QByteArray header(const QByteArray& name) const;
    QByteArray body() const { return m_body; }

private:
    enum class State {
        StatusLine,
        Headers,
        Body,
        BodyToClose,
        ChunkSize,
        ChunkData,
        ChunkEnd,
        Trailer,
        Complete,
        Failed
    };

    bool step();
    bool takeLine(QByteArray* line);
    bool parseStatusLine(const QByteArray& line);
    bool parseHeaderLine(const QByteArray& line);
    void headersDone();
    void takeBody(State next);
    void fail() { m_state = State::Failed; }
    void failTooLarge() {
        m_tooLarge = true;
        fail();
    }

    State m_state = State::StatusLine;
    QByteArray m_buffer;
    int m_pos = 0;
    int m_headBytes = 0;
    int m_status = 0;
    QByteArray m_reason;
    QList<Header> m_headers;
    QByteArray m_body;
    qint64 m_remaining = 0;
    qint64 m_maxBody;
    bool m_tooLarge = false;
};
