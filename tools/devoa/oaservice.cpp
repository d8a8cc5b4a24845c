/*
 * Answers the OA requests for accounts, messages, uploads and pages from state held in memory,
 * with uploaded content on disk. handle is the entry point: it picks the route, resolves the
 * session to a uid and passes that uid on to the methods that need one. Messages sit in one list
 * in order of arrival, and their positions serve as read marks, as paging limits and as the sort
 * key of conversations. conversationOf and visibleTo decide for each user where a message belongs
 * and whether it is shown, so sending, paging, marking and counting agree. Login creates the
 * session that most other routes need.
 */
#include "tools/devoa/oaservice.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QUrl>
#include <QtEndian>
#include <algorithm>
#include <cctype>

#include "tools/devoa/multipart.h"
#include "tools/devoa/pages.h"

namespace devoa {
namespace {

constexpr int kSignatureLimit = 200;
constexpr int kMessageLimit = 200;
constexpr int kUnreadUuidLimit = 200;
constexpr int kReadMarkLimit = 10000;
// Bounds what markRead will remember for a user, together with the limit on the number of marks.
constexpr int kUuidLimit = 128;
// Only this much of a voice upload is read to find its length; the chunks that wavSeconds needs
// must start within it.
constexpr qint64 kWavHeadLimit = 1 << 20;
constexpr qint64 kCopyBlock = 1 << 20;

HttpResponse json(const QJsonObject& object, int status = 200) {
    return HttpResponse::withBody(QJsonDocument(object).toJson(QJsonDocument::Compact),
                                  "application/json;charset=UTF-8", status);
}

// The default status is 200, so a refused request is told from a good one by "flag"; an ended
// session passes 401 instead.
HttpResponse failure(const QString& message, int status = 200) {
    return json(QJsonObject{{QStringLiteral("flag"), false}, {QStringLiteral("msg"), message}}, status);
}

// The result has two lowercase digits for each byte, so 16 bytes give the 32 characters that
// download checks for in a file id.
QString randomHex(int bytes) {
    QByteArray data(bytes, Qt::Uninitialized);
    for (int i = 0; i < bytes; ++i) {
        // system() draws from the operating system's generator, not from a seeded sequence that
        // could repeat between runs.
        data[i] = char(QRandomGenerator::system()->bounded(256));
    }
    return QString::fromLatin1(data.toHex());
}

// Takes lowercase digits only, the form randomHex produces.
bool isHexText(const QString& text, int length) {
    if (text.size() != length) {
        return false;
    }
    for (const QChar c : text) {
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
              (c >= QLatin1Char('a') && c <= QLatin1Char('f')))) {
            return false;
        }
    }
    return true;
}

bool isHexDigits(const QString& text) {
    for (const QChar c : text) {
        if (!std::isxdigit(c.toLatin1()) || c.unicode() > 0x7f) {
            return false;
        }
    }
    // Two digits make a byte, so an odd count is refused; an empty text passes, and a message may
    // carry no data.
    return text.size() % 2 == 0;
}

// Seconds of a PCM WAV recording, from the byte rate of its "fmt " chunk and the size of its "data" chunk;
// head is the start of a recording of total bytes.
int wavSeconds(const QByteArray& head, qint64 total) {
    if (head.size() < 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "WAVE") {
        return -1;
    }
    quint32 byteRate = 0;
    qint64 at = 12;
    while (at + 8 <= head.size()) {
        const QByteArray id = head.mid(int(at), 4);
        const quint32 size = qFromLittleEndian<quint32>(head.constData() + at + 4);
        // The byte rate is the third field of the chunk, 8 bytes into its content and so 16 from
        // the chunk's start.
        if (id == "fmt " && at + 20 <= head.size()) {
            byteRate = qFromLittleEndian<quint32>(head.constData() + at + 16);
        } else if (id == "data") {
            // The size in the header may be larger than the recording, as when a recorder never
            // filled it in; the bytes really there set the limit.
            const qint64 available = qMin<qint64>(size, total - at - 8);
            // Rounds to the nearest second, but at least 1: at 16000 bytes a second, 40000 bytes
            // give 48000 / 16000 = 3, and 4000 bytes give 1 rather than 0.
            return byteRate == 0 ? 0 : int(qMax<qint64>(1, (available + byteRate / 2) / byteRate));
        }
        // Chunks start at even offsets, so one of odd size is followed by a padding byte. The
        // 64-bit sum keeps a size near 4 GiB from wrapping.
        at += 8 + qint64(size) + qint64(size & 1);
    }
    return 0;
}

// Copies size bytes from offset on in blocks.
bool copyRange(QIODevice& from, qint64 offset, qint64 size, QIODevice& to) {
    if (!from.seek(offset)) {
        return false;
    }
    // Never larger than the range itself; a size of 0 skips the loop and counts as copied.
    QByteArray block(int(qMin<qint64>(size, kCopyBlock)), Qt::Uninitialized);
    for (qint64 left = size; left > 0;) {
        const qint64 length = qMin<qint64>(left, block.size());
        // A short read fails the copy, so a body that ends early does not pass as a complete file.
        if (from.read(block.data(), length) != length || to.write(block.constData(), length) != length) {
            return false;
        }
        left -= length;
    }
    return true;
}

}  // namespace

OaService::OaService(ServiceConfig config) : m_config(std::move(config)) {
    QDir().mkpath(m_config.dataFolder + QStringLiteral("/files"));
}

// A session named in the address wins over the cookie: a page opened with a new session must not
// answer for a cookie an earlier session left in the browser.
QString OaService::sessionId(const HttpRequest& request) {
    const QString named = request.queryValue(QStringLiteral("JSESSIONID1"));
    return named.isEmpty() ? QString::fromLatin1(request.cookie("JSESSIONID1")) : named;
}

QString OaService::sessionUser(const HttpRequest& request) const {
    // Empty for a request without a session as well as for an id that is not in m_sessions; handle
    // treats both alike.
    const QString id = sessionId(request);
    return id.isEmpty() ? QString() : m_sessions.value(id);
}

// The view of an account that clients get; the password hash is left out.
QJsonObject OaService::publicUser(const Account& account) const {
    return QJsonObject{
        {QStringLiteral("uid"), account.uid},
        {QStringLiteral("oid"), m_config.accounts.organisation},
        {QStringLiteral("account"), m_config.accounts.organisation + QStringLiteral("pq") + account.uid},
        {QStringLiteral("name"), account.name},
        {QStringLiteral("login"), account.login},
        {QStringLiteral("department"), account.department},
        {QStringLiteral("signature"), account.signature}};
}

// The order of the checks matters: login must come before the session check because it creates the
// session, and pages come before the general check because a browser needs an HTML answer where
// other clients get JSON.
HttpResponse OaService::handle(const HttpRequest& request) {
    const QByteArray& path = request.path;
    if (path == "/login") {
        return login(request);
    }
    if (path == "/version") {
        return version();
    }
    if (path.startsWith("/files/")) {
        return download(request);
    }
    const QString uid = sessionUser(request);
    if (path.startsWith("/pages/")) {
        if (uid.isEmpty()) {
            return HttpResponse::withBody(pages::expired(), "text/html;charset=UTF-8", 401);
        }
        HttpResponse response = page(request, uid);
        // As an OA server does: the session stays with the browser, so that links and typed addresses
        // on the server's pages are answered for the same user.
        response.headers.append(
            {"Set-Cookie", "JSESSIONID1=" + sessionId(request).toLatin1() + "; Path=/; HttpOnly"});
        return response;
    }
    if (uid.isEmpty()) {
        return failure(QStringLiteral("会话已失效，请重新登录"), 401);
    }
    if (path == "/logout") {
        return logout(request);
    }
    if (path == "/users") {
        return users();
    }
    if (path == "/userinfo") {
        return userInfo(request);
    }
    if (path == "/signature") {
        return signature(request, uid);
    }
    if (path == "/messages/post") {
        return postMessage(request, uid);
    }
    if (path == "/messages") {
        return messages(request, uid);
    }
    if (path == "/messages/read") {
        return markRead(request, uid);
    }
    if (path == "/conversations") {
        return conversations(uid);
    }
    // Any other method on this path falls through to the 404 below.
    if (path == "/upload" && request.method == "POST") {
        return upload(request);
    }
    return HttpResponse::error(404, "Not Found");
}

HttpResponse OaService::login(const HttpRequest& request) {
    const Account* account = m_config.accounts.byLogin(request.queryValue(QStringLiteral("user")));
    // An unknown login and a wrong password get the same message.
    if (!account || !verifyPassword(request.queryValue(QStringLiteral("password")), account->passwordHash)) {
        return failure(QStringLiteral("用户名或密码错误"));
    }
    const QString session = randomHex(16);
    // Added beside older sessions, so one user may be logged in from several clients at once.
    m_sessions.insert(session, account->uid);
    const QJsonObject im{{QStringLiteral("port"), m_config.imPort},
                         {QStringLiteral("password"), m_config.imPassword},
                         {QStringLiteral("domain"), m_config.xmppDomain},
                         {QStringLiteral("conference"), m_config.conferenceHost}};
    return json(QJsonObject{{QStringLiteral("flag"), true},
                            {QStringLiteral("JSESSIONID1"), session},
                            {QStringLiteral("user"), publicUser(*account)},
                            {QStringLiteral("im"), im}});
}

HttpResponse OaService::logout(const HttpRequest& request) {
    QString id = QString::fromLatin1(request.cookie("JSESSIONID1"));
    if (id.isEmpty()) {
        id = request.queryValue(QStringLiteral("JSESSIONID1"));
    }
    m_sessions.remove(id);
    return json(QJsonObject{{QStringLiteral("flag"), true}});
}

HttpResponse OaService::users() {
    QJsonArray list;
    for (const Account& account : m_config.accounts.accounts) {
        list.append(publicUser(account));
    }
    return json(QJsonObject{{QStringLiteral("flag"), true}, {QStringLiteral("users"), list}});
}

HttpResponse OaService::userInfo(const HttpRequest& request) {
    const Account* account = m_config.accounts.byUid(request.queryValue(QStringLiteral("uid")));
    if (!account) {
        return failure(QStringLiteral("用户不存在"));
    }
    return json(QJsonObject{{QStringLiteral("flag"), true}, {QStringLiteral("user"), publicUser(*account)}});
}

HttpResponse OaService::signature(const HttpRequest& request, const QString& uid) {
    const QString text = request.queryValue(QStringLiteral("text"));
    // Counts UTF-16 units, as QString does, so a character outside the basic plane counts as two.
    if (text.size() > kSignatureLimit) {
        return failure(QStringLiteral("个性签名太长"));
    }
    // byUid is used without a null check because uid comes from a session, and login stores only
    // uids of existing accounts. The change is made to the account in memory, so later replies
    // built by publicUser show it.
    m_config.accounts.byUid(uid)->signature = text;
    return json(QJsonObject{{QStringLiteral("flag"), true}, {QStringLiteral("signature"), text}});
}

// The conversation's id depends on who asks: a message from 1 to 2 belongs to "2" for user 1 and
// to "1" for user 2. For a group it is the room for everyone.
QString OaService::conversationOf(const Message& message, const QString& uid) const {
    if (message.group) {
        return message.to;
    }
    return message.from == uid ? message.to : message.from;
}

bool OaService::visibleTo(const Message& message, const QString& uid) const {
    if (message.group) {
        // Goes by the present members, so someone added later sees earlier messages too, and
        // someone removed keeps only those they sent.
        return message.from == uid || m_rooms.value(message.to).members.contains(uid);
    }
    return message.from == uid || message.to == uid;
}

HttpResponse OaService::postMessage(const HttpRequest& request, const QString& uid) {
    Message message;
    message.from = uid;
    message.to = request.queryValue(QStringLiteral("to"));
    message.group = request.queryValue(QStringLiteral("kind")) == QLatin1String("group");
    message.type = request.queryValue(QStringLiteral("type"));
    // Lowercased before the check, so the archive holds one form whatever the client sent.
    message.dataHex = request.queryValue(QStringLiteral("data")).toLower();
    message.uuid = request.queryValue(QStringLiteral("uuid"));
    message.sendTime = request.queryValue(QStringLiteral("time"));
    message.groupName = request.queryValue(QStringLiteral("groupname"));
    // A direct message needs an existing account, while a group id is accepted as it comes, since
    // the first message creates the room.
    if (message.to.isEmpty() || message.to.size() > 200 || !isHexDigits(message.dataHex) ||
        (!message.group && !m_config.accounts.byUid(message.to))) {
        return failure(QStringLiteral("消息参数错误"));
    }
    if (message.group) {
        // Creates the room at its first message. The sender joins first, then the listed members,
        // and removals run last, so a uid named in both lists ends up outside.
        Room& room = m_rooms[message.to];
        room.members.insert(uid);
        for (const QString& member : request.queryValue(QStringLiteral("members")).split(QLatin1Char(','))) {
            if (m_config.accounts.byUid(member)) {
                room.members.insert(member);
            }
        }
        for (const QString& member : request.queryValue(QStringLiteral("removed")).split(QLatin1Char(','))) {
            room.members.remove(member);
        }
        // A message without a group name leaves the room's name as it was.
        if (!message.groupName.isEmpty()) {
            room.name = message.groupName;
        }
    }
    archive(message);
    // Whoever writes has seen what came before. This follows archive so that the mark lies behind
    // the new message: with 7 messages before, it becomes 8.
    m_readUpTo[uid][conversationOf(message, uid)] = m_messages.size();
    return json(QJsonObject{{QStringLiteral("flag"), true}});
}

void OaService::archive(const Message& message) {
    if (!message.uuid.isEmpty()) {
        // Taken before the append, so it is the index the message is about to get. When a uuid
        // comes again, the later copy's index replaces the earlier one.
        m_archivedAt.insert(message.uuid, m_messages.size());
    }
    m_messages.append(message);
}

HttpResponse OaService::messages(const HttpRequest& request, const QString& uid) {
    const QString with = request.queryValue(QStringLiteral("with"));
    bool limitOk = false;
    int limit = request.queryValue(QStringLiteral("limit")).toInt(&limitOk);
    // A missing, unreadable or excessive limit becomes the maximum instead of an error.
    if (!limitOk || limit <= 0 || limit > kMessageLimit) {
        limit = kMessageLimit;
    }
    // A page further back starts below the message named by "before"; an unknown one gives no page.
    int end = m_messages.size();
    const QString before = request.queryValue(QStringLiteral("before"));
    if (!before.isEmpty()) {
        // An unknown uuid gives 0, and so does the very first message; in both cases nothing lies
        // below and the page is empty.
        end = m_archivedAt.value(before, 0);
        // The named message must itself be visible and belong to this conversation, or its
        // position would page through another one.
        if (end > 0 &&
            (!visibleTo(m_messages.at(end), uid) || conversationOf(m_messages.at(end), uid) != with)) {
            end = 0;
        }
    }
    QJsonArray list;
    // Walks back from the newest and prepends, so the page holds the latest messages but lists
    // them oldest first. With "before" at index 7 it starts at 6.
    for (int i = end - 1; i >= 0 && list.size() < limit; --i) {
        const Message& message = m_messages.at(i);
        if (!visibleTo(message, uid) || conversationOf(message, uid) != with) {
            continue;
        }
        const Account* sender = m_config.accounts.byUid(message.from);
        // The sender's name is looked up now, not stored with the message, and is empty when the
        // account is not found.
        list.prepend(QJsonObject{{QStringLiteral("from"), message.from},
                                 {QStringLiteral("fromName"), sender ? sender->name : QString()},
                                 {QStringLiteral("to"), message.to},
                                 {QStringLiteral("kind"), message.group ? "group" : "user"},
                                 {QStringLiteral("type"), message.type},
                                 {QStringLiteral("data"), message.dataHex},
                                 {QStringLiteral("uuid"), message.uuid},
                                 {QStringLiteral("send_time"), message.sendTime},
                                 {QStringLiteral("groupname"), message.groupName}});
    }
    // Asking for a page counts as reading the conversation up to the newest message in the
    // archive, whichever page it was.
    m_readUpTo[uid][with] = m_messages.size();
    return json(QJsonObject{{QStringLiteral("flag"), true}, {QStringLiteral("messages"), list}});
}

HttpResponse OaService::markRead(const HttpRequest& request, const QString& uid) {
    const QString with = request.queryValue(QStringLiteral("with"));
    const QString uuid = request.queryValue(QStringLiteral("uuid"));
    if (with.isEmpty() || with.size() > 200 || uuid.size() > kUuidLimit) {
        return failure(QStringLiteral("消息参数错误"));
    }
    // A mark is the index of the first message not yet read; a new entry starts at 0, with
    // everything unread.
    int& readUpTo = m_readUpTo[uid][with];
    // Without a uuid the whole conversation is marked.
    if (uuid.isEmpty()) {
        readUpTo = m_messages.size();
        return json(QJsonObject{{QStringLiteral("flag"), true}});
    }
    // What came before the seen message in its conversation was on screen too.
    for (int i = m_messages.size() - 1; i >= readUpTo; --i) {
        const Message& message = m_messages.at(i);
        if (message.uuid == uuid && visibleTo(message, uid) && conversationOf(message, uid) == with) {
            readUpTo = i + 1;
            break;
        }
    }
    // Kept even when the loop found nothing, so a message reported as read before it is archived
    // does not count as unread later.
    ReadMarks& marks = m_readMarks[uid];
    if (!marks.uuids.contains(uuid)) {
        marks.uuids.insert(uuid);
        marks.order.append(uuid);
        // uuids answers lookups and order remembers the age; both change together, and beyond
        // 10000 marks the oldest is dropped from both.
        if (marks.order.size() > kReadMarkLimit) {
            marks.uuids.remove(marks.order.takeFirst());
        }
    }
    return json(QJsonObject{{QStringLiteral("flag"), true}});
}

HttpResponse OaService::conversations(const QString& uid) {
    struct Entry {
        QJsonObject object;
        // Index of the latest visible message; -1 marks a room that has none to show.
        int last = -1;
        int unread = 0;
        QSet<QString> counted;
        QStringList unreadUuids;  // oldest first
    };
    const ReadMarks readMarks = m_readMarks.value(uid);
    QHash<QString, Entry> entries;
    for (int i = 0; i < m_messages.size(); ++i) {
        const Message& message = m_messages.at(i);
        if (!visibleTo(message, uid)) {
            continue;
        }
        const QString id = conversationOf(message, uid);
        Entry& entry = entries[id];
        // Set before the checks below, so the user's own and already read messages still move the
        // conversation up.
        entry.last = i;
        // Not unread: what the user wrote, what lies before the conversation's mark, and what was
        // marked by uuid.
        if (message.from == uid || i < m_readUpTo.value(uid).value(id) ||
            readMarks.uuids.contains(message.uuid)) {
            continue;
        }
        // A message archived twice under one uuid counts once.
        if (!message.uuid.isEmpty()) {
            if (entry.counted.contains(message.uuid)) {
                continue;
            }
            entry.counted.insert(message.uuid);
            // Messages without a uuid are counted below but cannot be listed here, so the count
            // may be larger than the list.
            entry.unreadUuids.append(message.uuid);
        }
        ++entry.unread;
    }
    // Adds rooms the user belongs to but has no message in, so a group stays reachable.
    for (const QString& room : m_rooms.keys()) {
        if (m_rooms.value(room).members.contains(uid) && !entries.contains(room)) {
            entries.insert(room, Entry());
        }
    }
    QList<QPair<int, QString>> order;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        order.append({it.value().last, it.key()});
    }
    // Latest message first; rooms without messages have -1 and come last, in no set order among
    // themselves.
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QJsonArray list;
    for (const auto& item : order) {
        // value() returns a copy, which the const reference keeps alive to the end of the turn.
        const Entry& entry = entries.value(item.second);
        const bool group = m_rooms.contains(item.second);
        const Account* partner = group ? nullptr : m_config.accounts.byUid(item.second);
        QJsonObject object{
            {QStringLiteral("id"), item.second},
            {QStringLiteral("kind"), group ? "group" : "user"},
            {QStringLiteral("name"),
             group ? m_rooms.value(item.second).name : (partner ? partner->name : item.second)},
            {QStringLiteral("unread"), entry.unread},
            {QStringLiteral("unread_uuids"), QJsonArray::fromStringList(entry.unreadUuids.mid(
                                                 qMax(0, entry.unreadUuids.size() - kUnreadUuidLimit)))}};
        if (group) {
            QJsonArray members;
            for (const QString& member : m_rooms.value(item.second).members) {
                members.append(member);
            }
            object.insert(QStringLiteral("members"), members);
        }
        // Without a message the last_* fields are left out rather than sent empty.
        if (entry.last >= 0) {
            const Message& last = m_messages.at(entry.last);
            object.insert(QStringLiteral("last_type"), last.type);
            object.insert(QStringLiteral("last_data"), last.dataHex);
            object.insert(QStringLiteral("last_time"), last.sendTime);
            object.insert(QStringLiteral("last_from"), last.from);
        }
        list.append(object);
    }
    return json(QJsonObject{{QStringLiteral("flag"), true}, {QStringLiteral("conversations"), list}});
}

HttpResponse OaService::upload(const HttpRequest& request) {
    QBuffer memoryBody;
    QFile fileBody(request.bodyFile);
    // Both kinds of body are read through one interface: small ones from memory, spooled ones from
    // the file HttpServer wrote, which exists only until the handler returns.
    QIODevice& body = request.bodyFile.isEmpty() ? static_cast<QIODevice&>(memoryBody) : fileBody;
    // Must come before open, since QBuffer does not take new data while it is open.
    memoryBody.setData(request.body);
    const QByteArray boundary = multipartBoundary(request.header("Content-Type"));
    // A body that cannot be opened gives no parts and ends in the "no file part" reply.
    const QList<FormPart> parts =
        body.open(QIODevice::ReadOnly) ? parseMultipart(body, boundary) : QList<FormPart>();
    // The first part that has the name "file" and also a file name; a plain field called "file"
    // does not count.
    const auto file = std::find_if(parts.cbegin(), parts.cend(), [](const FormPart& part) {
        return part.name == "file" && part.hasFileName;
    });
    if (file == parts.cend()) {
        return json(
            QJsonObject{{QStringLiteral("status"), "error"}, {QStringLiteral("msg"), "no file part"}});
    }
    const QString id = randomHex(16);
    const QString name = sanitizeFileName(file->fileName);
    // Each upload has a folder of its own, so equal file names do not overwrite each other.
    const QString folder = m_config.dataFolder + QStringLiteral("/files/") + id;
    QFile stored(folder + QStringLiteral("/") + name);
    // flush is part of the condition so that a write error held back by buffering, such as a full
    // disk, is still noticed here.
    if (!QDir().mkpath(folder) || !stored.open(QIODevice::WriteOnly) ||
        !copyRange(body, file->dataOffset, file->dataSize, stored) || !stored.flush()) {
        // The file goes before its folder, because rmdir removes only an empty one.
        stored.remove();
        QDir().rmdir(folder);
        return json(
            QJsonObject{{QStringLiteral("status"), "error"}, {QStringLiteral("msg"), "cannot store"}});
    }
    stored.close();
    // Registered only after the content is complete, as download finds files through this entry
    // and not by looking into the folder.
    m_uploads.insert(id, Upload{name, stored.fileName()});

    const QString kind = request.queryValue(QStringLiteral("kind"));
    QJsonObject reply{
        {QStringLiteral("status"), "ok"},
        {QStringLiteral("file_id"), id},
        {QStringLiteral("file_name"), name},
        {QStringLiteral("file_size"), double(file->dataSize)},
        {QStringLiteral("file_url"), m_baseUrl + QStringLiteral("/files/") + id + QStringLiteral("/") +
                                         QString::fromLatin1(QUrl::toPercentEncoding(name))}};
    if (kind == QLatin1String("voice")) {
        // Copying left the device at the end of the part, so it is moved back to the start of the
        // content.
        body.seek(file->dataOffset);
        const QByteArray head = body.read(qMin(file->dataSize, kWavHeadLimit));
        // The -1 for something other than WAV is reported as 0 seconds.
        reply.insert(QStringLiteral("voice_time"), qMax(0, wavSeconds(head, file->dataSize)));
    } else if (kind != QLatin1String("file")) {
        QImageReader reader(stored.fileName());
        // The name comes from the client and its extension may be wrong, so the format is taken
        // from the content.
        reader.setDecideFormatFromContent(true);
        const QSize size = reader.size();
        // Content that is not a readable image is no error: the upload stands and the reply just
        // lacks the two sizes.
        if (size.isValid()) {
            reply.insert(QStringLiteral("file_height"), size.height());
            reply.insert(QStringLiteral("file_width"), size.width());
        }
    }
    return json(reply);
}

HttpResponse OaService::download(const HttpRequest& request) {
    const QList<QByteArray> pieces = request.path.split('/');  // "", "files", id, name
    const QString id = pieces.size() == 4 ? QString::fromLatin1(pieces.at(2)) : QString();
    // Only the id selects the file; the name in the address is not compared, and the path on disk
    // comes from m_uploads rather than from the request.
    if (!isHexText(id, 32) || !m_uploads.contains(id)) {
        return HttpResponse::error(404, "Not Found");
    }
    const QString path = m_uploads.value(id).path;
    // The entry may outlast the file on disk; checking here gives a 404 where HttpServer would
    // answer 500 when it fails to open it.
    if (!QFileInfo(path).isFile()) {
        return HttpResponse::error(404, "Not Found");
    }
    HttpResponse response = HttpResponse::withBody(QByteArray(), "application/octet-stream");
    // HttpServer sends the file in blocks and takes Content-Length from its size, so the empty
    // body above is not what goes out.
    response.bodyFile = path;
    // The filename*= form carries names outside ASCII as percent-encoded UTF-8.
    response.headers.append({"Content-Disposition", "attachment; filename*=UTF-8''" +
                                                        QUrl::toPercentEncoding(m_uploads.value(id).name)});
    return response;
}

HttpResponse OaService::version() {
    return json(QJsonObject{
        {QStringLiteral("object"), QJsonObject{{QStringLiteral("softVersionPCNO"), m_config.newestVersion},
                                               {QStringLiteral("pcfilePath"),
                                                m_baseUrl + QStringLiteral("/download/brimlo-zelk.deb")}}}});
}

HttpResponse OaService::groupPage(const HttpRequest& request, const QString& uid) {
    const QString room = request.queryValue(QStringLiteral("room"));
    const bool remove = request.queryValue(QStringLiteral("action")) == QLatin1String("del");
    QList<pages::Person> people;
    for (const Account& account : m_config.accounts.accounts) {
        // value() rather than [], so that opening the page for an unknown room does not create it.
        const bool member = m_rooms.value(room).members.contains(account.uid);
        // Removing lists the members and adding lists everyone else; the user is left out of both.
        if (account.uid != uid && (remove ? member : !member)) {
            people.append({account.uid, account.name, account.department});
        }
    }
    return HttpResponse::withBody(pages::groupMembers(room, m_rooms.value(room).name, remove, people),
                                  "text/html;charset=UTF-8");
}

HttpResponse OaService::page(const HttpRequest& request, const QString& uid) {
    const QByteArray& path = request.path;
    if (path == "/pages/groups") {
        return groupPage(request, uid);
    }
    if (path == "/pages/home") {
        return HttpResponse::withBody(pages::home(m_config.accounts.byUid(uid)->name),
                                      "text/html;charset=UTF-8");
    }
    // A missing or unreadable id becomes 0.
    const int id = request.queryValue(QStringLiteral("id")).toInt();
    // An empty text stands for an id without a notice, which falls through to the 404; attachments
    // below work the same way.
    if (path == "/pages/notice" && !pages::noticePage(id).isEmpty()) {
        return HttpResponse::withBody(pages::noticePage(id), "text/html;charset=UTF-8");
    }
    if (path == "/pages/attachment" && !pages::attachment(id).isEmpty()) {
        HttpResponse response = HttpResponse::withBody(pages::attachment(id), "text/plain;charset=UTF-8");
        response.headers.append(
            {"Content-Disposition",
             "attachment; filename*=UTF-8''" + QUrl::toPercentEncoding(pages::attachmentName(id))});
        return response;
    }
    return HttpResponse::error(404, "Not Found");
}

}  // namespace devoa
