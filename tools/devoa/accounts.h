#pragma once

#include <QList>
#include <QString>

namespace devoa {

struct Account {
    QString login;  // what the user types
    QString uid;    // numeric OA user id
    QString name;   // display name
    QString department;
    QString signature;
    QString passwordHash;  // "pbkdf2-sha256$<iterations>$<salt hex>$<key hex>"
};

// The accounts file: a JSON object {"organisation": "2", "accounts": [ {login, uid, name, department,
// signature, password} ]}. Passwords are kept only as salted PBKDF2 hashes.
struct AccountBook {
    QString organisation = QStringLiteral("2");
    QList<Account> accounts;

    const Account* byLogin(const QString& login) const;
    const Account* byUid(const QString& uid) const;
    Account* byUid(const QString& uid);

    // False (with a reason) when the file is missing, malformed or holds an invalid entry.
    bool load(const QString& path, QString* error);
    bool save(const QString& path) const;
};

QString hashPassword(const QString& password);
bool verifyPassword(const QString& password, const QString& hash);

// A fresh password of a few easy-to-type characters, from the system's random source.
QString randomPassword();

}  // namespace devoa
