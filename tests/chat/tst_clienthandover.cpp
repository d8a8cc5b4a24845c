// The IM client reaches one-to-one chat from LoginServer by itself, and the front end can pass it from
// object to object as an opaque value.
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QtTest>

#include "chat/singlechat.h"
#include "chat/talkroomintface.h"
#include "im/loginserver.h"
#include "support/prosodyfixture.h"
#include "support/testenvironment.h"

class TestClientHandover : public QObject {
    Q_OBJECT
    QQmlEngine engine;
    LoginServer* server = LoginServer::getInstance();
    SingleChat* chat = SingleChat::getInstance();

    // Runs a front-end expression; fails the test on a script error.
    QVariant run(const QString& script) {
        QQmlExpression expression(engine.rootContext(), nullptr, script);
        const QVariant result = expression.evaluate();
        if (expression.hasError()) {
            QTest::qFail(qPrintable(expression.error().toString()), __FILE__, __LINE__);
        }
        return result;
    }

    // A login to a port where nothing listens: the client is built and current, its connection refused.
    void loginWithoutServer() {
        server->loginSeverfunction(QStringLiteral("1"), QStringLiteral("pw"), QStringLiteral("127.0.0.1"),
                                   QStringLiteral("127.0.0.1"), QString::number(ProsodyFixture::freePort()),
                                   QStringLiteral("7"));
    }

private slots:
    void initTestCase() {
        engine.rootContext()->setContextProperty(QStringLiteral("loginServer"), server);
        engine.rootContext()->setContextProperty(QStringLiteral("singleChat"), chat);
        engine.rootContext()->setContextProperty(QStringLiteral("talkRoomIntface"),
                                                 TalkRoomIntface::_sgetInstance());
    }

    void everyBuiltClientReachesOneToOneChat() {
        QCOMPARE(chat->getPClient(), nullptr);
        loginWithoutServer();
        gloox::Client* first = server->getPLoginClient();
        QVERIFY(first != nullptr);
        QCOMPARE(chat->getPClient(), first);
        server->reloginSever();
        QVERIFY(server->getPLoginClient() != first);
        QCOMPARE(chat->getPClient(), server->getPLoginClient());
    }

    void frontEndPassesTheClientOn() {
        chat->setPClient(nullptr);
        const QVariant client = run(QStringLiteral("loginServer.getPLoginClient()"));
        QCOMPARE(client.value<gloox::Client*>(), server->getPLoginClient());
        run(QStringLiteral("singleChat.setPClient(loginServer.getPLoginClient())"));
        QCOMPARE(chat->getPClient(), server->getPLoginClient());
        QCOMPARE(run(QStringLiteral("singleChat.getPClient()")).value<gloox::Client*>(), chat->getPClient());
        // The room facade takes the same value.
        run(QStringLiteral("talkRoomIntface.setPClient(singleChat.getPClient())"));
        server->logoutServer();
    }
};

BRIMLO_TEST_MAIN(TestClientHandover)
#include "tst_clienthandover.moc"
