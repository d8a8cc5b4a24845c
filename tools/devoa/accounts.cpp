/*
 * Keeps the account list of the development OA server in a JSON file and handles its passwords.
 * load checks each entry before adding it to the book, and save writes the same keys back.
 * hashPassword and verifyPassword share derive and the text format "scheme$iterations$salt$key",
 * so a change to one must be matched in the other. The lookups return pointers into the accounts
 * list, which are valid only until the list changes.
 */
#include "tools/devoa/accounts.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QSaveFile>

namespace devoa {
namespace {

// The count is written into every hash and read back by verifyPassword, so changing it affects new
// hashes only.
constexpr int kIterations = 20000;
// The key length is not stored in the hash. After a change, existing hashes would fail the size
// comparison and their passwords would be refused.
constexpr int kKeyLength = 32;

QByteArray derive(const QString& password, const QByteArray& salt, int iterations) {
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, iterations,
                                              kKeyLength);
}

// The loop has no early exit: differing bits are gathered with OR, so the time taken does not tell
// how many leading bytes matched. Only a difference in length returns at once.
bool constantTimeEqual(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size()) {
        return false;
    }
    unsigned char difference = 0;
    for (int i = 0; i < a.size(); ++i) {
        difference |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    }
    return difference == 0;
}

// Accepts 1 to 9 ASCII digits. The largest, 999999999, still fits a 32-bit int; signs, spaces and
// digits of other scripts are refused.
bool isDecimal(const QString& text) {
    if (text.isEmpty() || text.size() > 9) {
        return false;
    }
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return false;
        }
    }
    return true;
}

}  // namespace

const Account* AccountBook::byLogin(const QString& login) const {
    for (const Account& account : accounts) {
        if (account.login == login) {
            return &account;
        }
    }
    return nullptr;
}

const Account* AccountBook::byUid(const QString& uid) const {
    for (const Account& account : accounts) {
        if (account.uid == uid) {
            return &account;
        }
    }
    return nullptr;
}

Account* AccountBook::byUid(const QString& uid) {
    // The static_cast selects the const overload; without it this method would call itself without
    // end.
    return const_cast<Account*>(static_cast<const AccountBook*>(this)->byUid(uid));
}

// A file that cannot be opened or parsed leaves the book as it was. A later failure leaves it
// partly replaced, with the entries read before the bad one, so do not use the book after false.
bool AccountBook::load(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1").arg(path);
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        *error = QStringLiteral("%1 is not a JSON object: %2").arg(path, parseError.errorString());
        return false;
    }
    const QJsonObject root = document.object();
    // The default stands in for a missing key and also for a value that is not a string.
    organisation = root.value(QStringLiteral("organisation")).toString(QStringLiteral("2"));
    if (!isDecimal(organisation)) {
        *error = QStringLiteral("organisation must be a number");
        return false;
    }
    accounts.clear();
    // A missing or non-array "accounts" gives an empty array, so the file loads with no accounts.
    for (const QJsonValue& value : root.value(QStringLiteral("accounts")).toArray()) {
        const QJsonObject entry = value.toObject();
        Account account;
        account.login = entry.value(QStringLiteral("login")).toString();
        account.uid = entry.value(QStringLiteral("uid")).toString();
        account.name = entry.value(QStringLiteral("name")).toString();
        account.department = entry.value(QStringLiteral("department")).toString();
        account.signature = entry.value(QStringLiteral("signature")).toString();
        account.passwordHash = entry.value(QStringLiteral("password")).toString();
        // The lookups see only entries already added, so the second of two duplicates is the one
        // refused. Uids are compared as text: "7" and "07" count as different. Only the scheme
        // prefix of the hash is checked here; verifyPassword checks the rest.
        if (account.login.isEmpty() || !isDecimal(account.uid) || byUid(account.uid) ||
            byLogin(account.login) || !account.passwordHash.startsWith(QLatin1String("pbkdf2-sha256$"))) {
            *error = QStringLiteral("invalid or duplicate account entry \"%1\"").arg(account.login);
            return false;
        }
        if (account.name.isEmpty()) {
            account.name = account.login;
        }
        accounts.append(account);
    }
    return true;
}

bool AccountBook::save(const QString& path) const {
    QJsonArray list;
    for (const Account& account : accounts) {
        list.append(QJsonObject{{QStringLiteral("login"), account.login},
                                {QStringLiteral("uid"), account.uid},
                                {QStringLiteral("name"), account.name},
                                {QStringLiteral("department"), account.department},
                                {QStringLiteral("signature"), account.signature},
                                {QStringLiteral("password"), account.passwordHash}});
    }
    const QJsonObject root{{QStringLiteral("organisation"), organisation},
                           {QStringLiteral("accounts"), list}};
    // QSaveFile writes to a temporary file and replaces the target in commit, so a failed save
    // keeps the old file. Write errors are remembered and make commit return false.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    file.write(QJsonDocument(root).toJson());
    return file.commit();
}

QString hashPassword(const QString& password) {
    QByteArray salt(16, Qt::Uninitialized);
    // The 16 uninitialized bytes are filled as four 32-bit words. The salt size must stay a
    // multiple of 4, or the last bytes would be left unfilled.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), salt.size() / 4);
    return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
        .arg(kIterations)
        .arg(QString::fromLatin1(salt.toHex()),
             QString::fromLatin1(derive(password, salt, kIterations).toHex()));
}

bool verifyPassword(const QString& password, const QString& hash) {
    const QStringList parts = hash.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts.at(0) != QLatin1String("pbkdf2-sha256")) {
        return false;
    }
    bool ok = false;
    const int iterations = parts.at(1).toInt(&ok);
    // The upper bound keeps a huge stored count from tying up the server in a single check.
    if (!ok || iterations < 1 || iterations > 10000000) {
        return false;
    }
    const QByteArray salt = QByteArray::fromHex(parts.at(2).toLatin1());
    const QByteArray expected = QByteArray::fromHex(parts.at(3).toLatin1());
    return !expected.isEmpty() && constantTimeEqual(derive(password, salt, iterations), expected);
}

QString randomPassword() {
    static const char alphabet[] = "abcdefghjkmnpqrstuvwxyz23456789";
    QString password;
    for (int i = 0; i < 10; ++i) {
        // sizeof counts the terminating NUL, so 32 - 1 gives the 31 characters, and bounded yields
        // an index from 0 to 30. The alphabet omits i, l, o, 0 and 1, which are easily confused.
        password += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(sizeof(alphabet) - 1))]);
    }
    return password;
}

}  // namespace devoa
