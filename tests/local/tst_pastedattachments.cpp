/*
 * Checks what pastedAttachments makes of the clipboard: a picture is written as a PNG into the
 * given folder, existing local files come back under their own paths, and plain text gives
 * nothing. Each test puts its own content on the clipboard first, because both the clipboard and
 * the cache folder outlive a single test.
 */
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>
#include <QtTest>

#include "local/fileio.h"
#include "support/testenvironment.h"

// The offscreen platform keeps a clipboard of the process's own.
class TestPastedAttachments : public QObject {
    Q_OBJECT
    QTemporaryDir cache;
    FileIo fileIo;

    // The clipboard takes ownership of the data, so the tests create it with new and must not
    // delete it or use it afterwards.
    static void putOnClipboard(QMimeData* mime) { QGuiApplication::clipboard()->setMimeData(mime); }

private slots:
    void pictureIsWrittenIntoTheFolder() {
        // Width and height differ, so a picture that is swapped or scaled on the way fails the
        // size check. PNG is lossless, which lets the colour be compared exactly.
        QImage picture(31, 17, QImage::Format_ARGB32);
        picture.fill(Qt::red);
        auto* mime = new QMimeData;
        mime->setImageData(picture);
        putOnClipboard(mime);
        const QStringList paths = fileIo.pastedAttachments(cache.path());
        QCOMPARE(paths.size(), 1);
        QVERIFY(paths.at(0).startsWith(cache.path() + QLatin1Char('/')));
        QVERIFY(paths.at(0).endsWith(QStringLiteral(".png")));
        QImage written(paths.at(0));
        QCOMPARE(written.size(), QSize(31, 17));
        QCOMPARE(written.pixelColor(3, 3), QColor(Qt::red));
        // Without a folder to write into, nothing is written anywhere.
        QVERIFY(fileIo.pastedAttachments(cache.filePath(QStringLiteral("missing"))).isEmpty());
    }

    void filesNamedAreSentAsThey_data() {
        QTest::addColumn<QStringList>("urls");
        QTest::addColumn<QStringList>("expected");
        // This source file serves as a file that exists, so the row needs nothing written.
        const QString file = QFINDTESTDATA("tst_pastedattachments.cpp");
        QTest::newRow("local file") << QStringList{QUrl::fromLocalFile(file).toString()} << QStringList{file};
        QTest::newRow("folder, missing file and web address left out")
            << QStringList{QUrl::fromLocalFile(cache.path()).toString(),
                           QUrl::fromLocalFile(cache.filePath(QStringLiteral("gone.txt"))).toString(),
                           QStringLiteral("https://oa.example/a.pdf"), QUrl::fromLocalFile(file).toString()}
            << QStringList{file};
        QTest::newRow("nothing usable")
            << QStringList{QStringLiteral("https://oa.example/a.pdf")} << QStringList{};
    }
    // The paths expected are the originals, not copies in the cache folder that is passed along.
    void filesNamedAreSentAsThey() {
        QFETCH(QStringList, urls);
        QFETCH(QStringList, expected);
        auto* mime = new QMimeData;
        QList<QUrl> list;
        for (const QString& url : urls) {
            list.append(QUrl(url));
        }
        mime->setUrls(list);
        putOnClipboard(mime);
        QCOMPARE(fileIo.pastedAttachments(cache.path()), expected);
    }

    void textPastesAsText() {
        // The picture test may already have left a file in the cache, so the count is compared
        // with the one before rather than with zero.
        const int before = QDir(cache.path()).entryList(QDir::Files).size();
        QGuiApplication::clipboard()->setText(QStringLiteral("just words"));
        QVERIFY(fileIo.pastedAttachments(cache.path()).isEmpty());
        QCOMPARE(QDir(cache.path()).entryList(QDir::Files).size(), before);
    }
};

BRIMLO_TEST_MAIN(TestPastedAttachments)
#include "tst_pastedattachments.moc"
