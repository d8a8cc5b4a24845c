/*
 * Checks how MessageModel takes in messages, in time order and without repeated uuids, and how it
 * changes a message found by its uuid. Rows are written as short tokens: message() turns a token
 * into a row and tokenOf() turns it back, so a whole model can be compared as one string. Both
 * tests are driven by tables and use a new model for each table row. They attach their signal
 * spies only after the model is filled, and end with verifyIndex().
 */
#include <QSignalSpy>
#include <QtTest>

#include "app/messagemodel.h"

// Rows are written "a1 b2 c3": the uuid's letters, then the send time ("_4" has no uuid, "x" no time).
namespace {

// Splits at the first digit: "a1" gives uuid "a" and time 1. In "x" no digit is found, so the time
// is read from an empty string and becomes 0.
QVariantMap message(const QString& token) {
    int split = 0;
    while (split < token.size() && !token.at(split).isDigit()) {
        ++split;
    }
    const QString uuid = token.left(split) == QLatin1String("_") ? QString() : token.left(split);
    return {{QStringLiteral("uuid"), uuid},
            {QStringLiteral("time"), token.mid(split).toDouble()},
            {QStringLiteral("text"), QStringLiteral("text of ") + token},
            {QStringLiteral("senderName"), QStringLiteral("张三")},
            {QStringLiteral("day"), QStringLiteral("2024-01-02")}};
}

QVariantList messages(const QString& tokens) {
    // Skipping empty parts makes an empty string an empty list, which the tables use for "no
    // rows".
    QVariantList result;
    for (const QString& token : tokens.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        result.append(message(token));
    }
    return result;
}

// The reverse of message(): an empty uuid becomes "_" and a time of 0 is left out, so "x" comes
// back as "x".
QString tokenOf(const QVariantMap& row) {
    const QString uuid = row.value(QStringLiteral("uuid")).toString();
    const double time = row.value(QStringLiteral("time")).toDouble();
    return (uuid.isEmpty() ? QStringLiteral("_") : uuid) + (time > 0 ? QString::number(time) : QString());
}

QString rowsOf(const MessageModel& model) {
    QStringList tokens;
    for (const QVariant& row : model.all()) {
        tokens << tokenOf(row.toMap());
    }
    return tokens.join(QLatin1Char(' '));
}

// Every row is found by its uuid at its own row, and the data the views read agrees with get().
void verifyIndex(const MessageModel& model) {
    for (int row = 0; row < model.count(); ++row) {
        const QVariantMap values = model.get(row).toMap();
        const QString uuid = values.value(QStringLiteral("uuid")).toString();
        // A failed QCOMPARE returns from this helper only, though it still marks the test as
        // failed. The callers therefore run it as their last step.
        QCOMPARE(model.data(model.index(row), MessageModel::UuidRole).toString(), uuid);
        // Rows without a uuid cannot be looked up, so only their data is compared.
        if (!uuid.isEmpty()) {
            QCOMPARE(model.rowOf(uuid), row);
        }
    }
}

}  // namespace

class TestMessageModel : public QObject {
    Q_OBJECT
private slots:
    void insertsByTime_data();
    void insertsByTime();
    void changesByUuid_data();
    void changesByUuid();
};

// Each row gives the model before, the call and its input, then the expected rows, the number of
// messages taken and the number of rowsInserted signals.
void TestMessageModel::insertsByTime_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("operation");  // "add" or "append" (each message on its own), or "page"
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("added");
    QTest::addColumn<int>("insertions");  // model operations

    QTest::newRow("newest at the end") << "a1 b2"
                                       << "add"
                                       << "c3"
                                       << "a1 b2 c3" << 1 << 1;
    QTest::newRow("older than all at the top") << "b2 c3"
                                               << "add"
                                               << "a1"
                                               << "a1 b2 c3" << 1 << 1;
    // b2 belongs at row 1 of the four rows, near the front; the next table row puts d4 at row 3,
    // near the back.
    QTest::newRow("late one in the front half") << "a1 c3 d4 e5"
                                                << "add"
                                                << "b2"
                                                << "a1 b2 c3 d4 e5" << 1 << 1;
    QTest::newRow("late one in the back half") << "a1 b2 c3 e5"
                                               << "add"
                                               << "d4"
                                               << "a1 b2 c3 d4 e5" << 1 << 1;
    // With equal times the order of arrival holds: c1 goes behind a1, yet still before b2.
    QTest::newRow("same time after the one there") << "a1 b2"
                                                   << "add"
                                                   << "c1"
                                                   << "a1 c1 b2" << 1 << 1;
    // Time 0 means that no time is known. Sorted as a number it would come first, but such a
    // message goes last.
    QTest::newRow("no time at the end") << "a1 b2"
                                        << "add"
                                        << "x"
                                        << "a1 b2 x" << 1 << 1;
    // A known uuid is refused even with another time: the row there neither moves nor takes the
    // new time.
    QTest::newRow("uuid there already") << "a1 b2"
                                        << "add"
                                        << "a5"
                                        << "a1 b2" << 0 << 0;
    // Two messages without a uuid are both kept, since an empty uuid identifies nothing.
    QTest::newRow("no uuid is never a duplicate") << "_1 b2"
                                                  << "add"
                                                  << "_3"
                                                  << "_1 b2 _3" << 1 << 1;
    // append() does not sort: c4 and d4 stay below b5 although they are older. Two calls make two
    // insertions.
    QTest::newRow("appended below a newer time") << "a1 b5"
                                                 << "append"
                                                 << "c4 d4"
                                                 << "a1 b5 c4 d4" << 2 << 2;
    QTest::newRow("appended uuid there already") << "a1 b2"
                                                 << "append"
                                                 << "a3"
                                                 << "a1 b2" << 0 << 0;
    // The whole page is older than the first row, so its three messages go in as one block with a
    // single rowsInserted.
    QTest::newRow("older page in one step") << "d4 e5"
                                            << "page"
                                            << "a1 b2 c3"
                                            << "a1 b2 c3 d4 e5" << 3 << 1;
    QTest::newRow("newer page in one step") << "a1 b2"
                                            << "page"
                                            << "c3 d4"
                                            << "a1 b2 c3 d4" << 2 << 1;
    QTest::newRow("first page of an empty list") << ""
                                                 << "page"
                                                 << "a1 b2"
                                                 << "a1 b2" << 2 << 1;
    // c is there already and is left out. The remaining a1 and b2 still form one block above c3.
    QTest::newRow("page repeats the border message") << "c3 d4"
                                                     << "page"
                                                     << "a1 b2 c3"
                                                     << "a1 b2 c3 d4" << 2 << 1;
    // Repeats are also found within the page itself, not only against the rows already in the
    // model.
    QTest::newRow("page repeats a message of its own") << ""
                                                       << "page"
                                                       << "a1 a1 b2"
                                                       << "a1 b2" << 2 << 1;
    // Nothing is inserted, so neither rowsInserted nor countChanged may be emitted.
    QTest::newRow("page of nothing new") << "a1 b2"
                                         << "page"
                                         << "a1 b2"
                                         << "a1 b2" << 0 << 0;
    // a1, c3 and e5 each belong in a different gap around b2 and d4, so no single block fits and
    // three insertions are needed.
    QTest::newRow("page overlapping the rows merges by time") << "b2 d4"
                                                              << "page"
                                                              << "a1 c3 e5"
                                                              << "a1 b2 c3 d4 e5" << 3 << 3;
    // Both messages are older than d4, but the page is not in time order itself, so they are
    // placed one by one.
    QTest::newRow("page out of order merges by time") << "d4"
                                                      << "page"
                                                      << "b2 a1"
                                                      << "a1 b2 d4" << 2 << 2;
}

void TestMessageModel::insertsByTime() {
    QFETCH(QString, before);
    QFETCH(QString, operation);
    QFETCH(QString, input);
    QFETCH(QString, after);
    QFETCH(int, added);
    QFETCH(int, insertions);

    MessageModel model;
    // The rows go through add(), so a "before" text must have no repeated uuid, or the test stops
    // here.
    for (const QVariant& row : messages(before)) {
        QVERIFY(model.add(row.toMap()));
    }
    // Created after the filling, so that the spies count only the signals of the tested call.
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy counted(&model, &MessageModel::countChanged);
    int result = 0;
    if (operation == QLatin1String("add")) {
        for (const QVariant& row : messages(input)) {
            result += model.add(row.toMap()) ? 1 : 0;
        }
    } else if (operation == QLatin1String("append")) {
        for (const QVariant& row : messages(input)) {
            result += model.append(row.toMap()) ? 1 : 0;
        }
    } else {
        // Within this branch, added is the returned list. The expected number of the same name is
        // compared further down, through result.
        const QVariantList added = model.addPage(messages(input));
        result = added.size();
        // What comes back are the messages that went in, as they were given.
        for (const QVariant& row : added) {
            // A message without a uuid cannot be asked for, so it passes unchecked.
            QVERIFY(model.has(row.toMap().value(QStringLiteral("uuid")).toString()) ||
                    row.toMap().value(QStringLiteral("uuid")).toString().isEmpty());
        }
    }
    QCOMPARE(rowsOf(model), after);
    QCOMPARE(result, added);
    QCOMPARE(inserted.size(), insertions);
    // countChanged is tied to the insertions and not to the rows: a page of three messages in one
    // block emits it once.
    QCOMPARE(counted.size(), insertions);
    QCOMPARE(model.count(), model.rowCount());
    verifyIndex(model);
}

// Each row gives the model, the change and what should follow: whether the uuid was found, the
// row's values and how many roles the signal names.
void TestMessageModel::changesByUuid_data() {
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QString>("olderPage");  // prepended before the change: rows shift under their uuids
    QTest::addColumn<QString>("uuid");
    QTest::addColumn<QVariantMap>("values");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QVariantMap>("expected");  // roles of the changed row afterwards
    QTest::addColumn<int>("changedRoles");      // roles named by the one dataChanged, 0 for none

    const QVariantMap delivered{{QStringLiteral("delivered"), true}};
    QTest::newRow("receipt") << "a1 b2"
                             << ""
                             << "b" << delivered << true << delivered << 1;
    // d stands at row 1 until the older page goes in above and moves it to row 3, so a row
    // remembered for its uuid has to move along.
    QTest::newRow("receipt after older pages") << "c3 d4"
                                               << "a1 b2"
                                               << "d" << delivered << true << delivered << 1;
    // The progress comes in as text and is stored as a number: "0.5" reads back as 0.5. Two
    // changed roles still make one signal.
    QTest::newRow("progress and status typed")
        << "a1"
        << ""
        << "a"
        << QVariantMap{{QStringLiteral("progress"), QStringLiteral("0.5")},
                       {QStringLiteral("status"), QStringLiteral("uploading")}}
        << true
        << QVariantMap{{QStringLiteral("progress"), 0.5},
                       {QStringLiteral("status"), QStringLiteral("uploading")}}
        << 2;
    // The uuid cannot be changed this way and "colour" is no role, so only localPath counts and
    // the signal names one role.
    QTest::newRow("unknown members and the uuid left alone")
        << "a1"
        << ""
        << "a"
        << QVariantMap{{QStringLiteral("uuid"), QStringLiteral("z")},
                       {QStringLiteral("colour"), 1},
                       {QStringLiteral("localPath"), QStringLiteral("/tmp/a.png")}}
        << true
        << QVariantMap{{QStringLiteral("uuid"), QStringLiteral("a")},
                       {QStringLiteral("localPath"), QStringLiteral("/tmp/a.png")}}
        << 1;
    // The message is found, so change() returns true, but an equal value emits no signal.
    QTest::newRow("same value changes nothing")
        << "a1"
        << ""
        << "a" << QVariantMap{{QStringLiteral("text"), QStringLiteral("text of a1")}} << true
        << QVariantMap{{QStringLiteral("text"), QStringLiteral("text of a1")}} << 0;
    // "many" cannot be read as a number and becomes 0. message() sets no fileSize, and the row
    // already had 0, so nothing has changed.
    QTest::newRow("not a number is zero")
        << "a1"
        << ""
        << "a" << QVariantMap{{QStringLiteral("fileSize"), QStringLiteral("many")}} << true
        << QVariantMap{{QStringLiteral("fileSize"), 0.0}} << 0;
    QTest::newRow("unknown uuid") << "a1"
                                  << ""
                                  << "q" << delivered << false << QVariantMap() << 0;
    // The row "_1" has an empty uuid too, yet asking for an empty uuid must not match it.
    QTest::newRow("empty uuid") << "_1"
                                << ""
                                << "" << delivered << false << QVariantMap() << 0;
}

void TestMessageModel::changesByUuid() {
    QFETCH(QString, rows);
    QFETCH(QString, olderPage);
    QFETCH(QString, uuid);
    QFETCH(QVariantMap, values);
    QFETCH(bool, found);
    QFETCH(QVariantMap, expected);
    QFETCH(int, changedRoles);

    MessageModel model;
    model.addPage(messages(rows));
    // Where the table gives no older page this adds an empty list, which leaves the model as it
    // is.
    model.addPage(messages(olderPage));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QCOMPARE(model.change(uuid, values), found);
    // However many roles change, there is at most one dataChanged, and none when no value differs.
    QCOMPARE(changed.size(), changedRoles > 0 ? 1 : 0);
    if (changedRoles > 0) {
        const int row = model.rowOf(uuid);
        // The first argument of dataChanged is the index of the changed row, the third the list of
        // its roles.
        QCOMPARE(changed.at(0).at(0).toModelIndex().row(), row);
        QCOMPARE(changed.at(0).at(2).value<QVector<int>>().size(), changedRoles);
    }
    if (found) {
        // Only the values named in the table are compared; the row's other values are not looked
        // at.
        const QVariantMap after = model.find(uuid).toMap();
        for (auto it = expected.constBegin(); it != expected.constEnd(); ++it) {
            QCOMPARE(after.value(it.key()), it.value());
        }
    }
    verifyIndex(model);
}

// A core application is enough here, as the model is tested without a window. The moc file is
// included below because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestMessageModel)
#include "tst_messagemodel.moc"
