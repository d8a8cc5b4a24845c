/*
 * Keeps messages in rows that grow at both ends and serves them to views by role and to callers as
 * maps keyed by role name. Incoming maps become typed records through fromMap() and assign(), and
 * value() reads them back for data() and toMap(). m_sequence holds a number for each non-empty
 * uuid, and a row is that number minus m_first, so adding in front lowers m_first instead of
 * renumbering the rows behind. Each insertion must update rows, numbers and m_first together,
 * between beginInsertRows() and endInsertRows().
 */
#include "app/messagemodel.h"

#include <QVector>
#include <cmath>

namespace {

// The roles in the order of MessageModel::Role, as the views name them.
const char* const kRoleNames[] = {"uuid",      "mine",      "senderName",  "senderUid", "type",
                                  "text",      "fileName",  "payloadName", "fileSize",  "fileUrl",
                                  "imgWidth",  "imgHeight", "voiceTime",   "time",      "delivered",
                                  "localPath", "progress",  "status",      "day"};
// A role's number is UuidRole plus its place in the table: "time" at index 13 is UuidRole + 13. A
// new role needs the same place in the enum and a case in both assign() and value().
constexpr int kRoleCount = int(sizeof(kRoleNames) / sizeof(kRoleNames[0]));

// An unknown name looks up as 0, which callers take as "no such role", so UuidRole must stay above
// 0.
const QHash<QString, int>& rolesByName() {
    static const QHash<QString, int> roles = [] {
        QHash<QString, int> result;
        for (int i = 0; i < kRoleCount; ++i) {
            result.insert(QString::fromLatin1(kRoleNames[i]), MessageModel::UuidRole + i);
        }
        return result;
    }();
    return roles;
}

double number(const QVariant& value) {
    const double result = value.toDouble();
    // A NaN never equals itself, so storing one would make assign() report a change every time and
    // would upset the time comparisons.
    return std::isfinite(result) ? result : 0;
}

int whole(const QVariant& value) {
    const double result = number(value);
    // Converting a double outside the int range is undefined, so 3000000000 gives 0, while 12.9 is
    // cut to 12.
    return result >= -2147483648.0 && result <= 2147483647.0 ? int(result) : 0;
}

}  // namespace

MessageModel::MessageModel(QObject* parent) : QAbstractListModel(parent) {
    // Driven by the base class's signals, so code that inserts rows need not announce the count
    // itself.
    connect(this, &QAbstractItemModel::rowsInserted, this, &MessageModel::countChanged);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &MessageModel::countChanged);
    connect(this, &QAbstractItemModel::modelReset, this, &MessageModel::countChanged);
}

int MessageModel::rowCount(const QModelIndex& parent) const {
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : count();
}

QVariant MessageModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count()) {
        return QVariant();
    }
    return value(m_rows[size_t(index.row())], role);
}

QHash<int, QByteArray> MessageModel::roleNames() const {
    QHash<int, QByteArray> names;
    for (int i = 0; i < kRoleCount; ++i) {
        names.insert(UuidRole + i, kRoleNames[i]);
    }
    return names;
}

int MessageModel::rowOf(const QString& uuid) const {
    const auto found = m_sequence.constFind(uuid);
    // After three rows were put in front, m_first is -3, and a message numbered 2 is at row 5.
    return found == m_sequence.constEnd() ? -1 : int(found.value() - m_first);
}

QVariant MessageModel::get(int row) const {
    if (row < 0 || row >= count()) {
        // Reaches QML as null, so a script can test for a missing message.
        return QVariant::fromValue(nullptr);
    }
    return toMap(m_rows[size_t(row)]);
}

QVariant MessageModel::find(const QString& uuid) const {
    return uuid.isEmpty() ? QVariant::fromValue(nullptr) : get(rowOf(uuid));
}

QVariantList MessageModel::all() const {
    QVariantList result;
    result.reserve(count());
    for (const Message& message : m_rows) {
        result.append(toMap(message));
    }
    return result;
}

QStringList MessageModel::searchTexts() const {
    QStringList result;
    result.reserve(count());
    for (const Message& message : m_rows) {
        // One entry per row in row order, so a position in the result is also a row. The space
        // keeps the text and the file name from running into one word.
        result.append(message.text + QLatin1Char(' ') + message.fileName);
    }
    return result;
}

bool MessageModel::add(const QVariantMap& values) {
    Message message = fromMap(values);
    // Messages without a uuid cannot be recognised as duplicates and are accepted each time.
    if (!message.uuid.isEmpty() && m_sequence.contains(message.uuid)) {
        return false;
    }
    insertAt(placeOf(message.time), std::move(message));
    return true;
}

bool MessageModel::append(const QVariantMap& values) {
    Message message = fromMap(values);
    if (!message.uuid.isEmpty() && m_sequence.contains(message.uuid)) {
        return false;
    }
    // Goes last whatever its time, unlike add(), which looks for the place by time.
    insertAt(count(), std::move(message));
    return true;
}

QVariantList MessageModel::addPage(const QVariantList& messages) {
    std::deque<Message> page;
    QVariantList added;
    QSet<QString> inPage;
    for (const QVariant& item : messages) {
        const QVariantMap values = item.toMap();
        Message message = fromMap(values);
        // inPage catches repeats within the page, since m_sequence learns of its messages only
        // later. Empty uuids skip the test, so several such messages can stay.
        if (!message.uuid.isEmpty() && (m_sequence.contains(message.uuid) || inPage.contains(message.uuid))) {
            continue;
        }
        inPage.insert(message.uuid);
        page.push_back(std::move(message));
        added.append(values);
    }
    if (page.empty()) {
        return added;
    }
    const int size = int(page.size());
    // A page that fits wholly at one end goes in with a single insertion signal. In an empty model
    // an ordered page fits both ends, and this branch takes it.
    if (isNewerPage(page)) {
        beginInsertRows(QModelIndex(), count(), count() + size - 1);
        for (Message& message : page) {
            if (!message.uuid.isEmpty()) {
                // count() grows with each pass, so the number must be taken before push_back():
                // with m_first -3 and 10 rows, the next message gets 7, which is row 10.
                m_sequence.insert(message.uuid, m_first + count());
            }
            m_rows.push_back(std::move(message));
        }
        endInsertRows();
    } else if (isOlderPage(page)) {
        beginInsertRows(QModelIndex(), 0, size - 1);
        // Lowered first, so that page row i gets m_first + i. With m_first 0 and 20 messages, the
        // page is numbered -20 to -1, and the former first row keeps its 0 and is now row 20.
        m_first -= size;
        // Runs backwards because each push_front() lands before the previous one, which leaves the
        // page in its own order.
        for (int i = size - 1; i >= 0; --i) {
            Message& message = page[size_t(i)];
            if (!message.uuid.isEmpty()) {
                m_sequence.insert(message.uuid, m_first + i);
            }
            m_rows.push_front(std::move(message));
        }
        endInsertRows();
    } else {
        // A page that overlaps the rows, is out of order or lacks times is placed message by
        // message, with one signal each.
        for (Message& message : page) {
            insertAt(placeOf(message.time), std::move(message));
        }
    }
    return added;
}

bool MessageModel::change(const QString& uuid, const QVariantMap& values) {
    // False means that the uuid is empty or unknown; a known message gives true even if no value
    // differs. A changed time does not move the row.
    const int row = uuid.isEmpty() ? -1 : rowOf(uuid);
    if (row < 0) {
        return false;
    }
    Message& message = m_rows[size_t(row)];
    QVector<int> changed;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        const int role = rolesByName().value(it.key());
        // The uuid is the row's key.
        if (role != 0 && role != UuidRole && assign(message, role, it.value())) {
            changed.append(role);
        }
    }
    // One signal names all changed roles, and none is sent when the values were equal, which
    // spares the views needless updates.
    if (!changed.isEmpty()) {
        const QModelIndex changedIndex = index(row);
        emit dataChanged(changedIndex, changedIndex, changed);
    }
    return true;
}

MessageModel::Message MessageModel::fromMap(const QVariantMap& values) {
    Message message;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        const int role = rolesByName().value(it.key());
        // Unknown keys are skipped, and fields without a key keep their defaults.
        if (role != 0) {
            assign(message, role, it.value());
        }
    }
    return message;
}

// Sets one role with its type; true when the value changed.
bool MessageModel::assign(Message& message, int role, const QVariant& value) {
    auto set = [](auto& field, auto next) {
        // Comparing before storing is what lets change() report only real changes.
        if (field == next) {
            return false;
        }
        field = std::move(next);
        return true;
    };
    switch (role) {
        case UuidRole:
            return set(message.uuid, value.toString());
        case MineRole:
            return set(message.mine, value.toBool());
        case SenderNameRole:
            // Strings likely to repeat from row to row go through shared(), so equal ones use the
            // same buffer.
            return set(message.senderName, shared(value.toString()));
        case SenderUidRole:
            return set(message.senderUid, shared(value.toString()));
        case TypeRole:
            return set(message.type, whole(value));
        case TextRole:
            return set(message.text, value.toString());
        case FileNameRole:
            return set(message.fileName, value.toString());
        case PayloadNameRole:
            return set(message.payloadName, value.toString());
        case FileSizeRole:
            return set(message.fileSize, number(value));
        case FileUrlRole:
            return set(message.fileUrl, value.toString());
        case ImgWidthRole:
            return set(message.imgWidth, whole(value));
        case ImgHeightRole:
            return set(message.imgHeight, whole(value));
        case VoiceTimeRole:
            return set(message.voiceTime, whole(value));
        case TimeRole:
            return set(message.time, number(value));
        case DeliveredRole:
            return set(message.delivered, value.toBool());
        case LocalPathRole:
            return set(message.localPath, value.toString());
        case ProgressRole:
            return set(message.progress, number(value));
        case StatusRole:
            return set(message.status, shared(value.toString()));
        case DayRole:
            return set(message.day, shared(value.toString()));
        default:
            return false;
    }
}

QVariant MessageModel::value(const Message& message, int role) {
    switch (role) {
        case UuidRole:
            return message.uuid;
        case MineRole:
            return message.mine;
        case SenderNameRole:
            return message.senderName;
        case SenderUidRole:
            return message.senderUid;
        case TypeRole:
            return message.type;
        case TextRole:
            return message.text;
        case FileNameRole:
            return message.fileName;
        case PayloadNameRole:
            return message.payloadName;
        case FileSizeRole:
            return message.fileSize;
        case FileUrlRole:
            return message.fileUrl;
        case ImgWidthRole:
            return message.imgWidth;
        case ImgHeightRole:
            return message.imgHeight;
        case VoiceTimeRole:
            return message.voiceTime;
        case TimeRole:
            return message.time;
        case DeliveredRole:
            return message.delivered;
        case LocalPathRole:
            return message.localPath;
        case ProgressRole:
            return message.progress;
        case StatusRole:
            return message.status;
        case DayRole:
            return message.day;
        default:
            return QVariant();
    }
}

QVariantMap MessageModel::toMap(const Message& message) const {
    QVariantMap result;
    for (int i = 0; i < kRoleCount; ++i) {
        // The keys are the names fromMap() reads, so such a map can be turned back into a message.
        result.insert(QString::fromLatin1(kRoleNames[i]), value(message, UuidRole + i));
    }
    return result;
}

QString MessageModel::shared(const QString& text) {
    if (text.isEmpty()) {
        return QString();
    }
    // QString copies share their data, so returning the pooled copy lets the caller's own buffer
    // go. Empty text needs no entry.
    const auto found = m_shared.constFind(text);
    if (found != m_shared.constEnd()) {
        return *found;
    }
    m_shared.insert(text);
    return text;
}

int MessageModel::placeOf(double time) const {
    int row = count();
    // Searches from the end and stops at an equal time, so among 10, 20, 20, 30 a new 20 goes to
    // row 3, after its equals. A time of 0 goes last, and a row with time 0 ends the search.
    while (row > 0 && time > 0 && m_rows[size_t(row - 1)].time > time) {
        --row;
    }
    return row;
}

// Renumbers the rows on the shorter side of the new one.
void MessageModel::insertAt(int row, Message message) {
    const int size = count();
    beginInsertRows(QModelIndex(), row, row);
    // With 10 rows and a new row 2, the numbers of rows 0 and 1 drop by one along with m_first,
    // and the rows behind move up without being touched. For a new row 8, only rows 8 and 9 are
    // renumbered and m_first stays.
    if (row < size / 2) {
        for (int i = 0; i < row; ++i) {
            const QString& uuid = m_rows[size_t(i)].uuid;
            if (!uuid.isEmpty()) {
                m_sequence[uuid] -= 1;
            }
        }
        m_first -= 1;
    } else {
        for (int i = row; i < size; ++i) {
            const QString& uuid = m_rows[size_t(i)].uuid;
            if (!uuid.isEmpty()) {
                m_sequence[uuid] += 1;
            }
        }
    }
    if (!message.uuid.isEmpty()) {
        // The renumbering has just freed this number. The uuid must be read before the message is
        // moved into the rows.
        m_sequence.insert(message.uuid, m_first + row);
    }
    m_rows.insert(m_rows.begin() + row, std::move(message));
    endInsertRows();
}

namespace {

template <typename Page>
bool inTimeOrder(const Page& page) {
    for (size_t i = 0; i < page.size(); ++i) {
        // Equal neighbours count as ordered, but a single message without a positive time sends
        // the page to placement one by one.
        if (page[i].time <= 0 || (i > 0 && page[i - 1].time > page[i].time)) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool MessageModel::isOlderPage(const std::deque<Message>& page) const {
    // back() needs a page that is not empty, which addPage() ensures by returning early. A page
    // ending at 20 goes before a first row at 20, where placeOf() would put it after.
    return inTimeOrder(page) && (m_rows.empty() || page.back().time <= m_rows.front().time);
}

bool MessageModel::isNewerPage(const std::deque<Message>& page) const {
    // A last row with time 0 lets any ordered page follow, in line with placeOf(), which stops at
    // such a row.
    return inTimeOrder(page) && (m_rows.empty() || page.front().time >= m_rows.back().time);
}
