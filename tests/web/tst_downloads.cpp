/*
 * Runs real downloads from local servers through the default web engine profile and checks the
 * list that Browser keeps of them. A page loads an address, the engine announces a download, a
 * Browser asks for a path through the recording dialogs, and the case then looks at the saved
 * file, the row and the recorded calls. Server, dialogs, target folder and page are shared by the
 * cases, so the record of calls is cleared before a case starts. A case creates its Browser before
 * it starts a download, because the Browser is what answers the engine's request.
 */
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWebEngineDownloadItem>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QtTest>

#include "support/fakeoaserver.h"
#include "support/recordingdesktop.h"
#include "support/recordingdialogs.h"
#include "support/testenvironment.h"
#include "web/browser.h"
#include "web/downloadmanagerwidget.h"
#include "web/downloadwidget.h"

namespace {

// Serves a download of unknown size: some bytes at once, the rest never, until the test lets go.
class HeldDownloadServer : public QObject {
public:
    HeldDownloadServer() {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // The queue is emptied until nextPendingConnection() gives null, so that no waiting
            // connection is left without an answer.
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                m_sockets << socket;
                connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    socket->readAll();
                    // No Content-Length is sent, so the size stays unknown. With "Connection:
                    // close" the body ends only when the socket closes, and nothing here closes it
                    // after the 100 bytes.
                    socket->write(
                        "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                        "Content-Disposition: attachment; filename=\"held.bin\"\r\nConnection: "
                        "close\r\n\r\n");
                    socket->write(QByteArray(100, 'x'));
                });
            }
        });
    }
    // Port 0 lets the system pick a free port, so url() is of use only after start() has returned
    // true.
    bool start() { return m_server.listen(QHostAddress::LocalHost, 0); }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/held").arg(m_server.serverPort())); }

private:
    QTcpServer m_server;
    QList<QTcpSocket*> m_sockets;
};

// The "attachment" disposition makes the engine download the body instead of showing it; the name
// given here is the one proposed in the save dialog.
FakeOaReply attachment(const QByteArray& name, const QByteArray& body) {
    FakeOaReply reply = FakeOaReply::withBody(body, "application/octet-stream");
    reply.headers << qMakePair(QByteArray("Content-Disposition"), "attachment; filename=\"" + name + "\"");
    return reply;
}

// Row 0 is the newest download. An index past the end, or an entry that holds no DownloadWidget,
// gives null.
DownloadWidget* row(DownloadManagerWidget& list, int index) {
    QLayoutItem* item = list.itemsLayout()->itemAt(index);
    return item ? qobject_cast<DownloadWidget*>(item->widget()) : nullptr;
}

}  // namespace

class TestDownloads : public QObject {
    Q_OBJECT

    FakeOaServer server;
    RecordingDialogs dialogs;
    QTemporaryDir target;
    QWebEngineView* page = nullptr;

    // Starts a download from a page on the default profile; the engine's item, null once the engine drops it.
    QPointer<QWebEngineDownloadItem> download(const QUrl& url) {
        QPointer<QWebEngineDownloadItem> item;
        // A flag of its own, because the item can already be null again by the time the wait
        // looks: an unaccepted download is dropped soon after the signal.
        bool requested = false;
        const QMetaObject::Connection watch =
            connect(QWebEngineProfile::defaultProfile(), &QWebEngineProfile::downloadRequested, this,
                    [&](QWebEngineDownloadItem* download) {
                        item = download;
                        requested = true;
                    });
        page->load(url);
        // The macro leaves its function with a plain return when it fails, which a function with a
        // result can't do. Inside the lambda a timeout ends only the lambda, so the disconnect
        // still runs and the caller gets a null item.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(requested, 10000); }();
        // The handler writes to local variables by reference, so it must be gone before they are.
        disconnect(watch);
        return item;
    }

private slots:
    void initTestCase() {
        qRegisterMetaType<QWebEngineDownloadItem*>();
        // Sizes are written in the default locale; fixing it keeps the decimal point the same on
        // any machine.
        QLocale::setDefault(QLocale::c());
        QVERIFY(server.start());
        QVERIFY(target.isValid());
        server.setRoute("/report", attachment("report.txt", QByteArray(1536, 'r')));
        server.setRoute("/second", attachment("second.txt", "two"));
        Dialogs::install(&dialogs);
        page = new QWebEngineView;
        // The view is never shown, but its geometry still counts: its centre, about (700, 500), is
        // where the download list is expected to open.
        page->setGeometry(300, 200, 800, 600);
    }

    void cleanupTestCase() {
        delete page;
        Dialogs::install(nullptr);
    }

    void init() { dialogs.clear(); }

    void withUnit_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<qreal>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << "C" << 0.0 << "0 B";
        QTest::newRow("below a kilobyte") << "C" << 1023.0 << "1023 B";
        QTest::newRow("1536 bytes") << "C" << 1536.0 << "1.50 KB";
        QTest::newRow("1536 bytes, German") << "de_DE" << 1536.0 << "1,50 KB";
        QTest::newRow("a megabyte") << "C" << 1048576.0 << "1.00 MB";
        // The unit is chosen before rounding: one byte short of 1024 * 1024 * 1024 is still below
        // a gigabyte, and 1073741823 / 1048576 = 1023.999999 then rounds to 1024.00 MB.
        QTest::newRow("just below a gigabyte") << "C" << 1073741823.0 << "1024.00 MB";
        QTest::newRow("five gigabytes") << "C" << 5.0 * 1073741824.0 << "5.00 GB";
        QTest::newRow("speed with a fraction") << "C" << 12.5 << "12.5 B";
    }
    void withUnit() {
        QFETCH(QString, locale);
        QFETCH(qreal, bytes);
        QFETCH(QString, text);
        QLocale::setDefault(QLocale(locale));
        const QString shown = DownloadWidget::withUnit(bytes);
        // Restored before the comparison, since a failing QCOMPARE returns at once and would leave
        // the German locale to the later cases.
        QLocale::setDefault(QLocale::c());
        QCOMPARE(shown, text);
    }

    void eachDownloadIsHandledOnceByTheFirstList() {
        Browser first;
        Browser second;
        DownloadManagerWidget& list = first.downloadManagerWidget();
        QCOMPARE(list.windowTitle(), QStringLiteral("下载中心 [双击打开文件夹]"));
        // The list isn't on screen yet, so isVisibleTo() asks whether the label would show along
        // with its list.
        QVERIFY(list.zeroItemsLabel()->isVisibleTo(&list));

        // Nothing remembered yet: the user's download folder, not the program's working folder.
        const QDir downloads(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
        QVERIFY(QDir().mkpath(downloads.path()));
        dialogs.fileAnswer = target.filePath(QStringLiteral("saved-report.txt"));
        QPointer<QWebEngineDownloadItem> report = download(QUrl(server.url(QStringLiteral("/report"))));
        QVERIFY(report);
        // One entry in the record shows that only one of the two browsers asked. It holds the kind
        // of dialog, its title and the proposed path, parted by bars.
        QCOMPARE(dialogs.calls,
                 QStringList{QStringLiteral("save|保存为|%1").arg(downloads.filePath("report.txt"))});
        QCOMPARE(dialogs.parents, QList<QWidget*>{nullptr});
        QTRY_COMPARE_WITH_TIMEOUT(report->state(), QWebEngineDownloadItem::DownloadCompleted, 20000);
        QFile saved(dialogs.fileAnswer);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), QByteArray(1536, 'r'));
        QVERIFY(list.isVisible());
        // Over the window of the page, not in a corner of the screen.
        QVERIFY2(
            (list.frameGeometry().center() - page->window()->frameGeometry().center()).manhattanLength() <= 8,
            qPrintable(QStringLiteral("%1,%2").arg(list.x()).arg(list.y())));
        QVERIFY(!second.downloadManagerWidget().isVisible());
        QCOMPARE(second.downloadManagerWidget().rowCount(), 0);
        QCOMPARE(list.rowCount(), 1);
        QVERIFY(!list.zeroItemsLabel()->isVisibleTo(&list));
        DownloadWidget* reportRow = row(list, 0);
        QVERIFY(reportRow);
        QCOMPARE(reportRow->dstName()->text(), QStringLiteral("saved-report.txt"));
        // Only the start is compared, as what follows the dash isn't fixed. 1536 / 1024 gives the
        // 1.50 KB.
        QVERIFY2(reportRow->progressBar()->format().startsWith(QStringLiteral("已完成 1.50 KB 已下载 -  ")),
                 qPrintable(reportRow->progressBar()->format()));
        QCOMPARE(reportRow->progressBar()->value(), 100);
        QCOMPARE(reportRow->cancelButton()->toolTip(), QStringLiteral("删除下载记录"));

        // The next download proposes the folder chosen last and goes to the top of the list.
        dialogs.clear();
        dialogs.fileAnswer = target.filePath(QStringLiteral("second.txt"));
        QPointer<QWebEngineDownloadItem> next =
            download(QUrl(server.url(QStringLiteral("/second?a=1&JSESSIONID1=S3CR3T"))));
        QVERIFY(next);
        // The folder comes from the answer to the previous dialog, the name from the reply's
        // header and not from the address.
        QCOMPARE(dialogs.calls,
                 QStringList{QStringLiteral("save|保存为|%1").arg(target.filePath("second.txt"))});
        // By now the list is on screen and becomes the dialog's parent; the first dialog had none.
        QCOMPARE(dialogs.parents, QList<QWidget*>{&list});
        QTRY_COMPARE_WITH_TIMEOUT(next->state(), QWebEngineDownloadItem::DownloadCompleted, 20000);
        QCOMPARE(list.rowCount(), 2);
        QCOMPARE(row(list, 0)->download(), next.data());
        // The session id in the address stays off the screen, as in the address bar.
        QCOMPARE(row(list, 0)->findChild<QLabel*>(QStringLiteral("m_srcUrl"))->text(),
                 server.url(QStringLiteral("/second?a=1&")));
        // The older row is the same widget as before, moved down by one and not built anew.
        QCOMPARE(row(list, 1), reportRow);
    }

    void cancelledDialogCancelsTheDownload() {
        Browser first;
        Browser second;
        dialogs.fileAnswer.clear();
        for (int attempt = 0; attempt < 3; ++attempt) {
            dialogs.clear();
            // A null item is a valid result here, so it isn't verified: the engine may have
            // dropped it before download() returns. For the same reason the wait below tests for
            // null before it reads the state.
            QPointer<QWebEngineDownloadItem> item = download(QUrl(server.url(QStringLiteral("/second"))));
            QCOMPARE(dialogs.calls.size(), 1);
            // Left unaccepted, the engine cancels the download and drops its item.
            QTRY_VERIFY_WITH_TIMEOUT(!item || item->state() == QWebEngineDownloadItem::DownloadCancelled,
                                     20000);
        }
        QCOMPARE(first.downloadManagerWidget().rowCount(), 0);
        QCOMPARE(second.downloadManagerWidget().rowCount(), 0);
    }

    void unknownSizeStopAndRemove() {
        // Declared before the browser and so destroyed after it, which keeps the connection open
        // as long as the list exists.
        HeldDownloadServer held;
        QVERIFY(held.start());
        Browser browser;
        DownloadManagerWidget& list = browser.downloadManagerWidget();
        dialogs.fileAnswer = target.filePath(QStringLiteral("held.bin"));
        QPointer<QWebEngineDownloadItem> item = download(held.url());
        QVERIFY(item);
        QCOMPARE(list.rowCount(), 1);
        DownloadWidget* heldRow = row(list, 0);
        QTRY_COMPARE_WITH_TIMEOUT(item->receivedBytes(), qint64(100), 20000);
        // With no total from the server, zero and negative values both count as unknown.
        QVERIFY(item->totalBytes() <= 0);
        QTRY_VERIFY2_WITH_TIMEOUT(
            heldRow->progressBar()->format().startsWith(QStringLiteral("未知大小 100 B 已下载 -  ")),
            qPrintable(heldRow->progressBar()->format()), 20000);
        // Without a total there is no percentage to work out, so the bar stays at 0 while the text
        // counts the bytes.
        QCOMPARE(heldRow->progressBar()->value(), 0);
        QVERIFY(heldRow->progressBar()->isEnabled());
        QCOMPARE(heldRow->cancelButton()->toolTip(), QStringLiteral("停止下载"));

        // The same button has two roles: on a running download it stops it, and on an ended one,
        // as in the second click below, it removes the row.
        heldRow->cancelButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(item->state(), QWebEngineDownloadItem::DownloadCancelled, 20000);
        QVERIFY2(heldRow->progressBar()->format().startsWith(QStringLiteral("已取消 ")),
                 qPrintable(heldRow->progressBar()->format()));
        QVERIFY(!heldRow->progressBar()->isEnabled());
        QCOMPARE(heldRow->cancelButton()->toolTip(), QStringLiteral("删除下载记录"));

        // The row leaves the list at once, but the widget may be deleted later from the event
        // loop, so a guarded pointer watches for that.
        QPointer<DownloadWidget> removed = heldRow;
        heldRow->cancelButton()->click();
        QCOMPARE(list.rowCount(), 0);
        QVERIFY(list.zeroItemsLabel()->isVisibleTo(&list));
        QCOMPARE(list.zeroItemsLabel()->text(), QStringLiteral("无下载文件"));
        QTRY_VERIFY_WITH_TIMEOUT(!removed, 20000);
    }

    void doubleClickOpensTheFolder() {
        Browser browser;
        dialogs.fileAnswer = target.filePath(QStringLiteral("inner/opened.txt"));
        QVERIFY(QDir().mkpath(target.filePath(QStringLiteral("inner"))));
        QPointer<QWebEngineDownloadItem> item = download(QUrl(server.url(QStringLiteral("/second"))));
        QVERIFY(item);
        QTRY_COMPARE_WITH_TIMEOUT(item->state(), QWebEngineDownloadItem::DownloadCompleted, 20000);
        RecordingDesktop desktop;
        Desktop::install(&desktop);
        QTest::mouseDClick(row(browser.downloadManagerWidget(), 0), Qt::LeftButton);
        // Taken out before the comparison, since a failing QCOMPARE would return with a pointer to
        // the local recorder still installed.
        Desktop::install(nullptr);
        QCOMPARE(desktop.opened, QList<QUrl>{QUrl::fromLocalFile(target.filePath(QStringLiteral("inner")))});
    }
};

BRIMLO_TEST_MAIN(TestDownloads)
#include "tst_downloads.moc"
