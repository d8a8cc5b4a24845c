#include "local/dialogs.h"
#include "local/datapaths.h"

#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace {
Dialogs* installed = nullptr;

// A file dialog given no folder, or a bare name, starts in the user's documents folder: the working folder
// is the program's own (start-up makes it so), where nothing of the user's belongs.
QString inUserFolder(const QString& dir) {
    if (!QFileInfo(dir).isRelative()) {
        return dir;
    }
    const QString documents = datapaths::documentsFolder();
    return dir.isEmpty() ? documents : QDir(documents).filePath(dir);
}

// The window the user works in: the focused one, else a visible main window (a click does not focus a
// window everywhere).
QWindow* workingWindow() {
    if (QWindow* focused = QGuiApplication::focusWindow()) {
        return focused;
    }
    const QWindowList windows = QGuiApplication::topLevelWindows();
    for (QWindow* window : windows) {
        if (window->isVisible() && window->type() == Qt::Window &&
            window->windowState() != Qt::WindowMinimized) {
            return window;
        }
    }
    return nullptr;
}

// A file dialog without a parent widget opens over the window the user works in (the front end's windows
// are no widgets), also as a native dialog, which takes that window as its parent.
QString runFileDialog(QFileDialog::AcceptMode mode, const QString& caption, const QString& dir,
                      const QString& filter) {
    QFileDialog dialog(nullptr, caption, dir, filter);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (QWindow* over = workingWindow()) {
        dialog.winId();
        dialog.windowHandle()->setTransientParent(over);
        dialog.resize(dialog.sizeHint());
        QRect placed(QPoint(), dialog.size());
        placed.moveCenter(over->geometry().center());
        if (const QScreen* screen = over->screen()) {
            const QRect room = screen->availableGeometry();
            placed.moveLeft(
                qBound(room.left(), placed.left(), qMax(room.left(), room.right() - placed.width())));
            placed.moveTop(
                qBound(room.top(), placed.top(), qMax(room.top(), room.bottom() - placed.height())));
        }
        dialog.move(placed.topLeft());
    }
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

}  // namespace

void Dialogs::about(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::about(parent, title, text);
}

void Dialogs::information(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::information(parent, title, text);
}

void Dialogs::warning(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::warning(parent, title, text);
}

void Dialogs::critical(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::critical(parent, title, text);
}

QMessageBox::StandardButton Dialogs::warningQuestion(QWidget* parent, const QString& title,
                                                     const QString& text,
                                                     QMessageBox::StandardButtons buttons,
                                                     QMessageBox::StandardButton defaultButton) {
    return QMessageBox::warning(parent, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton Dialogs::question(QWidget* parent, const QString& title, const QString& text,
                                              QMessageBox::StandardButtons buttons,
                                              QMessageBox::StandardButton defaultButton) {
    return QMessageBox::question(parent, title, text, buttons, defaultButton);
}

QString Dialogs::getSaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                 const QString& filter) {
    if (parent == nullptr) {
        return runFileDialog(QFileDialog::AcceptSave, caption, inUserFolder(dir), filter);
    }
    return QFileDialog::getSaveFileName(parent, caption, inUserFolder(dir), filter);
}

QString Dialogs::getOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                                 const QString& filter) {
    if (parent == nullptr) {
        return runFileDialog(QFileDialog::AcceptOpen, caption, inUserFolder(dir), filter);
    }
    return QFileDialog::getOpenFileName(parent, caption, inUserFolder(dir), filter);
}

QString Dialogs::getExistingDirectory(QWidget* parent, const QString& caption, const QString& dir) {
    return QFileDialog::getExistingDirectory(parent, caption, dir);
}

int Dialogs::execDialog(QDialog* dialog) {
    return dialog->exec();
}

Dialogs& Dialogs::current() {
    static Dialogs real;
    return installed ? *installed : real;
}

void Dialogs::install(Dialogs* replacement) {
    installed = replacement;
}
