// The list search of the front end (qml/session/Search.qml and its name index) against the search before it
// (bench/SearchBaseline.qml: JavaScript over the names and their pinyin initials), both over the same lists
// of 10 000 users, 1 000 of them also conversations, in one process, taking turns. Two organisations: Chinese
// names of two or three characters with pinyin logins, and the development OA server's generated one
// (用户<n>, login user<n>). Queries are typed a letter at a time after an empty field, each after a message
// arrived in a conversation; the time of a letter is from setting the query to the results being in their
// model.
// Prints "search <first> <first baseline> <next> <next baseline>" for the Chinese names, then the same four
// for the generated organisation: medians in ms of the first letter of a search and of the letters after it.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlProperty>
#include <QVariant>
#include <algorithm>
#include <cstdio>
#include <memory>

#include "app/startup.h"

namespace {

constexpr int kUsers = 10000;
constexpr int kConversations = 1000;
constexpr int kRounds = 7;

QVariantMap user(int uid, const QString& name, const QString& login) {
    return {{QStringLiteral("uid"), QString::number(uid)},
            {QStringLiteral("name"), name},
            {QStringLiteral("login"), login}};
}

// Common surnames and given-name characters with their pinyin, drawn by a fixed generator.
QVariantList chineseNames() {
    static const char* const surnames[][2] = {
        {"王", "wang"},  {"李", "li"},   {"张", "zhang"}, {"刘", "liu"},  {"陈", "chen"},    {"杨", "yang"},
        {"黄", "huang"}, {"赵", "zhao"}, {"吴", "wu"},    {"周", "zhou"}, {"徐", "xu"},      {"孙", "sun"},
        {"马", "ma"},    {"朱", "zhu"},  {"胡", "hu"},    {"郭", "guo"},  {"何", "he"},      {"林", "lin"},
        {"罗", "luo"},   {"曾", "zeng"}, {"单", "shan"},  {"吕", "lv"},   {"欧阳", "ouyang"}};
    static const char* const given[][2] = {
        {"伟", "wei"},   {"芳", "fang"}, {"娜", "na"},   {"敏", "min"},  {"静", "jing"}, {"丽", "li"},
        {"强", "qiang"}, {"磊", "lei"},  {"军", "jun"},  {"洋", "yang"}, {"勇", "yong"}, {"艳", "yan"},
        {"杰", "jie"},   {"涛", "tao"},  {"明", "ming"}, {"超", "chao"}, {"霞", "xia"},  {"平", "ping"},
        {"刚", "gang"},  {"华", "hua"},  {"建", "jian"}, {"国", "guo"},  {"文", "wen"},  {"红", "hong"},
        {"长", "chang"}, {"乐", "le"},   {"行", "xing"}, {"思", "si"},   {"雨", "yu"},   {"晓", "xiao"}};
    quint32 state = 12345;
    auto next = [&state](int bound) {
        state = state * 1103515245u + 12345u;
        return int((state >> 16) % quint32(bound));
    };
    QVariantList users;
    for (int i = 0; i < kUsers; ++i) {
        const auto& surname = surnames[next(int(std::size(surnames)))];
        QString name = QString::fromUtf8(surname[0]);
        QString login = QString::fromLatin1(surname[1]);
        for (int part = next(3) == 0 ? 1 : 2; part > 0; --part) {
            const auto& character = given[next(int(std::size(given)))];
            name += QString::fromUtf8(character[0]);
            login += QString::fromLatin1(character[1]);
        }
        // Some logins carry a number, as when a name is taken.
        users << user(100 + i, name, i % 7 == 0 ? login + QString::number(i) : login);
    }
    return users;
}

QVariantList generatedOrganisation() {
    QVariantList users;
    for (int i = 0; i < kUsers; ++i) {
        const int uid = 5 + i;
        users << user(uid, QStringLiteral("用户%1").arg(uid), QStringLiteral("user%1").arg(uid));
    }
    return users;
}

double median(QVector<double> values) {
    if (values.isEmpty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

struct Timings {
    QVector<double> first;
    QVector<double> next;
};

// Types each query a letter at a time into one side's search, after emptying it; a message arrives
// before each query, so the lists have changed since the last search.
void type(QObject* root, QObject* search, const QStringList& queries, bool counted, Timings* timings) {
    for (const QString& query : queries) {
        search->setProperty("query", QString());
        QMetaObject::invokeMethod(root, "messageArrives");
        for (int length = 1; length <= query.size(); ++length) {
            QElapsedTimer clock;
            clock.start();
            search->setProperty("query", query.left(length));
            const double ms = clock.nsecsElapsed() / 1e6;
            if (counted) {
                (length == 1 ? timings->first : timings->next).append(ms);
            }
        }
    }
    search->setProperty("query", QString());
}

// Client and baseline of one organisation: {first, first baseline, next, next baseline}.
QVector<double> measure(QObject* root, const QVariantList& users, const QStringList& queries) {
    QMetaObject::invokeMethod(root, "fill", Q_ARG(QVariant, users), Q_ARG(QVariant, kConversations),
                              Q_ARG(QVariant, QVariantList{}));
    QObject* const client = QQmlProperty::read(root, QStringLiteral("client")).value<QObject*>();
    QObject* const baseline = QQmlProperty::read(root, QStringLiteral("previous")).value<QObject*>();
    Timings clientTimes;
    Timings baselineTimes;
    for (int round = 0; round < kRounds; ++round) {
        // The first round warms both up (names' keys and initials made, code compiled).
        const bool counted = round > 0;
        if (round % 2 == 0) {
            type(root, client, queries, counted, &clientTimes);
            type(root, baseline, queries, counted, &baselineTimes);
        } else {
            type(root, baseline, queries, counted, &baselineTimes);
            type(root, client, queries, counted, &clientTimes);
        }
    }
    fprintf(stderr, "  first letter %.2f ms (baseline %.2f), further letters %.2f ms (baseline %.2f)\n",
            median(clientTimes.first), median(baselineTimes.first), median(clientTimes.next),
            median(baselineTimes.next));
    return {median(clientTimes.first), median(baselineTimes.first), median(clientTimes.next),
            median(baselineTimes.next)};
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    registerCreatableTypes();
    QQmlApplicationEngine engine;
    QQmlComponent component(&engine,
                            QUrl::fromLocalFile(QStringLiteral(BRIMLO_SOURCE_DIR "/bench/SearchBench.qml")));
    std::unique_ptr<QObject> root(component.create());
    if (!root) {
        fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    fprintf(stderr, "Chinese names:\n");
    const QVector<double> names =
        measure(root.get(), chineseNames(), {"zhangwei", "lisi", "zw", "ouyangf", "wang伟", "shanl"});
    fprintf(stderr, "generated organisation:\n");
    const QVector<double> generated =
        measure(root.get(), generatedOrganisation(), {"yh599", "用户5", "user77"});
    printf("search %.2f %.2f %.2f %.2f %.2f %.2f %.2f %.2f\n", names[0], names[1], names[2], names[3],
           generated[0], generated[1], generated[2], generated[3]);
    return 0;
}
