/*
 * Presents a multipart form as one seekable device without loading the file into memory. The head
 * and tail are built once in the constructor, and readData() maps each position to the head, the
 * file or the tail. size() adds the three lengths with the file size taken at construction, so the
 * announced length stays fixed while the body is sent.
 */
#include "transfer/uploadbody.h"

#include <QFile>
#include <cstring>

namespace {

const QByteArray crlf = QByteArrayLiteral("\r\n");

QByteArray delimiter() {
    return QByteArrayLiteral("--") + UploadBody::boundary + crlf;
}

QByteArray field(const char* name, const char* value) {
    return delimiter() + QByteArrayLiteral("Content-Disposition: form-data; name=\"") + name + "\"" + crlf +
           crlf + value + crlf;
}

}  // namespace

const QByteArray UploadBody::boundary =
    QByteArrayLiteral("--------------------------------------adf70as00sd0fsf");

QByteArray UploadBody::head(const QString& strFilePath) {
    return field("DEST_UID", "1") + field("DURATION", "0") + field("UPLOAD_MODE", "0") + delimiter() +
           QByteArrayLiteral("Content-Disposition: form-data; name=\"file\"; filename=\"") +
           strFilePath.toUtf8() + "\"" + crlf + QByteArrayLiteral("Content-Type: multipart/form-data") +
           crlf + crlf;
}

QByteArray UploadBody::tail() {
    // The leading line break ends the file's bytes, so that the next delimiter starts on a line of
    // its own.
    return crlf + field("upload", "1") + QByteArrayLiteral("--") + boundary + QByteArrayLiteral("--") + crlf;
}

UploadBody::UploadBody(const QString& strFilePath, QFile* file, QObject* parent)
    : QIODevice(parent), m_head(head(strFilePath)), m_tail(tail()), m_file(file), m_fileSize(file->size()) {}

qint64 UploadBody::size() const {
    return m_head.size() + m_fileSize + m_tail.size();
}

// One read may span several parts. With a head of 600 bytes, a read of 100 at position 590 copies
// the last 10 of the head, then 90 from the start of the file.
qint64 UploadBody::readData(char* data, qint64 maxSize) {
    const qint64 start = pos();
    qint64 done = 0;
    while (done < maxSize) {
        const qint64 at = start + done;
        const qint64 want = maxSize - done;
        qint64 got = 0;
        if (at < m_head.size()) {
            got = qMin(want, m_head.size() - at);
            std::memcpy(data + done, m_head.constData() + at, size_t(got));
        } else if (at < m_head.size() + m_fileSize) {
            const qint64 inFile = at - m_head.size();
            // Seeks only when the file is not already at the wanted place, as after the body was
            // rewound.
            if (m_file->pos() != inFile && !m_file->seek(inFile)) {
                return done > 0 ? done : -1;
            }
            got = m_file->read(data + done, qMin(want, m_fileSize - inFile));
            if (got <= 0) {
                // The file shrank or failed while being sent: the announced length cannot be kept.
                return done > 0 ? done : -1;
            }
        } else if (at < size()) {
            got = qMin(want, size() - at);
            std::memcpy(data + done, m_tail.constData() + (at - m_head.size() - m_fileSize), size_t(got));
        } else {
            break;
        }
        done += got;
    }
    // At the very end the result is -1; a request for no bytes before the end gives 0.
    return done > 0 || start < size() ? done : -1;
}
