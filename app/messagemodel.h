#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QSet>
#include <QString>
#include <QVariant>
#include <deque>

// The messages of one conversation in time order, for the chat view. Rows are found by uuid through an
// index of sequence numbers, so a page of older messages inserted at the top, a new message at the end
// and a change by uuid each cost one model operation, whatever the length of the conversation.
class MessageModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(QString conversation MEMBER m_conversation NOTIFY conversationChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        UuidRole = Qt::UserRole + 1,
        MineRole,
        SenderNameRole,
        SenderUidRole,
        TypeRole,
        TextRole,
        FileNameRole,
        PayloadNameRole,
        FileSizeRole,
        FileUrlRole,
        ImgWidthRole,
        ImgHeightRole,
        VoiceTimeRole,
        TimeRole,
        DeliveredRole,
        LocalPathRole,
        ProgressRole,
        StatusRole,
        DayRole,
    };

    explicit MessageModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_rows.size()); }

    // The row of a message, or -1.
    Q_INVOKABLE int rowOf(const QString& uuid) const;
    Q_INVOKABLE bool has(const QString& uuid) const { return rowOf(uuid) >= 0; }
    // A copy of a row with every role, or null.
    Q_INVOKABLE QVariant get(int row) const;
    Q_INVOKABLE QVariant find(const QString& uuid) const;
    Q_INVOKABLE QVariantList all() const;

    // Puts a message at its place by time (one without a time at the end); false when one with its uuid is
    // there already.
    Q_INVOKABLE bool add(const QVariantMap& message);
    // A message that has just been sent or received goes below every row, whatever its time says: clocks
    // differ (the receiver stamps one-to-one messages with its own, room messages carry the sender's), and
    // the conversation shows what happened in the order it happened. False when its uuid is there already.
    Q_INVOKABLE bool append(const QVariantMap& message);
    // Adds a page of messages in time order; those whose uuid is there already (or earlier in the page) are
    // left out. A page older than every row goes in above them, one newer below them, each in one step;
    // any other page goes in message by message. Returns the messages added.
    Q_INVOKABLE QVariantList addPage(const QVariantList& messages);
    // Sets the given roles of a message; members that are no role are left out. False without such a message.
    Q_INVOKABLE bool change(const QString& uuid, const QVariantMap& values);

    // The text and file name of every row, for searching the loaded history.
    Q_INVOKABLE QStringList searchTexts() const;

signals:
    void conversationChanged();
    void countChanged();

private:
    struct Message {
        QString uuid;
        QString senderName;
        QString senderUid;
        QString text;
        QString fileName;
        QString payloadName;
        QString fileUrl;
        QString localPath;
        QString status;
        QString day;
        double fileSize = 0;
        double time = 0;
        double progress = 0;
        int type = 0;
        int imgWidth = 0;
        int imgHeight = 0;
        int voiceTime = 0;
        bool mine = false;
        bool delivered = false;
    };

    Message fromMap(const QVariantMap& values);
    bool assign(Message& message, int role, const QVariant& value);
    static QVariant value(const Message& message, int role);
    QVariantMap toMap(const Message& message) const;
    QString shared(const QString& text);
    // The row where a message of this time goes, counting back from the end.
    int placeOf(double time) const;
    void insertAt(int row, Message message);
    bool isOlderPage(const std::deque<Message>& page) const;
    bool isNewerPage(const std::deque<Message>& page) const;

    QString m_conversation;
    std::deque<Message> m_rows;
    // uuid -> sequence number; a row's number is m_first plus its row.
    QHash<QString, qint64> m_sequence;
    qint64 m_first = 0;
    // Texts that repeat across rows (senders, days) are kept once.
    QSet<QString> m_shared;
};
