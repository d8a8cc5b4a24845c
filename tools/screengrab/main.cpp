// Saves a picture of the whole primary screen of the X display in DISPLAY (for the README's screenshots).
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTextStream>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        QTextStream(stderr) << "usage: brimlo_screengrab <file.png> [x y width height]\n";
        return 2;
    }
    QPixmap picture = QGuiApplication::primaryScreen()->grabWindow(0);
    if (argc >= 6) {
        picture = picture.copy(atoi(argv[2]), atoi(argv[3]), atoi(argv[4]), atoi(argv[5]));
    }
    return picture.save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
