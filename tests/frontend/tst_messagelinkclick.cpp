// The real front end: a click on an address in a received message hands exactly that address to the
// desktop's browser (Qt's URL handler stands in for it), and nothing else in the text can be clicked.
#include <QDesktopServices>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QtTest>

#include "support/realfrontend.h"
#include "support/testenvironment.h"

// Delivers a message that mixes a web address with a javascript, a file and an ftp one, looks for
// clickable links in the text as rendered, and clicks the one it finds. The URL handlers of five
// schemes lead to Browser, which only records, so a wrongly opened address shows up in its list
// instead of starting a program. textShowing finds the message's item and linkPlaces the points to
// click. The handlers are set before the click and removed at the end, as the browser is a local.
class Browser : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.append(url); }
};

namespace {

// Depth first, children before the item itself; null if nothing visible matches, which lets the
// caller retry.
QQuickItem* textShowing(QQuickItem* item, const QString& part) {
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = textShowing(child, part)) {
            return found;
        }
    }
    return item->objectName() == QLatin1String("messageText") && item->isVisible() &&
                   item->property("text").toString().contains(part)
               ? item
               : nullptr;
}

// Where in the text each link can be clicked (the text's own coordinates, one point per link).
QHash<QString, QPointF> linkPlaces(QQuickItem* text) {
    // Probes linkAt every 3 units and keeps the first hit per link, moved one unit further in: a
    // hit at 4,7 gives 5,8. A text without height yields no places.
    QHash<QString, QPointF> places;
    for (qreal y = 1; y < text->height(); y += 3) {
        for (qreal x = 1; x < text->width(); x += 3) {
            QString link;
            QMetaObject::invokeMethod(text, "linkAt", Q_RETURN_ARG(QString, link), Q_ARG(qreal, x),
                                      Q_ARG(qreal, y));
            if (!link.isEmpty() && !places.contains(link)) {
                places.insert(link, QPointF(x + 1, y + 1));
            }
        }
    }
    return places;
}

}  // namespace

class TestMessageLinkClick : public QObject {
    Q_OBJECT
private slots:
    void clickOpensTheAddressInTheBrowser() {
        Browser browser;
        for (const char* scheme : {"http", "https", "javascript", "file", "ftp"}) {
            // The handler is called by its name, so open has to stay a slot.
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &browser, "open");
        }
        RealFrontEnd frontEnd;
        QVERIFY(frontEnd.load());
        QQuickWindow* window = frontEnd.window();
        window->resize(1100, 760);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        frontEnd.logIn(QStringLiteral("王五"));
        // The full stop after "(2)" must stay out of the link, while the bracket belongs to it.
        const QString text = QStringLiteral(
            "看 https://example.org/a?b=1&c=(2). 别点 javascript:alert(1) "
            "<a href=\"file:///etc/passwd\">这里</a> ftp://example.org/x");
        RealFrontEnd::invoke(frontEnd.feature("chats"), "onSingleMessage",
                             {RealFrontEnd::payload("text", text, "l-1"), "5"});
        QTRY_VERIFY(frontEnd.named("mainWindow"));
        RealFrontEnd::invoke(frontEnd.named("mainWindow"), "open", {"5", "user", QStringLiteral("李四")});

        QQuickItem* shown = nullptr;
        // The message's item is created only as the event loop runs, so the search is repeated
        // until it succeeds.
        QTRY_VERIFY((shown = textShowing(window->contentItem(), QStringLiteral("example.org/a"))) != nullptr);
        QTRY_VERIFY(shown->height() > 0);
        const QHash<QString, QPointF> places = linkPlaces(shown);
        // Equal lists mean exactly one link: the other three addresses must stay plain text.
        QCOMPARE(places.keys(), QStringList{QStringLiteral("https://example.org/a?b=1&c=(2)")});

        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier,
                          shown->mapToScene(places.begin().value()).toPoint());
        QTRY_COMPARE(browser.opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/a?b=1&c=(2)"))});
        for (const char* scheme : {"http", "https", "javascript", "file", "ftp"}) {
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        }
    }
};

BRIMLO_TEST_MAIN(TestMessageLinkClick)
#include "tst_messagelinkclick.moc"
