/*
 * Drives browser windows, tabs and pages against a loopback HTTP server, so page loads are real
 * while dialogs and the desktop are replaced by recorders. A typical test opens a window, loads an
 * address from the server and polls with the QTRY macros, because loading, titles and deletion all
 * run through the event loop. One server, one dialog recorder and one Browser serve the whole run;
 * init() resets what a test may have changed, and cleanup() waits until the windows are gone. The
 * last clicked link is static state shared by all pages: it decides between pop-up and tab and
 * names documents in the log, so tests set it or wait for it before they act. Tests of
 * WebIEPlatform create their own platform, whose Browser is separate from the shared one.
 */
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QScopeGuard>
#include <QScreen>
#include <QSettings>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QWebEngineProfile>
#include <QtTest>

#include "app/logsink.h"
#include "support/fakeoaserver.h"
#include "support/recordingdesktop.h"
#include "support/recordingdialogs.h"
#include "support/testenvironment.h"
#include "web/browser.h"
#include "web/browserwindow.h"
#include "web/tabwidget.h"
#include "web/twebengineurlrequestinterceptor.h"
#include "web/webieplatform.h"
#include "web/webpage.h"
#include "web/webpopupwindow.h"
#include "web/webview.h"
#include "webtesthelpers.h"

using webtest::topLevels;

namespace {

// QIcon has no equality operator, so icons are compared by their pixels, rendered at one fixed
// size on both sides.
QImage pictureOf(const QIcon& icon) {
    return icon.pixmap(32, 32).toImage();
}

QImage bundlePicture(const char* name) {
    return pictureOf(QIcon(QStringLiteral(":/resource/images/browser/") + QLatin1String(name)));
}

}  // namespace

// Qt Test runs the private slots in the order they are declared, and feeds a slot from the one
// with the same name plus _data. The rows there are read back with QFETCH by column name and type,
// so both must match in the two slots.
class TestBrowser : public QObject {
    Q_OBJECT

    FakeOaServer server;
    // Stands in for the real message boxes and forms. Each call is recorded as text with parts
    // joined by "|", such as "question|title|text", and is answered from the fields the test has
    // set, so no test blocks on a modal dialog.
    RecordingDialogs dialogs;
    // Owned by the fixture: created in initTestCase() and deleted in cleanupTestCase().
    Browser* browser = nullptr;

    // The delete-on-close attribute makes close() also destroy the window. closeQuestion() relies
    // on this when it takes a vanished window as proof that closing was accepted.
    BrowserWindow* openWindow() {
        BrowserWindow* window = browser->createWindow(false);
        window->setAttribute(Qt::WA_DeleteOnClose);
        return window;
    }

    // Returns true once loadFinished has arrived, whatever success flag the signal carries, and
    // false after ten seconds without it. A caller that cares about success must check the load
    // progress or the page as well.
    static bool loadAndWait(WebView* view, const QUrl& url) {
        // The spy has to exist before load() is called, or an early signal would be missed.
        QSignalSpy finished(view, &QWebEngineView::loadFinished);
        view->load(url);
        // wait() reports only signals that arrive while it waits; the count also covers one
        // emitted during load() itself.
        return finished.wait(10000) || finished.count() > 0;
    }

private slots:
    void initTestCase() {
        QVERIFY(server.start());
        server.setHandler([](const FakeOaRequest& request) {
            return FakeOaReply::withBody("<html><head><title>page " + request.path +
                                         "</title></head><body></body></html>");
        });
        // The recorder is in place before the Browser exists, so no window can reach a real
        // dialog.
        Dialogs::install(&dialogs);
        browser = new Browser;
    }

    void cleanupTestCase() {
        // The browser goes first, while the recorder is still installed, so anything it asks while
        // closing is still answered.
        delete browser;
        Dialogs::install(nullptr);
    }

    void init() {
        // Some tests install their own handler, for example one that answers 401, so the plain
        // page is put back for each test. The title repeats the path: "/list" gives "page /list",
        // which lets a test tell which page has arrived.
        server.setHandler([](const FakeOaRequest& request) {
            return FakeOaReply::withBody("<html><head><title>page " + request.path +
                                         "</title></head></html>");
        });
        dialogs.clear();
        // Yes is the default answer; a test that needs a refusal sets No itself.
        dialogs.questionAnswer = QMessageBox::Yes;
        // A link left by the previous test could otherwise turn a tab request into a pop-up in
        // this one.
        WebPage::setLastClickedLink(QString());
    }

    // Looks through all top-level widgets rather than browser->windows(), so it also catches
    // pop-ups and windows that belong to a platform created inside a test. It runs after failed
    // tests too.
    void cleanup() {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (qobject_cast<BrowserWindow*>(window) || qobject_cast<WebPopupWindow*>(window)) {
                // Close without the question.
                window->deleteLater();
            }
        }
        // deleteLater() takes effect only when deferred deletions are processed, so they are
        // flushed before the window list is checked.
        webtest::flushDeletions();
        QTRY_VERIFY_WITH_TIMEOUT(browser->windows().isEmpty(), 20000);
    }

    void addressBarText_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("shown");
        QTest::newRow("ampersand before the session id") << "http://oa.example/a?x=1&JSESSIONID1=ABC"
                                                         << "http://oa.example/a?x=1&";
        QTest::newRow("question mark before the session id") << "http://oa.example/a?JSESSIONID1=ABC&y=2"
                                                             << "http://oa.example/a?";
        QTest::newRow("without session id") << "http://oa.example/a?x=1"
                                            << "http://oa.example/a?x=1";
        QTest::newRow("other letter case is kept") << "http://oa.example/a?jsessionid1=ABC"
                                                   << "http://oa.example/a?jsessionid1=ABC";
    }
    void addressBarText() {
        QFETCH(QString, address);
        QFETCH(QString, shown);
        // The leading "::" is needed because this slot has the same name as the free function
        // under test and would hide it.
        QCOMPARE(::addressBarText(QUrl(address)), shown);
    }

    // The session id is hidden in the address bar only; the last clicked link keeps the complete
    // address, since later decisions and log lines are built from it.
    void addressBarHidesSessionIdAndSetsLastClickedLink() {
        BrowserWindow* window = openWindow();
        const QString address = server.url(QStringLiteral("/list?a=1&JSESSIONID1=S3CR3T"));
        window->tabWidget()->setUrl(QUrl(address));
        QTRY_COMPARE_WITH_TIMEOUT(window->urlLineEdit()->text(), server.url(QStringLiteral("/list?a=1&")),
                                  20000);
        // Compared without polling: by the time the bar shows the new address, the link must
        // already be stored.
        QCOMPARE(WebPage::lastClickedLink(), address);
        QTRY_COMPARE_WITH_TIMEOUT(window->windowTitle(), QStringLiteral("page /list"), 20000);
    }

    void newWindowTitleAndSize() {
        BrowserWindow* window = openWindow();
        QCOMPARE(window->windowTitle(), QStringLiteral("Brimlo导航"));
        QCOMPARE(window->tabWidget()->count(), 1);
        QCOMPARE(window->tabWidget()->tabText(0), QStringLiteral("新标签页"));
        const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
        // The size is 90 percent of the whole screen, not of the area left by panels. A screen of
        // 1920 x 1080 gives 1728 x 972.
        QCOMPARE(window->size(), QSize(qRound(screen.width() * 0.9), qRound(screen.height() * 0.9)));
        QCOMPARE(browser->windows(), QVector<BrowserWindow*>{window});
    }

    // A window never ends up without tabs this way: closing the last one puts a fresh tab with a
    // new view in its place.
    void closingTheOnlyTabLeavesANewTab() {
        BrowserWindow* window = openWindow();
        TabWidget* tabs = window->tabWidget();
        // A QPointer, because the old view is destroyed during the test and must be seen to become
        // null.
        QPointer<WebView> first = tabs->currentWebView();
        QVERIFY(loadAndWait(first, QUrl(server.url(QStringLiteral("/only")))));
        tabs->closeTab(0);
        QCOMPARE(tabs->count(), 1);
        QCOMPARE(tabs->tabText(0), QStringLiteral("新标签页"));
        QVERIFY(tabs->currentWebView() != first);
        // The old view may be deleted later through the event loop, so its end is polled for.
        QTRY_VERIFY_WITH_TIMEOUT(!first, 20000);
    }

    void closeOtherTabs() {
        BrowserWindow* window = openWindow();
        TabWidget* tabs = window->tabWidget();
        tabs->createTab();
        WebView* kept = tabs->createTab();
        tabs->createTab();
        // The window starts with one tab at index 0 and the three calls add 1, 2 and 3, so index 2
        // is the tab held in kept. Tabs on both sides of it have to go, which shifts it to index
        // 0.
        tabs->closeOtherTabs(2);
        QCOMPARE(tabs->count(), 1);
        QCOMPARE(tabs->currentWebView(), kept);
    }

    // The question appears only when more than one tab is open. The one-tab row answers No on
    // purpose: the window must close all the same, because nobody was asked.
    void closeQuestion_data() {
        QTest::addColumn<int>("tabs");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("closed");
        QTest::newRow("three tabs, No") << 3 << int(QMessageBox::No) << true << false;
        QTest::newRow("three tabs, Yes") << 3 << int(QMessageBox::Yes) << true << true;
        QTest::newRow("one tab") << 1 << int(QMessageBox::No) << false << true;
    }
    void closeQuestion() {
        QFETCH(int, tabs);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, closed);
        // The window deletes itself when closing is accepted, so a plain pointer would dangle in
        // the checks below.
        QPointer<BrowserWindow> window = openWindow();
        // Counts from 1 because a new window already has one tab.
        for (int i = 1; i < tabs; ++i) {
            window->tabWidget()->createTab();
        }
        dialogs.questionAnswer = QMessageBox::StandardButton(answer);
        window->close();
        // Gives a wrongly scheduled deletion the chance to happen. Without this, the "No" row
        // would pass at once, as the window would still exist at the first look.
        webtest::flushDeletions();
        const QStringList expected{
            QStringLiteral("warning|确认退出|确认要关闭浏览器吗？已经打开了 %1 个标签页").arg(tabs)};
        QCOMPARE(dialogs.calls, asked ? expected : QStringList());
        QTRY_COMPARE_WITH_TIMEOUT(window.isNull(), closed, 20000);
        if (!closed) {
            QCOMPARE(window->tabWidget()->count(), tabs);
            QVERIFY(window->isVisible());
        }
    }

    // An empty string in the expected list stands for a separator. Over the empty part of the bar
    // the entries that act on one particular tab are absent.
    void tabContextMenu_data() {
        QTest::addColumn<bool>("overTab");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("over a tab") << true << QStringList{"新建标签页",   "克隆标签页",     "",
                                                           "关闭本标签页", "关闭其它标签页", "",
                                                           "刷新本标签页", "刷新所有标签页"};
        QTest::newRow("empty part") << false << QStringList{"新建标签页", "", "刷新所有标签页"};
    }
    void tabContextMenu() {
        QFETCH(bool, overTab);
        QFETCH(QStringList, entries);
        BrowserWindow* window = openWindow();
        QTabBar* bar = window->tabWidget()->tabBar();
        // The point (-5, -5) lies outside the bar, so it hits no tab.
        const QPoint where = overTab ? bar->tabRect(0).center() : QPoint(-5, -5);
        // The slot is called by name through the meta-object system. Renaming it or changing its
        // argument compiles without complaint and fails here at run time.
        QVERIFY(QMetaObject::invokeMethod(window->tabWidget(), "handleContextMenuRequested",
                                          Q_ARG(QPoint, where)));
        QMenu* menu = nullptr;
        // The assignment inside the condition is intended: each poll searches again and keeps the
        // result. The menu is found because it is a child of the tab widget.
        QTRY_VERIFY_WITH_TIMEOUT((menu = window->tabWidget()->findChild<QMenu*>()) != nullptr, 20000);
        QStringList shown;
        for (QAction* action : menu->actions()) {
            shown << (action->isSeparator() ? QString() : action->text());
        }
        QCOMPARE(shown, entries);
        menu->close();
    }

    void cloneTab() {
        BrowserWindow* window = openWindow();
        TabWidget* tabs = window->tabWidget();
        QVERIFY(loadAndWait(tabs->currentWebView(), QUrl(server.url(QStringLiteral("/clone-me")))));
        tabs->cloneTab(0);
        QCOMPARE(tabs->count(), 2);
        // The copy is placed behind its source and becomes the current tab.
        QCOMPARE(tabs->currentIndex(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(tabs->currentWebView()->url(),
                                  QUrl(server.url(QStringLiteral("/clone-me"))), 20000);
    }

    void backspaceIsNoBackShortcut() {
        BrowserWindow* window = openWindow();
        for (QAction* action : window->findChildren<QAction*>()) {
            for (const QKeySequence& shortcut : action->shortcuts()) {
                // The first key of a shortcut holds key and modifiers in one number. Masking the
                // modifiers out means that Alt+Backspace is rejected as well as plain Backspace.
                QVERIFY2((shortcut[0] & ~Qt::KeyboardModifierMask) != Qt::Key_Backspace,
                         qPrintable(shortcut.toString()));
            }
        }
    }

    // The address of the page that makes the request decides, not the address it opens:
    // "popwindow" in it gives a pop-up, but "popwindow_ie" gives a tab. A requestedWidth of 0
    // means that the script names no size, so the default of 800 x 600 is expected.
    void popupOrTab_data() {
        QTest::addColumn<QString>("pagePath");
        QTest::addColumn<QString>("openScript");
        QTest::addColumn<bool>("popup");
        QTest::addColumn<int>("requestedWidth");
        QTest::newRow("pop-up link, tab request") << "/oa/popwindow/list"
                                                  << "window.open('/target')" << true << 0;
        QTest::newRow("pop-up link, dialog request")
            << "/oa/popwindow/list"
            << "window.open('/target', '', 'width=300,height=200')" << true << 300;
        QTest::newRow("pop-up link for the browser") << "/oa/popwindow_ie/list"
                                                     << "window.open('/target')" << false << 0;
        QTest::newRow("ordinary link") << "/oa/list"
                                       << "window.open('/target')" << false << 0;
    }
    void popupOrTab() {
        QFETCH(QString, pagePath);
        QFETCH(QString, openScript);
        QFETCH(bool, popup);
        QFETCH(int, requestedWidth);
        BrowserWindow* window = openWindow();
        TabWidget* tabs = window->tabWidget();
        QVERIFY(loadAndWait(tabs->currentWebView(), QUrl(server.url(pagePath))));
        // The choice between pop-up and tab reads the last clicked link, so the script must not
        // run before the page's own address is stored there.
        QTRY_COMPARE_WITH_TIMEOUT(WebPage::lastClickedLink(), server.url(pagePath), 20000);

        tabs->currentWebView()->page()->runJavaScript(openScript);
        if (popup) {
            QTRY_COMPARE_WITH_TIMEOUT(topLevels<WebPopupWindow>().size(), 1, 20000);
            WebPopupWindow* opened = topLevels<WebPopupWindow>().first();
            // For a requested width of 300 the check accepts 281 to 300, because the frame's width
            // depends on the window system.
            if (requestedWidth) {
                // The page's own size, less the frame.
                QTRY_VERIFY_WITH_TIMEOUT(
                    opened->width() <= requestedWidth && opened->width() > requestedWidth - 20, 20000);
            } else {
                QCOMPARE(opened->size(), QSize(800, 600));
            }
            // Opening the pop-up uses the link up. That is why the second window.open() below,
            // sent from the same page, ends in a tab.
            QCOMPARE(WebPage::lastClickedLink(), QString());
            QTRY_COMPARE_WITH_TIMEOUT(opened->urlLineEdit()->text(), server.url(QStringLiteral("/target")),
                                      20000);
            QCOMPARE(tabs->count(), 1);

            // Without a new navigation the next request opens a tab.
            tabs->currentWebView()->page()->runJavaScript(QStringLiteral("window.open('/second')"));
            QTRY_COMPARE_WITH_TIMEOUT(tabs->count(), 2, 20000);
            // Still the first pop-up; the second request must not have added another.
            QCOMPARE(topLevels<WebPopupWindow>().size(), 1);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(tabs->count(), 2, 20000);
            QCOMPARE(tabs->currentIndex(), 1);
            QTRY_COMPARE_WITH_TIMEOUT(tabs->currentWebView()->url(),
                                      QUrl(server.url(QStringLiteral("/target"))), 20000);
            QVERIFY(topLevels<WebPopupWindow>().isEmpty());
        }
    }

    void interceptorTakesInnerFramesOnly() {
        // The window itself is not used further.
        openWindow();  // its tab widget installs the interceptor on the default profile
        server.setRoute(
            "/framed", FakeOaReply::withBody("<html><body><iframe src='/inner?f=1'></iframe></body></html>"));
        QWebEngineView plain;  // no address bar to update the link
        WebPage::setLastClickedLink(QStringLiteral("marker"));
        QSignalSpy finished(&plain, &QWebEngineView::loadFinished);
        plain.load(QUrl(server.url(QStringLiteral("/plain"))));
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
        // A main-frame load leaves the marker alone, which shows that the interceptor ignores it.
        QCOMPARE(WebPage::lastClickedLink(), QStringLiteral("marker"));
        plain.load(QUrl(server.url(QStringLiteral("/framed"))));
        // The stored link is the address of the iframe, not that of the page around it.
        QTRY_COMPARE_WITH_TIMEOUT(WebPage::lastClickedLink(), server.url(QStringLiteral("/inner?f=1")),
                                  20000);

        // Each new tab bar replaces the interceptor; the replaced ones do not pile up.
        openWindow();
        openWindow();
        // Three windows have been opened by now, each with its own tab widget, yet the shared
        // default profile must hold a single interceptor.
        QCOMPARE(QWebEngineProfile::defaultProfile()->findChildren<TWebEngineUrlRequestInterceptor*>().size(),
                 1);
        // The marker is put back because the link from the previous load would already satisfy the
        // next check. Seeing the inner address again proves that the remaining interceptor still
        // works.
        WebPage::setLastClickedLink(QStringLiteral("marker"));
        plain.load(QUrl(server.url(QStringLiteral("/framed?again"))));
        QTRY_COMPARE_WITH_TIMEOUT(WebPage::lastClickedLink(), server.url(QStringLiteral("/inner?f=1")),
                                  20000);
    }

    // An empty result means that the link opens no document viewer. Otherwise the session id is
    // appended and a non-ASCII attachment name is percent-encoded as UTF-8, so 报 becomes
    // %E6%8A%A5.
    void documentViewerAddress_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("logged");
        QTest::newRow("pdf with Chinese attachment name")
            << "http://oa/pdfPreview?id=1&ATTACHMENT_NAME=报告.pdf"
            << "http://oa/pdfPreview?id=1&ATTACHMENT_NAME=%E6%8A%A5%E5%91%8A.pdf&JSESSIONID1=SID";
        QTest::newRow("empty attachment name") << "http://oa/webOffice?ATTACHMENT_NAME="
                                               << "http://oa/webOffice?ATTACHMENT_NAME=&JSESSIONID1=SID";
        QTest::newRow("seal") << "http://oa/document/SealIndex?a=b"
                              << "http://oa/document/SealIndex?a=b&JSESSIONID1=SID";
        QTest::newRow("work form") << "http://oa/workflow/work/workform?IE=1"
                                   << "http://oa/workflow/work/workform?IE=1&JSESSIONID1=SID";
        QTest::newRow("ie_open") << "http://oa/x?ie_open=yes"
                                 << "http://oa/x?ie_open=yes&JSESSIONID1=SID";
        // An attachment name alone does not make a link a viewer link; the rest of the address has
        // to match too.
        QTest::newRow("no viewer") << "http://oa/list?ATTACHMENT_NAME=a"
                                   << "";
    }
    void documentViewerAddress() {
        QFETCH(QString, link);
        QFETCH(QString, logged);
        QCOMPARE(documentViewerLogAddress(link, QStringLiteral("SID")), logged);
    }

    void documentViewerLineHidesSessionIdInLogFile() {
        WebIEPlatform platform;
        // The folder has to exist before the first log line is written into it.
        QVERIFY(QDir().mkpath(testenv::dataFolder()));
        // The application's own handler writes the log file under test, so it replaces Qt Test's
        // handler for this test. The guard restores the old one even when a failed check returns
        // early.
        const QtMessageHandler testHandler = qInstallMessageHandler(outputMessage);
        const auto restoreHandler = qScopeGuard([testHandler] { qInstallMessageHandler(testHandler); });
        platform._vNewWindows_ZELKbrowser(server.url(QStringLiteral("/list?JSESSIONID1=T0PS3CR3T")),
                                          QStringLiteral("文档"), false);
        // value(0) yields a null pointer for an empty list, where first() would assert.
        BrowserWindow* window = platform.browser().windows().value(0);
        QVERIFY(window);
        WebView* view = window->currentTab();
        QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("page /list"), 20000);
        // The first load must be complete before the link is changed, or the log line could come
        // from that load instead of the reload.
        QTRY_COMPARE_WITH_TIMEOUT(view->loadProgress(), 100, 20000);

        // The link the user clicked last names the document; the page loads as it is.
        WebPage::setLastClickedLink(server.url(QStringLiteral("/pdfPreview?ID=4&ATTACHMENT_NAME=报告.pdf")));
        view->reload();

        const QString logPath = logsink::logFolder() + QLatin1Char('/') +
                                logsink::logFileName(QDate::currentDate(), logsink::currentAccount());
        // The line names the last clicked link, although the page that reloads is /list. The
        // session id is written as "***", and the line ends in CR LF.
        const QString line = QStringLiteral("webOffice/PDF View: ") +
                             server.url("/pdfPreview?ID=4&ATTACHMENT_NAME=") +
                             QStringLiteral("%E6%8A%A5%E5%91%8A.pdf&JSESSIONID1=***\r\n");
        const auto logText = [&logPath] {
            QFile log(logPath);
            // Opened without the Text flag, so the CR LF stays as it is in the file. A log that
            // does not exist yet reads as empty and the poll goes on.
            return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
        };
        QTRY_VERIFY2_WITH_TIMEOUT(logText().contains(line), qPrintable(logText()), 10000);
        // The id of the loaded address must not appear anywhere in the log, not just be missing
        // from this line.
        QVERIFY2(!logText().contains(QStringLiteral("T0PS3CR3T")), qPrintable(logText()));
        window->deleteLater();
    }

    void favIconByLoadState() {
        server.setRoute("/broken", FakeOaReply::dropped());
        BrowserWindow* window = openWindow();
        WebView* view = window->currentTab();
        QCOMPARE(pictureOf(view->favIcon()), bundlePicture("text-html.png"));
        // A failed load also emits loadFinished, so loadAndWait() may return true here; a progress
        // of -1 is what marks the failure.
        QVERIFY(!loadAndWait(view, QUrl(server.url(QStringLiteral("/broken")))) ||
                view->loadProgress() == -1);
        QTRY_COMPARE_WITH_TIMEOUT(view->loadProgress(), -1, 20000);
        QCOMPARE(pictureOf(view->favIcon()), bundlePicture("dialog-error.png"));
        // A later successful load has to clear the error state and its icon.
        QVERIFY(loadAndWait(view, QUrl(server.url(QStringLiteral("/fine")))));
        QTRY_COMPARE_WITH_TIMEOUT(view->loadProgress(), 100, 20000);
        QCOMPARE(pictureOf(view->favIcon()), bundlePicture("text-html.png"));

        // A link that is a download leaves the page shown as it was, without the error icon.
        FakeOaReply attachment = FakeOaReply::withBody("notes", "text/plain");
        attachment.headers << qMakePair(QByteArray("Content-Disposition"),
                                        QByteArray("attachment; filename=a.txt"));
        server.setRoute("/attachment", attachment);
        dialogs.fileAnswer.clear();
        // The result is ignored, because a navigation that turns into a download need not finish
        // like a page load.
        loadAndWait(view, QUrl(server.url(QStringLiteral("/attachment"))));
        QTRY_VERIFY_WITH_TIMEOUT(!dialogs.calls.filter(QStringLiteral("save|")).isEmpty(), 20000);
        // Late load signals get time to arrive; the state must be unchanged after them as well.
        QTest::qWait(200);
        QCOMPARE(view->loadProgress(), 100);
        QCOMPARE(pictureOf(view->favIcon()), bundlePicture("text-html.png"));
        QCOMPARE(view->url(), QUrl(server.url(QStringLiteral("/fine"))));
    }

    // A page whose server does not answer can be stopped from the tool bar.
    void stalledPageCanBeStopped() {
        FakeOaReply stalled = FakeOaReply::withBody("<html></html>");
        // Thirty seconds is far longer than the waits below, so a finished load can only come from
        // stopping it, not from the server's answer.
        stalled.delayMs = 30000;
        server.setRoute("/stalled", stalled);
        BrowserWindow* window = openWindow();
        WebView* view = window->currentTab();
        QAction* stopOrReload = nullptr;
        // One action serves as both stop and reload button, and its tool tip tells which role it
        // has now. It is found by the reload text while nothing is loading.
        for (QAction* action : window->findChildren<QAction*>()) {
            if (action->toolTip() == QStringLiteral("刷新当前页面")) {
                stopOrReload = action;
            }
        }
        QVERIFY(stopOrReload);
        QSignalSpy finished(view, &QWebEngineView::loadFinished);
        view->load(QUrl(server.url(QStringLiteral("/stalled"))));
        QTRY_COMPARE(stopOrReload->toolTip(), QStringLiteral("停止加载当前页面"));
        // The button must stay in its stop role while the server is silent, not just show it for a
        // moment.
        QTest::qWait(500);
        QCOMPARE(stopOrReload->toolTip(), QStringLiteral("停止加载当前页面"));
        stopOrReload->trigger();
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(stopOrReload->toolTip(), QStringLiteral("刷新当前页面"));
    }

    void renderProcessEndAsksToReload() {
        BrowserWindow* window = openWindow();
        WebView* view = window->currentTab();
        QVERIFY(loadAndWait(view, QUrl(server.url(QStringLiteral("/alive")))));
        dialogs.questionAnswer = QMessageBox::Yes;
        // Created after the first load, so it records only what follows the end of the process.
        QSignalSpy reloaded(view, &QWebEngineView::loadFinished);
        // Chromium ends the render process of the page when this address is loaded.
        view->load(QUrl(QStringLiteral("chrome://kill")));
        QTRY_COMPARE_WITH_TIMEOUT(dialogs.calls.size(), 1, 10000);
        // Only the beginning is compared, because the rest of the line describes how the process
        // ended.
        QVERIFY2(dialogs.calls.first().startsWith(QStringLiteral("question|Render process ")),
                 qPrintable(dialogs.calls.first()));
        QVERIFY(dialogs.calls.first().contains(QStringLiteral("\nDo you want to reload the page ?")));
        // The last signal counts: the interrupted load may report false before the reload reports
        // true.
        QTRY_VERIFY_WITH_TIMEOUT(!reloaded.isEmpty() && reloaded.last().first().toBool(), 10000);
        QCOMPARE(view->url(), QUrl(server.url(QStringLiteral("/alive"))));
        // Asked once; the reload itself must not bring up the question again.
        QCOMPARE(dialogs.calls.size(), 1);
    }

    void geolocationQuestionAndDenial() {
        server.setRoute("/where",
                        FakeOaReply::withBody("<html><head><title>where</title></head><body><script>"
                                              "navigator.geolocation.getCurrentPosition("
                                              "function() { document.title = 'granted'; },"
                                              "function(e) { document.title = 'denied ' + e.code; });"
                                              "</script></body></html>"));
        dialogs.questionAnswer = QMessageBox::No;
        BrowserWindow* window = openWindow();
        window->tabWidget()->setUrl(QUrl(server.url(QStringLiteral("/where"))));
        // In the geolocation interface error code 1 means permission denied, so the page itself
        // confirms that the refusal reached it.
        QTRY_COMPARE_WITH_TIMEOUT(window->currentTab()->title(), QStringLiteral("denied 1"), 10000);
        // The question names the host without scheme or port.
        QCOMPARE(dialogs.calls,
                 QStringList{QStringLiteral(
                     "question|Permission Request|允许 127.0.0.1 获取你的当前位置,以便于显示所在地天气么?")});
    }

    // The texts keep "%1" as the place for the host. An empty text means that the feature is never
    // put to the user.
    void permissionQuestions_data() {
        QTest::addColumn<int>("feature");
        QTest::addColumn<QString>("question");
        QTest::newRow("microphone") << int(QWebEnginePage::MediaAudioCapture) << "允许 %1 使用你的麦克风么?";
        QTest::newRow("microphone and camera")
            << int(QWebEnginePage::MediaAudioVideoCapture) << "允许 %1使用你的麦克风和摄像头吗?";
        QTest::newRow("notifications are never asked") << int(QWebEnginePage::Notifications) << "";
    }
    void permissionQuestions() {
        QFETCH(int, feature);
        QFETCH(QString, question);
        QCOMPARE(WebPage::permissionQuestion(QWebEnginePage::Feature(feature)), question);
    }

    void credentialsFromThePasswordForm() {
        // A request for /secure without credentials gets 401, which makes the engine ask for them;
        // the repeated request carries the Authorization header and gets the page.
        server.setHandler([](const FakeOaRequest& request) {
            if (request.path == "/secure" && request.header("Authorization").isEmpty()) {
                FakeOaReply reply = FakeOaReply::withStatus(401, "Unauthorized", "no");
                reply.headers << qMakePair(QByteArray("WWW-Authenticate"), QByteArray("Basic realm=\"OA\""));
                return reply;
            }
            return FakeOaReply::withBody("<html><head><title>in</title></head></html>");
        });
        // Fills in the form in place of a user. The fields are looked up by object name, so
        // renaming them in the form leaves null pointers here.
        dialogs.dialogAnswer = [](QDialog* dialog) {
            dialog->findChild<QLineEdit*>(QStringLiteral("m_userNameLineEdit"))
                ->setText(QStringLiteral("zhang"));
            dialog->findChild<QLineEdit*>(QStringLiteral("m_passwordLineEdit"))
                ->setText(QStringLiteral("pw"));
            return int(QDialog::Accepted);
        };
        BrowserWindow* window = openWindow();
        window->tabWidget()->setUrl(QUrl(server.url(QStringLiteral("/secure"))));
        QTRY_COMPARE_WITH_TIMEOUT(window->currentTab()->title(), QStringLiteral("in"), 10000);
        // One dialog in all: the first answer was accepted and not asked for again.
        QCOMPARE(dialogs.calls, QStringList{QStringLiteral("dialog|PasswordDialog|Authentication Required")});
        // Basic authentication sends "user:password" in Base64.
        QCOMPARE(server.lastRequest().header("Authorization"),
                 QByteArray("Basic ") + QByteArray("zhang:pw").toBase64());
        // Later requests for credentials are turned down, so this test's login is not reused.
        dialogs.dialogAnswer = [](QDialog*) { return int(QDialog::Rejected); };
    }

    // The realm is the server's text: markup in it is shown as written, never rendered.
    void realmShownAsPlainText() {
        // The realm holds tags, an image and an entity. If it were rendered, the tags would vanish
        // and "&amp;" would shrink to "&", so the comparison below would fail.
        const QByteArray realm = "<b>OA</b><img src='http://127.0.0.1:1/x'>&amp;";
        server.setHandler([realm](const FakeOaRequest&) {
            FakeOaReply reply = FakeOaReply::withStatus(401, "Unauthorized", "no");
            reply.headers << qMakePair(QByteArray("WWW-Authenticate"), "Basic realm=\"" + realm + "\"");
            return reply;
        });
        QString shown;
        dialogs.dialogAnswer = [&shown](QDialog* dialog) {
            auto* info = dialog->findChild<QLabel*>(QStringLiteral("m_infoLabel"));
            QTextDocument document;
            // A rich-text label is parsed as HTML, since its text must then be escaped;
            // toPlainText() gives back what the user would read in either case.
            if (info->textFormat() == Qt::RichText) {
                document.setHtml(info->text());
            } else {
                document.setPlainText(info->text());
            }
            shown = document.toPlainText();
            return int(QDialog::Rejected);
        };
        BrowserWindow* window = openWindow();
        const QString address = server.url(QStringLiteral("/realm?a=1&b=2"));
        window->tabWidget()->setUrl(QUrl(address));
        QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty(), 10000);
        QCOMPARE(shown, QStringLiteral("Enter username and password for \"%1\" at %2")
                            .arg(QString::fromLatin1(realm), address));
        // The handler above refers to the local variable shown, which ends with this test, so it
        // must not stay installed.
        dialogs.dialogAnswer = [](QDialog*) { return int(QDialog::Rejected); };
    }

    // Only the exact lower-case text "false" opens the address in the desktop's browser. An empty
    // setting in a row means that the key is removed from the file.
    void newWindowsIE_data() {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<bool>("opened");
        QTest::newRow("false") << "false" << true;
        QTest::newRow("False") << "False" << false;
        QTest::newRow("true") << "true" << false;
        QTest::newRow("missing") << "" << false;
    }
    void newWindowsIE() {
        QFETCH(QString, setting);
        QFETCH(bool, opened);
        QSettings settings(testenv::dataFolder() + QStringLiteral("/setting.ini"), QSettings::IniFormat);
        if (setting.isEmpty()) {
            settings.remove(QStringLiteral("Iemodeconfig/openwebrealmode"));
        } else {
            settings.setValue(QStringLiteral("Iemodeconfig/openwebrealmode"), setting);
        }
        // Writes the value to disk before the platform is asked to act on it.
        settings.sync();
        // Takes the place of the real desktop and notes the addresses, so no external browser
        // starts.
        RecordingDesktop desktop;
        Desktop::install(&desktop);
        WebIEPlatform platform;
        platform._vNewWindows_IE(QStringLiteral("http://oa.example/page?JSESSIONID1=x"), QStringLiteral("t"));
        // Uninstalled before the comparison, because a failing QCOMPARE returns at once and would
        // leave a pointer to the destroyed local object.
        Desktop::install(nullptr);
        QCOMPARE(desktop.opened,
                 opened ? QList<QUrl>{QUrl(QStringLiteral("http://oa.example/page?JSESSIONID1=x"))}
                        : QList<QUrl>());
        // Whatever the setting, this call opens no window of the program's own.
        QVERIFY(platform.browser().windows().isEmpty());
    }

    // A link that is a download opens no browser window that would stay blank; the download goes on.
    void downloadLinkLeavesNoBlankWindow() {
        FakeOaReply attachment = FakeOaReply::withBody("notes", "application/octet-stream");
        // The attachment header is what makes the engine download the answer instead of showing
        // it.
        attachment.headers << qMakePair(QByteArray("Content-Disposition"),
                                        QByteArray("attachment; filename=b.txt"));
        server.setRoute("/b.txt", attachment);
        QTemporaryDir target;
        dialogs.fileAnswer = target.filePath(QStringLiteral("b.txt"));
        WebIEPlatform platform;
        platform._vNewWindows_ZELKbrowser(server.url(QStringLiteral("/b.txt?JSESSIONID1=S")),
                                          QStringLiteral("导航"), false);
        // The window does exist at first: that the link is a download is known only when the
        // server answers.
        QCOMPARE(platform.browser().windows().size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dialogs.fileAnswer), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(platform.browser().windows().isEmpty(), 10000);
        const auto content = [](const QString& path) {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        // The file can exist before its bytes are written, so the content is polled as well.
        QTRY_COMPARE(content(dialogs.fileAnswer), QByteArray("notes"));

        // A tab that shows a page stays when one of its links is a download.
        platform._vNewWindows_ZELKbrowser(server.url(QStringLiteral("/page?JSESSIONID1=S")),
                                          QStringLiteral("导航"), false);
        BrowserWindow* window = platform.browser().windows().value(0);
        QVERIFY(window);
        QTRY_COMPARE_WITH_TIMEOUT(window->currentTab()->title(), QStringLiteral("page /page"), 20000);
        dialogs.fileAnswer = target.filePath(QStringLiteral("c.txt"));
        window->currentTab()->load(QUrl(server.url(QStringLiteral("/b.txt"))));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dialogs.fileAnswer), 20000);
        // Leaves time for a mistaken close; without the wait the window would be counted too
        // early.
        QTest::qWait(300);
        QCOMPARE(platform.browser().windows().size(), 1);
        QCOMPARE(window->tabWidget()->count(), 1);
    }

    void zelkBrowserWindow_data() {
        QTest::addColumn<bool>("fullScreen");
        QTest::newRow("placed") << false;
        QTest::newRow("maximised") << true;
    }
    void zelkBrowserWindow() {
        QFETCH(bool, fullScreen);
        WebIEPlatform platform;
        // The id stands last in the address, since it is read up to the end.
        const QString address = server.url(QStringLiteral("/tree?u=2&JSESSIONID1=SID7"));
        platform._vNewWindows_ZELKbrowser(address, QStringLiteral("导航"), fullScreen);
        QCOMPARE(platform.browser().windows().size(), 1);
        BrowserWindow* window = platform.browser().windows().first();
        QCOMPARE(window->sessionId(), QStringLiteral("SID7"));
        // The title given by the caller shows until the page delivers its own, which is checked
        // further down.
        QCOMPARE(window->windowTitle(), QStringLiteral("导航"));
        QVERIFY(window->testAttribute(Qt::WA_DeleteOnClose));
        if (fullScreen) {
            QVERIFY(window->windowState() & Qt::WindowMaximized);
        } else {
            const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
            const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
            QCOMPARE(window->size(), QSize(qRound(screen.width() * 0.9), qRound(screen.height() * 0.9)));
            // At (100, 50), unless the window would reach beyond the screen there.
            if (room.contains(QRect(QPoint(100, 50), window->frameGeometry().size()))) {
                QCOMPARE(window->pos(), QPoint(100, 50));
            } else {
                QVERIFY(room.contains(window->frameGeometry()));
            }
        }
        QTRY_COMPARE_WITH_TIMEOUT(window->windowTitle(), QStringLiteral("page /tree"), 20000);
        QCOMPARE(window->urlLineEdit()->text(), server.url(QStringLiteral("/tree?u=2&")));
        window->deleteLater();
        webtest::flushDeletions();
        // A destroyed window must have left the browser's list, or the list would hold a dangling
        // pointer.
        QVERIFY(platform.browser().windows().isEmpty());
    }

    // The id runs to the end of the address and does not stop at "&": "JSESSIONID1=abc&y=2" gives
    // "abc&y=2". Callers therefore have to put the id last.
    void sessionIdOf_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("sessionId");
        QTest::newRow("at the end") << "http://oa/a?x=1&JSESSIONID1=abc"
                                    << "abc";
        QTest::newRow("up to the end of the address") << "http://oa/a?JSESSIONID1=abc&y=2"
                                                      << "abc&y=2";
        QTest::newRow("none") << "http://oa/a?x=1"
                              << "";
    }
    void sessionIdOf() {
        QFETCH(QString, address);
        QFETCH(QString, sessionId);
        QCOMPARE(::sessionIdOf(address), sessionId);
    }

    void quitEndsTheClientsProcesses() {
        QTemporaryDir bin;
        const QString record = bin.filePath(QStringLiteral("called"));
        QFile standIn(bin.filePath(QStringLiteral("killall")));
        QVERIFY(standIn.open(QIODevice::WriteOnly));
        // The script writes its arguments to the record file in place of ending processes. Its
        // echo adds the newline expected below.
        standIn.write(QStringLiteral("#!/bin/sh\necho \"$@\" > '%1'\n").arg(record).toUtf8());
        // Closed before it is run, so that the text is on disk; Linux also refuses to execute a
        // file that is open for writing.
        standIn.close();
        standIn.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QByteArray path = qgetenv("PATH");
        // The folder goes in front of the old PATH, so this script is found before the system's
        // killall.
        qputenv("PATH", QFile::encodeName(bin.path()) + ":" + path);
        WebIEPlatform()._vNewWindows_IE_quit();
        // Put back at once, before a check can return early, so later tests see the normal PATH.
        qputenv("PATH", path);
        QFile called(record);
        // Read without polling, so the call must have waited for the command to end.
        QVERIFY(called.open(QIODevice::ReadOnly));
        QCOMPARE(called.readAll(), QByteArray("brimlo_zelk\n"));
    }

    void developerToolsOpenInAWindowOfTheirOwn() {
        BrowserWindow* window = openWindow();
        QWebEnginePage* inspected = window->currentTab()->page();
        // Called by name, with the page to inspect as argument.
        QVERIFY(
            QMetaObject::invokeMethod(window, "handleDevToolsRequested", Q_ARG(QWebEnginePage*, inspected)));
        QCOMPARE(browser->windows().size(), 2);
        // New windows are appended to the list, so the tools window is the last one.
        BrowserWindow* devTools = browser->windows().last();
        QVERIFY(!devTools->urlLineEdit());
        // The two pages are linked through the engine: the page in the new window shows the tools
        // for the inspected one.
        QCOMPARE(inspected->devToolsPage(), devTools->currentTab()->page());
    }

    // Windows are not owned by the Browser that created them. When it goes, they stay open and
    // their pointer back to it becomes null, so code in a window must check browser() before using
    // it.
    void browserWindowOutlivesItsBrowser() {
        auto* platform = new WebIEPlatform;
        platform->_vNewWindows_ZELKbrowser(server.url(QStringLiteral("/left")), QStringLiteral("t"), false);
        QPointer<BrowserWindow> window = platform->browser().windows().value(0);
        QVERIFY(window);
        delete platform;
        QVERIFY(window);
        QVERIFY(!window->browser());
        // A page asking for a browser window now gets none; the window itself keeps working.
        QTRY_COMPARE_WITH_TIMEOUT(window->currentTab()->title(), QStringLiteral("page /left"), 20000);
        window->tabWidget()->createTab();
        // With no browser left to create a window, the request must end quietly.
        QVERIFY(QMetaObject::invokeMethod(window, "handleDevToolsRequested",
                                          Q_ARG(QWebEnginePage*, window->currentTab()->page())));
        // The window now has two tabs, so closing it asks first.
        dialogs.questionAnswer = QMessageBox::Yes;
        window->close();
        QTRY_VERIFY_WITH_TIMEOUT(!window, 20000);
    }

    // These operations exist for the interface alone: the version is empty, and the two setters
    // neither fail nor open a window.
    void ieVersionOperationsDoNothing() {
        WebIEPlatform platform;
        QCOMPARE(platform._GetIeVersion(), QString());
        platform._SetRegeditIeVersion();
        platform.WriteRegeditIeVersion(11);
        QVERIFY(platform.browser().windows().isEmpty());
    }
};

// Because the class with Q_OBJECT is defined in this source file and not in a header, its
// generated moc code is included right below.
BRIMLO_TEST_MAIN(TestBrowser)
#include "tst_browser.moc"
