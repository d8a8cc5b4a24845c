// Generated data of a large organisation; see docs/dev-oa-server.md.
#include <QtGlobal>

#include "tools/devoa/oaservice.h"

namespace devoa {

namespace {

// Send times in seconds since 1970, like the client's: the oldest message on 2021-12-20, then one every
// ten minutes, so a long history spans many days and years.
constexpr qint64 kFirstTime = 1640000000;
constexpr qint64 kStepSeconds = 600;

QString timeAt(qint64 step) {
    return QString::number(kFirstTime + step * kStepSeconds);
}

}  // namespace

void OaService::addScaleOrganisation(const ScaleOrganisation& scale) {
    AccountBook& book = m_config.accounts;
    if (book.accounts.isEmpty()) {
        return;
    }
    const QString owner = book.accounts.first().uid;
    qint64 firstUid = 0;
    for (const Account& account : book.accounts) {
        firstUid = qMax(firstUid, account.uid.toLongLong());
    }
    ++firstUid;
    const int users = qMax(0, scale.users);
    static const char* const departments[] = {"研发部", "市场部", "行政部", "财务部", "销售部"};
    for (int i = 0; i < users; ++i) {
        Account account;
        account.uid = QString::number(firstUid + i);
        account.login = QStringLiteral("user") + account.uid;
        account.name = QStringLiteral("用户%1").arg(firstUid + i);
        account.department = QString::fromUtf8(departments[i % 5]);
        account.signature = QStringLiteral("签名 %1").arg(i);
        book.accounts.append(account);
    }

    const int conversations = qBound(0, scale.conversations, users);
    const int archive = conversations > 0 ? qMax(1, scale.archiveMessages) : 0;
    auto archiveText = [this](const QString& from, const QString& to, const QString& text, qint64 step) {
        Message message;
        message.from = from;
        message.to = to;
        message.type = QStringLiteral("text");
        message.dataHex = QString::fromLatin1(text.toUtf8().toHex());
        message.uuid = QStringLiteral("scale-%1").arg(step);
        message.sendTime = timeAt(step);
        this->archive(message);
    };
    // The long conversation first (with the first generated user, both ways), then one message from each
    // further partner, so the list's newest entries are the short conversations.
    m_messages.reserve(m_messages.size() + archive + conversations);
    const QString longPartner = QString::number(firstUid);
    qint64 step = 0;
    for (int i = 0; i < archive; ++i, ++step) {
        const bool mine = i % 3 == 2;
        archiveText(mine ? owner : longPartner, mine ? longPartner : owner,
                    QStringLiteral("消息 %1").arg(i + 1), step);
    }
    for (int i = 1; i < conversations; ++i, ++step) {
        archiveText(QString::number(firstUid + i), owner, QStringLiteral("你好 %1").arg(i), step);
    }
    // Generated history counts as read.
    for (int i = 0; i < conversations; ++i) {
        m_readUpTo[owner][QString::number(firstUid + i)] = m_messages.size();
    }
}

}  // namespace devoa
