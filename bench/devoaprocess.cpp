/*
 * Runs a server program as a child process and obtains a session from it over HTTP on loopback.
 * start() takes its steps in a fixed order because each needs the result of an earlier one:
 * makeAccounts() leaves the login and password, waitForPort() leaves the base URL, and logIn()
 * sends the former to the latter. A failed step ends start() with false, and a child that is
 * already running then stays until the destructor stops it.
 */
#include "bench/devoaprocess.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>
#include <QTimer>
#include <QUrlQuery>
#include <cstdio>

namespace benchsupport {

DevOaProcess::DevOaProcess(QString program, QString folder)
    : m_program(std::move(program)), m_folder(std::move(folder)) {}

// The child gets five seconds to end after terminate() and is killed only when that runs out. The
// second wait lets m_process see the exit before it is destroyed.
DevOaProcess::~DevOaProcess() {
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
}

bool DevOaProcess::start() {
    if (!QDir().mkpath(m_folder + QStringLiteral("/data")) || !makeAccounts()) {
        fprintf(stderr, "cannot make the demo accounts with %s\n", qPrintable(m_program));
        return false;
    }
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Nothing here reads the child's standard output, so it is discarded, while its error messages
    // still reach the bench's own standard error.
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.start(m_program, {QStringLiteral("--data"), m_folder + QStringLiteral("/data"),
                                QStringLiteral("--accounts"), m_folder + QStringLiteral("/accounts.json"),
                                QStringLiteral("--port-file"), m_folder + QStringLiteral("/port")});
    if (!m_process.waitForStarted(10000) || !waitForPort()) {
        fprintf(stderr, "the development OA server did not start\n");
        return false;
    }
    if (!logIn()) {
        fprintf(stderr, "cannot log in to the development OA server\n");
        return false;
    }
    return true;
}

// The first printed line is "<login> <password> <name>".
bool DevOaProcess::makeAccounts() {
    QProcess maker;
    maker.start(m_program,
                {QStringLiteral("--make-demo-accounts"), m_folder + QStringLiteral("/accounts.json")});
    if (!maker.waitForFinished(30000) || maker.exitStatus() != QProcess::NormalExit ||
        maker.exitCode() != 0) {
        return false;
    }
    // value() gives an empty item for a missing index, so empty or one-word output ends in false,
    // not in an out-of-range access. "u7 pw9 Demo User" gives login "u7" and password "pw9".
    const QList<QByteArray> first = maker.readAllStandardOutput().split('\n').value(0).split(' ');
    m_login = QString::fromUtf8(first.value(0));
    m_password = QString::fromUtf8(first.value(1));
    return !m_login.isEmpty() && !m_password.isEmpty();
}

bool DevOaProcess::waitForPort() {
    QFile portFile(m_folder + QStringLiteral("/port"));
    // Only the sleeps are counted: 10000 / 20 = 500 rounds, so about ten seconds.
    for (int waited = 0; waited < 10000; waited += 20) {
        if (portFile.open(QIODevice::ReadOnly)) {
            const int port = portFile.readAll().trimmed().toInt();
            m_baseUrl = QStringLiteral("http://127.0.0.1:%1").arg(port);
            return port > 0;
        }
        if (m_process.state() == QProcess::NotRunning) {
            return false;
        }
        QThread::msleep(20);
    }
    return false;
}

bool DevOaProcess::logIn() {
    QUrlQuery query;
    // Encoded beforehand because QUrlQuery would otherwise keep characters such as "+" or "%" with
    // their URL meaning; "a+b" goes out as "a%2Bb".
    query.addQueryItem(QStringLiteral("user"), QString::fromLatin1(QUrl::toPercentEncoding(m_login)));
    query.addQueryItem(QStringLiteral("password"), QString::fromLatin1(QUrl::toPercentEncoding(m_password)));
    QUrl url(m_baseUrl + QStringLiteral("/login"));
    url.setQuery(query);
    QNetworkAccessManager network;
    QNetworkReply* reply = network.get(QNetworkRequest(url));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Either the finished reply or this timer ends the loop below, so a silent server costs at
    // most 30 seconds.
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    QJsonParseError error;
    const QJsonObject object = QJsonDocument::fromJson(reply->readAll(), &error).object();
    reply->deleteLater();
    // A missing or non-string value becomes an empty session, which the next line reports as
    // failure along with a body that is not JSON.
    m_session = object.value(QStringLiteral("JSESSIONID1")).toString().toLatin1();
    return error.error == QJsonParseError::NoError && !m_session.isEmpty();
}

}  // namespace benchsupport
