#include <QTcpServer>
#include <QtTest>

#include "im/loginserver.h"
#include "support/imclientfixture.h"
#include "support/prosodyfixture.h"
#include "support/testenvironment.h"

// The throwaway server other tests rely on: busy ports, restarts with the same accounts, stopping.
class TestProsodyFixture : public QObject {
    Q_OBJECT
    ImClientFixture im;  // logs in as its own users here, but ends the run logged out

private slots:
    void busyPortIsReported() {
        QTcpServer occupant;
        QVERIFY(occupant.listen(QHostAddress::LocalHost, 0));
        ProsodyFixture prosody;
        QVERIFY(!prosody.start(occupant.serverPort()));
        QCOMPARE(prosody.lastError(), QStringLiteral("port busy"));
        QVERIFY(!prosody.isRunning());
    }

    void restartKeepsPortAndAccounts() {
        ProsodyFixture prosody;
        QVERIFY2(prosody.start(), qPrintable(prosody.lastError()));
        QVERIFY(prosody.createAccount(QStringLiteral("2pq57"), QStringLiteral("pw57")));
        const quint16 port = prosody.port();
        QVERIFY(prosody.restart());
        QCOMPARE(prosody.port(), port);
        QCOMPARE(qgetenv("BRIMLO_IM_CA_FILE"), QFile::encodeName(prosody.caFile()));

        LoginServer* server = LoginServer::getInstance();
        ImSignals seen(server);
        server->loginSeverfunction(QStringLiteral("57"), QStringLiteral("pw57"), QStringLiteral("im.example"),
                                   prosody.domain(), QString::number(port), QStringLiteral("2"));
        QTRY_VERIFY_WITH_TIMEOUT(seen.reasons.contains(connectedText()), 10000);

        // A killed server drops the connection and frees its port.
        prosody.kill();
        QTRY_VERIFY_WITH_TIMEOUT(seen.reasons.contains(failedText()), 10000);
        QVERIFY(!prosody.isRunning());
        QVERIFY(ProsodyFixture::portIsFree(port));
        server->logoutServer();
    }
};

BRIMLO_TEST_MAIN(TestProsodyFixture)
#include "tst_prosodyfixture.moc"
