// A large organisation from the development OA server (10 000 users, 1 000 conversations, one conversation
// of 100 000 messages) shown by the real session objects and delegates of the front end (qml/session)
// against plain ListViews over plain ListModels with the same rows and fonts (bench/ScaleBaseline.qml).
// Every measurement runs in a fresh process, offscreen with the software renderer. Prints
// "scale <contacts ms> <baseline ms> <arrival ms> <baseline ms> <peak KiB> <baseline KiB>" (0 for a run
// that did not finish in three minutes). The first argument is the length of the long conversation; with
// "baseline-first" the baseline of each pair runs first.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkReply>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
#include <cstdio>

#include "app/startup.h"
#include "bench/benchsupport.h"
#include "bench/devoaprocess.h"

namespace {

// What a run of the QML side sees: the server's replies, the clock, and where to report.
class Probe : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString mode MEMBER m_mode CONSTANT)
    Q_PROPERTY(QString usersText MEMBER m_users CONSTANT)
    Q_PROPERTY(QString conversationsText MEMBER m_conversations CONSTANT)
    Q_PROPERTY(QString archivePageText MEMBER m_page CONSTANT)
    Q_PROPERTY(int archiveCount MEMBER m_archiveCount CONSTANT)
    Q_PROPERTY(int repeats MEMBER m_repeats CONSTANT)
    Q_PROPERTY(int scrollRows MEMBER m_scrollRows CONSTANT)

public:
    // Loads the three replies that main() saved in the folder under these same names. A file that
    // cannot be read leaves its text empty.
    Probe(QString mode, const QString& folder, int archiveCount) : m_mode(std::move(mode)) {
        m_users = read(folder + QStringLiteral("/users.json"));
        m_conversations = read(folder + QStringLiteral("/conversations.json"));
        m_page = read(folder + QStringLiteral("/page.json"));
        m_archiveCount = archiveCount;
        // The rows of the long conversation as the archive holds them, shaped like its page.
        const QJsonArray page =
            QJsonDocument::fromJson(m_page.toUtf8()).object().value(QStringLiteral("messages")).toArray();
        // Keeps one row of each kind as a template: the last one sent by user 1 and the last one
        // sent by anybody else. archiveItem() later changes only the fields that differ from
        // message to message.
        for (const QJsonValue& item : page) {
            const QJsonObject object = item.toObject();
            (object.value(QStringLiteral("from")).toString() == QLatin1String("1") ? m_mine : m_theirs) =
                object.toVariantMap();
        }
        // Started last, so now() does not include reading and parsing the replies.
        m_clock.start();
    }

    // Milliseconds with a fraction since the constructor ended; only differences between two calls
    // are of use as timings.
    Q_INVOKABLE double now() const { return m_clock.nsecsElapsed() / 1e6; }
    Q_INVOKABLE QString hexToText(const QString& hex) const {
        return QString::fromUtf8(QByteArray::fromHex(hex.toLatin1()));
    }
    // Message i (0 = oldest) of the long conversation, as the development OA server generates it.
    QJsonObject archiveItem(int i) const {
        // Every third message is the user's own. Message 2, for example, is built from m_mine with
        // the text 消息 3, the uuid scale-2 and the send time 1640001200, which is 2 * 600 s after
        // message 0.
        QVariantMap item = i % 3 == 2 ? m_mine : m_theirs;
        // The text travels as the hex digits of its UTF-8 bytes, the form hexToText() turns back.
        item[QStringLiteral("data")] =
            QString::fromLatin1(QStringLiteral("消息 %1").arg(i + 1).toUtf8().toHex());
        item[QStringLiteral("uuid")] = QStringLiteral("scale-%1").arg(i);
        item[QStringLiteral("send_time")] = QString::number(1640000000 + qint64(i) * 600);
        return QJsonObject::fromVariantMap(item);
    }
    // The archive's reply for the page of at most limit messages before message end, as its text.
    Q_INVOKABLE QString archivePage(int end, int limit) const {
        QJsonArray messages;
        // The end is exclusive and both bounds are clamped: end 100 with limit 30 gives messages
        // 70 to 99, end 20 with limit 30 gives 0 to 19, and end 0 gives an empty list. Messages
        // are in order from oldest to newest.
        for (int i = qMax(0, end - limit); i < qMin(end, m_archiveCount); ++i) {
            messages.append(archiveItem(i));
        }
        return QString::fromUtf8(
            QJsonDocument(QJsonObject{{QStringLiteral("flag"), true}, {QStringLiteral("messages"), messages}})
                .toJson(QJsonDocument::Compact));
    }
    Q_INVOKABLE void report(double value) { finish(QByteArray::number(value, 'f', 2)); }
    // Takes the middle of the sorted values, or the upper of the two middle ones when their number
    // is even: of 4 values it is the third. An empty list reports -1, which the parent process
    // treats as a failed run.
    Q_INVOKABLE void reportMedian(const QVariantList& values) {
        std::vector<double> sorted;
        for (const QVariant& value : values) {
            sorted.push_back(value.toDouble());
        }
        std::sort(sorted.begin(), sorted.end());
        report(sorted.empty() ? -1 : sorted[sorted.size() / 2]);
    }
    // VmHWM is the highest resident memory of the process so far, so it includes start-up and
    // loading, not just the last step.
    Q_INVOKABLE void reportPeak() { finish(QByteArray::number(benchsupport::statusKib("VmHWM"))); }
    // The exit code 1 makes measure() return -1 in the parent, and the reason reaches the parent's
    // standard error.
    Q_INVOKABLE void fail(const QString& why) {
        fprintf(stderr, "%s: %s\n", qPrintable(m_mode), qPrintable(why));
        QCoreApplication::exit(1);
    }

private:
    static QString read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // Ends the run with the one line that measure() looks for; the prefix must stay the same in
    // both places. It has to be called while app.exec() is running, because exit() has no effect
    // before that and the child would go on until the time limit.
    void finish(const QByteArray& value) {
        printf("result %s\n", value.constData());
        fflush(stdout);
        QCoreApplication::exit(0);
    }

    QString m_mode;
    QString m_users;
    QString m_conversations;
    QString m_page;
    int m_archiveCount = 0;
    int m_repeats = 31;
    int m_scrollRows = 48;
    // Template rows for archiveItem(): the user's own messages and those of others.
    QVariantMap m_mine;
    QVariantMap m_theirs;
    QElapsedTimer m_clock;
};

// The child's side of measure(). Its arguments are --child, mode, side, folder and archive count,
// at positions 1 to 5, and must be kept in step with the list passed there.
int runChild(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    // Declared before the engine and so destroyed after it: the QML objects can use the probe for
    // as long as they exist.
    Probe probe(arguments.value(2), arguments.value(4), arguments.value(5).toInt());
    registerCreatableTypes();
    QQmlApplicationEngine engine;
    // Must be set before load(), since bindings and start-up handlers may look up the probe while
    // the file is loading.
    engine.rootContext()->setContextProperty(QStringLiteral("probe"), &probe);
    const QString file = arguments.value(3) == QLatin1String("client") ? QStringLiteral("ScaleClient.qml")
                                                                       : QStringLiteral("ScaleBaseline.qml");
    engine.load(QUrl::fromLocalFile(QStringLiteral(BRIMLO_SOURCE_DIR "/bench/") + file));
    // A QML file that does not load leaves no root object; without this check the event loop would
    // run with nothing to end it.
    if (engine.rootObjects().isEmpty()) {
        return 1;
    }
    return app.exec();
}

// Waits for the reply in a local event loop, so calls run one after another. A request that brings
// no data returns an empty body, which save() refuses.
QByteArray fetch(QNetworkAccessManager& network, const QString& url, const QByteArray& session) {
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::CookieHeader,
                      QVariant::fromValue(QList<QNetworkCookie>{QNetworkCookie("JSESSIONID1", session)}));
    QNetworkReply* reply = network.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const QByteArray body = reply->readAll();
    reply->deleteLater();
    return body;
}

// Counts an empty reply or a short write as a failure, so that no child starts on incomplete data.
bool save(const QString& path, const QByteArray& data) {
    QFile file(path);
    return !data.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// Limit for a single child process, not for the whole benchmark.
constexpr int kChildLimitMs = 180000;

// One measurement in a process of its own; 0 when it did not finish in time, negative when it failed.
double measure(const QString& mode, const QString& side, const QString& folder, int archiveCount) {
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    child.setProcessEnvironment(environment);
    // Only standard output is captured for the result; the child's messages appear directly on
    // this process's standard error.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--child"), mode, side, folder, QString::number(archiveCount)});
    if (!child.waitForFinished(kChildLimitMs)) {
        fprintf(stderr, "%s %s did not finish in %d s\n", qPrintable(mode), qPrintable(side),
                kChildLimitMs / 1000);
        child.kill();
        // Waits for the killed process to be gone, so that it does not take time or memory from
        // the next measurement.
        child.waitForFinished();
        return 0;
    }
    if (child.exitCode() != 0) {
        fprintf(stderr, "%s %s failed\n", qPrintable(mode), qPrintable(side));
        return -1;
    }
    // Other output may stand around the result, so the first line with the prefix is used and its
    // 7 characters are cut off: "result 12.34" gives 12.34. Without such a line the run counts as
    // failed.
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        if (line.startsWith("result ")) {
            return line.mid(7).toDouble();
        }
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    // Stands before the branch because the child processes, which show the QML, come through here
    // too.
    Q_INIT_RESOURCE(icons);
    // Decided before any application object exists: a process can have only one, and the child
    // needs a QGuiApplication while the parent does without a GUI.
    if (argc > 1 && qstrcmp(argv[1], "--child") == 0) {
        return runChild(argc, argv);
    }
    QCoreApplication app(argc, argv);
    const bool baselineFirst = app.arguments().contains(QStringLiteral("baseline-first"));
    // At least 200 messages. A missing first argument, or one that is not a number, reads as 0 and
    // so gives 200 too.
    const int archiveCount = qMax(200, app.arguments().value(1).toInt());
    QTemporaryDir folder;
    // Set before the server is started, because a process receives its environment at its start.
    qputenv("BRIMLO_DEV_OA_SCALE", QByteArray("10000,1000,") + QByteArray::number(archiveCount));
    benchsupport::DevOaProcess server(QStringLiteral(BRIMLO_DEV_OA), folder.path() + QStringLiteral("/oa"));
    if (!server.start()) {
        return 1;
    }
    QNetworkAccessManager network;
    const QByteArray conversations =
        fetch(network, server.baseUrl() + QStringLiteral("/conversations"), server.session());
    const QJsonArray list =
        QJsonDocument::fromJson(conversations).object().value(QStringLiteral("conversations")).toArray();
    // The last conversation listed is taken as the long one, and its messages supply the template
    // rows.
    const QString longest = list.last().toObject().value(QStringLiteral("id")).toString();
    if (!save(folder.path() + QStringLiteral("/users.json"),
              fetch(network, server.baseUrl() + QStringLiteral("/users"), server.session())) ||
        !save(folder.path() + QStringLiteral("/conversations.json"), conversations) ||
        !save(folder.path() + QStringLiteral("/page.json"),
              fetch(network, server.baseUrl() + QStringLiteral("/messages?with=") + longest,
                    server.session()))) {
        fprintf(stderr, "no replies from the development OA server\n");
        return 1;
    }

    QList<double> values;
    // The order of the modes fixes the places in values: contacts fill 0 and 1, arrival 2 and 3,
    // history 4 and 5, with the client first in each pair whichever side ran first.
    for (const char* mode : {"contacts", "arrival", "history"}) {
        double client = 0;
        double baseline = 0;
        if (baselineFirst) {
            baseline =
                measure(QString::fromLatin1(mode), QStringLiteral("baseline"), folder.path(), archiveCount);
            client =
                measure(QString::fromLatin1(mode), QStringLiteral("client"), folder.path(), archiveCount);
        } else {
            client =
                measure(QString::fromLatin1(mode), QStringLiteral("client"), folder.path(), archiveCount);
            baseline =
                measure(QString::fromLatin1(mode), QStringLiteral("baseline"), folder.path(), archiveCount);
        }
        // Only a failed run stops the benchmark. A run that hit the time limit returned 0 and is
        // printed as such.
        if (client < 0 || baseline < 0) {
            return 1;
        }
        values << client << baseline;
    }
    // The last pair is memory in KiB and is printed without decimals, unlike the times before it.
    printf("scale %.2f %.2f %.2f %.2f %.0f %.0f\n", values[0], values[1], values[2], values[3], values[4],
           values[5]);
    return 0;
}

#include "scale_bench.moc"
