// Runs with QT_LOGGING_RULES="brimlo.media.debug=false" (tests/app/CMakeLists.txt): one area quieted the way
// a user quiets it, the records of the other areas as they would be without categories.
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QtTest>
#include <functional>

#include "app/logging.h"
#include "app/logsink.h"
#include "chat/logging.h"
#include "im/logging.h"
#include "local/logging.h"
#include "media/logging.h"
#include "support/testenvironment.h"
#include "transfer/logging.h"
#include "web/logging.h"
#include "webservices/logging.h"

namespace {

// Finds a category by its area name. The map holds the category functions, called only on lookup.
// A name missing from it yields an empty std::function, and calling that throws, so an area used
// in a data row needs an entry here.
const QLoggingCategory& areaCategory(const QString& area) {
    static const QMap<QString, std::function<const QLoggingCategory&()>> areas = {
        {QStringLiteral("app"), lcApp},           {QStringLiteral("im"), lcIm},
        {QStringLiteral("chat"), lcChat},         {QStringLiteral("oa"), lcOa},
        {QStringLiteral("transfer"), lcTransfer}, {QStringLiteral("local"), lcLocal},
        {QStringLiteral("media"), lcMedia},       {QStringLiteral("web"), lcWeb},
    };
    return areas.value(area)();
}

// Gives an empty array when there is no file, which the test reads as "nothing was written".
QByteArray readLog() {
    QFile file(logsink::logFolder() + QLatin1Char('/') +
               logsink::logFileName(QDate::currentDate(), QString()));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A record without its time stamp: "(<time>) Debug: File:()Line:(0)text\r\n" gives " Debug: ...".
QByteArray withoutTime(const QByteArray& record) {
    // Cuts after the first closing bracket, the one that ends the time stamp. Without a bracket
    // indexOf() gives -1 and the record comes back whole.
    return record.mid(record.indexOf(')') + 1);
}

}  // namespace

class TestLogCategories : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY(QDir().mkpath(testenv::dataFolder()));
        // Routes the qCDebug and qCWarning output into the log file, where readLog() can find it.
        qInstallMessageHandler(outputMessage);
    }
    void cleanupTestCase() { qInstallMessageHandler(nullptr); }
    // With the folder gone, readLog() returns the records of the current row alone.
    void init() { QDir(logsink::logFolder()).removeRecursively(); }

    void eachAreaWritesTheUncategorisedRecord_data() {
        QTest::addColumn<QString>("area");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("written");
        for (const char* area : {"app", "im", "chat", "oa", "transfer", "local", "web"}) {
            QTest::newRow(area) << QString::fromLatin1(area) << int(QtDebugMsg) << true;
        }
        // The rule in the environment turns off the debug level of this one area, so its warnings
        // in the next row must still be written.
        QTest::newRow("media debug quieted") << QStringLiteral("media") << int(QtDebugMsg) << false;
        QTest::newRow("media warning kept") << QStringLiteral("media") << int(QtWarningMsg) << true;
    }
    void eachAreaWritesTheUncategorisedRecord() {
        QFETCH(QString, area);
        QFETCH(int, type);
        QFETCH(bool, written);
        const QLoggingCategory& category = areaCategory(area);
        QCOMPARE(QString::fromLatin1(category.categoryName()), QStringLiteral("brimlo.") + area);
        const QString text = QStringLiteral("检查 ") + area;

        // The level is part of the macro's name and cannot be passed in, hence a branch for each
        // type used in the table.
        if (type == QtWarningMsg) {
            qCWarning(category).noquote() << text;
        } else {
            qCDebug(category).noquote() << text;
        }
        const QByteArray categorised = readLog();
        // The first record is already in memory. Left on disk, it would precede the second one in
        // the file, and withoutTime() strips only one stamp.
        QDir(logsink::logFolder()).removeRecursively();

        if (!written) {
            QVERIFY2(categorised.isEmpty(), categorised.constData());
            return;
        }
        // The same message through the default category, the way it was logged before areas existed.
        QMessageLogContext uncategorised(nullptr, 0, nullptr, nullptr);
        outputMessage(QtMsgType(type), uncategorised, text);
        QCOMPARE(withoutTime(categorised), withoutTime(readLog()));
        QCOMPARE(categorised.count("\r\n"), 1);
    }
};

BRIMLO_TEST_MAIN(TestLogCategories)
#include "tst_logcategories.moc"
