/*
 * Checks the Translator singleton in process: its texts in both languages, the signal and event a
 * load causes, and what an unknown code does. The cursor choice of ResizeQmlWindow is tested here
 * too. The translator is installed once on the application, after which
 * QCoreApplication::translate() answers from the last language that load() brought in. That
 * language is shared by the tests, so they load what they need before looking up a text.
 */
#include <QCoreApplication>
#include <QDirIterator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QWindow>
#include <QtTest>

#include "app/resizeqmlwindow.h"
#include "app/translator.h"
#include "support/testenvironment.h"

class TestTranslator : public QObject {
    Q_OBJECT
private slots:
    // translate() consults just the installed translators; without this step it would hand back
    // the source text whatever load() had done.
    void initTestCase() { QCoreApplication::installTranslator(Translator::instance()); }

    void englishEntries_data() {
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("english");
        QTest::newRow("AdvancedSetting English") << "AdvancedSetting"
                                                 << "English"
                                                 << "English";
        QTest::newRow("AdvancedSetting 中文") << "AdvancedSetting"
                                              << "中文"
                                              << "China";
        QTest::newRow("AdvancedSetting 保存") << "AdvancedSetting"
                                              << "保存"
                                              << "Save";
        QTest::newRow("AdvancedSetting 语言选择") << "AdvancedSetting"
                                                  << "语言选择"
                                                  << "Selected";
        QTest::newRow("ChatView 取消") << "ChatView"
                                       << "取消"
                                       << "Cancel";
        QTest::newRow("LoginSetting 保存") << "LoginSetting"
                                           << "保存"
                                           << "Save";
        QTest::newRow("LoginSetting 取消") << "LoginSetting"
                                           << "取消"
                                           << "Cancel";
        QTest::newRow("MessageDailog 取消") << "MessageDailog"
                                            << "取消"
                                            << "Cancel";
        QTest::newRow("PersonalizedSignature 保存") << "PersonalizedSignature"
                                                    << "保存"
                                                    << "Save";
        QTest::newRow("SelfdomSetting 保存") << "SelfdomSetting"
                                             << "保存"
                                             << "Save";
        QTest::newRow("SelfdomSetting 取消") << "SelfdomSetting"
                                             << "取消"
                                             << "Cancel";
    }
    void englishEntries() {
        QFETCH(QString, context);
        QFETCH(QString, source);
        QFETCH(QString, english);
        // The Chinese or English source itself is the lookup key, so after "zh" the same call has
        // to give it back unchanged: 取消 reads Cancel first, then 取消 again.
        Translator::instance()->load(QStringLiteral("en"));
        QCOMPARE(QCoreApplication::translate(context.toUtf8(), source.toUtf8()), english);
        Translator::instance()->load(QStringLiteral("zh"));
        QCOMPARE(QCoreApplication::translate(context.toUtf8(), source.toUtf8()), source);
    }

    // Counts in English take the singular for one; Chinese has one form.
    void countsFollowTheNumber_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("en 1") << "en" << 1 << "1 member";
        QTest::newRow("en 3") << "en" << 3 << "3 members";
        QTest::newRow("en 0") << "en" << 0 << "0 members";
        QTest::newRow("zh 1") << "zh" << 1 << QStringLiteral("1 位成员");
        QTest::newRow("zh 3") << "zh" << 3 << QStringLiteral("3 位成员");
    }
    void countsFollowTheNumber() {
        QFETCH(QString, language);
        QFETCH(int, count);
        QFETCH(QString, text);
        Translator::instance()->load(language);
        // The count both picks the plural form and replaces %n: in English 1 gives "1 member",
        // while 0 and 3 give "0 members" and "3 members".
        QCOMPARE(QCoreApplication::translate("GroupMembers", "%n 位成员", nullptr, count), text);
        Translator::instance()->load(QStringLiteral("zh"));
    }

    void chineseTrayEntries_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("chinese");
        QTest::newRow("about") << "about"
                               << "关于";
        QTest::newRow("quit") << "quit"
                              << "退出";
        QTest::newRow("relogin") << "relogin"
                                 << "重新登录";
        QTest::newRow("spirit") << "spirit"
                                << "Brimlo导航";
        QTest::newRow("switch") << "switch"
                                << "切换用户";
    }
    // These keys are English words, the reverse of most page texts: "zh" has to translate them and
    // "en" returns the key, so "quit" becomes 退出 and then "quit" again.
    void chineseTrayEntries() {
        QFETCH(QString, source);
        QFETCH(QString, chinese);
        Translator::instance()->load(QStringLiteral("zh"));
        QCOMPARE(QCoreApplication::translate("QObject", source.toUtf8()), chinese);
        Translator::instance()->load(QStringLiteral("en"));
        QCOMPARE(QCoreApplication::translate("QObject", source.toUtf8()), source);
    }

    // Dialogs the framework draws (the file chooser's buttons and labels) speak the client's language.
    void frameworkTextsFollowTheLanguage_data() {
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("source");
        QTest::newRow("file dialog look in") << "QFileDialog"
                                             << "Look in:";
        QTest::newRow("file dialog file name") << "QFileDialog"
                                               << "File &name:";
        QTest::newRow("file dialog open") << "QFileDialog"
                                          << "&Open";
        QTest::newRow("button cancel") << "QPlatformTheme"
                                       << "Cancel";
    }
    void frameworkTextsFollowTheLanguage() {
        QFETCH(QString, context);
        QFETCH(QString, source);
        const QByteArray c = context.toUtf8();
        const QByteArray text = source.toUtf8();
        Translator::instance()->load(QStringLiteral("zh"));
        // The test fixes no exact Chinese wording; it asks for something non-empty that differs
        // from the English source, and compares the later load with this value.
        const QString chinese = QCoreApplication::translate(c.constData(), text.constData());
        QVERIFY2(chinese != source && !chinese.isEmpty(), qPrintable(chinese));
        Translator::instance()->load(QStringLiteral("en"));
        QCOMPARE(QCoreApplication::translate(c.constData(), text.constData()), source);
        Translator::instance()->load(QStringLiteral("zh"));
        QCOMPARE(QCoreApplication::translate(c.constData(), text.constData()), chinese);
    }

    // Every Chinese text the pages pass to qsTr has an English form; one left out stays Chinese in an
    // English client.
    void everyPageTextHasAnEnglishForm() {
        // Captures the double-quoted first argument of qsTr(), across spaces or line breaks before
        // it. A backslash and the character after it are consumed as a pair, so in qsTr("a\"b")
        // the escaped quote does not end the match and a\"b is captured.
        const QRegularExpression call(QStringLiteral("qsTr\\(\\s*\"((?:[^\"\\\\]|\\\\.)*)\""));
        const QRegularExpression han(QStringLiteral("\\p{Han}"));
        Translator::instance()->load(QStringLiteral("en"));
        QStringList missing;
        int texts = 0;
        QDirIterator files(QStringLiteral(BRIMLO_SOURCE_DIR "/qml"),
                           {QStringLiteral("*.qml"), QStringLiteral("*.js")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            // qsTr() in a QML file uses the file's base name as its context, so a text in
            // ChatView.qml is looked up under "ChatView".
            const QByteArray context = QFileInfo(file.fileName()).completeBaseName().toUtf8();
            QRegularExpressionMatchIterator found = call.globalMatch(QString::fromUtf8(file.readAll()));
            while (found.hasNext()) {
                QString source = found.next().captured(1);
                // The capture is source code, where a newline is still a backslash and an n; the
                // lookup key holds the real character, so newlines and quotes are unescaped first.
                // Other escapes stay as written.
                source.replace(QLatin1String("\\n"), QLatin1String("\n"))
                    .replace(QLatin1String("\\\""), QLatin1String("\""));
                ++texts;
                // translate() returns the source when it finds no entry, so an unchanged text
                // counts as missing. Texts without a Chinese character are skipped, because their
                // English form may well be identical.
                if (source.contains(han) && QCoreApplication::translate(context, source.toUtf8()) == source) {
                    missing << QString::fromUtf8(context) + QStringLiteral(": ") + source;
                }
            }
        }
        // Reset before the checks, since a failing QVERIFY leaves the function at once.
        Translator::instance()->load(QStringLiteral("zh"));
        // Guards against a scan that found next to nothing, for instance from a wrong folder,
        // which would leave the missing list empty and pass.
        QVERIFY(texts > 100);
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char('\n'))));
    }

    void everyLoadSignals() {
        Translator* translator = Translator::instance();
        QSignalSpy changed(translator, &Translator::languageChanged);
        translator->load(QStringLiteral("en"));
        translator->load(QStringLiteral("zh"));
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.at(0).at(0).toString(), QStringLiteral("en"));
        QCOMPARE(changed.at(1).at(0).toString(), QStringLiteral("zh"));
        QCOMPARE(translator->strGetCurLanguageType(), QStringLiteral("zh"));
    }

    // Codes other than exactly "en" and "zh" load nothing: the texts loaded before stay.
    void unknownCodeKeepsTexts_data() {
        QTest::addColumn<QString>("code");
        QTest::newRow("fr") << "fr";
        QTest::newRow("EN") << "EN";
        QTest::newRow("empty") << "";
    }
    void unknownCodeKeepsTexts() {
        QFETCH(QString, code);
        Translator* translator = Translator::instance();
        // English is loaded as the known starting point, before the spy exists, so its signal is
        // not counted.
        translator->load(QStringLiteral("en"));
        QSignalSpy changed(translator, &Translator::languageChanged);
        translator->load(code);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toString(), code);
        // The reported language follows the request even though the texts do not: after "fr" the
        // type is "fr" while 取消 still reads Cancel.
        QCOMPARE(translator->strGetCurLanguageType(), code);
        QCOMPARE(QCoreApplication::translate("SelfdomSetting", "取消"), QStringLiteral("Cancel"));
    }

    void loadingPostsLanguageChange() {
        struct Watcher : QObject {
            int changes = 0;
            bool eventFilter(QObject*, QEvent* event) override {
                // The comparison adds 1 for a LanguageChange and 0 for other events. Returning
                // false lets the event go on to its receiver.
                changes += event->type() == QEvent::LanguageChange;
                return false;
            }
        } watcher;
        qApp->installEventFilter(&watcher);
        Translator::instance()->load(QStringLiteral("en"));
        // The event is posted, not sent, so it reaches the filter when the queue is processed.
        QCoreApplication::processEvents();
        // The watcher is a local object, so it is taken off the application before the check can
        // end the function.
        qApp->removeEventFilter(&watcher);
        QVERIFY(watcher.changes > 0);
    }

    void resizeCursor_data() {
        QTest::addColumn<int>("direct");
        QTest::addColumn<int>("shape");
        // The numbers run row by row over a three by three grid, with 5 as the middle. Opposite
        // corners share a diagonal, so 1 and 9 expect the same shape, as do 3 and 7.
        QTest::newRow("1 top-left") << 1 << int(Qt::SizeFDiagCursor);
        QTest::newRow("2 top") << 2 << int(Qt::SizeVerCursor);
        QTest::newRow("3 top-right") << 3 << int(Qt::SizeBDiagCursor);
        QTest::newRow("4 left") << 4 << int(Qt::SizeHorCursor);
        QTest::newRow("5 inside") << 5 << int(Qt::ArrowCursor);
        QTest::newRow("6 right") << 6 << int(Qt::SizeHorCursor);
        QTest::newRow("7 bottom-left") << 7 << int(Qt::SizeBDiagCursor);
        QTest::newRow("8 bottom") << 8 << int(Qt::SizeVerCursor);
        QTest::newRow("9 bottom-right") << 9 << int(Qt::SizeFDiagCursor);
        QTest::newRow("0 unchanged") << 0 << int(Qt::WaitCursor);
        QTest::newRow("10 unchanged") << 10 << int(Qt::WaitCursor);
        QTest::newRow("-1 unchanged") << -1 << int(Qt::WaitCursor);
    }
    void resizeCursor() {
        QFETCH(int, direct);
        QFETCH(int, shape);
        QWindow window;
        // None of 1 to 9 expects a wait cursor, so finding it afterwards shows that 0, 10 and -1
        // left the window alone.
        window.setCursor(Qt::WaitCursor);
        ResizeQmlWindow resize;
        resize.setWindow(&window);
        resize.setMyCursor(direct);
        QCOMPARE(int(window.cursor().shape()), shape);
    }

    // Without a window of its own it changes no cursor, neither another window's nor the application's.
    void resizeWithoutWindowDoesNothing() {
        QWindow other;
        other.setCursor(Qt::WaitCursor);
        other.show();
        ResizeQmlWindow resize;
        resize.setMyCursor(1);
        QCOMPARE(int(other.cursor().shape()), int(Qt::WaitCursor));
        // An override cursor would apply to the whole application, so its absence is checked
        // separately.
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }
};

BRIMLO_TEST_MAIN(TestTranslator)
#include "tst_translator.moc"
