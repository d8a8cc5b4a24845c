#include <QImageReader>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QtTest>
#include <memory>

#include "support/testenvironment.h"

namespace {

const QStringList iconNames = {"cancel", "check",      "download", "emoji", "file",      "folder",
                               "menu",   "microphone", "picture",  "play",  "recording", "screenshot",
                               "send",   "shake",      "stop",     "voice"};

// Share of pixels that are not transparent.
double coverage(const QImage& image) {
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            drawn += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
        }
    }
    return double(drawn) / (image.width() * image.height());
}

}  // namespace

// The front end's icons are drawings of our own in the bundle, so that they show without any emoji font.
class TestIcons : public QObject {
    Q_OBJECT
private slots:
    // The bundle lives in the back-end library; this test uses nothing else of it, so it names the
    // bundle's part to keep the library linked.
    void initTestCase() { Q_INIT_RESOURCE(icons); }

    void drawnAtAnySize_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("size");
        for (const QString& name : iconNames) {
            for (int size : {16, 24, 48}) {
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(name).arg(size))) << name << size;
            }
        }
    }
    void drawnAtAnySize() {
        QFETCH(QString, name);
        QFETCH(int, size);
        QImageReader reader(QStringLiteral(":/resource/icons/%1.svg").arg(name));
        reader.setScaledSize(QSize(size, size));
        const QImage image = reader.read();
        QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
        QCOMPARE(image.size(), QSize(size, size));
        const double drawn = coverage(image);
        QVERIFY2(drawn > 0.05 && drawn < 0.9, qPrintable(QString::number(drawn)));
    }

    void loadedByQmlImages() {
        QQmlEngine engine;
        for (const QString& name : iconNames) {
            QQmlComponent component(&engine);
            component.setData(
                QStringLiteral("import QtQuick 2.15\nImage { source: \"qrc:/resource/icons/%1.svg\"; "
                               "sourceSize.width: 32; sourceSize.height: 32 }")
                    .arg(name)
                    .toUtf8(),
                QUrl());
            std::unique_ptr<QObject> image(component.create());
            QVERIFY2(image, qPrintable(component.errorString()));
            QTRY_COMPARE(image->property("status").toInt(), 1);  // Image.Ready
            QCOMPARE(image->property("implicitWidth").toReal(), 32.0);
        }
    }
};

BRIMLO_TEST_MAIN(TestIcons)
#include "tst_icons.moc"
