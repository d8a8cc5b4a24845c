/*
 * Turns the bytes of one HTTP response into status, fields and body, however the network cuts them
 * up. feed() appends to a buffer and runs step() until it reports that more bytes are needed or
 * the response has ended; the current state decides whether step() takes a line or a stretch of
 * body. Once the empty line after the fields arrives, headersDone() picks the body framing.
 * Complete and Failed are final: later bytes change nothing.
 */
#include "transfer/httpresponseparser.h"

namespace {

// A status line with its header fields, or one chunk-size line, may not grow beyond this.
constexpr int kMaxHeadBytes = 64 * 1024;

// Stricter than toLongLong(), which would also take a sign or surrounding spaces; empty text is
// refused too.
bool isDigits(const QByteArray& text) {
    if (text.isEmpty()) {
        return false;
    }
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

}  // namespace

bool HttpResponseParser::feed(const QByteArray& bytes) {
    if (m_state == State::Complete || m_state == State::Failed) {
        return m_state != State::Failed;
    }
    m_buffer.append(bytes);
    while (step()) {
    }
    // step() only moves m_pos forward; the used bytes are dropped once per call here, and an
    // unfinished line stays at the front for the next feed().
    m_buffer.remove(0, m_pos);
    m_pos = 0;
    return m_state != State::Failed;
}

void HttpResponseParser::connectionClosed() {
    if (m_state == State::BodyToClose) {
        m_state = State::Complete;
    } else if (m_state != State::Complete) {
        fail();
    }
}

QByteArray HttpResponseParser::header(const QByteArray& name) const {
    QByteArray value;
    for (const Header& header : m_headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) {
            value += (value.isEmpty() ? QByteArray() : QByteArrayLiteral(", ")) + header.second;
        }
    }
    return value;
}

// One piece of work on the buffered bytes; false when more bytes are needed or the response has ended.
bool HttpResponseParser::step() {
    QByteArray line;
    switch (m_state) {
        case State::StatusLine:
            return takeLine(&line) && parseStatusLine(line);
        case State::Headers:
            if (!takeLine(&line)) {
                return false;
            }
            if (line.isEmpty()) {
                headersDone();
                return true;
            }
            return parseHeaderLine(line);
        case State::Body:
        case State::ChunkData:
            // The following state is chosen before the call, because takeBody() may change
            // m_state.
            takeBody(m_state == State::Body ? State::Complete : State::ChunkEnd);
            // True only when the whole stretch has been taken, so the loop goes on to the chunk's
            // line end; with bytes still owing, or after the limit was passed, the loop stops.
            return m_remaining == 0;
        case State::BodyToClose:
            // Measured before appending, so the kept body never passes the limit even when no
            // length was announced.
            if (m_body.size() + (m_buffer.size() - m_pos) > m_maxBody) {
                failTooLarge();
                return false;
            }
            m_body.append(m_buffer.constData() + m_pos, m_buffer.size() - m_pos);
            m_pos = m_buffer.size();
            return false;
        case State::ChunkSize: {
            if (!takeLine(&line)) {
                return false;
            }
            bool ok = false;
            const int extension = line.indexOf(';');
            // The size is hexadecimal and may carry an extension: "1A;a=b" gives 26.
            const QByteArray digits = (extension < 0 ? line : line.left(extension)).trimmed();
            m_remaining = digits.toLongLong(&ok, 16);
            // The sign is tested on the text because "-0" would parse to 0 and pass for the last
            // chunk.
            if (!ok || digits.startsWith('-') || digits.startsWith('+') || m_remaining < 0) {
                fail();
                return false;
            }
            m_state = m_remaining == 0 ? State::Trailer : State::ChunkData;
            return true;
        }
        case State::ChunkEnd:
            // The line end that follows the chunk data reads as an empty line; any other text here
            // means that the chunk size did not match the data.
            if (!takeLine(&line)) {
                return false;
            }
            if (!line.isEmpty()) {
                fail();
                return false;
            }
            m_state = State::ChunkSize;
            return true;
        case State::Trailer:
            if (!takeLine(&line)) {
                return false;
            }
            // Trailer fields are read past; the empty line ends the response.
            if (line.isEmpty()) {
                m_state = State::Complete;
                return false;
            }
            return true;
        case State::Complete:
        case State::Failed:
            return false;
    }
    return false;
}

// The next line without its line end (CR LF, or a bare LF); false when it has not fully arrived yet.
bool HttpResponseParser::takeLine(QByteArray* line) {
    const int end = m_buffer.indexOf('\n', m_pos);
    if (end < 0) {
        // Without this a peer that never sends a line feed could make the buffer grow without end.
        if (m_buffer.size() - m_pos > kMaxHeadBytes) {
            fail();
        }
        return false;
    }
    const bool inHead = m_state == State::StatusLine || m_state == State::Headers;
    // Status line and fields add up to one total, line ends included; chunk-size and trailer lines
    // are measured singly, so a long chunked body does not use up the allowance.
    m_headBytes = inHead ? m_headBytes + (end + 1 - m_pos) : 0;
    if (m_headBytes > kMaxHeadBytes || end - m_pos > kMaxHeadBytes) {
        fail();
        return false;
    }
    *line = m_buffer.mid(m_pos, end - m_pos);
    if (line->endsWith('\r')) {
        line->chop(1);
    }
    m_pos = end + 1;
    return true;
}

bool HttpResponseParser::parseStatusLine(const QByteArray& line) {
    // "HTTP/1.1 200 OK": the version, a three-digit code, an optional reason phrase.
    const QByteArray code = line.mid(9, 3);
    // The length is tested before at(8) is read. In "HTTP/1.1 200 OK" the space is at 8, the code
    // at 9 to 11 and the reason starts at 13.
    if (!line.startsWith("HTTP/1.") || line.size() < 12 || line.at(8) != ' ' || !isDigits(code) ||
        (line.size() > 12 && line.at(12) != ' ')) {
        fail();
        return false;
    }
    m_status = code.toInt();
    m_reason = line.mid(13);
    // Drops the fields of an interim answer, which would otherwise mix with those of the real
    // response.
    m_headers.clear();
    m_state = State::Headers;
    return true;
}

bool HttpResponseParser::parseHeaderLine(const QByteArray& line) {
    if ((line.startsWith(' ') || line.startsWith('\t')) && !m_headers.isEmpty()) {
        // A folded continuation of the previous field.
        m_headers.last().second += ' ' + line.trimmed();
        return true;
    }
    const int colon = line.indexOf(':');
    // A colon at position 0 would mean a field without a name, so it fails like a missing colon.
    if (colon <= 0) {
        fail();
        return false;
    }
    m_headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    return true;
}

void HttpResponseParser::headersDone() {
    m_headBytes = 0;
    if (m_status >= 100 && m_status < 200) {
        // An interim answer ("100 Continue"): the real response follows.
        m_state = State::StatusLine;
        return;
    }
    // These two statuses have no body, so a Content-Length sent with them must not make the parser
    // wait for one.
    if (m_status == 204 || m_status == 304) {
        m_state = State::Complete;
        return;
    }
    // Tested before Content-Length, which is therefore ignored when both are present. Matching the
    // end of the value also covers "gzip, chunked".
    if (header("Transfer-Encoding").toLower().trimmed().endsWith("chunked")) {
        m_state = State::ChunkSize;
        return;
    }
    const QByteArray length = header("Content-Length");
    if (length.isEmpty()) {
        m_state = State::BodyToClose;
        return;
    }
    // A repeated field arrives here joined, as "5, 5", and fails this test.
    if (!isDigits(length)) {
        fail();
        return;
    }
    bool ok = false;
    m_remaining = length.toLongLong(&ok);
    // Digits alone can still overflow 64 bits.
    if (!ok) {
        fail();
        return;
    }
    if (m_remaining > m_maxBody) {
        failTooLarge();
        return;
    }
    m_state = m_remaining == 0 ? State::Complete : State::Body;
}

// Takes what is there, up to what is owed: with 26 bytes owed and 10 buffered it appends 10,
// leaves 16 and keeps the state. The limit applies to the sum of all chunks, not to each one.
void HttpResponseParser::takeBody(State next) {
    const qint64 count = qMin<qint64>(m_remaining, m_buffer.size() - m_pos);
    if (m_body.size() + count > m_maxBody) {
        failTooLarge();
        return;
    }
    m_body.append(m_buffer.constData() + m_pos, int(count));
    m_pos += int(count);
    m_remaining -= count;
    if (m_remaining == 0) {
        m_state = next;
    }
}
