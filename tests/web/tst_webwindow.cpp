/*
 * Tests web windows end to end: WebRunPlatform opens them on pages from two local servers, scripts
 * in those pages call the shared bridge, and signal spies, window states and the shared store show
 * what came of it. Many tests go through open(), which waits until a page has reached the bridge,
 * and send(), which waits until the command is delivered. The bridge, the TransData store, the
 * window-closed flag and the clipboard outlive a single test, so tests take out the entries they
 * stored, and cleanup() closes leftover windows and resets the flag. Two tables check the
 * screenfit arithmetic without opening a window.
 */
#include <QClipboard>
#include <QPointer>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QWebChannel>
#include <QtTest>

#include "im/loginserver.h"
#include "support/fakeoaserver.h"
#include "support/logcapture.h"
#include "support/testenvironment.h"
#include "web/browser.h"
#include "web/browserwindow.h"
#include "web/interface.h"
#include "web/screenfit.h"
#include "web/sigwebengnie.h"
#include "web/tabwidget.h"
#include "web/webieplatform.h"
#include "web/webrunplatform.h"
#include "webservices/transdata.h"
#include "webtesthelpers.h"

using webtest::topLevels;

// QtTest runs the private slots in declaration order and calls each X_data before X, once per row;
// the helpers above "private slots" are not run as tests.
class TestWebWindow : public QObject {
    Q_OBJECT

    FakeOaServer server;
    FakeOaServer foreign;  // another origin than the OA server

    // Searches the live top-level windows by their current URL, query included. The result is null
    // until a window shows that URL, so callers poll it, and a window that has navigated away is
    // no longer found under its old path.
    sigWebEngnie* windowAt(const QString& path) {
        for (sigWebEngnie* window : topLevels<sigWebEngnie>()) {
            if (window->url() == QUrl(server.url(path))) {
                return window;
            }
        }
        return nullptr;
    }

    // Opens an OA window through the platform and waits until its page reaches the bridge.
    sigWebEngnie* open(WebRunPlatform& platform, const QString& path, bool maxshow = true,
                       const QString& urlHead = QString()) {
        platform._vNewWindows(server.url(path), QStringLiteral("Brimlo"), maxshow, urlHead);
        sigWebEngnie* window = nullptr;
        // QTRY_VERIFY leaves its function with a plain return, which a function returning a
        // pointer does not allow. The lambda takes that return: a timeout is recorded as a
        // failure, open() goes on and hands back null, and the caller has to check for it.
        [&] { QTRY_VERIFY_WITH_TIMEOUT((window = windowAt(path)) != nullptr, 20000); }();
        if (window) {
            [&] { QTRY_VERIFY_WITH_TIMEOUT(webtest::bridgeReady(window->page()), 10000); }();
        }
        return window;
    }

    // Sends a command from a page and returns once every window connected to the bridge has seen it.
    void send(sigWebEngnie* from, const QString& a, const QString& b, const QString& c) {
        // The spy has to exist before the script runs, or a quick delivery would go uncounted. A
        // timeout below leaves send() only; the calling test goes on with the failure recorded.
        QSignalSpy delivered(Interface::getInstance(), &Interface::_sig_CgetDataSignal);
        // The three-argument arg() fills the places in one pass, so a "%2" inside a value stays as
        // it is.
        from->page()->runJavaScript(QStringLiteral("send(%1, %2, %3)").arg(quoted(a), quoted(b), quoted(c)));
        QTRY_COMPARE_WITH_TIMEOUT(delivered.count(), 1, 20000);
        // Commands may close windows; running their deferred deletions here lets callers look at
        // their QPointers straight away.
        webtest::flushDeletions();
    }

    // Makes a JavaScript string literal: it's becomes 'it\'s'. Apostrophes are the only characters
    // escaped, so the text must hold no backslash or line break.
    static QString quoted(const QString& text) {
        return QStringLiteral("'") + QString(text).replace(QLatin1Char('\''), QStringLiteral("\\'")) +
               QStringLiteral("'");
    }

    // The titles carry origin and path, as in "OA /form", so a test can tell from a title which
    // page has loaded. clipboardOnlyForTheOaServer() swaps these handlers and calls this again to
    // put them back.
    void serveChannelPages() {
        server.setHandler([](const FakeOaRequest& request) {
            return FakeOaReply::withBody(webtest::channelPage("OA " + request.path));
        });
        foreign.setHandler([](const FakeOaRequest& request) {
            return FakeOaReply::withBody(webtest::channelPage("Foreign " + request.path));
        });
    }

private slots:
    // If a server does not start, QtTest skips the test functions, since none of their URLs would
    // work.
    void initTestCase() {
        QVERIFY(server.start());
        QVERIFY(foreign.start());
        serveChannelPages();
    }

    // Runs after each test row, also after a failed one, so windows left by an early return do not
    // turn up in the next row's topLevels() counts.
    void cleanup() {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            window->close();
        }
        webtest::flushDeletions();
        QTRY_VERIFY_WITH_TIMEOUT(topLevels<sigWebEngnie>().isEmpty(), 20000);
        // Comes after the windows are gone because closing them sets the flag, and
        // windowClosedFlag() expects to find it clear.
        LoginServer::getInstance()->setWindowClosed(false);
    }

    void opensMaximisedWithDefaultTitleUntilFirstPageTitle() {
        WebRunPlatform platform;
        platform._vNewWindows(server.url(QStringLiteral("/form")));
        // The window is there as soon as the call returns; no page has to load first.
        QCOMPARE(topLevels<sigWebEngnie>().size(), 1);
        sigWebEngnie* window = topLevels<sigWebEngnie>().first();
        // Before the load finishes the title is the default one, as no title was passed.
        QCOMPARE(window->windowTitle(), QStringLiteral("Brimlo"));
        QVERIFY(window->windowState() & Qt::WindowMaximized);
        QVERIFY(window->testAttribute(Qt::WA_DeleteOnClose));
        QTRY_COMPARE_WITH_TIMEOUT(window->windowTitle(), QStringLiteral("OA /form"), 20000);

        // Only the first finished load renames the window.
        window->load(QUrl(server.url(QStringLiteral("/second"))));
        // The page's own title shows that the second page has come in; the window's title is
        // compared only then, otherwise the check could pass too early.
        QTRY_COMPARE_WITH_TIMEOUT(window->page()->title(), QStringLiteral("OA /second"), 20000);
        QCOMPARE(window->windowTitle(), QStringLiteral("OA /form"));
    }

    // With maxshow false the window gets 1000x600 in the middle of the desktop, or less on a small
    // one. A desktop of 1280x1024 puts its corner at (140, 212).
    void normalWindowIsCentred() {
        WebRunPlatform platform;
        sigWebEngnie* window = open(platform, QStringLiteral("/normal"), false);
        QVERIFY(window);
        QVERIFY(!(window->windowState() & Qt::WindowMaximized));
        // The centre is taken from the whole virtual desktop, which can span several screens,
        // while the room is the primary screen without panels.
        const QSize desktop = QGuiApplication::primaryScreen()->virtualSize();
        const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
        // The platform may add its frame margins to the position.
        if (desktop.width() >= 1000 && desktop.height() >= 600) {
            QCOMPARE(window->size(), QSize(1000, 600));
            const QPoint centred((desktop.width() - 1000) / 2, (desktop.height() - 600) / 2);
            // The horizontal and vertical offsets are added together: 4 and 4 pass, 5 and 4 do
            // not.
            QVERIFY2((window->pos() - centred).manhattanLength() <= 8,
                     qPrintable(QString::number(window->x())));
        } else {
            // boundedTo() takes the smaller value for width and height separately, so a room of
            // 1280x536 gives 1000x536.
            QCOMPARE(window->size(), QSize(1000, 600).boundedTo(room.size()));
            const QRect placed(window->pos(), window->size());
            QVERIFY2(room.contains(placed), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                           .arg(placed.x())
                                                           .arg(placed.y())
                                                           .arg(placed.width())
                                                           .arg(placed.height())));
        }
    }

    // On a screen smaller than the usual window (a small screen, 200 %) the window fits the room instead of
    // reaching beyond the screen's edges.
    void placementFitsTheScreen_data() {
        QTest::addColumn<QSize>("wanted");
        QTest::addColumn<QSize>("desktop");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("centred");
        // The wanted size fits, so half of what is left goes on each side: (1280 - 1000) / 2 = 140
        // and (1024 - 600) / 2 = 212.
        QTest::newRow("fits") << QSize(1000, 600) << QSize(1280, 1024) << QRect(0, 0, 1280, 1024)
                              << QRect(140, 212, 1000, 600);
        // Both sides are too long, so the window shrinks to 640x512 and fills the room from its
        // corner.
        QTest::newRow("200 % of 1280x1024")
            << QSize(1000, 600) << QSize(640, 512) << QRect(0, 0, 640, 512) << QRect(0, 0, 640, 512);
        // Width and height are treated separately: 1000 fits and is centred at 140, while 600 is
        // cut to the 536 available and the top sits at 24, below the panel.
        QTest::newRow("too low, with a panel")
            << QSize(1000, 600) << QSize(1280, 560) << QRect(0, 24, 1280, 536) << QRect(140, 24, 1000, 536);
    }
    void placementFitsTheScreen() {
        QFETCH(QSize, wanted);
        QFETCH(QSize, desktop);
        QFETCH(QRect, available);
        QFETCH(QRect, centred);
        QCOMPARE(screenfit::centred(wanted, desktop, available), centred);
    }

    // The rows give the expected corner for a window that is asked to stand at (100, 50).
    void cornerStaysOnTheScreen_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QPoint>("corner");
        // 100 + 1152 = 1252 and 50 + 922 = 972 lie inside 1280x1024, so the corner does not move.
        QTest::newRow("fits") << QSize(1152, 922) << QRect(0, 0, 1280, 1024) << QPoint(100, 50);
        // The right edge would reach 676, so x moves back to 640 - 576 = 64. The bottom edge at 50
        // + 461 = 511 still fits, and y stays.
        QTest::newRow("200 % of 1280x1024") << QSize(576, 461) << QRect(0, 0, 640, 512) << QPoint(64, 50);
        // No corner could hold the whole window, so the room's own top left corner wins, here with
        // the 30 pixels kept free above.
        QTest::newRow("larger than the room") << QSize(700, 600) << QRect(0, 30, 640, 512) << QPoint(0, 30);
    }
    void cornerStaysOnTheScreen() {
        QFETCH(QSize, size);
        QFETCH(QRect, available);
        QFETCH(QPoint, corner);
        QCOMPARE(screenfit::within(QPoint(100, 50), size, available), corner);
    }

    // Each window on the bridge handles a command for itself, so with two windows the expected
    // signal counts are 0 or 2, whichever window sent it.
    void commandsWithTwoWindows_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("first");
        QTest::addColumn<bool>("secondUrlAsB");
        QTest::addColumn<bool>("firstStaysOpen");
        QTest::addColumn<bool>("secondStaysOpen");
        QTest::addColumn<int>("forwarded");  // reaches _slot_webgetData
        QTest::addColumn<int>("stored");     // reaches the shared store
        // The command closes the window whose URL equals the second argument; the sender stays
        // open.
        QTest::newRow("CLOSEWINDOWS of the second") << "CLOSEWINDOWS"
                                                    << "x" << true << true << false << 0 << 0;
        // Here the second argument is "payload", which matches no window's URL, so nothing closes.
        QTest::newRow("CLOSEWINDOWS of no window") << "CLOSEWINDOWS"
                                                   << "x" << false << true << true << 0 << 0;
        // Forwarded, stored and followed by both windows closing; DEL_GROUPUSER_LIST differs only
        // in leaving them open.
        QTest::newRow("ADD_GROUPUSER_LIST") << "ADD_GROUPUSER_LIST"
                                            << "room1" << false << false << false << 2 << 2;
        QTest::newRow("DEL_GROUPUSER_LIST") << "DEL_GROUPUSER_LIST"
                                            << "room1" << false << true << true << 2 << 2;
        // The room word is found inside a longer text, not just as the whole argument, and it
        // keeps the windows open.
        QTest::newRow("SEND_MSG dismissRoom") << "SEND_MSG"
                                              << "r/dismissRoom/1" << false << true << true << 0 << 2;
        QTest::newRow("SEND_MSG recoverRoom") << "SEND_MSG"
                                              << "recoverRoom" << false << true << true << 0 << 2;
        QTest::newRow("SEND_MSG clickRoomNameWeb") << "SEND_MSG"
                                                   << "clickRoomNameWeb" << false << true << true << 0 << 2;
        // A SEND_MSG without one of the three room words is stored as well, but closes both
        // windows.
        QTest::newRow("SEND_MSG other") << "SEND_MSG"
                                        << "hello" << false << false << false << 0 << 2;
        // The room words are matched by exact letter case: "dismissroom" counts as any other
        // message and closes the windows.
        QTest::newRow("SEND_MSG other letter case") << "SEND_MSG"
                                                    << "dismissroom" << false << false << false << 0 << 2;
        // Command names depend on letter case too; in lower case the command is neither stored nor
        // forwarded.
        QTest::newRow("unknown command") << "send_msg"
                                         << "hello" << false << true << true << 0 << 0;
    }
    void commandsWithTwoWindows() {
        QFETCH(QString, command);
        QFETCH(QString, first);
        QFETCH(bool, secondUrlAsB);
        QFETCH(bool, firstStaysOpen);
        QFETCH(bool, secondStaysOpen);
        QFETCH(int, forwarded);
        QFETCH(int, stored);

        WebRunPlatform platform;
        // QPointers turn null when a window is deleted, which is how the checks below tell closed
        // from open.
        QPointer<sigWebEngnie> one = open(platform, QStringLiteral("/one"));
        QPointer<sigWebEngnie> two = open(platform, QStringLiteral("/two"));
        QVERIFY(one && two);
        QSignalSpy webData(&platform, &WebRunPlatform::_sig_webgetDatal);
        QSignalSpy replies(&platform, &WebRunPlatform::sigReplyMessage);
        QSignalSpy closes(&platform, &WebRunPlatform::_sig_close);
        QSignalSpy triggers(TransData::getInstance(), &TransData::_sig_trigger);

        const QString b = secondUrlAsB ? two->url().toString() : QStringLiteral("payload");
        send(one, first, b, command);

        // For a window expected to stay this passes at once; it means something because send() has
        // already waited for the delivery and run the deletions.
        QTRY_COMPARE_WITH_TIMEOUT(bool(one), firstStaysOpen, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(bool(two), secondStaysOpen, 20000);
        QCOMPARE(webData.count(), forwarded);
        QCOMPARE(replies.count(), forwarded);
        QCOMPARE(triggers.count(), stored);
        for (const QList<QVariant>& call : qAsConst(webData)) {
            // The signal carries the arguments in the order of the page's call, with the command
            // last.
            QCOMPARE(call, (QList<QVariant>{first, b, command}));
        }
        for (const QList<QVariant>& call : qAsConst(triggers)) {
            QCOMPARE(call, (QList<QVariant>{first, b, command}));
        }
        // The store is shared by the whole process, so the entry is taken out again before the
        // next row uses the same key.
        if (stored) {
            QVERIFY(TransData::getInstance()->isExist(first));
            TransData::getInstance()->removeData(first);
        }
        // Each negated bool counts as 0 or 1, so the sum is the number of windows that should have
        // closed, from 0 to 2.
        const int closed = !firstStaysOpen + !secondStaysOpen;
        QCOMPARE(closes.count(), closed);
        // One closed window is enough to set the flag; cleanup() clears it between the rows.
        QCOMPARE(platform._slot_returnStat(), closed > 0);
    }

    // Both windows forward the first command before either forwards the second. The later window
    // sends first, so the order follows the calls and not the age of the windows.
    void callsArriveInOrderAtEveryWindow() {
        WebRunPlatform platform;
        sigWebEngnie* one = open(platform, QStringLiteral("/one"));
        sigWebEngnie* two = open(platform, QStringLiteral("/two"));
        QVERIFY(one && two);
        QSignalSpy webData(&platform, &WebRunPlatform::_sig_webgetDatal);
        send(two, QStringLiteral("first"), QString(), QStringLiteral("DEL_GROUPUSER_LIST"));
        send(one, QStringLiteral("second"), QString(), QStringLiteral("DEL_GROUPUSER_LIST"));
        QStringList order;
        for (const QList<QVariant>& call : qAsConst(webData)) {
            order << call.first().toString();
        }
        QCOMPARE(order, (QStringList{"first", "first", "second", "second"}));
        TransData::getInstance()->removeData(QStringLiteral("first"));
        TransData::getInstance()->removeData(QStringLiteral("second"));
    }

    // Follows the flag through its cycle: clear at the start, set by a closing window, cleared on
    // request.
    void windowClosedFlag() {
        WebRunPlatform platform;
        QVERIFY(!platform._slot_returnStat());
        sigWebEngnie* window = open(platform, QStringLiteral("/flag"));
        QVERIFY(window);
        QSignalSpy closes(&platform, &WebRunPlatform::_sig_close);
        window->close();
        QTRY_COMPARE_WITH_TIMEOUT(closes.count(), 1, 20000);
        QVERIFY(platform._slot_returnStat());
        QVERIFY(WebRunPlatform()._slot_returnStat());  // one flag for the process
        // Passing true clears the flag, as the next check shows.
        platform._slot_setStat(true);
        QVERIFY(!platform._slot_returnStat());
    }

    // At logout the pages of the user who leaves go, whatever opened them; a browser with several tabs
    // does not stop to ask.
    void closeAllWindowsTakesEveryWebWindowAway() {
        WebRunPlatform platform;
        QPointer<sigWebEngnie> first = open(platform, QStringLiteral("/first"), false);
        QPointer<sigWebEngnie> second = open(platform, QStringLiteral("/second"), false);
        QVERIFY(first && second);
        // The page opens this window itself, so it does not come from a call to the platform.
        first->page()->runJavaScript(QStringLiteral("window.open('/popup')"));
        QPointer<sigWebEngnie> popup;
        QTRY_VERIFY_WITH_TIMEOUT((popup = windowAt(QStringLiteral("/popup"))) != nullptr, 20000);
        WebIEPlatform browserEntry;
        browserEntry._vNewWindows_ZELKbrowser(server.url(QStringLiteral("/tabs?JSESSIONID1=S")), QString(),
                                              false);
        QPointer<BrowserWindow> browser = browserEntry.browser().windows().value(0);
        QVERIFY(browser);
        // Gives the browser a second tab, the case in which closing could stop to ask.
        browser->tabWidget()->createTab();
        QCOMPARE(browser->tabWidget()->count(), 2);

        QSignalSpy closes(&platform, &WebRunPlatform::_sig_close);
        platform.closeAllWindows();
        // The windows are hidden as soon as the call returns, though their deletion is still
        // pending; the pointers can therefore be used here, before events run.
        QVERIFY(!first->isVisible() && !second->isVisible() && !popup->isVisible() && !browser->isVisible());
        webtest::flushDeletions();
        QTRY_VERIFY_WITH_TIMEOUT(!first && !second && !popup && !browser, 20000);
        // Four windows went, but the signal came twice: the pop-up and the browser do not report
        // their closing through this platform.
        QCOMPARE(closes.count(), 2);
        QVERIFY(browserEntry.browser().windows().isEmpty());
        QVERIFY(topLevels<QWebEngineView>().isEmpty());
    }

    // The user's actions run in the order listed, and the flag after the last one decides how the
    // child opens.
    void childWindowFollowsMaximiseFlag_data() {
        QTest::addColumn<bool>("maxshow");
        QTest::addColumn<QString>("userAction");
        QTest::addColumn<bool>("childMaximised");
        QTest::newRow("opened maximised") << true << "" << true;
        QTest::newRow("opened normal") << false << "" << false;
        QTest::newRow("maximised by the user") << false << "maximise" << true;
        // Minimising clears the flag that maximising had set, whereas in the next row restoring to
        // normal size leaves it set.
        QTest::newRow("maximised then minimised") << false << "maximise,minimise" << false;
        QTest::newRow("maximised then restored") << false << "maximise,restore" << true;
    }
    void childWindowFollowsMaximiseFlag() {
        QFETCH(bool, maxshow);
        QFETCH(QString, userAction);
        QFETCH(bool, childMaximised);

        WebRunPlatform platform;
        // The last argument is the URL head: the child command below carries only "/child?id=1",
        // and the head completes it to a full address on the OA server.
        sigWebEngnie* window = open(platform, QStringLiteral("/parent"), maxshow, server.baseUrl());
        QVERIFY(window);
        // Skipping empty parts makes an empty action text mean no action; otherwise it would yield
        // one empty entry and end in showNormal().
        for (const QString& action : userAction.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            if (action == QLatin1String("maximise")) {
                window->showMaximized();
            } else if (action == QLatin1String("minimise")) {
                window->showMinimized();
            } else {
                window->showNormal();
            }
        }
        // Checked before the child exists, so a wrong flag can be told from a child that ignores
        // it.
        QCOMPARE(window->maximiseChildren(), childMaximised);

        // For this command the first argument is the child's path and the second its window title.
        send(window, QStringLiteral("/child?id=1"), QStringLiteral("Child title"),
             QStringLiteral("web_child_url"));
        sigWebEngnie* child = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((child = windowAt(QStringLiteral("/child?id=1"))) != nullptr, 20000);
        QCOMPARE(child->windowTitle(), QStringLiteral("Child title"));
        QCOMPARE(bool(child->windowState() & Qt::WindowMaximized), childMaximised);
        QVERIFY(child->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(webtest::bridgeReady(child->page()), 20000);

        // The child's page talks to the second bridge, which nobody listens to.
        QSignalSpy childBridge(Interface::getInstance(nullptr), &Interface::_sig_CgetDataSignal);
        QSignalSpy closes(&platform, &WebRunPlatform::_sig_close);
        // The same call on the first bridge would close the parent, as its URL matches. send()
        // cannot be used here, because it waits on the first bridge.
        child->page()->runJavaScript(
            QStringLiteral("send('x', '%1', 'CLOSEWINDOWS')").arg(window->url().toString()));
        QTRY_COMPARE_WITH_TIMEOUT(childBridge.count(), 1, 20000);
        webtest::flushDeletions();
        QCOMPARE(closes.count(), 0);
        QVERIFY(windowAt(QStringLiteral("/parent")));
    }

    // A pop-up opened by a page's script shares the opener's bridge, unlike a child window, and
    // takes its title from its page.
    void popupUsesTheWindowsBridgeAndOutlivesItsOpener() {
        WebRunPlatform platform;
        QPointer<sigWebEngnie> opener = open(platform, QStringLiteral("/opener"), false);
        QVERIFY(opener);
        opener->page()->runJavaScript(QStringLiteral("window.open('/popup')"));
        QPointer<sigWebEngnie> popup;
        QTRY_VERIFY_WITH_TIMEOUT((popup = windowAt(QStringLiteral("/popup"))) != nullptr, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(webtest::bridgeReady(popup->page()), 20000);
        QCOMPARE(popup->windowTitle(), QStringLiteral("OA /popup"));
        QCOMPARE(popup->size(),
                 QSize(1000, 600).boundedTo(QGuiApplication::primaryScreen()->availableSize()));

        // A pop-up acts on commands but forwards nothing to the front end.
        QSignalSpy webData(&platform, &WebRunPlatform::_sig_webgetDatal);
        send(popup, QStringLiteral("room"), QString(), QStringLiteral("DEL_GROUPUSER_LIST"));
        // Two windows saw the command but one signal came, the opener's.
        QCOMPARE(webData.count(), 1);
        TransData::getInstance()->removeData(QStringLiteral("room"));

        opener->close();
        QTRY_VERIFY_WITH_TIMEOUT(!opener, 20000);
        QVERIFY(popup);
        // With the opener gone the pop-up still receives commands, and closes on its own URL.
        send(popup, QStringLiteral("x"), popup->url().toString(), QStringLiteral("CLOSEWINDOWS"));
        QTRY_VERIFY_WITH_TIMEOUT(!popup, 20000);
    }

    // A foreign page does get a working bridge object in both rows; what is tested is that its
    // calls have no effect.
    void foreignPagesCannotCommand_data() {
        QTest::addColumn<bool>("popup");
        QTest::newRow("window navigated to another server") << false;
        QTest::newRow("pop-up of another server") << true;
    }
    void foreignPagesCannotCommand() {
        QFETCH(bool, popup);
        WebRunPlatform platform;
        QPointer<sigWebEngnie> window = open(platform, QStringLiteral("/start"), false);
        QVERIFY(window);
        const QString foreignUrl = foreign.url(QStringLiteral("/page"));
        QPointer<sigWebEngnie> sender = window;
        if (popup) {
            window->page()->runJavaScript(QStringLiteral("window.open('%1')").arg(foreignUrl));
            // The pop-up is recognised as the window that is not the opener, so both have to exist
            // before the search.
            QTRY_COMPARE_WITH_TIMEOUT(topLevels<sigWebEngnie>().size(), 2, 20000);
            for (sigWebEngnie* opened : topLevels<sigWebEngnie>()) {
                if (opened != window) {
                    sender = opened;
                }
            }
        } else {
            window->load(QUrl(foreignUrl));
        }
        // The URL is awaited first: the page being left has a bridge too and would answer
        // bridgeReady() with yes.
        QTRY_COMPARE_WITH_TIMEOUT(sender->url(), QUrl(foreignUrl), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(webtest::bridgeReady(sender->page()), 10000);

        QSignalSpy delivered(Interface::getInstance(), &Interface::_sig_CgetDataSignal);
        QSignalSpy triggers(TransData::getInstance(), &TransData::_sig_trigger);
        // The capture has to start before the script runs, or the line that reports the ignored
        // call could be missed.
        LogCapture log;
        // Called directly because send() would wait for a delivery that must not come. From an OA
        // page this message would close both windows, so their survival counts as evidence too.
        sender->page()->runJavaScript(QStringLiteral("send('hello', 'x', 'SEND_MSG')"));
        // The call has reached the bridge once it is reported as ignored.
        QTRY_VERIFY_WITH_TIMEOUT(!log.lines().filter(QStringLiteral("zelk_sms ignored")).isEmpty(), 10000);
        webtest::flushDeletions();
        QCOMPARE(delivered.count(), 0);
        QCOMPARE(triggers.count(), 0);
        QVERIFY(window && sender);

        // Back on the OA server, the same window's page commands again.
        sender->load(QUrl(server.url(QStringLiteral("/back"))));
        QTRY_COMPARE_WITH_TIMEOUT(sender->url(), QUrl(server.url(QStringLiteral("/back"))), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(webtest::bridgeReady(sender->page()), 10000);
        send(sender, QStringLiteral("x"), sender->url().toString(), QStringLiteral("CLOSEWINDOWS"));
        QTRY_VERIFY_WITH_TIMEOUT(!sender, 20000);
    }

    // Scripts of the OA server may write the clipboard without a click; a page or a frame of another
    // origin inside the window may not, and back on the OA server the access returns.
    void clipboardOnlyForTheOaServer_data() {
        QTest::addColumn<QString>("where");
        QTest::newRow("OA page") << "oa";
        QTest::newRow("window navigated to another server") << "navigated";
        QTest::newRow("pop-up of another server") << "popup";
        QTest::newRow("frame of another server in an OA page") << "frame";
    }
    void clipboardOnlyForTheOaServer() {
        QFETCH(QString, where);
        // execCommand('copy') fires a copy event, whose listener puts in the text;
        // preventDefault() makes the browser keep that text instead of the selection. The returned
        // value tells whether copying was allowed.
        const QByteArray copyScript =
            "function tryCopy(text) {"
            "  var set = function(e) { e.clipboardData.setData('text/plain', text); e.preventDefault(); };"
            "  document.addEventListener('copy', set);"
            "  var done = document.execCommand('copy');"
            "  document.removeEventListener('copy', set);"
            "  return done; }";
        // The script is captured by value, since the servers keep the handler beyond this
        // statement. The framed page tries at once and posts the result to its parent, with '*'
        // because the parent has another origin.
        auto copyPage = [copyScript](const FakeOaRequest& request) {
            if (request.path == "/framed") {
                return FakeOaReply::withBody("<html><body><script>" + copyScript +
                                             "parent.postMessage(tryCopy('FRAME') ? 'copied' : 'refused', "
                                             "'*');</script></body></html>");
            }
            return FakeOaReply::withBody(
                webtest::channelPage(request.path, "<script>" + copyScript + "</script>"));
        };
        server.setHandler(copyPage);
        foreign.setHandler(copyPage);
        // The servers serve the later tests too, so the usual pages return on each way out,
        // including a failed check and the early return of the frame row.
        const auto restore = qScopeGuard([this] { serveChannelPages(); });
        const QString foreignFrame = foreign.url(QStringLiteral("/framed"));
        // The listener stands before the iframe in the page, so the frame's message cannot arrive
        // unheard.
        server.setRoute(
            "/with-frame",
            FakeOaReply::withBody("<html><body><script>window.addEventListener('message', "
                                  "function(e) { window.frameSaid = e.data; });</script><iframe src='" +
                                  foreignFrame.toLatin1() + "'></iframe></body></html>"));
        // A known text makes a refused copy visible: the clipboard must still hold it afterwards.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));

        WebRunPlatform platform;
        QPointer<sigWebEngnie> window = open(platform, QStringLiteral("/start"), false);
        QVERIFY(window);
        const QString foreignUrl = foreign.url(QStringLiteral("/page"));
        QPointer<sigWebEngnie> copier = window;
        if (where == "navigated") {
            window->load(QUrl(foreignUrl));
        } else if (where == "popup") {
            window->page()->runJavaScript(QStringLiteral("window.open('%1')").arg(foreignUrl));
            QTRY_COMPARE_WITH_TIMEOUT(topLevels<sigWebEngnie>().size(), 2, 20000);
            for (sigWebEngnie* opened : topLevels<sigWebEngnie>()) {
                if (opened != window) {
                    copier = opened;
                }
            }
        } else if (where == "frame") {
            window->load(QUrl(server.url(QStringLiteral("/with-frame"))));
            // Until the frame has reported, the expression gives an empty string and the check is
            // repeated.
            QTRY_COMPARE_WITH_TIMEOUT(
                webtest::evaluate(window->page(), QStringLiteral("window.frameSaid || ''")).toString(),
                QStringLiteral("refused"), 20000);
            QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
            return;
        }
        // The "oa" row skips the refusal and goes straight to the copy that must succeed.
        if (where != "oa") {
            QTRY_COMPARE_WITH_TIMEOUT(copier->url(), QUrl(foreignUrl), 20000);
            QTRY_VERIFY_WITH_TIMEOUT(webtest::bridgeReady(copier->page()), 10000);
            QCOMPARE(webtest::evaluate(copier->page(), QStringLiteral("tryCopy('FOREIGN')")).toBool(), false);
            QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
            copier->load(QUrl(server.url(QStringLiteral("/back"))));
            QTRY_COMPARE_WITH_TIMEOUT(copier->url(), QUrl(server.url(QStringLiteral("/back"))), 20000);
            QTRY_VERIFY_WITH_TIMEOUT(webtest::bridgeReady(copier->page()), 10000);
        }
        QCOMPARE(webtest::evaluate(copier->page(), QStringLiteral("tryCopy('OA')")).toBool(), true);
        // The clipboard may change a little after the script has returned, hence the repeated
        // check.
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("OA"));
    }

    void requestCarriesSessionCookie_data() {
        QTest::addColumn<QString>("sessionId");
        QTest::addColumn<QByteArray>("cookieHeader");
        QTest::newRow("plain") << "abc123" << QByteArray("JSESSIONID1=abc123");
        // Carriage return and line feed are dropped and the rest is kept, so the text stays part
        // of the one cookie value.
        QTest::newRow("line break cannot add a header")
            << "abc\r\nX-Injected: 1" << QByteArray("JSESSIONID1=abcX-Injected: 1");
    }
    void requestCarriesSessionCookie() {
        QFETCH(QString, sessionId);
        QFETCH(QByteArray, cookieHeader);
        // The length is given because of the zero byte inside: six bytes for the two characters,
        // one zero and four for "tail" make 11. The reply signal must end at the zero.
        server.setRoute("/data", FakeOaReply::withBody(QByteArray("答复\0tail", 11)));
        WebRunPlatform platform;
        QSignalSpy replies(&platform, &WebRunPlatform::sigReplyMessage);
        platform._slot_request(server.url(QStringLiteral("/data?x=1")), sessionId);
        QTRY_COMPARE_WITH_TIMEOUT(replies.count(), 1, 20000);
        QCOMPARE(replies.first().first().toString(), QStringLiteral("答复"));
        const FakeOaRequest request = server.lastRequest();
        // The route is registered by path alone, while the recorded target shows that the query
        // was sent along.
        QCOMPARE(request.target, QByteArray("/data?x=1"));
        QCOMPARE(request.header("Cookie"), cookieHeader);
        QCOMPARE(request.header("X-Injected"), QByteArray());
    }
};

BRIMLO_TEST_MAIN(TestWebWindow)
#include "tst_webwindow.moc"
