// The development OA server. See docs/dev-oa-server.md.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QSaveFile>
#include <QTextStream>

#include "tools/devoa/accounts.h"
#include "tools/devoa/httpserver.h"
#include "tools/devoa/oaservice.h"

namespace {

// Literals are UTF-8, and makeDemoAccounts turns each entry into an account with a password of its
// own.
struct DemoPerson {
    const char* login;
    const char* uid;
    const char* name;
    const char* department;
};

const DemoPerson kDemoPeople[] = {
    {"zhangsan", "1", "张三", "研发部"},
    {"lisi", "2", "李四", "市场部"},
    {"wangwu", "3", "王五", "行政部"},
    {"zhaoliu", "4", "赵六", "财务部"},
};

// Builds the whole book in memory and saves it once at the end. The result is the exit code of the
// program: 0 when saved, 1 when the file cannot be written.
int makeDemoAccounts(const QString& path) {
    devoa::AccountBook book;
    QTextStream out(stdout);
    for (const DemoPerson& person : kDemoPeople) {
        // Fresh on each run, so making the file again changes the passwords of the same logins.
        const QString password = devoa::randomPassword();
        devoa::Account account;
        account.login = QString::fromUtf8(person.login);
        account.uid = QString::fromUtf8(person.uid);
        account.name = QString::fromUtf8(person.name);
        account.department = QString::fromUtf8(person.department);
        // The book gets only the hash; the line printed below is where the user learns the
        // password.
        account.passwordHash = devoa::hashPassword(password);
        book.accounts.append(account);
        out << account.login << ' ' << password << ' ' << account.name << '\n';
    }
    if (!book.save(path)) {
        QTextStream(stderr) << "cannot write " << path << '\n';
        return 1;
    }
    return 0;
}

// "n,m,k", or "default" or empty for the defaults; each count at most ten million.
bool parseScale(const QString& value, devoa::ScaleOrganisation* scale) {
    // Leaves *scale as the caller made it, so the defaults are those of a newly constructed
    // ScaleOrganisation.
    if (value.trimmed().isEmpty() || value == QLatin1String("default")) {
        return true;
    }
    const QStringList parts = value.split(QLatin1Char(','));
    if (parts.size() != 3) {
        return false;
    }
    // Collected apart from *scale, which is written only once all three are good: "5,x,7" fails at
    // the second count and changes nothing.
    int counts[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        counts[i] = parts.at(i).trimmed().toInt(&ok);
        // Zero is allowed, so "100,0,0" asks for users without conversations or archive messages.
        if (!ok || counts[i] < 0 || counts[i] > 10000000) {
            return false;
        }
    }
    *scale = devoa::ScaleOrganisation{counts[0], counts[1], counts[2]};
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Gui for the image readers only; never shows a window.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("brimlo_dev_oa"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Development OA server on 127.0.0.1. The IM password handed out at login is read from "
                       "BRIMLO_IM_REGISTRATION_PASSWORD."));
    parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port (0: any free one)."),
                                  QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption portFile(QStringLiteral("port-file"), QStringLiteral("Write the port here."),
                                      QStringLiteral("file"));
    const QCommandLineOption data(QStringLiteral("data"), QStringLiteral("Data folder (uploads)."),
                                  QStringLiteral("folder"));
    const QCommandLineOption accounts(QStringLiteral("accounts"), QStringLiteral("Accounts file (JSON)."),
                                      QStringLiteral("file"));
    const QCommandLineOption makeDemo(
        QStringLiteral("make-demo-accounts"),
        QStringLiteral("Write demo accounts with fresh passwords, print them, exit."),
        QStringLiteral("file"));
    const QCommandLineOption imPort(QStringLiteral("im-port"), QStringLiteral("IM server port for clients."),
                                    QStringLiteral("port"), QStringLiteral("5222"));
    const QCommandLineOption domain(QStringLiteral("xmpp-domain"), QStringLiteral("IM domain for clients."),
                                    QStringLiteral("domain"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption conference(QStringLiteral("conference-host"),
                                        QStringLiteral("Group-chat host for clients."),
                                        QStringLiteral("host"));
    const QCommandLineOption newest(QStringLiteral("newest-version"),
                                    QStringLiteral("Version reported by the version service."),
                                    QStringLiteral("version"), QStringLiteral("2020.01.15.1"));
    const QCommandLineOption scale(
        QStringLiteral("scale"),
        QStringLiteral("Also serve a generated organisation: users,conversations,archive messages "
                       "(default 10000,1000,100000; also BRIMLO_DEV_OA_SCALE)."),
        QStringLiteral("n,m,k"));
    parser.addOptions({port, portFile, data, accounts, makeDemo, imPort, domain, conference, newest, scale});
    // Prints the help or an error and exits by itself for --help or an unknown option, so the code
    // below sees only options that parsed.
    parser.process(app);

    QTextStream err(stderr);
    // Handled before the check for required options, because making accounts needs neither --data
    // nor --accounts.
    if (parser.isSet(makeDemo)) {
        return makeDemoAccounts(parser.value(makeDemo));
    }
    // Exit code 2 stands for bad options or input, here and below; 1 stands for a file or port
    // that could not be had.
    if (!parser.isSet(data) || !parser.isSet(accounts)) {
        err << "--data and --accounts are required (see --help)\n";
        return 2;
    }
    devoa::ServiceConfig config;
    QString error;
    if (!config.accounts.load(parser.value(accounts), &error)) {
        err << error << '\n';
        return 2;
    }
    config.dataFolder = parser.value(data);
    config.imPort = parser.value(imPort).toInt();
    // Read from the environment, not from an option, so it does not show in the command line. When
    // the variable is unset the password is empty.
    config.imPassword = QString::fromUtf8(qgetenv("BRIMLO_IM_REGISTRATION_PASSWORD"));
    config.xmppDomain = parser.value(domain);
    // Follows the chosen domain: with --xmpp-domain example.org and no --conference-host it
    // becomes conference.example.org.
    config.conferenceHost = parser.isSet(conference) ? parser.value(conference)
                                                     : QStringLiteral("conference.") + config.xmppDomain;
    config.newestVersion = parser.value(newest);

    // The service gets a copy of config, which is still read below for the spool folder. It is
    // created before the server, so it outlives the handler that refers to it.
    devoa::OaService service(config);
    // The option wins over the variable.
    QString scaleValue =
        parser.isSet(scale) ? parser.value(scale) : qEnvironmentVariable("BRIMLO_DEV_OA_SCALE");
    // A variable that is set but empty still asks for the generated organisation, with default
    // counts; without option and variable there is none.
    if (parser.isSet(scale) || qEnvironmentVariableIsSet("BRIMLO_DEV_OA_SCALE")) {
        devoa::ScaleOrganisation organisation;
        if (!parseScale(scaleValue, &organisation)) {
            err << "--scale takes three counts n,m,k (users, conversations, archive messages)\n";
            return 2;
        }
        service.addScaleOrganisation(organisation);
    }
    devoa::HttpServer server(
        [&service](const devoa::HttpRequest& request) { return service.handle(request); });
    // Spooled uploads lie under the data folder, apart from the finished files, which the service
    // keeps in its "files" folder.
    server.setSpoolFolder(config.dataFolder + QStringLiteral("/incoming"));
    if (!server.listen(QHostAddress::LocalHost, quint16(parser.value(port).toUInt()))) {
        err << "cannot listen on 127.0.0.1:" << parser.value(port) << '\n';
        return 1;
    }
    // The port is known only after listen, as --port 0 leaves the choice to the system. No request
    // can come in before the base URL is set, since sockets are served from app.exec.
    const QString baseUrl = QStringLiteral("http://127.0.0.1:%1").arg(server.port());
    service.setBaseUrl(baseUrl);
    if (parser.isSet(portFile)) {
        // QSaveFile writes to a temporary file and renames it on commit, so a script that waits
        // for the port file does not read a half-written number.
        QSaveFile file(parser.value(portFile));
        if (file.open(QIODevice::WriteOnly)) {
            file.write(QByteArray::number(server.port()) + '\n');
            file.commit();
        }
    }
    // Qt::endl flushes, so a process reading through a pipe sees the line at once, before the
    // event loop starts.
    QTextStream(stdout) << "brimlo_dev_oa listening on " << baseUrl << Qt::endl;
    return app.exec();
}
