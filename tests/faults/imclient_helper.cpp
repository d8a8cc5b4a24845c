// A second copy of the client for the fault tests: logs in through LoginServer and takes commands on
// standard input, one per line; reports on standard output, one line each:
//   in:  room <room jid> | chat <jid> <text> | roommsg <room jid> <text> | quit
//        typed <jid> <message type> <data> | roomtyped <room jid> <message type> <data>
//   out: connected | chat <sender id> <payload data> | room <payload data>
// Arguments: <organisation> <user id> <password> <server ip> <port> [<heartbeat interval ms>].
#include <unistd.h>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <cstdio>

#include "chat/singlechat.h"
#include "chat/talkroomintface.h"
#include "im/loginserver.h"
#include "local/fileio.h"

namespace {

void report(const QString& line) {
    printf("%s\n", line.toUtf8().constData());
    fflush(stdout);
}

// The payload's data text, or the body itself when it is no payload.
QString dataOf(const QString& body) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return body;
    }
    return document.object().value(QStringLiteral("data")).toString();
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 6) {
        return 2;
    }
    FileIo().IsIniPath();

    LoginServer* login = LoginServer::getInstance();
    QObject::connect(
        login, &LoginServer::clientConnected, &app, [] { report(QStringLiteral("connected")); },
        Qt::QueuedConnection);
    QObject::connect(SingleChat::getInstance(), &SingleChat::getSingleMsg, &app,
                     [](const QString& body, int gid) {
                         report(QStringLiteral("chat %1 %2").arg(gid).arg(dataOf(body)));
                     });
    QObject::connect(
        TalkRoomIntface::_sgetInstance(), &TalkRoomIntface::_sig_appendGroudMsg, &app,
        [](const QString& first, const QString& second) {
            report(QStringLiteral("room ") + dataOf(first.startsWith(QLatin1Char('{')) ? first : second));
        });

    auto perform = [&](const QString& line) {
        if (line == QLatin1String("quit")) {
            login->logoutServer();
            app.quit();
            return;
        }
        const QString command = line.section(QLatin1Char(' '), 0, 0);
        const QString target = line.section(QLatin1Char(' '), 1, 1);
        const QString text = line.section(QLatin1Char(' '), 2);
        if (command == QLatin1String("room")) {
            TalkRoomIntface::_sgetInstance()->_bAddGroudRoom(target, QString());
        } else if (command == QLatin1String("chat")) {
            SingleChat::getInstance()->sendMsg(0, text, target, text, false, QStringLiteral("helper"));
        } else if (command == QLatin1String("typed")) {
            // typed <jid> <message type> <data>: the data goes into the payload as given.
            SingleChat::getInstance()->sendMsg(text.section(QLatin1Char(' '), 0, 0).toInt(),
                                               text.section(QLatin1Char(' '), 1), target,
                                               QStringLiteral("typed"), false, QStringLiteral("helper"));
        } else if (command == QLatin1String("roomtyped")) {
            TalkRoomIntface::_sgetInstance()->sendGroudRoomMsg(
                text.section(QLatin1Char(' '), 0, 0).toInt(), text.section(QLatin1Char(' '), 1), target,
                QStringLiteral("helper"), QStringLiteral("room"), QStringLiteral("typed"));
        } else if (command == QLatin1String("roommsg")) {
            TalkRoomIntface::_sgetInstance()->sendGroudRoomMsg(0, text, target, QStringLiteral("helper"),
                                                               QStringLiteral("room"), text);
        }
    };
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[4096];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            perform(QStringLiteral("quit"));
            return;
        }
        pending.append(buffer, int(got));
        for (int end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            perform(QString::fromUtf8(pending.left(end)));
            pending.remove(0, end + 1);
        }
    });

    if (arguments.size() > 6) {
        login->setHeartBeatIntervalMs(arguments.at(6).toInt());
    }
    login->loginSeverfunction(arguments.at(2), arguments.at(3), arguments.at(4), arguments.at(4),
                              arguments.at(5), arguments.at(1));
    return app.exec();
}
