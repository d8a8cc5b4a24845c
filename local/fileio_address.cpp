/*
 * Reads the configured login address, resolves it to an IP address and checks dotted IPv4 text.
 * getDNSFromFile reads the settings again on each call and leaves its result in strDns. The
 * blocking lookup in getIPFromDNS and the lookup result handed to slot_get_ip both end in
 * takeAddresses and so share strIp. A lookup that brings no address leaves the last one found
 * there.
 */
#include <QDebug>
#include <QHostAddress>
#include <climits>

#include "local/fileio.h"
#include "local/logging.h"

namespace {

const QString loginGroup = QStringLiteral("login");

// Keeps the text of every address found; the last one wins, an empty list changes nothing.
void takeAddresses(const QHostInfo& info, QString& strIp) {
    const QList<QHostAddress> addresses = info.addresses();
    for (const QHostAddress& address : addresses) {
        qCDebug(lcLocal).noquote() << "2 Found address suess:" << address.toString();
        strIp = address.toString();
    }
}

// Reads one decimal integer the way scanf's %d does: white space, an optional sign, digits.
// Returns false when no digit follows; values beyond int saturate.
bool scanInt(const char*& cursor, long long& value) {
    while (*cursor == ' ' || (*cursor >= '\t' && *cursor <= '\r')) {
        ++cursor;
    }
    bool negative = false;
    if (*cursor == '+' || *cursor == '-') {
        negative = *cursor == '-';
        ++cursor;
    }
    if (*cursor < '0' || *cursor > '9') {
        return false;
    }
    value = 0;
    while (*cursor >= '0' && *cursor <= '9') {
        // The test comes before the digit is added, so 2147483647 still takes one more digit and
        // value stays at or below 21474836479, well inside long long, however many digits follow.
        if (value <= INT_MAX) {
            value = value * 10 + (*cursor - '0');
        }
        ++cursor;
    }
    if (negative) {
        value = -value;
    }
    return true;
}

}  // namespace

QString FileIo::getDNSFromFile() {
    QString address = readIniFile(loginGroup, QStringLiteral("dnsip"));
    // A filled dnsip entry wins; useroutnetlogin is asked only without one.
    if (address.isEmpty()) {
        const QString choice = readIniFile(loginGroup, QStringLiteral("useroutnetlogin"));
        // Any choice other than "0" or "1", an empty one included, picks oatestnet.
        const QString key = choice == QLatin1String("0")   ? QStringLiteral("oainnet")
                            : choice == QLatin1String("1") ? QStringLiteral("oaoutnet")
                                                           : QStringLiteral("oatestnet");
        address = readIniFile(loginGroup, key);
    }
    if (address.contains(QLatin1String("http://"))) {
        address.remove(QStringLiteral("http://"));
        const int colon = address.lastIndexOf(QLatin1Char(':'));
        if (colon >= 0) {
            address.truncate(colon);
        }
    }
    strDns = address;
    return strDns;
}

QString FileIo::getIPFromDNS() {
    const QHostInfo info = QHostInfo::fromName(getDNSFromFile());
    qCDebug(lcLocal).noquote() << "login - dnsip" << readIniFile(loginGroup, QStringLiteral("dnsip"));
    if (info.error() != QHostInfo::NoError) {
        qCDebug(lcLocal).noquote() << "Lookup failed:" << info.errorString();
        return strIp;
    }
    takeAddresses(info, strIp);
    return strIp;
}

void FileIo::slot_get_ip(QHostInfo host_info) {
    if (host_info.error() != QHostInfo::NoError) {
        qCDebug(lcLocal).noquote() << "1 Lookup failed:" << host_info.errorString();
    }
    // Runs after a failed lookup too: with no addresses in host_info, the signal below carries the
    // strIp from before.
    takeAddresses(host_info, strIp);
    emit sigDomainResolutionOpenfire(strIp);
}

int FileIo::checkIP(QString strip) {
    const QByteArray bytes = strip.toLatin1();
    const char* cursor = bytes.constData();
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (*cursor != '.') {
                return -1;
            }
            ++cursor;
        }
        long long number = -1;
        if (!scanInt(cursor, number) || number < 0 || number > 255) {
            return -1;
        }
    }
    return 0;
}

void FileIo::setstrDns(QString str) {
    strDns = str;
    getDNSFromFile();
}

QString FileIo::getLoginAddress() {
    strLoginAddress = readIniFile(loginGroup, QStringLiteral("dnsip"));
    return strLoginAddress;
}
