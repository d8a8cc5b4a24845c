/*
 * Builds one searchable list from conversations, contacts and groups, and ranks its entries
 * against typed text. gather must run before a search and again when a source changes, since it
 * reads the models once and keeps the result in m_entries. Name keys outlive a rebuild in m_keys,
 * so a known name is not worked out again. ranked compares the folded query with each entry's name
 * key, login and user id and returns positions in m_entries; search turns those into maps.
 * Positions hold only until the next gather.
 */
#include "local/nameindex.h"

#include <QAbstractItemModel>
#include <QSet>
#include <algorithm>

namespace {

// A login name or user id: 0 the whole of it, 1 its start. Logins are often the name's pinyin, which is
// matched from its first character only.
int accountRank(const QString& text, const QString& query) {
    if (text.isEmpty()) {
        return -1;
    }
    if (text == query) {
        return 0;
    }
    return text.startsWith(query) ? 1 : -1;
}

// The better of two ranks, -1 being none.
int better(int a, int b) {
    // better(-1, 1) is 1 and better(0, 1) is 0; a plain qMin would let -1, no match, win over a
    // real one.
    return a < 0 ? b : (b < 0 ? a : qMin(a, b));
}

// The columns of a list model's rows by role name.
class Rows {
public:
    // A null object, or one that is no item model, leaves m_model null; the rows then count as 0
    // and gather simply finds nothing there.
    explicit Rows(QObject* object) : m_model(qobject_cast<QAbstractItemModel*>(object)) {
        if (m_model) {
            const QHash<int, QByteArray> names = m_model->roleNames();
            for (auto role = names.cbegin(); role != names.cend(); ++role) {
                // Turns the model's number-to-name table round, so that text() can look a column
                // up by its name.
                m_roles.insert(role.value(), role.key());
            }
        }
    }
    int count() const { return m_model ? m_model->rowCount() : 0; }
    QString text(int row, const char* role) const {
        // A role the model does not offer gives an empty string instead of a call with an invalid
        // role.
        const int id = m_roles.value(QByteArray(role), -1);
        return id < 0 ? QString() : m_model->data(m_model->index(row, 0), id).toString();
    }

private:
    QAbstractItemModel* m_model;
    QHash<QByteArray, int> m_roles;
};

}  // namespace

NameIndex::NameIndex(QObject* parent) : QObject(parent) {}

// Returns a reference into m_keys, not to be kept across a change of that table.
const NameKey& NameIndex::keyOf(const QString& name) {
    auto key = m_keys.find(name);
    if (key == m_keys.end()) {
        key = m_keys.insert(name, NameKey(name));
    }
    return *key;
}

void NameIndex::add(const QString& cid, const QString& kind, const QString& name, const QString& login) {
    // Only a user's id is searchable. For other kinds it stays empty and matches nothing, so
    // groups are found by name.
    const bool user = kind == QLatin1String("user");
    m_entries.append(
        {cid, kind, name, keyOf(name), searchFolded(login), user ? searchFolded(cid) : QString()});
}

void NameIndex::gather(QObject* conversations, QObject* contacts, const QVariantList& groups) {
    const Rows chats(conversations);
    const Rows people(contacts);
    // Keys are kept for the names listed before, unless many are gone.
    if (m_keys.size() > 2 * (chats.count() + people.count() + groups.size()) + 1000) {
        m_keys.clear();
    }
    struct Contact {
        QString uid;
        QString name;
        QString login;
        bool listed;
    };
    QVector<Contact> contactRows;
    contactRows.reserve(people.count());
    QHash<QString, int> contactAt;
    contactAt.reserve(people.count());
    for (int row = 0; row < people.count(); ++row) {
        const QString uid = people.text(row, "uid");
        // The first row with a uid wins; contactAt holds its position in contactRows, which falls
        // behind the model's row number once a duplicate is skipped.
        if (!contactAt.contains(uid)) {
            contactAt.insert(uid, contactRows.size());
            contactRows.append({uid, people.text(row, "name"), people.text(row, "login"), false});
        }
    }
    m_entries.clear();
    m_entries.reserve(chats.count() + contactRows.size() + groups.size());
    const QString user = QStringLiteral("user");
    const QString group = QStringLiteral("group");
    QSet<QString> chatsSeen;
    for (int row = 0; row < chats.count(); ++row) {
        const QString cid = chats.text(row, "cid");
        const QString kind = chats.text(row, "kind");
        // The kind is part of the mark, so a user and a group with the same id both stay in the
        // list.
        const QString seenAs = kind + QLatin1Char('\n') + cid;
        if (chatsSeen.contains(seenAs)) {
            continue;
        }
        chatsSeen.insert(seenAs);
        QString login;
        if (kind == user) {
            // A chat with a known contact takes its login from there, and listed keeps that
            // contact from being added a second time below.
            const int at = contactAt.value(cid, -1);
            if (at >= 0) {
                login = contactRows.at(at).login;
                contactRows[at].listed = true;
            }
        }
        add(cid, kind, chats.text(row, "name"), login);
    }
    // Contacts without a chat come after all chats and before the remaining groups. The order
    // matters, as ranked settles ties by position.
    for (const Contact& contact : qAsConst(contactRows)) {
        if (!contact.listed) {
            add(contact.uid, user, contact.name, contact.login);
        }
    }
    for (const QVariant& item : groups) {
        const QVariantMap room = item.toMap();
        const QString id = room.value(QStringLiteral("room")).toString();
        const QString seenAs = group + QLatin1Char('\n') + id;
        if (!chatsSeen.contains(seenAs)) {
            // Marking the group as seen also drops a repeat within groups itself.
            chatsSeen.insert(seenAs);
            add(id, group, room.value(QStringLiteral("name")).toString(), QString());
        }
    }
}

QVector<int> NameIndex::ranked(const QString& query, int limit) const {
    // Folded by the same function as the stored logins and ids, so that accountRank can compare
    // them directly.
    const QString wanted = searchFolded(query);
    if (wanted.isEmpty() || limit <= 0) {
        return {};
    }
    struct Found {
        int rank;
        int length;
        int at;
    };
    QVector<Found> found;
    for (int i = 0; i < m_entries.size(); ++i) {
        const Entry& entry = m_entries.at(i);
        // The best of the three matches counts: a name of rank 2 whose login equals the query gets
        // 0.
        const int rank = better(entry.key.rank(wanted),
                                better(accountRank(entry.login, wanted), accountRank(entry.uid, wanted)));
        if (rank >= 0) {
            found.append({rank, entry.key.length(), i});
        }
    }
    // Lower rank first, then the shorter name, then the earlier entry. Positions differ for any
    // two entries, so there are no ties left and the result is the same each time, although
    // partial_sort is not stable.
    const auto order = [](const Found& a, const Found& b) {
        return a.rank != b.rank ? a.rank < b.rank
                                : (a.length != b.length ? a.length < b.length : a.at < b.at);
    };
    // With 500 matches and a limit of 20 only the best 20 are put in order; the rest stay unsorted
    // and are not read.
    const int kept = qMin(limit, found.size());
    std::partial_sort(found.begin(), found.begin() + kept, found.end(), order);
    QVector<int> positions;
    positions.reserve(kept);
    for (int i = 0; i < kept; ++i) {
        positions.append(found.at(i).at);
    }
    return positions;
}

QVariantList NameIndex::search(const QString& query, int limit) const {
    QVariantList found;
    for (const int at : ranked(query, limit)) {
        const Entry& entry = m_entries.at(at);
        found.append(QVariantMap{{QStringLiteral("cid"), entry.cid},
                                 {QStringLiteral("kind"), entry.kind},
                                 {QStringLiteral("name"), entry.name}});
    }
    return found;
}
