// The real front end on the real back end, at its smallest window, in Chinese and in English (and, run with
// QT_SCALE_FACTOR=2, at 200 %): every visible control lies inside the window and inside its parent, no two
// sibling controls overlap, and no text is cut (a button's text elided, a text without elision wider than
// its box). Texts that elide on purpose (names, previews, addresses) may elide.
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QtTest>

#include "app/translator.h"
#include "support/logcapture.h"
#include "support/qmlfaults.h"
#include "support/realfrontend.h"
#include "support/testenvironment.h"

namespace {

// Brings the real window into one state after another and walks its item tree for geometry faults,
// collected as text so that one run reports them all. TestLayout sets language, page, size and
// account state, then starts check at the window's content item; check recurses and asks the small
// predicates what is shown, clipped or scrollable. One front end is loaded in initTestCase and
// shared by the slots, so a state carries over: the filled panel stays filled, and each row must
// set whatever an earlier one may have changed. The captured log is shared as well, and
// expectNoQmlFaults reads and empties it. Positions may be off by kSlack, one unit, before they
// count.
constexpr qreal kSlack = 1.0;

// inherits compares class names along the meta-object chain, so Qt Quick's private classes need no
// private header and types derived from them in QML match too. Rectangles and layouts are not
// controls: check passes through them without judging their own place.
bool isControl(const QQuickItem* item) {
    return item->inherits("QQuickControl") || item->inherits("QQuickText");
}

// Shown to the user: visible, not transparent, with a size.
bool shown(const QQuickItem* item) {
    // isVisible already takes the ancestors into account, opacity is the item's own. That is
    // enough for check, which does not descend into an item that fails here and so never reaches
    // the children of a transparent one.
    return item->isVisible() && item->opacity() > 0.01 && item->width() > 0.5 && item->height() > 0.5;
}

// An item without a text property gives an empty text here. The rectangle is in scene coordinates,
// so items with different parents can be compared in a fault message.
QString describe(const QQuickItem* item) {
    QString text = item->property("text").toString();
    if (text.size() > 30) {
        text = text.left(30) + QStringLiteral("…");
    }
    const QRectF scene = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    return QStringLiteral("%1 \"%2\" %3 at %4,%5 %6x%7")
        .arg(QString::fromLatin1(item->metaObject()->className()), text, item->objectName())
        .arg(scene.x())
        .arg(scene.y())
        .arg(scene.width())
        .arg(scene.height());
}

// The part of the scene an item can be seen in: the window clipped by every clipping ancestor.
QRectF visibleArea(const QQuickItem* item, const QRectF& window) {
    // Starts at the parent, because an item's own clip cuts its children and not itself. If two
    // clipping ancestors do not meet, the area becomes empty and intersects nothing.
    QRectF area = window;
    for (const QQuickItem* parent = item->parentItem(); parent; parent = parent->parentItem()) {
        if (parent->clip()) {
            area &= parent->mapRectToScene(QRectF(0, 0, parent->width(), parent->height()));
        }
    }
    return area;
}

// A button's own text (its content item, or a text laid out inside that), not the rows of a list.
bool isButtonText(const QQuickItem* item) {
    // The nearest button among four ancestors decides: a text in a row in a button finds the row
    // at level 0 and the button at level 1, so true. An item delegate is an abstract button too
    // and has to be told apart. For a text that passes here, check reports truncation whatever its
    // elide mode.
    const QQuickItem* parent = item->parentItem();
    for (int level = 0; parent && level < 4; ++level, parent = parent->parentItem()) {
        if (parent->inherits("QQuickAbstractButton")) {
            return !parent->inherits("QQuickItemDelegate");
        }
    }
    return false;
}

// Inside a view the user can scroll: it may lie beyond the window until scrolled to.
bool insideScrollable(const QQuickItem* item) {
    // A flickable whose content fits does not count, so its items are still held to the window.
    // Content 400 high in a view of 300 counts; content of 300.5 does not, being within the slack.
    for (const QQuickItem* parent = item->parentItem(); parent; parent = parent->parentItem()) {
        if (parent->inherits("QQuickFlickable") &&
            (parent->property("contentHeight").toReal() > parent->height() + kSlack ||
             parent->property("contentWidth").toReal() > parent->width() + kSlack)) {
            return true;
        }
    }
    return false;
}

// Each edge may stick out by the slack, which QRectF::contains would not allow: in a window 640
// wide, a right edge at 641 passes and one at 642 fails.
bool contains(const QRectF& outer, const QRectF& inner) {
    return inner.left() >= outer.left() - kSlack && inner.top() >= outer.top() - kSlack &&
           inner.right() <= outer.right() + kSlack && inner.bottom() <= outer.bottom() + kSlack;
}

// Judges one item, then the pairs among its children, then each child in turn, appending to faults
// and stopping at none. Callers start it at the content item with the window's rectangle in scene
// coordinates.
void check(const QQuickItem* item, const QRectF& window, QStringList& faults) {
    if (!shown(item)) {
        return;
    }
    const QRectF scene = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    // A rectangle that merely touches the area's edge does not intersect it, so a row lying
    // exactly below its list's lower edge counts as off screen.
    const QRectF area = visibleArea(item, window);
    // Scrolled out of a list: not on screen, not a fault.
    const bool onScreen = area.intersects(scene);
    if (isControl(item) && onScreen) {
        if (!insideScrollable(item) && !contains(window, scene)) {
            faults << QStringLiteral("outside the window: ") + describe(item);
        }
        const QQuickItem* parent = item->parentItem();
        // A parent without a size is only a point to place things at and has no box to leave. A
        // clipping parent cuts its children off by design.
        if (parent && parent->width() > 0 && parent->height() > 0 && !parent->clip()) {
            // x and y are relative to the parent, so the parent's box starts at 0,0 and nothing
            // needs mapping.
            const QRectF own(item->x(), item->y(), item->width(), item->height());
            if (!contains(QRectF(0, 0, parent->width(), parent->height()), own)) {
                faults << QStringLiteral("outside its parent: ") + describe(item) + QStringLiteral(" in ") +
                              describe(parent);
            }
        }
        if (item->inherits("QQuickText")) {
            const int elide = item->property("elide").toInt();
            const bool wraps = item->property("wrapMode").toInt() != 0;
            if (item->property("truncated").toBool() && (elide == 0 || isButtonText(item))) {
                faults << QStringLiteral("text cut: ") + describe(item);
            } else if (elide == 0 && !wraps &&
                       item->property("implicitWidth").toReal() > item->width() + kSlack) {
                faults << QStringLiteral("text wider than its box: ") + describe(item);
            } else if (elide == 0 && item->property("contentHeight").toReal() > item->height() + kSlack) {
                faults << QStringLiteral("text taller than its box: ") + describe(item);
            }
        }
    }
    // The program's icons are drawn from an image of the pixels shown: a larger one costs memory for
    // nothing, a smaller one is blurred.
    if (onScreen && item->inherits("QQuickImage") &&
        item->property("source").toString().contains(QLatin1String("/resource/icons/")) &&
        item->property("status").toInt() == 1) {
        // Status 1 is Image.Ready; before that the implicit width is not yet that of the loaded
        // image. The painted width is what the fill mode really draws: 24 drawn from an image 48
        // wide differs by 24 and is a fault, 20.5 from 20 is not.
        const qreal drawn = item->property("paintedWidth").toReal();
        const qreal loaded = item->property("implicitWidth").toReal();
        if (qAbs(loaded - drawn) > kSlack) {
            faults << QStringLiteral("icon drawn %1 wide from an image %2 wide: ").arg(drawn).arg(loaded) +
                          describe(item);
        }
    }
    const QList<QQuickItem*> children = item->childItems();
    for (int i = 0; i < children.size(); ++i) {
        const QQuickItem* a = children.at(i);
        if (!shown(a) || !isControl(a)) {
            continue;
        }
        const QRectF ra(a->x(), a->y(), a->width(), a->height());
        // Starting at i + 1 compares each pair once and no item with itself.
        for (int j = i + 1; j < children.size(); ++j) {
            const QQuickItem* b = children.at(j);
            if (!shown(b) || !isControl(b)) {
                continue;
            }
            // Siblings share the parent's coordinates, so both rectangles can be intersected as
            // they are. Both sides must exceed the slack: buttons at 0 to 80 and 79.5 to 160 share
            // half a unit and pass, while a second one starting at 70 shares ten and is reported.
            const QRectF overlap = ra & QRectF(b->x(), b->y(), b->width(), b->height());
            if (overlap.width() > kSlack && overlap.height() > kSlack) {
                faults << QStringLiteral("overlap: ") + describe(a) + QStringLiteral(" and ") + describe(b);
            }
        }
    }
    // Goes into every child, control or not, because most controls sit inside plain containers.
    for (const QQuickItem* child : children) {
        check(child, window, faults);
    }
}

}  // namespace

// Qt Test runs the private slots in the order they are declared, and these rely on it: the opening
// size has to be looked at before anything resizes the window, and growsToAUsualWindow fills the
// panel while the window still has that size.
class TestLayout : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void opensWithinTheAvailableScreen();
    void growsToAUsualWindow();
    void nothingCoveredOrCut_data();
    void nothingCoveredOrCut();

private:
    QObject* feature(const char* name) const { return m_frontEnd->feature(name); }
    QObject* named(const char* objectName) const { return m_frontEnd->named(objectName); }
    bool shownItem(const char* objectName) const;
    static bool shownItem(const QQuickItem* item);
    void showMainPanel();
    void openRoom();
    void expectNoQmlFaults();
    void saveShot(QString name) const;

    // Has to exist before the front end loads and outlive it, so that messages from loading and
    // from tearing down are both caught.
    std::unique_ptr<LogCapture> m_log;
    std::unique_ptr<RealFrontEnd> m_frontEnd;
    // Borrowed from m_frontEnd and not deleted here; not to be used once that is reset.
    QQuickWindow* m_window = nullptr;
    // Set at the end of showMainPanel. nothingCoveredOrCut fills the panel itself while this is
    // false, which happens when growsToAUsualWindow was skipped or not selected.
    bool m_panelFilled = false;
};

bool TestLayout::shownItem(const char* objectName) const {
    return shownItem(qobject_cast<const QQuickItem*>(named(objectName)));
}

// Unlike shown, this also wants a size from every ancestor, so an item in a pane squeezed to no
// width counts as hidden; opacity is not looked at. A null item, also from a failed cast, answers
// false.
bool TestLayout::shownItem(const QQuickItem* item) {
    for (const QQuickItem* at = item; at; at = at->parentItem()) {
        if (!at->isVisible() || at->width() < 0.5 || at->height() < 0.5) {
            return false;
        }
    }
    return item != nullptr;
}

// BRIMLO_LAYOUT_SHOTS=<folder> keeps a picture of each state checked, for a look.
void TestLayout::saveShot(QString name) const {
    const QString shots = qEnvironmentVariable("BRIMLO_LAYOUT_SHOTS");
    if (!shots.isEmpty()) {
        // The name may be a data tag: "two panes en" is saved as two-panes-en.png, and the
        // settings pages have their index appended, as in settings-en0.png.
        name.replace(QLatin1Char(' '), QLatin1Char('-'));
        m_window->grabWindow().save(shots + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
}

void TestLayout::expectNoQmlFaults() {
    // The lines are taken and the log emptied before the verdict, so a fault reported here does
    // not fail the next slot again. QVERIFY2 returns from this helper only: the test is marked as
    // failed, but the caller runs on.
    const QStringList faults = qmlfaults::in(m_log->lines());
    m_log->clear();
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

void TestLayout::initTestCase() {
    m_log = std::make_unique<LogCapture>();
    m_frontEnd = std::make_unique<RealFrontEnd>();
    QVERIFY(m_frontEnd->load());
    m_window = m_frontEnd->window();
    // Until the window system has shown the window, its size and screen are not settled. A failure
    // in this slot keeps the other tests from running.
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    expectNoQmlFaults();
}

void TestLayout::cleanupTestCase() {
    Translator::instance()->load(QStringLiteral("zh"));
    // Runs the event loop, so that updates set off by the language change are done before the
    // front end goes.
    QTest::qWait(50);
    // Destroyed before the log is read, so faults raised while the QML is torn down still count.
    m_frontEnd.reset();
    expectNoQmlFaults();
    m_log.reset();
}

// A first start (nothing remembered) opens the whole window inside the screen's free area, and the
// smallest window fits it too.
void TestLayout::opensWithinTheAvailableScreen() {
    if (testenv::hasDisplay() && qgetenv("BRIMLO_TEST_SCREEN") == "small") {
        // Screen geometry is in device-independent units; times the pixel ratio it gives real
        // pixels. At 200 % a screen of 400x300 units is 800x600, so one comparison serves both
        // scales.
        QCOMPARE(m_window->screen()->geometry().size() * m_window->screen()->devicePixelRatio(),
                 QSize(800, 600));
    }
    const QRect available = m_window->screen()->availableGeometry();
    // The frame counts too: a window whose content fits may still have its title bar off the
    // screen.
    const QRect opened = m_window->frameGeometry();
    QVERIFY2(available.contains(opened), qPrintable(QStringLiteral("window %1,%2 %3x%4 on a screen of %5x%6")
                                                        .arg(opened.x())
                                                        .arg(opened.y())
                                                        .arg(opened.width())
                                                        .arg(opened.height())
                                                        .arg(available.width())
                                                        .arg(available.height())));
    QVERIFY(m_window->minimumWidth() <= available.width());
    QVERIFY(m_window->minimumHeight() <= available.height());
}

// Logged in at the size the window opened with, then made as large as people often have it: the
// conversation's title bar once looped over its own height there.
void TestLayout::growsToAUsualWindow() {
    const QSize usual(1100, 760);
    // Also in device-independent units, so a 1920x1080 screen at 200 % offers at most 960x540 and
    // the test is skipped there.
    const QSize available = m_window->screen()->availableGeometry().size();
    if (available.width() < usual.width() || available.height() < usual.height()) {
        QSKIP("the screen is smaller than the usual window");
    }
    // Filled before the resize, so the open conversation has to lay itself out again for the new
    // width instead of being created at it. The waits give the event loop time for both layouts.
    showMainPanel();
    QTest::qWait(200);
    Translator::instance()->load(QStringLiteral("zh"));
    m_window->resize(usual);
    QTRY_COMPARE(m_window->size(), usual);
    QTest::qWait(300);
    // Makes sure the two-pane layout is the one measured below.
    QCOMPARE(named("mainWindow")->property("narrow").toBool(), false);
    QVERIFY(shownItem("chatView"));
    QStringList faults;
    check(m_window->contentItem(), QRectF(0, 0, m_window->width(), m_window->height()), faults);
    faults.removeDuplicates();
    saveShot(QStringLiteral("usual window"));
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    expectNoQmlFaults();
}

// The main panel as after a login, with what takes most room: a long name and signature, unread counts,
// the reconnection banner, an open group conversation with a file, a picture and a notice.
void TestLayout::showMainPanel() {
    m_frontEnd->logIn(QStringLiteral("欧阳明月 Ouyang Mingyue"),
                      QStringLiteral("今天在 302 会议室评审，有事请留言"));
    QObject* im = feature("im");
    im->setProperty("wantOnline", true);
    im->setProperty("retrySeconds", 37);
    QObject* chats = feature("chats");
    // openRoom spells out the same id. The two have to stay equal, or the group messages go to
    // another conversation than the one on screen.
    const QString room = QStringLiteral("1700@conference.127.0.0.1");
    RealFrontEnd::invoke(feature("groups"), "remember",
                         {room, QStringLiteral("产品评审小组"), QVariantList{"5"}});
    // These two come from different senders before the room is opened, so they land in other rows
    // of the list. The group messages follow openRoom, so that they arrive in the open
    // conversation.
    RealFrontEnd::invoke(
        chats, "onSingleMessage",
        {RealFrontEnd::payload("text", QStringLiteral("下午三点的评审会改到 302 会议室。"), "t-1"), "5"});
    RealFrontEnd::invoke(chats, "onSingleMessage",
                         {RealFrontEnd::payload("text", QStringLiteral("收到"), "t-2"), "6"});
    openRoom();
    const QString routing = room + QStringLiteral("/2pq5/2pq1@127.0.0.1/PC1/id");
    const QJsonObject file{{"file_name", QStringLiteral("2024 年度预算（修订版）.xlsx")},
                           {"file_size", 482113},
                           {"file_url", "http://127.0.0.1:1/f"}};
    RealFrontEnd::invoke(chats, "onGroupMessage", {routing, RealFrontEnd::payload("file", file, "f-1")});
    RealFrontEnd::invoke(
        chats, "onGroupMessage",
        {routing,
         RealFrontEnd::payload("groupgeneral", QStringLiteral("张三邀请李四、王五加入了本群"), "g-1")});
    RealFrontEnd::invoke(
        chats, "onGroupMessage",
        {routing,
         RealFrontEnd::payload("text", QStringLiteral("好的，我把预算表放在群里了，请大家在周五之前看一下。"),
                               "t-3")});
    m_panelFilled = true;
}

// Also called for each row that needs a conversation, as the list row before it closed the room. A
// missing main window fails the test here, but returns only from this helper.
void TestLayout::openRoom() {
    QObject* panel = named("mainWindow");
    QVERIFY(panel);
    RealFrontEnd::invoke(
        panel, "open",
        {QStringLiteral("1700@conference.127.0.0.1"), "group", QStringLiteral("产品评审小组")});
}

// Pages: the login form, with its server settings open; the list alone and a conversation alone with its way
// back (one pane, in the smallest window); list and conversation side by side in the narrowest window that
// shows both.
void TestLayout::nothingCoveredOrCut_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("page");
    // Two languages times six pages give twelve rows, all the Chinese ones first. The tag, such as
    // "chat en", also names the picture in saveShot.
    for (const char* language : {"zh", "en"}) {
        for (const char* page : {"login", "server settings", "list", "chat", "two panes", "settings"}) {
            QTest::addRow("%s %s", page, language) << language << page;
        }
    }
}

// Each row sets account state, conversation, size and both dialogs itself, then does what is
// special to its page, and ends in the common check of the whole window. The settings rows check
// page by page and return early.
void TestLayout::nothingCoveredOrCut() {
    QFETCH(QString, language);
    QFETCH(QString, page);
    Translator::instance()->load(language);
    QObject* account = feature("account");
    const bool loginPage = page == QLatin1String("login") || page == QLatin1String("server settings");
    if (loginPage) {
        // Only the state is switched, the messages are left alone, so setting it to "in" later
        // brings back the filled panel without sending them again.
        account->setProperty("state", QStringLiteral("out"));
    } else if (!m_panelFilled) {
        showMainPanel();
    } else {
        account->setProperty("state", QStringLiteral("in"));
    }
    QSize size(m_window->minimumWidth(), m_window->minimumHeight());
    if (page == QLatin1String("list")) {
        RealFrontEnd::invoke(feature("chats"), "closeChat");
    } else if (!loginPage) {
        // Settings rows come here too, so their dialog is checked over an open conversation.
        openRoom();
    }
    if (page == QLatin1String("two panes")) {
        // Read from the QML, so the test follows when the threshold moves. With a minimum width of
        // 400 and a threshold of 700, the window is made 700 wide.
        const int width = named("mainWindow")->property("twoPaneWidth").toInt();
        // Some screens have no room for two (800x600 at 200 %).
        if (width > m_window->screen()->availableGeometry().width()) {
            QSKIP("the screen is narrower than two panes need");
        }
        size.setWidth(qMax(size.width(), width));
    }
    m_window->resize(size);
    // A resize goes through the window system and may take effect later, so the size is waited
    // for.
    QTRY_COMPARE(m_window->size(), size);
    QObject* dialog = named("loginSettings");
    QVERIFY(dialog);
    // Both dialogs are set in every row, not only where they are wanted: this closes one that a
    // failed row left open.
    dialog->setProperty("visible", page == QLatin1String("server settings"));
    QObject* settings = named("settingsDialog");
    QVERIFY(settings);
    settings->setProperty("visible", page == QLatin1String("settings"));
    QTest::qWait(300);
    if (page == QLatin1String("settings")) {
        // Every page of the settings, each in turn.
        QObject* tabs = named("settingTabs");
        QVERIFY(tabs);
        const int count = tabs->property("count").toInt();
        QVERIFY(count > 1);
        // Each page's save button sits at the same place, at the page's right, above the dialog's close
        // button.
        QMap<int, qreal> saveRight;
        // Stays -1 if no close button is found, which then fails the comparison with the save
        // buttons.
        qreal closeRight = -1;
        const bool english = language == QLatin1String("en");
        // The buttons are found by their visible text, so a changed translation of either word has
        // to be changed here too.
        const QString save = english ? QStringLiteral("Save") : QStringLiteral("保存");
        const QString close = english ? QStringLiteral("Close") : QStringLiteral("关闭");
        for (int index = 0; index < count; ++index) {
            tabs->setProperty("currentIndex", index);
            QTest::qWait(100);
            for (const QQuickItem* item : m_window->contentItem()->findChildren<QQuickItem*>()) {
                // shownItem drops the buttons of pages that are not the current one; otherwise
                // their positions would be recorded under the wrong index.
                if (!item->inherits("QQuickButton") || !shownItem(item)) {
                    continue;
                }
                // Taken in scene coordinates, because the save buttons and the close button have
                // different parents.
                const qreal right = item->mapToScene(QPointF(item->width(), 0)).x();
                if (item->property("text").toString() == save) {
                    saveRight[index] = right;
                } else if (item->property("text").toString() == close) {
                    closeRight = right;
                }
            }
            QStringList faults;
            check(m_window->contentItem(), QRectF(0, 0, m_window->width(), m_window->height()), faults);
            faults.removeDuplicates();
            saveShot(QString::fromLatin1(QTest::currentDataTag()) + QString::number(index));
            QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("settings page %1:\n").arg(index) +
                                                  faults.join(QLatin1Char('\n'))));
        }
        // Closed before the comparisons, so that a failed one does not leave it open.
        settings->setProperty("visible", false);
        // Not every page has to have a save button, but with fewer than three found the comparison
        // below would prove little.
        QVERIFY2(saveRight.size() >= 3,
                 qPrintable(QStringLiteral("save buttons on %1 pages").arg(saveRight.size())));
        for (auto at = saveRight.cbegin(); at != saveRight.cend(); ++at) {
            QVERIFY2(qAbs(at.value() - saveRight.first()) <= kSlack,
                     qPrintable(QStringLiteral("page %1's save button ends at %2, page %3's at %4")
                                    .arg(at.key())
                                    .arg(at.value())
                                    .arg(saveRight.firstKey())
                                    .arg(saveRight.first())));
        }
        QVERIFY2(qAbs(closeRight - saveRight.first()) <= kSlack,
                 qPrintable(QStringLiteral("the close button ends at %1, the save buttons at %2")
                                .arg(closeRight)
                                .arg(saveRight.first())));
        expectNoQmlFaults();
        return;
    }
    if (page == QLatin1String("login")) {
        // The form fits without scrolling, also on the smallest screen.
        const auto* button = qobject_cast<const QQuickItem*>(named("loginButton"));
        QVERIFY(button);
        QVERIFY2(contains(QRectF(0, 0, m_window->width(), m_window->height()),
                          button->mapRectToScene(QRectF(0, 0, button->width(), button->height()))),
                 qPrintable(describe(button)));
    }
    if (page == QLatin1String("chat")) {
        // Each button's tooltip, as the pointer rests on it.
        QList<QQuickItem*> items{m_window->contentItem()};
        // The list grows while it is walked, which gives the whole item tree level by level. It
        // has to go by index, since appending may move the list's storage.
        for (int i = 0; i < items.size(); ++i) {
            items += items.at(i)->childItems();
        }
        int hovered = 0;
        for (QQuickItem* item : items) {
            if (item->inherits("QQuickToolButton") && shownItem(item) &&
                !item->property("text").toString().isEmpty()) {
                const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
                QTest::mouseMove(m_window, centre.toPoint());
                // Has to last longer than a tooltip's delay, or the tooltip never opens and its
                // faults are not seen.
                QTest::qWait(900);
                // Read without emptying the log, so expectNoQmlFaults still sees it all at the
                // end. A fault from before the first hover is therefore reported with the first
                // button.
                const QStringList faults = qmlfaults::in(m_log->lines());
                QVERIFY2(faults.isEmpty(),
                         qPrintable(describe(item) + QLatin1Char('\n') + faults.join(QLatin1Char('\n'))));
                ++hovered;
            }
        }
        // Keeps the loop from passing because it found no buttons.
        QVERIFY(hovered >= 6);
        // Moves the pointer off the buttons, so no tooltip lies over the conversation when check
        // runs.
        QTest::mouseMove(m_window, QPoint(1, 1));
        // The emoji grid opens over the conversation, inside the window.
        auto* emoji = qobject_cast<QQuickItem*>(named("emojiButton"));
        QVERIFY(emoji);
        QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier,
                          emoji->mapToScene(QPointF(emoji->width() / 2, emoji->height() / 2)).toPoint());
        // Left open on purpose until after check and the picture, so the grid itself is measured
        // too.
        QTRY_VERIFY(named("emojiPicker")->property("opened").toBool());
    }
    if (!loginPage) {
        // With one pane, the list page shows only the list and the chat page only the conversation
        // with its way back. Two panes show both and need no back button.
        const bool onePane = page != QLatin1String("two panes");
        QCOMPARE(named("mainWindow")->property("narrow").toBool(), onePane);
        QCOMPARE(shownItem("listPane"), page != QLatin1String("chat"));
        QCOMPARE(shownItem("chatView"), page != QLatin1String("list"));
        QCOMPARE(shownItem("backButton"), page == QLatin1String("chat"));
    }
    const QRect available = m_window->screen()->availableGeometry();
    QVERIFY2(available.contains(m_window->frameGeometry()), "the window reaches beyond the screen");
    const QRectF window(0, 0, m_window->width(), m_window->height());
    QStringList faults;
    check(m_window->contentItem(), window, faults);
    faults.removeDuplicates();
    saveShot(QString::fromLatin1(QTest::currentDataTag()));
    if (page == QLatin1String("chat")) {
        // Closed before the verdict, since a failing QVERIFY2 returns and would leave it open for
        // the next row.
        named("emojiPicker")->setProperty("visible", false);
    }
    QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("%1x%2 (scale %3):\n")
                                              .arg(m_window->width())
                                              .arg(m_window->height())
                                              .arg(m_window->devicePixelRatio()) +
                                          faults.join(QLatin1Char('\n'))));
    expectNoQmlFaults();
}

BRIMLO_TEST_MAIN(TestLayout)
#include "tst_layout.moc"
