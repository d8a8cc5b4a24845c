#pragma once

#include <QMessageBox>
#include <QString>

class QDialog;
class QWidget;

// Every modal dialog of the back end goes through this seam, so tests can answer them.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    virtual void about(QWidget* parent, const QString& title, const QString& text);
    virtual void information(QWidget* parent, const QString& title, const QString& text);
    virtual void warning(QWidget* parent, const QString& title, const QString& text);
    virtual void critical(QWidget* parent, const QString& title, const QString& text);
    // A warning that asks: the answer is one of buttons.
    virtual QMessageBox::StandardButton warningQuestion(QWidget* parent, const QString& title,
                                                        const QString& text,
                                                        QMessageBox::StandardButtons buttons,
                                                        QMessageBox::StandardButton defaultButton);
    virtual QMessageBox::StandardButton question(QWidget* parent, const QString& title, const QString& text,
                                                 QMessageBox::StandardButtons buttons,
                                                 QMessageBox::StandardButton defaultButton);
    virtual QString getSaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                    const QString& filter);
    virtual QString getOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                                    const QString& filter);
    virtual QString getExistingDirectory(QWidget* parent, const QString& caption, const QString& dir);
    // Runs a modal dialog of the caller's own (forms); returns its result code.
    virtual int execDialog(QDialog* dialog);

    // The dialogs in use; the real ones unless a test installed its own.
    static Dialogs& current();
    // Installs a replacement (not owned); nullptr restores the real dialogs.
    static void install(Dialogs* replacement);
};
