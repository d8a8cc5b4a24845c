#pragma once

#include <QByteArray>
#include <QIODevice>

class QFile;

// The multipart upload body: the form fields and part head, then the file's bytes straight from disk,
// then the closing parts. Reads never hold more than the caller's buffer of the file.
class UploadBody : public QIODevice {
    Q_OBJECT
public:
    static const QByteArray boundary;

    // The bytes before and after the file content for a file given by its local path.
    static QByteArray head(const QString& strFilePath);
    static QByteArray tail();

    // file must stay open for reading as long as the body is read; its size is taken now.
    UploadBody(const QString& strFilePath, QFile* file, QObject* parent = nullptr);

    bool isSequential() const override { return false; }
    qint64 size() const override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_head;
    QByteArray m_tail;
    QFile* m_file;
    qint64 m_fileSize;
};
