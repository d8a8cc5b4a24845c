#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QtTest>

#include "app/translator.h"
#include "support/fakeoaserver.h"
#include "support/testenvironment.h"
#include "webtesthelpers.h"

// The web engine starts in the client's language, whatever the system's: a Chinese client shows the engine's
// own pages (a server that cannot be reached) in Chinese, and pages see Chinese as the browser's language.
// Its own process, so that no earlier case has started the engine.
class TestWebLanguage : public QObject {
    Q_OBJECT

    FakeOaServer server;

private slots:
    void initTestCase() {
        QVERIFY(server.start());
        server.setRoute("/page", FakeOaReply::withBody("<html><body>OA</body></html>"));
    }

    void engineSpeaksTheClientsLanguage() {
        Translator::instance()->load(QStringLiteral("zh"));
        QWebEnginePage page;
        QSignalSpy loaded(&page, &QWebEnginePage::loadFinished);
        page.load(QUrl(server.url(QStringLiteral("/page"))));
        QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, 20000);
        const QString language = webtest::evaluate(&page, QStringLiteral("navigator.language")).toString();
        QVERIFY2(language.startsWith(QLatin1String("zh")), qPrintable(language));
    }
};

BRIMLO_TEST_MAIN(TestWebLanguage)
#include "tst_weblanguage.moc"
