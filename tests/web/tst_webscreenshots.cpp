/*
 * Opens the OA window and the tabbed browser on a real display, waits until their pages are
 * painted and takes pictures of them. Page titles tell when a page has arrived, and shot() is then
 * repeated until it finds enough colours in the page area. The pictures are written to disk only
 * on request, but the checks on titles, size and address line run either way.
 */
#include <QDir>
#include <QLineEdit>
#include <QScreen>
#include <QSet>
#include <QTabBar>
#include <QtTest>

#include "support/fakeoaserver.h"
#include "support/testenvironment.h"
#include "web/browser.h"
#include "web/browserwindow.h"
#include "web/sigwebengnie.h"
#include "web/tabwidget.h"
#include "web/webieplatform.h"
#include "web/webrunplatform.h"
#include "web/webview.h"
#include "webtesthelpers.h"

namespace {

const QByteArray formPage =
    "<!DOCTYPE html><html><head><meta charset='utf-8'><title>请假申请</title><style>"
    "body{font-family:sans-serif;margin:0;background:#f4f6fa}"
    "h1{background:#2f80ed;color:#fff;margin:0;padding:14px 20px;font-size:20px}"
    "form{margin:20px;padding:20px;background:#fff;border:1px solid #d0d7e2;width:520px}"
    "label{display:block;margin:10px 0 4px}input,textarea{width:100%;padding:6px;box-sizing:border-box}"
    "button{margin-top:14px;padding:8px 22px;background:#2f80ed;color:#fff;border:0}"
    "</style></head><body><h1>审批流程 · 请假申请</h1><form>"
    "<label>申请人</label><input value='张三'><label>请假天数</label><input value='2'>"
    "<label>事由</label><textarea rows='3'>家中有事</textarea><button type='button'>提交</button>"
    "</form></body></html>";

const QByteArray listPage =
    "<!DOCTYPE html><html><head><meta charset='utf-8'><title>通知公告</title><style>"
    "body{font-family:sans-serif;margin:24px}li{margin:8px 0}a{color:#1b4fa8}"
    "</style></head><body><h2>通知公告</h2><ul><li><a href='#'>关于年度考核的通知</a></li>"
    "<li><a href='#'>办公系统升级说明</a></li><li><a href='#'>节假日值班安排</a></li></ul></body></html>";

// A picture of the window as the screen shows it; empty while the page part has no distinct content yet.
QImage shot(QWidget* window, QWidget* page) {
    const QImage image = window->screen()->grabWindow(window->winId()).toImage();
    if (image.isNull()) {
        return image;
    }
    // Widget sizes are in logical pixels, the picture in device pixels. At a ratio of 2, a page at
    // (0, 80) of 1000 x 520 covers 2000 x 1040 pixels from (0, 160).
    const QRect area(page->mapTo(window, QPoint(0, 0)) * window->devicePixelRatioF(),
                     page->size() * window->devicePixelRatioF());
    QSet<QRgb> colours;
    // Every fifth pixel in both directions is enough to tell content from a blank page; the image
    // bounds keep pixel() in range when the area reaches past the picture.
    for (int y = area.top(); y < area.bottom() && y < image.height(); y += 5) {
        for (int x = area.left(); x < area.right() && x < image.width(); x += 5) {
            colours.insert(image.pixel(x, y));
        }
    }
    // At least four colours are needed, so a page still blank in one colour counts as not painted.
    return colours.size() > 3 ? image : QImage();
}

// Does nothing unless the variable names a folder, which is created when needed.
void keep(const QImage& image, const QString& name) {
    const QString folder = qEnvironmentVariable("BRIMLO_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        image.save(folder + QLatin1Char('/') + name);
    }
}

}  // namespace

// Windows as they show on a real display (run with BRIMLO_SCREENSHOT_DIR to keep the pictures).
class TestWebScreenshots : public QObject {
    Q_OBJECT

    FakeOaServer server;

private slots:
    void initTestCase() {
        if (!testenv::hasDisplay()) {
            // A skip in initTestCase() skips the cases as well, so none of them runs without the
            // server.
            QSKIP("needs the test run's X display");
        }
        QVERIFY(server.start());
        server.setRoute("/form", FakeOaReply::withBody(formPage));
        server.setRoute("/notices", FakeOaReply::withBody(listPage));
    }

    void oaWindow() {
        WebRunPlatform platform;
        platform._vNewWindows(server.url(QStringLiteral("/form")), QStringLiteral("Brimlo"), false);
        // The window is looked up among the top-level ones; value(0) gives null when there is
        // none.
        sigWebEngnie* window = webtest::topLevels<sigWebEngnie>().value(0);
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTRY_COMPARE_WITH_TIMEOUT(window->windowTitle(), QStringLiteral("请假申请"), 20000);
        QImage image;
        // The assignment sits inside the condition so that a new picture is taken at each try, and
        // image ends up with the last one.
        QTRY_VERIFY_WITH_TIMEOUT(!(image = shot(window, window)).isNull(), 10000);
        // 1000 x 600 logical pixels, so 2000 x 1200 at a ratio of 2.
        QCOMPARE(image.size(), QSize(1000, 600) * window->devicePixelRatioF());
        keep(image, QStringLiteral("oa-window.png"));
        window->close();
    }

    void browserWithTwoTabs() {
        WebIEPlatform platform;
        platform._vNewWindows_ZELKbrowser(server.url(QStringLiteral("/notices?JSESSIONID1=SCREEN")),
                                          QStringLiteral("Brimlo"), false);
        BrowserWindow* window = platform.browser().windows().value(0);
        QVERIFY(window);
        window->tabWidget()->createTab()->setUrl(
            QUrl(server.url(QStringLiteral("/form?JSESSIONID1=SCREEN"))));
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTRY_COMPARE_WITH_TIMEOUT(window->tabWidget()->tabText(1), QStringLiteral("请假申请"), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(window->tabWidget()->tabText(0), QStringLiteral("通知公告"), 20000);
        QVERIFY(!window->urlLineEdit()->text().contains(QStringLiteral("SCREEN")));
        QTRY_COMPARE_WITH_TIMEOUT(window->currentTab()->loadProgress(), 100, 20000);
        QImage image;
        // Only the current tab's area is sampled; the colours of the tab bar and address line
        // would otherwise pass for page content.
        QTRY_VERIFY_WITH_TIMEOUT(!(image = shot(window, window->currentTab())).isNull(), 10000);
        keep(image, QStringLiteral("browser-two-tabs.png"));
        window->deleteLater();
    }
};

BRIMLO_TEST_MAIN(TestWebScreenshots)
#include "tst_webscreenshots.moc"
