#pragma once

#include <QHash>
#include <QObject>
#include <QVariantList>
#include <QVector>

#include "local/namematch.h"

class QAbstractItemModel;

// The list search's entries made ready once, so that every typed letter is matched against all of them
// at once. An entry is a conversation, contact or group: its id (cid), kind ("user" or "group") and name,
// and for a user the login name and the numeric user id (the cid).
class NameIndex : public QObject {
    Q_OBJECT

public:
    explicit NameIndex(QObject* parent = nullptr);

    // Takes the entries from the lists as the front end keeps them: the conversations (rows with the roles
    // cid, kind, name), then the contacts not among them (uid, name, login), then the groups not among
    // them ({ room, name } objects); each once. A user's login name comes from the contacts. The keys of
    // names are made once and kept.
    Q_INVOKABLE void gather(QObject* conversations, QObject* contacts, const QVariantList& groups);
    // The entries ({ cid, kind, name }) that match the query, best first (see ranked).
    Q_INVOKABLE QVariantList search(const QString& query, int limit) const;

    // Positions of the entries that match the query, best first: by rank (the name's, see NameKey; a login
    // name or user id: 0 whole, 1 its start), then the shorter name, then as listed; at most limit of them.
    // Nothing for a query of only white space.
    QVector<int> ranked(const QString& query, int limit) const;
    int size() const { return m_entries.size(); }

private:
    struct Entry {
        QString cid;
        QString kind;
        QString name;
        NameKey key;  // shares its data with the one in m_keys
        QString login;
        QString uid;
    };

    const NameKey& keyOf(const QString& name);
    void add(const QString& cid, const QString& kind, const QString& name, const QString& login);

    QHash<QString, NameKey> m_keys;
    QVector<Entry> m_entries;
};
