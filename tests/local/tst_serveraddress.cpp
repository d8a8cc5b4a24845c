/*
 * Checks how a FileIo turns the stored login settings into a host, resolves that host to an
 * address, and recognises IPv4 text. The address tests pass their input through setting.ini: a
 * helper writes the keys, then a fresh FileIo reads them and leaves its results in strDns,
 * strLoginAddress and strIp. The lookup tests rely on strIp keeping its earlier value when
 * resolution gives nothing. Since the file is shared state, init() deletes it before each test
 * function and data row.
 */
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QHostInfo>
#include <QSignalSpy>
#include <QtTest>

#include "local/fileio.h"
#include "support/testenvironment.h"

namespace {

// Writes through a temporary FileIo, so the instance under test has to get the value from the
// stored settings and not from its own members.
void writeLogin(const QString& key, const QString& value) {
    FileIo().writeIniFile(QStringLiteral("login"), key, value);
}

}  // namespace

class TestServerAddress : public QObject {
    Q_OBJECT
private slots:
    // The folder is made first so that the later writes have somewhere to go. Removing the file
    // keeps one row's keys out of the next, and leaves failedLookupKeepsPreviousAddress() with no
    // configured host.
    void init() {
        QDir().mkpath(testenv::dataFolder());
        QFile::remove(testenv::dataFolder() + QStringLiteral("/setting.ini"));
    }

    void derivesHost_data() {
        QTest::addColumn<QString>("dnsip");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("inner");
        QTest::addColumn<QString>("outer");
        QTest::addColumn<QString>("test");
        QTest::addColumn<QString>("expected");
        // A null string, which is written as an empty setting. QCOMPARE treats null and empty
        // QStrings as equal, so the raw address can still be compared with it.
        const QString none;
        QTest::newRow("http-port-path")
            << "http://oa.brimlo.test:8080/oa/login" << none << none << none << none << "oa.brimlo.test";
        QTest::newRow("https-kept-whole") << "https://oa.brimlo.test:8443/oa" << none << none << none << none
                                          << "https://oa.brimlo.test:8443/oa";
        // Without a port there is no colon to cut at, so the path stays in the result.
        QTest::newRow("http-no-port")
            << "http://oa.brimlo.test/oa" << none << none << none << none << "oa.brimlo.test/oa";
        QTest::newRow("no-scheme-kept")
            << "oa.brimlo.test:8080" << none << none << none << none << "oa.brimlo.test:8080";
        QTest::newRow("every-http-removed")
            << "http://http://10.1.1.1:80" << none << none << none << none << "10.1.1.1";
        // A dnsip that is set takes precedence even though choice "1" selects a filled outer
        // address.
        QTest::newRow("dnsip-wins") << "http://10.9.9.9:80"
                                    << "1" << none << "http://10.2.2.2:80" << none << "10.9.9.9";
        // With dnsip empty, the choice picks the address: "0" the inner one, "1" the outer one,
        // anything else the test one. The three addresses differ in their last number, so the
        // result shows which was taken.
        QTest::newRow("inner") << none << "0"
                               << "http://10.0.0.1:80"
                               << "http://10.0.0.2:80"
                               << "http://10.0.0.3:80"
                               << "10.0.0.1";
        QTest::newRow("outer") << none << "1"
                               << "http://10.0.0.1:80"
                               << "http://10.0.0.2:80"
                               << "http://10.0.0.3:80"
                               << "10.0.0.2";
        QTest::newRow("test-when-choice-empty") << none << none << "http://10.0.0.1:80"
                                                << "http://10.0.0.2:80"
                                                << "http://10.0.0.3:80"
                                                << "10.0.0.3";
        // The leading blank matters: the choice is compared untrimmed, so " 1" is not "1" and the
        // test address is used.
        QTest::newRow("test-when-choice-other") << none << " 1"
                                                << "http://10.0.0.1:80"
                                                << "http://10.0.0.2:80"
                                                << "http://10.0.0.3:80"
                                                << "10.0.0.3";
        // The selected address is empty too, and the result is an empty host, not an error.
        QTest::newRow("nothing-configured") << none << "1" << none << none << none << "";
    }
    void derivesHost() {
        QFETCH(QString, dnsip);
        QFETCH(QString, choice);
        QFETCH(QString, inner);
        QFETCH(QString, outer);
        QFETCH(QString, test);
        QFETCH(QString, expected);
        writeLogin(QStringLiteral("dnsip"), dnsip);
        writeLogin(QStringLiteral("useroutnetlogin"), choice);
        writeLogin(QStringLiteral("oainnet"), inner);
        writeLogin(QStringLiteral("oaoutnet"), outer);
        writeLogin(QStringLiteral("oatestnet"), test);
        // Created after the five writes, so the settings are complete whenever it reads them.
        FileIo fileIo;
        QCOMPARE(fileIo.getDNSFromFile(), expected);
        QCOMPARE(fileIo.strDns, expected);
        // The raw setting, without fallback to the network addresses and without trimming.
        QCOMPARE(fileIo.getLoginAddress(), dnsip);
        QCOMPARE(fileIo.strLoginAddress, dnsip);
    }

    // The argument does not end up in strDns: the setter leaves the host derived from the stored
    // dnsip there.
    void setstrDnsKeepsDerivedHost() {
        writeLogin(QStringLiteral("dnsip"), QStringLiteral("http://oa.brimlo.test:8080/oa"));
        FileIo fileIo;
        fileIo.setstrDns(QStringLiteral("something.else"));
        QCOMPARE(fileIo.strDns, QStringLiteral("oa.brimlo.test"));
    }

    // No getDNSFromFile() call comes first, so the lookup has to derive the host from the settings
    // itself. A literal address needs no name server.
    void lookupOfLiteral() {
        writeLogin(QStringLiteral("dnsip"), QStringLiteral("http://127.0.0.1:8080/oa"));
        FileIo fileIo;
        QCOMPARE(fileIo.getIPFromDNS(), QStringLiteral("127.0.0.1"));
        QCOMPARE(fileIo.strIp, QStringLiteral("127.0.0.1"));
    }

    // A name may resolve to several addresses, and the last in the list is expected. The test does
    // its own lookup to learn that list, since the addresses of localhost depend on the machine.
    void lookupKeepsLastAddress() {
        writeLogin(QStringLiteral("dnsip"), QStringLiteral("localhost"));
        const QList<QHostAddress> addresses = QHostInfo::fromName(QStringLiteral("localhost")).addresses();
        if (addresses.isEmpty()) {
            QSKIP("localhost does not resolve here");
        }
        QCOMPARE(FileIo().getIPFromDNS(), addresses.last().toString());
    }

    // No dnsip is stored here, so the lookup has no host to resolve. The address set beforehand
    // must be returned. An announced message that does not arrive fails the test, so the log line
    // is checked as well.
    void failedLookupKeepsPreviousAddress() {
        FileIo fileIo;
        fileIo.strIp = QStringLiteral("10.3.3.3");
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^Lookup failed: ")));
        QCOMPARE(fileIo.getIPFromDNS(), QStringLiteral("10.3.3.3"));
    }

    void lookupResult_data() {
        QTest::addColumn<int>("error");
        QTest::addColumn<QStringList>("addresses");
        QTest::addColumn<QString>("expected");
        QTest::newRow("two-addresses-last-wins")
            << int(QHostInfo::NoError) << QStringList{"10.0.0.1", "10.0.0.2"} << "10.0.0.2";
        QTest::newRow("failure-keeps-previous")
            << int(QHostInfo::HostNotFound) << QStringList() << "10.9.9.9";
        // Success with no addresses is a separate case from an error, and taking the last element
        // of an empty list would be invalid.
        QTest::newRow("empty-list-keeps-previous") << int(QHostInfo::NoError) << QStringList() << "10.9.9.9";
    }
    void lookupResult() {
        QFETCH(int, error);
        QFETCH(QStringList, addresses);
        QFETCH(QString, expected);
        // The result is built by hand and passed straight to the slot, so neither the network nor
        // an event loop is involved.
        QHostInfo info;
        info.setError(QHostInfo::HostInfoError(error));
        QList<QHostAddress> hostAddresses;
        for (const QString& address : addresses) {
            hostAddresses << QHostAddress(address);
        }
        info.setAddresses(hostAddresses);
        FileIo fileIo;
        fileIo.strIp = QStringLiteral("10.9.9.9");
        QSignalSpy spy(&fileIo, &FileIo::sigDomainResolutionOpenfire);
        fileIo.slot_get_ip(info);
        // One signal is expected in the failure rows too. It then carries the kept address,
        // 10.9.9.9.
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), expected);
        QCOMPARE(fileIo.strIp, expected);
    }

    void checkIP_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");
        QTest::newRow("dotted") << "192.168.1.10" << 0;
        QTest::newRow("lowest") << "0.0.0.0" << 0;
        QTest::newRow("highest") << "255.255.255.255" << 0;
        // Only the start of the text has to be an address; what follows the fourth number is
        // ignored.
        QTest::newRow("port-follows") << "10.0.0.1:5222" << 0;
        QTest::newRow("text-follows") << "10.0.0.1abc" << 0;
        // Blanks and a sign may precede a number, but a blank between a number and its dot is
        // refused, as "space-before-dot" shows.
        QTest::newRow("leading-space") << "  10.0.0.1" << 0;
        QTest::newRow("space-after-dot") << "10. 0. 0. 1" << 0;
        QTest::newRow("plus-sign") << "+10.0.0.1" << 0;
        // The range 0 to 255 applies to the value, and minus zero is 0.
        QTest::newRow("minus-zero") << "-0.0.0.1" << 0;
        QTest::newRow("over-255") << "10.0.256.1" << -1;
        QTest::newRow("negative") << "10.0.0.-1" << -1;
        QTest::newRow("three-numbers") << "10.0.1" << -1;
        QTest::newRow("space-before-dot") << "10 .0.0.1" << -1;
        QTest::newRow("letters") << "oa.brimlo.test" << -1;
        QTest::newRow("empty") << "" << -1;
        // This number is too large even for 64 bits, so it must be refused and not wrap round into
        // the valid range.
        QTest::newRow("huge-number") << "99999999999999999999.0.0.1" << -1;
        // The explicit length of 9 keeps the zero byte and the text after it in the string;
        // without it the conversion would stop at "10.0".
        QTest::newRow("nul-inside") << QString::fromUtf8("10.0\0.0.1", 9) << -1;
        QTest::newRow("url") << "http://10.0.0.1" << -1;
    }
    void checkIP() {
        QFETCH(QString, text);
        QFETCH(int, expected);
        QCOMPARE(FileIo().checkIP(text), expected);
    }
};

BRIMLO_TEST_MAIN(TestServerAddress)
#include "tst_serveraddress.moc"
