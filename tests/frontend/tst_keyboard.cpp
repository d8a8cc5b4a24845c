// The real front end on the real back end, driven by the keyboard alone: on the login page, logged in with a
// group conversation open, and in each dialog, Tab walks every visible control in a round in reading order,
// each control it reaches has a name for a screen reader in the client's language, and Esc closes every
// dialog, popup, the picture viewer and the search bars.
#include <QImage>
#include <QJsonObject>
#include <QQmlContext>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QtTest>

#include "app/translator.h"
#include "local/fileio.h"
#include "support/logcapture.h"
#include "support/qmlfaults.h"
#include "support/realfrontend.h"
#include "support/testenvironment.h"

namespace {

const QString kRoom = QStringLiteral("1700@conference.127.0.0.1");
// Texts that stay as they are in every language: names the users gave, and Chinese named in Chinese.
const QStringList kFixedTexts = {QStringLiteral("欧阳明月"),  QStringLiteral("产品评审小组"),
                                 QStringLiteral("李四"),      QStringLiteral("王五"),
                                 QStringLiteral("预算.xlsx"), QStringLiteral("中文")};

bool shown(const QQuickItem* item) {
    for (const QQuickItem* level = item; level; level = level->parentItem()) {
        if (!level->isVisible() || level->opacity() < 0.01) {
            return false;
        }
    }
    return item->width() > 0.5 && item->height() > 0.5;
}

// Within the window and every clipping ancestor: the user can see it without scrolling.
bool onScreen(const QQuickItem* item) {
    QRectF area(0, 0, item->window()->width(), item->window()->height());
    for (const QQuickItem* parent = item->parentItem(); parent; parent = parent->parentItem()) {
        if (parent->clip()) {
            area &= parent->mapRectToScene(QRectF(0, 0, parent->width(), parent->height()));
        }
    }
    return area.intersects(item->mapRectToScene(QRectF(0, 0, item->width(), item->height())));
}

// What the user can operate: buttons of every kind, text fields, choosers, and lists that take the keyboard
// as one stop (arrows move inside them); a clickable area that shows a pointing hand counts too.
bool isInteractive(const QQuickItem* item) {
    if (item->inherits("QQuickItemView")) {
        return item->activeFocusOnTab();
    }
    if (item->inherits("QQuickMouseArea")) {
        return item->isEnabled() && item->cursor().shape() == Qt::PointingHandCursor;
    }
    return item->inherits("QQuickAbstractButton") || item->inherits("QQuickTextField") ||
           item->inherits("QQuickTextArea") || item->inherits("QQuickComboBox") ||
           item->inherits("QQuickSpinBox") || item->inherits("QQuickSlider");
}

// A list that is one Tab stop stands for the rows inside it.
bool insideOneStopList(const QQuickItem* item) {
    for (const QQuickItem* parent = item->parentItem(); parent; parent = parent->parentItem()) {
        if (parent->inherits("QQuickItemView") && parent->activeFocusOnTab()) {
            return true;
        }
    }
    return false;
}

// The control a focused item belongs to: the list of a row, the nearest control otherwise.
QQuickItem* controlOf(QQuickItem* item) {
    for (QQuickItem* level = item; level; level = level->parentItem()) {
        if (level->inherits("QQuickItemView") && level->activeFocusOnTab()) {
            return level;
        }
    }
    for (QQuickItem* level = item; level; level = level->parentItem()) {
        if (isInteractive(level) || level->activeFocusOnTab()) {
            return level;
        }
    }
    return item;
}

// A clickable area is reached with the item it covers.
bool isReached(QQuickItem* control, const QList<QQuickItem*>& reached) {
    return reached.contains(control) ||
           (control->inherits("QQuickMouseArea") && reached.contains(control->parentItem()));
}

// The name a screen reader gets: the Accessible.name given, else a button's own text (Qt Quick Controls
// hand that on once a screen reader is running).
QString accessibleName(QQuickItem* item) {
    const QString given =
        QQmlProperty(item, QStringLiteral("Accessible.name"), qmlContext(item)).read().toString();
    if (!given.isEmpty() || !item->inherits("QQuickAbstractButton")) {
        return given;
    }
    return item->property("text").toString();
}

// Words, not a symbol like "‹" or "↑" that a screen reader cannot say.
bool hasWords(const QString& name) {
    for (const QChar c : name) {
        if (c.isLetter()) {
            return true;
        }
    }
    return false;
}

bool hasHan(QString name) {
    for (const QString& own : kFixedTexts) {
        name.remove(own);
    }
    return name.contains(QRegularExpression(QStringLiteral("\\p{Han}")));
}

QString describe(QQuickItem* item) {
    const QRectF scene = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    return QStringLiteral("%1 %2 \"%3\" at %4,%5")
        .arg(QString::fromLatin1(item->metaObject()->className()), item->objectName(),
             item->property("text").toString().left(30))
        .arg(scene.x())
        .arg(scene.y());
}

void collectControls(QQuickItem* item, QList<QQuickItem*>& controls) {
    if (!shown(item)) {
        return;
    }
    if (isInteractive(item) && item->isEnabled() && onScreen(item) && !insideOneStopList(item)) {
        controls.append(item);
    }
    for (QQuickItem* child : item->childItems()) {
        collectControls(child, controls);
    }
}

// "listPane" or "chatView": the pane a control lies in.
QString paneOf(const QQuickItem* item) {
    for (const QQuickItem* level = item; level; level = level->parentItem()) {
        if (level->objectName() == QLatin1String("listPane") ||
            level->objectName() == QLatin1String("chatView")) {
            return level->objectName();
        }
    }
    return QString();
}

// Reading order: one pane after the other, and within a pane never to a control wholly above the one before
// (a control further right in the same row may stand a little higher).
QStringList orderFaults(const QList<QQuickItem*>& round) {
    QStringList faults;
    int paneChanges = 0;
    for (int i = 0; i < round.size(); ++i) {
        QQuickItem* a = round.at(i);
        QQuickItem* b = round.at((i + 1) % round.size());
        if (paneOf(a) != paneOf(b)) {
            ++paneChanges;
            continue;
        }
        const QRectF ra = a->mapRectToScene(QRectF(0, 0, a->width(), a->height()));
        const QRectF rb = b->mapRectToScene(QRectF(0, 0, b->width(), b->height()));
        if (i + 1 < round.size() && rb.bottom() < ra.top()) {
            faults << QStringLiteral("Tab goes back up from ") + describe(a) + QStringLiteral(" to ") +
                          describe(b);
        }
    }
    if (paneChanges > 2) {
        faults << QStringLiteral("Tab goes back and forth between the panes %1 times").arg(paneChanges);
    }
    return faults;
}

// A control's part of a window grab, with a margin for a focus frame drawn around it.
QImage lookOf(const QImage& shot, const QQuickItem* control) {
    if (shot.isNull()) {
        return QImage();
    }
    const qreal ratio = shot.devicePixelRatio() > 0 ? shot.devicePixelRatio() : 1;
    const QRectF scene = control->mapRectToScene(QRectF(0, 0, control->width(), control->height()));
    const QRect area =
        QRectF(scene.topLeft() * ratio, scene.size() * ratio).toAlignedRect().adjusted(-4, -4, 4, 4);
    return shot.copy(area & shot.rect());
}

}  // namespace

class TestKeyboard : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void tabReachesEveryControlWithAName_data();
    void tabReachesEveryControlWithAName();
    void escapeCloses_data();
    void escapeCloses();
    void dialogsOpenWithTheCursorInTheirField_data();
    void dialogsOpenWithTheCursorInTheirField();
    void enterInTheFieldSaves_data();
    void enterInTheFieldSaves();
    void messagesByArrowsAndEnter();
    void ctrlTabStepsThroughTheConversations_data();
    void ctrlTabStepsThroughTheConversations();

private:
    QObject* feature(const char* name) const { return m_frontEnd->feature(name); }
    QObject* named(const char* name) const { return m_frontEnd->named(name); }
    static QVariant invoke(QObject* target, const char* function, const QVariantList& args = {}) {
        return RealFrontEnd::invoke(target, function, args);
    }
    void logInWithAConversationOpen();
    void openConversation();
    QStringList walk(QQuickItem* root, const QString& language);

    std::unique_ptr<LogCapture> m_log;
    std::unique_ptr<RealFrontEnd> m_frontEnd;
    QQuickWindow* m_window = nullptr;
};

void TestKeyboard::initTestCase() {
    m_log = std::make_unique<LogCapture>();
    m_frontEnd = std::make_unique<RealFrontEnd>();
    QVERIFY(m_frontEnd->load());
    m_window = m_frontEnd->window();
    m_window->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    logInWithAConversationOpen();
}

void TestKeyboard::cleanupTestCase() {
    m_frontEnd.reset();
    const QStringList faults = qmlfaults::in(m_log->lines());
    m_log.reset();
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

// What the front end wrote about its faults during a case (a binding loop, a script error) fails it.
void TestKeyboard::cleanup() {
    const QStringList faults = qmlfaults::in(m_log->lines());
    m_log->clear();
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

// A group with a file and a text from a member, a one-to-one conversation with an unread message, and one
// with many files.
void TestKeyboard::logInWithAConversationOpen() {
    m_frontEnd->logIn(QStringLiteral("欧阳明月"));
    QObject* chats = feature("chats");
    invoke(feature("groups"), "remember", {kRoom, QStringLiteral("产品评审小组"), QVariantList{"5"}});
    invoke(chats, "onSingleMessage",
           {RealFrontEnd::payload("text", QStringLiteral("下午三点开会"), "t-1"), "5"});
    QTRY_VERIFY(m_window->findChild<QObject*>(QStringLiteral("mainWindow")));
    openConversation();
    const QString routing = kRoom + QStringLiteral("/2pq5/2pq1@127.0.0.1/PC1/id");
    const QJsonObject file{{"file_name", QStringLiteral("预算.xlsx")},
                           {"file_size", 4821},
                           {"file_url", "http://127.0.0.1:1/f"}};
    invoke(chats, "onGroupMessage", {routing, RealFrontEnd::payload("file", file, "f-1")});
    invoke(chats, "onGroupMessage",
           {routing, RealFrontEnd::payload("text", QStringLiteral("请大家看一下"), "t-3")});
    // A conversation longer than the view, each message with a button.
    for (int i = 0; i < 14; ++i) {
        const QJsonObject part{{"file_name", QStringLiteral("第%1部分.pdf").arg(i + 1)},
                               {"file_size", 1000 + i},
                               {"file_url", "http://127.0.0.1:1/p"}};
        invoke(
            chats, "onSingleMessage",
            {RealFrontEnd::payload("file", part, QStringLiteral("p-%1").arg(i).toLatin1().constData()), "7"});
    }
}

void TestKeyboard::openConversation() {
    invoke(named("mainWindow"), "open", {kRoom, "group", QStringLiteral("产品评审小组")});
}

// Tab from the item that has the keyboard until the round closes; every control shown inside root must be
// reached, in reading order, with a name in the language.
QStringList TestKeyboard::walk(QQuickItem* root, const QString& language) {
    QStringList faults;
    QList<QQuickItem*> focusedItems;
    QList<QQuickItem*> round;
    QQuickItem* focused = m_window->activeFocusItem();
    if (!focused) {
        return {QStringLiteral("nothing has the keyboard")};
    }
    // A keyboard user sees where the keyboard is: a control reached by Tab looks different from how it
    // looks once Tab has moved on (a caret counts). Compared in window grabs, with a display to grab from.
    QStringList unseen;
    QQuickItem* previous = nullptr;
    QImage previousLook;
    const auto look = [&](QQuickItem* control, bool byTab) {
        const QImage shot = testenv::hasDisplay() ? m_window->grabWindow() : QImage();
        if (previous && previous != control && !previousLook.isNull() &&
            !previous->property("cursorVisible").isValid() && lookOf(shot, previous) == previousLook) {
            unseen << QStringLiteral("no sign of the keyboard on ") + describe(previous);
        }
        previous = byTab ? control : nullptr;
        previousLook = byTab ? lookOf(shot, control) : QImage();
    };
    const auto note = [&](QQuickItem* item, bool byTab) {
        focusedItems.append(item);
        QQuickItem* control = controlOf(item);
        if (!round.contains(control)) {
            round.append(control);
        }
        look(control, byTab);
    };
    note(focused, false);
    for (int step = 0; step < 300; ++step) {
        QTest::keyClick(m_window, Qt::Key_Tab);
        QQuickItem* next = m_window->activeFocusItem();
        if (!next) {
            break;
        }
        if (focusedItems.contains(next)) {
            look(controlOf(next), true);
            break;
        }
        focused = next;
        note(focused, true);
    }
    // The item that had the keyboard first (a popup itself) need not lie on the round.
    if (!isInteractive(round.first()) && !round.first()->activeFocusOnTab()) {
        round.removeFirst();
    }
    QList<QQuickItem*> controls;
    collectControls(root, controls);
    if (round.size() <= 1 && controls.size() > 1) {
        return {QStringLiteral("Tab stays on ") + describe(focused)};
    }
    // The round read from the first control in the order of the page.
    QQuickItem* first = root->nextItemInFocusChain(true);
    const int firstAt = first ? round.indexOf(controlOf(first)) : -1;
    if (firstAt > 0) {
        round = round.mid(firstAt) + round.mid(0, firstAt);
    }
    faults << orderFaults(round);

    faults << unseen;
    for (QQuickItem* control : round) {
        if (!onScreen(control)) {
            faults << QStringLiteral("reached by Tab out of sight: ") + describe(control);
        }
    }

    for (QQuickItem* control : controls) {
        if (!isReached(control, round)) {
            faults << QStringLiteral("not reached by Tab: ") + describe(control);
        }
    }
    for (QQuickItem* control : round) {
        const QString name = accessibleName(control);
        if (!hasWords(name)) {
            faults << QStringLiteral("no accessible name: ") + describe(control) +
                          QStringLiteral(" named \"") + name + QLatin1Char('"');
        } else if (language == QLatin1String("en") && hasHan(name)) {
            faults << QStringLiteral("named in Chinese: ") + describe(control) + QStringLiteral(" \"") +
                          name + QLatin1Char('"');
        }
    }
    faults.removeDuplicates();
    return faults;
}

void TestKeyboard::tabReachesEveryControlWithAName_data() {
    QTest::addColumn<QString>("language");
    // "main", "history search", "narrow", "login" or a popup's objectName (with "/tab index" for a dialog's
    // tab).
    QTest::addColumn<QString>("where");
    QTest::newRow("main zh") << "zh"
                             << "main";
    QTest::newRow("main en") << "en"
                             << "main";
    QTest::newRow("history search open en") << "en"
                                            << "history search";
    QTest::newRow("long conversation zh") << "zh"
                                          << "long";
    QTest::newRow("narrow window zh") << "zh"
                                      << "narrow";
    QTest::newRow("login zh") << "zh"
                              << "login";
    QTest::newRow("login en") << "en"
                              << "login";
    QTest::newRow("server settings en") << "en"
                                        << "loginSettings";
    QTest::newRow("settings, folder en") << "en"
                                         << "settingsDialog/0";
    QTest::newRow("settings, notices en") << "en"
                                          << "settingsDialog/1";
    QTest::newRow("settings, network en") << "en"
                                          << "settingsDialog/2";
    QTest::newRow("settings, language en") << "en"
                                           << "settingsDialog/3";
    QTest::newRow("signature en") << "en"
                                  << "signatureDialog";
    QTest::newRow("new group en") << "en"
                                  << "groupCreateDialog";
    QTest::newRow("group members en") << "en"
                                      << "groupMembers";
}

void TestKeyboard::tabReachesEveryControlWithAName() {
    QFETCH(QString, language);
    QFETCH(QString, where);
    Translator::instance()->load(language);
    const bool narrow = where == QLatin1String("narrow");
    if (narrow) {
        m_window->resize(m_window->minimumWidth(), m_window->minimumHeight());
    } else {
        m_window->resize(1100, 760);
    }
    QTRY_COMPARE(m_window->width(), narrow ? m_window->minimumWidth() : 1100);
    QObject* account = feature("account");
    account->setProperty("state", where == QLatin1String("login") ? "out" : "in");
    if (where == QLatin1String("long")) {
        invoke(named("mainWindow"), "open", {"7", "user", QStringLiteral("王五")});
    } else {
        openConversation();
    }
    QObject* bar = named("historySearch");
    invoke(bar, where == QLatin1String("history search") ? "start" : "stop");
    QTest::qWait(200);

    QQuickItem* root = m_window->contentItem();
    QObject* popup = nullptr;
    if (where == QLatin1String("login")) {
        QQuickItem* userName = qobject_cast<QQuickItem*>(named("userName"));
        QVERIFY(userName);
        userName->forceActiveFocus(Qt::TabFocusReason);
    } else if (where.contains(QLatin1String("Dialog")) || where == QLatin1String("groupMembers")) {
        const QStringList parts = where.split(QLatin1Char('/'));
        popup = m_window->findChild<QObject*>(parts.first());
        QVERIFY2(popup, qPrintable(parts.first()));
        if (where == QLatin1String("groupMembers")) {
            popup->setProperty("room", kRoom);
        }
        QMetaObject::invokeMethod(popup, "open");
        QTRY_VERIFY(popup->property("opened").toBool());
        if (parts.size() > 1) {
            QObject* tabs = popup->findChild<QObject*>(QStringLiteral("settingTabs"));
            QVERIFY(tabs);
            tabs->setProperty("currentIndex", parts.at(1).toInt());
        }
        QTest::qWait(100);
        root = popup->property("contentItem").value<QQuickItem*>()->parentItem();
    } else {
        // From the composer.
        invoke(named("chatView"), "enter");
        QTest::qWait(200);
        QCOMPARE(m_window->activeFocusItem()->objectName(), QStringLiteral("messageInput"));
    }
    const QStringList faults = walk(root, language);
    if (popup) {
        QMetaObject::invokeMethod(popup, "close");
        QTRY_VERIFY(!popup->property("visible").toBool());
    }
    account->setProperty("state", "in");
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

// Each row opens one thing, with the focus where the user would have it, and Esc must close it.
void TestKeyboard::escapeCloses_data() {
    QTest::addColumn<QString>("what");
    QTest::newRow("server settings") << "loginSettings";
    QTest::newRow("settings") << "settingsDialog";
    QTest::newRow("about") << "aboutDialog";
    QTest::newRow("signature") << "signatureDialog";
    QTest::newRow("new group") << "groupCreateDialog";
    QTest::newRow("group members") << "groupMembers";
    QTest::newRow("emoji") << "emojiPicker";
    QTest::newRow("picture viewer") << "pictureViewer";
    QTest::newRow("panel menu") << "panelMenu";
    QTest::newRow("history search, field") << "historySearch";
    QTest::newRow("history search, its buttons") << "historySearch+tab";
    QTest::newRow("history search, from the composer") << "historySearch+composer";
    QTest::newRow("list search, field") << "searchField";
    QTest::newRow("list search, results") << "searchResults";
    QTest::newRow("list search, from the buttons below") << "searchField+tab2";
}

void TestKeyboard::escapeCloses() {
    QFETCH(QString, what);
    Translator::instance()->load(QStringLiteral("zh"));
    openConversation();
    QTest::qWait(100);
    // "+tab", "+tab2": the keyboard moved on by Tab that often; "+composer": back in the composer.
    const QString name = what.section(QLatin1Char('+'), 0, 0);
    const QString then = what.section(QLatin1Char('+'), 1);
    QObject* target = m_window->findChild<QObject*>(name);
    QVERIFY2(target, qPrintable(name));

    QObject* search = feature("search");
    if (name == QLatin1String("historySearch")) {
        invoke(target, "start");
        QTRY_VERIFY(target->property("visible").toBool());
    } else if (name == QLatin1String("searchField") || name == QLatin1String("searchResults")) {
        QTest::keyClick(m_window, Qt::Key_F, Qt::ControlModifier);
        QTest::keyClick(m_window, Qt::Key_L);
        QTest::keyClick(m_window, Qt::Key_I);
        QTRY_COMPARE(search->property("query").toString(), QStringLiteral("li"));
        if (name == QLatin1String("searchResults")) {
            QTest::keyClick(m_window, Qt::Key_Down);
            QTRY_VERIFY(qobject_cast<QQuickItem*>(target)->hasActiveFocus());
        }
    } else {
        if (name == QLatin1String("groupMembers")) {
            target->setProperty("room", kRoom);
        } else if (name == QLatin1String("pictureViewer")) {
            const QString picture = testenv::home() + QStringLiteral("/picture.png");
            QImage image(16, 16, QImage::Format_RGB32);
            image.fill(Qt::darkCyan);
            QVERIFY(image.save(picture));
            target->setProperty("path", picture);
        }
        QMetaObject::invokeMethod(target, "open");
        QTRY_VERIFY(target->property("opened").toBool());
    }
    for (int tab = 0; tab < (then == QLatin1String("tab")    ? 1
                             : then == QLatin1String("tab2") ? 2
                                                             : 0);
         ++tab) {
        QTest::keyClick(m_window, Qt::Key_Tab);
    }
    if (then == QLatin1String("composer")) {
        invoke(named("chatView"), "enter");
    }
    QTest::keyClick(m_window, Qt::Key_Escape);
    if (name == QLatin1String("searchField") || name == QLatin1String("searchResults")) {
        QTRY_COMPARE(search->property("query").toString(), QString());
    } else {
        QTRY_VERIFY2(!target->property("visible").toBool(), qPrintable(what + QStringLiteral(" still open")));
    }
}

// A dialog that asks for a text has the cursor in it at once: typing right after opening goes there.
void TestKeyboard::dialogsOpenWithTheCursorInTheirField_data() {
    QTest::addColumn<QString>("dialog");
    QTest::newRow("new group") << "groupCreateDialog";
    QTest::newRow("signature") << "signatureDialog";
    QTest::newRow("server settings") << "loginSettings";
}

void TestKeyboard::dialogsOpenWithTheCursorInTheirField() {
    QFETCH(QString, dialog);
    QObject* popup = m_window->findChild<QObject*>(dialog);
    QVERIFY(popup);
    QMetaObject::invokeMethod(popup, "open");
    QTRY_VERIFY(popup->property("opened").toBool());
    QTest::keyClick(m_window, Qt::Key_K);
    QQuickItem* focused = m_window->activeFocusItem();
    const bool typedThere = focused && focused->inherits("QQuickTextField") &&
                            focused->property("text").toString().endsWith(QLatin1Char('k'));
    QMetaObject::invokeMethod(popup, "close");
    QTRY_VERIFY(!popup->property("visible").toBool());
    QVERIFY2(typedThere,
             qPrintable(focused ? describe(focused) : QStringLiteral("nothing has the keyboard")));
}

// Enter in a dialog's field does what its 保存 does: the dialog closes with the text taken.
void TestKeyboard::enterInTheFieldSaves_data() {
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("setting");  // "group/key" the text goes to; empty: sent to the OA server
    QTest::newRow("signature") << "signatureDialog"
                               << "";
    QTest::newRow("server settings") << "loginSettings"
                                     << "login/dnsip";
}

void TestKeyboard::enterInTheFieldSaves() {
    QFETCH(QString, dialog);
    QFETCH(QString, setting);
    const QString group = setting.section(QLatin1Char('/'), 0, 0);
    const QString key = setting.section(QLatin1Char('/'), 1);
    const QString before = setting.isEmpty() ? QString() : FileIo().readIniFile(group, key);
    QObject* popup = m_window->findChild<QObject*>(dialog);
    QVERIFY(popup);
    QMetaObject::invokeMethod(popup, "open");
    QTRY_VERIFY(popup->property("opened").toBool());
    QTest::keyClick(m_window, Qt::Key_K);
    QTest::keyClick(m_window, Qt::Key_Return);
    QTRY_VERIFY2(!popup->property("visible").toBool(), qPrintable(dialog + QStringLiteral(" still open")));
    if (!setting.isEmpty()) {
        const QString saved = FileIo().readIniFile(group, key);
        FileIo().writeIniFile(group, key, before);
        QCOMPARE(saved, before + QLatin1Char('k'));
    }
}

// The message list is one Tab stop: the arrows go from the newest message up, keeping the current one in
// sight, and Enter does what the message's button does (here: fetch the file).
void TestKeyboard::messagesByArrowsAndEnter() {
    Translator::instance()->load(QStringLiteral("zh"));
    m_window->resize(1100, 760);
    invoke(named("mainWindow"), "open", {"7", "user", QStringLiteral("王五")});
    auto* list = qobject_cast<QQuickItem*>(named("messageList"));
    QVERIFY(list);
    const int count = list->property("count").toInt();
    QCOMPARE(count, 14);
    list->forceActiveFocus(Qt::TabFocusReason);
    QTRY_COMPARE(list->property("currentIndex").toInt(), count - 1);
    for (int up = 1; up <= 10; ++up) {
        QTest::keyClick(m_window, Qt::Key_Up);
        QCOMPARE(list->property("currentIndex").toInt(), count - 1 - up);
        auto* current = list->property("currentItem").value<QQuickItem*>();
        QVERIFY(current);
        QTRY_VERIFY2(onScreen(current) && current->mapToItem(list, QPointF(0, 0)).y() >= -0.5,
                     qPrintable(describe(current)));
    }
    const QString uuid = QStringLiteral("p-%1").arg(count - 11);
    QObject* chats = feature("chats");
    QCOMPARE(invoke(chats, "findMessage", {"7", uuid}).toMap().value("status").toString(), QString());
    QTest::keyClick(m_window, Qt::Key_Return);
    QTRY_VERIFY(!invoke(chats, "findMessage", {"7", uuid}).toMap().value("status").toString().isEmpty());
    // Leaving the list leaves no message marked.
    invoke(named("chatView"), "enter");
    QTRY_COMPARE(list->property("currentIndex").toInt(), -1);
}

// The keys as the platforms deliver them: X11 turns Shift+Tab into Backtab and keeps Shift.
void TestKeyboard::ctrlTabStepsThroughTheConversations_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("step");
    QTest::newRow("Ctrl+Tab") << int(Qt::Key_Tab) << int(Qt::ControlModifier) << 1;
    QTest::newRow("Ctrl+Shift+Tab") << int(Qt::Key_Tab) << int(Qt::ControlModifier | Qt::ShiftModifier) << -1;
    QTest::newRow("Ctrl+Shift+Backtab (X11)")
        << int(Qt::Key_Backtab) << int(Qt::ControlModifier | Qt::ShiftModifier) << -1;
    QTest::newRow("Ctrl+Backtab") << int(Qt::Key_Backtab) << int(Qt::ControlModifier) << -1;
}

void TestKeyboard::ctrlTabStepsThroughTheConversations() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, step);
    QObject* chats = feature("chats");
    invoke(chats, "onSingleMessage",
           {RealFrontEnd::payload("text", QStringLiteral("第三个会话"), "t-9"), "6"});
    const int count = chats->property("model").value<QObject*>()->property("count").toInt();
    QVERIFY(count >= 3);
    openConversation();
    // A notice on screen (here one of the 保存 buttons') takes no keys.
    QVERIFY(QMetaObject::invokeMethod(named("session"), "notice", Q_ARG(QString, QStringLiteral("已保存"))));
    const int from = invoke(chats, "rowOf", {kRoom}).toInt();
    for (int round = 1; round <= count; ++round) {
        QTest::keyClick(m_window, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        const QString open = chats->property("openConversation").toString();
        QCOMPARE(invoke(chats, "rowOf", {open}).toInt(), ((from + round * step) % count + count) % count);
    }
    QCOMPARE(chats->property("openConversation").toString(), kRoom);
}

BRIMLO_TEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
