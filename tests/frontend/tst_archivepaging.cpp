// The real front end on the real back end against a fake OA server with a long archive: the open
// conversation shows the newest page, scrolling to the top fetches the page before the oldest message
// while a busy indicator shows, the rows on screen stay where they were, no message comes twice across a
// page border, and paging stops at the start of the history.
#include <QJSValue>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUrlQuery>
#include <QtTest>

#include "app/startup.h"
#include "support/fakeoaserver.h"
#include "support/testenvironment.h"

namespace {

constexpr int kPageSize = 50;

QVariant plain(QVariant value) {
    if (value.userType() == qMetaTypeId<QJSValue>()) {
        return value.value<QJSValue>().toVariant();
    }
    return value;
}

// How the fake archive answers "before".
// How the fake archive answers "before"; HidesAPage pages like Exclusive but m80 to m129, a whole page, are
// of a type the client does not show.
enum class Paging { Exclusive, RepeatsBorder, IgnoresBefore, HidesAPage };

bool hidden(Paging paging, int message) {
    return paging == Paging::HidesAPage && message >= 80 && message < 130;
}

}  // namespace

Q_DECLARE_METATYPE(Paging)

class TestArchivePaging : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void scrollingUpPagesBackToTheStart_data();
    void scrollingUpPagesBackToTheStart();

private:
    QObject* chats() const { return m_session->property("chats").value<QObject*>(); }
    QObject* account() const { return m_session->property("account").value<QObject*>(); }
    QVariant call(QObject* target, const char* function, const QVariant& a = {}, const QVariant& b = {});
    FakeOaReply page(const FakeOaRequest& request);
    int rows() const { return m_list->property("count").toInt(); }
    QString uuidAt(int row) const;
    // The uuid of the row at the top of the view and its distance from the view's top.
    QPair<QString, qreal> topRow();
    qreal screenYOf(const QString& uuid);

    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow* m_window = nullptr;
    QObject* m_session = nullptr;
    QQuickItem* m_list = nullptr;
    FakeOaServer m_server;
    Paging m_paging = Paging::Exclusive;
    int m_archive = 0;
    QList<QUrlQuery> m_asked;
};

QVariant TestArchivePaging::call(QObject* target, const char* function, const QVariant& a,
                                 const QVariant& b) {
    QVariant result;
    const bool invoked =
        b.isValid() ? QMetaObject::invokeMethod(target, function, Q_RETURN_ARG(QVariant, result),
                                                Q_ARG(QVariant, a), Q_ARG(QVariant, b))
        : a.isValid()
            ? QMetaObject::invokeMethod(target, function, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, a))
            : QMetaObject::invokeMethod(target, function, Q_RETURN_ARG(QVariant, result));
    if (!invoked) {
        qWarning("%s could not be called", function);
    }
    return plain(result);
}

// Messages m0 (oldest) to m<archive - 1>, ten minutes apart, so pages cross days; newest limit before
// "before", oldest first.
FakeOaReply TestArchivePaging::page(const FakeOaRequest& request) {
    const QUrlQuery query(QString::fromUtf8(request.query));
    m_asked.append(query);
    int end = m_archive;
    const QString before = query.queryItemValue(QStringLiteral("before"));
    if (!before.isEmpty() && m_paging != Paging::IgnoresBefore) {
        end = before.midRef(1).toInt() + (m_paging == Paging::RepeatsBorder ? 1 : 0);
    }
    const int limit = query.queryItemValue(QStringLiteral("limit")).toInt();
    const QString peer = query.queryItemValue(QStringLiteral("with"));
    QJsonArray messages;
    for (int i = qMax(0, end - limit); i < end; ++i) {
        messages.append(
            QJsonObject{{"from", i % 3 == 0 ? QStringLiteral("1") : peer},
                        {"fromName", i % 3 == 0 ? "Ann" : "Bo"},
                        {"to", i % 3 == 0 ? peer : QStringLiteral("1")},
                        {"kind", "user"},
                        {"type", hidden(m_paging, i) ? "sticker" : "text"},
                        {"data", QString::fromLatin1(QStringLiteral("第 %1 条").arg(i).toUtf8().toHex())},
                        {"uuid", QStringLiteral("m%1").arg(i)},
                        {"send_time", QString::number(1704067200 + qint64(i) * 600)}});
    }
    FakeOaReply reply = FakeOaReply::json(
        QJsonDocument(QJsonObject{{"flag", true}, {"messages", messages}}).toJson(QJsonDocument::Compact));
    // Long enough to see the busy indicator.
    reply.delayMs = before.isEmpty() ? 0 : 150;
    return reply;
}

QString TestArchivePaging::uuidAt(int row) const {
    QVariant values;
    QMetaObject::invokeMethod(m_list->property("model").value<QObject*>(), "get",
                              Q_RETURN_ARG(QVariant, values), Q_ARG(int, row));
    return values.toMap().value(QStringLiteral("uuid")).toString();
}

QPair<QString, qreal> TestArchivePaging::topRow() {
    const qreal contentY = m_list->property("contentY").toReal();
    for (qreal y = contentY; y < contentY + m_list->height(); y += 1) {
        int row = -1;
        QMetaObject::invokeMethod(m_list, "indexAt", Q_RETURN_ARG(int, row),
                                  Q_ARG(qreal, m_list->width() / 2), Q_ARG(qreal, y));
        if (row >= 0) {
            const QString uuid = uuidAt(row);
            return {uuid, screenYOf(uuid)};
        }
    }
    return {};
}

qreal TestArchivePaging::screenYOf(const QString& uuid) {
    QObject* model = m_list->property("model").value<QObject*>();
    int row = -1;
    QMetaObject::invokeMethod(model, "rowOf", Q_RETURN_ARG(int, row), Q_ARG(QString, uuid));
    QQuickItem* item = nullptr;
    QMetaObject::invokeMethod(m_list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, row));
    return item ? item->y() - m_list->property("contentY").toReal() : -1e9;
}

void TestArchivePaging::initTestCase() {
    qRegisterMetaType<Paging>();
    QVERIFY(m_server.start());
    m_server.setHandler([this](const FakeOaRequest& request) {
        return request.path == "/messages" ? page(request) : FakeOaReply::json(R"({"flag":true})");
    });
    registerCreatableTypes();
    m_engine = std::make_unique<QQmlApplicationEngine>();
    publishBackEnd(m_engine->rootContext());
    m_engine->load(QStringLiteral(BRIMLO_SOURCE_DIR "/qml/main.qml"));
    QVERIFY(!m_engine->rootObjects().isEmpty());
    m_window = qobject_cast<QQuickWindow*>(m_engine->rootObjects().first());
    QVERIFY(m_window);
    m_session = m_window->findChild<QObject*>(QStringLiteral("session"));
    QVERIFY(m_session);
    m_window->resize(900, 700);
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

void TestArchivePaging::cleanupTestCase() {
    m_engine.reset();
}

void TestArchivePaging::scrollingUpPagesBackToTheStart_data() {
    QTest::addColumn<QString>("peer");  // a conversation of its own for each row
    QTest::addColumn<Paging>("paging");
    QTest::addColumn<int>("archive");
    QTest::addColumn<int>("shown");  // rows once the start is reached
    QTest::newRow("pages end short") << "11" << Paging::Exclusive << 230 << 230;
    QTest::newRow("pages end full, then empty") << "12" << Paging::Exclusive << 200 << 200;
    QTest::newRow("each page repeats its border message") << "13" << Paging::RepeatsBorder << 230 << 230;
    QTest::newRow("archive answers the newest page again")
        << "14" << Paging::IgnoresBefore << 230 << kPageSize;
    QTest::newRow("history within the first page") << "15" << Paging::Exclusive << 12 << 12;
    QTest::newRow("a page with nothing to show") << "16" << Paging::HidesAPage << 230 << 180;
}

void TestArchivePaging::scrollingUpPagesBackToTheStart() {
    QFETCH(QString, peer);
    QFETCH(Paging, paging);
    QFETCH(int, archive);
    QFETCH(int, shown);
    m_paging = paging;
    m_archive = archive;
    m_asked.clear();
    // Logged in as user 1 on the fake server.
    QObject* account = this->account();
    account->setProperty("me", QVariantMap{{"uid", "1"},
                                           {"oid", "2"},
                                           {"name", "Ann"},
                                           {"login", "ann"},
                                           {"account", "2pq1"},
                                           {"signature", ""},
                                           {"department", ""}});
    account->setProperty("oaBaseUrl", m_server.baseUrl());
    account->setProperty("sessionId", QStringLiteral("5e55105e"));
    account->setProperty("state", QStringLiteral("in"));
    QObject* panel = m_window->findChild<QObject*>(QStringLiteral("mainWindow"));
    QVERIFY(panel);
    QMetaObject::invokeMethod(panel, "open", Q_ARG(QVariant, peer), Q_ARG(QVariant, QStringLiteral("user")),
                              Q_ARG(QVariant, QStringLiteral("Bo")));
    m_list = m_window->findChild<QQuickItem*>(QStringLiteral("messageList"));
    QVERIFY(m_list);
    QQuickItem* busy = m_window->findChild<QQuickItem*>(QStringLiteral("olderMessagesBusy"));
    QVERIFY(busy);

    // The newest page, the view at its end.
    QTRY_COMPARE(rows(), qMin(archive, kPageSize));
    QCOMPARE(m_asked.size(), 1);
    QVERIFY(!m_asked.first().hasQueryItem(QStringLiteral("before")));
    QCOMPARE(m_asked.first().queryItemValue(QStringLiteral("limit")), QString::number(kPageSize));
    QTRY_VERIFY(m_list->property("atYEnd").toBool() &&
                m_list->property("contentHeight").toReal() > m_list->height());

    for (int step = 0; step < archive / kPageSize + 3 && !call(chats(), "historyComplete", peer).toBool();
         ++step) {
        const int asked = m_asked.size();
        const int before = rows();
        const QString oldest = uuidAt(0);
        // The user has scrolled up to the top.
        m_list->setProperty("stickToEnd", false);
        m_list->setProperty("contentY", m_list->property("originY"));
        QTRY_COMPARE(m_asked.size(), asked + 1);
        QCOMPARE(m_asked.last().queryItemValue(QStringLiteral("before")), oldest);
        QCOMPARE(m_asked.last().queryItemValue(QStringLiteral("with")), peer);
        QVERIFY(busy->isVisible());
        const QPair<QString, qreal> anchor = topRow();
        QVERIFY(!anchor.first.isEmpty());
        QTRY_VERIFY(!busy->isVisible());
        if (rows() == before) {
            continue;
        }
        // The row that was at the top is where it was; the new rows are above it.
        QTRY_VERIFY2(qAbs(screenYOf(anchor.first) - anchor.second) < 1.5,
                     qPrintable(QStringLiteral("%1 moved from %2 to %3")
                                    .arg(anchor.first)
                                    .arg(anchor.second)
                                    .arg(screenYOf(anchor.first))));
    }
    QVERIFY(call(chats(), "historyComplete", peer).toBool());
    QCOMPARE(rows(), shown);
    // Once at the start, the top asks for nothing more.
    const int asked = m_asked.size();
    m_list->setProperty("contentY", m_list->property("originY").toReal() + 1);
    m_list->setProperty("contentY", m_list->property("originY"));
    QVERIFY(!call(chats(), "loadOlder", peer).toBool());
    QCOMPARE(m_asked.size(), asked);

    // Every message once, oldest first.
    const QVariantList messages = call(chats(), "messagesOf", peer).toList();
    QCOMPARE(messages.size(), shown);
    QStringList expected;
    for (int i = 0; i < archive; ++i) {
        if (!hidden(paging, i)) {
            expected << QStringLiteral("m%1").arg(i);
        }
    }
    expected = expected.mid(expected.size() - shown);
    for (int i = 0; i < shown; ++i) {
        QCOMPARE(messages.at(i).toMap().value("uuid").toString(), expected.at(i));
    }
}

BRIMLO_TEST_MAIN(TestArchivePaging)
#include "tst_archivepaging.moc"
