/*
 * Stands in for the user: each dialog call appends one line to a shared log and returns at once
 * with a value the test set beforehand. Message boxes, file choosers and the caller's own dialogs
 * all write to the same list, so it also shows their order. Answers stay in force until changed.
 */
#pragma once

#include <QDialog>
#include <QStringList>
#include <functional>

#include "local/dialogs.h"

// Dialogs for tests: each call is recorded as "kind|title|text" and answered from the scripted values.
class RecordingDialogs : public Dialogs {
public:
    // File and folder choosers put the starting path in the third field, and execDialog puts the
    // object name and the window title in the last two.
    QStringList calls;
    // Shared by question() and warningQuestion(); the buttons the caller offers are not checked
    // against it.
    QMessageBox::StandardButton questionAnswer = QMessageBox::Yes;
    QString fileAnswer;       // for the save and open file dialogs
    QString directoryAnswer;  // for the folder dialog
    // The folder dialog adds nothing here, so indexes do not line up with calls once other kinds
    // are mixed in.
    QList<QWidget*> parents;  // of the save and open file dialogs, in order
    // Answers the caller's own modal dialogs (forms): may fill them in; returns the result code.
    std::function<int(QDialog*)> dialogAnswer = [](QDialog*) { return int(QDialog::Rejected); };

    // Forgets what was recorded but keeps the scripted answers.
    void clear() {
        calls.clear();
        parents.clear();
    }

    void about(QWidget*, const QString& title, const QString& text) override {
        // The two-argument arg() fills both places in one pass, so a "%2" inside the title stays
        // as it is.
        calls << QStringLiteral("about|%1|%2").arg(title, text);
    }
    void information(QWidget*, const QString& title, const QString& text) override {
        calls << QStringLiteral("information|%1|%2").arg(title, text);
    }
    void warning(QWidget*, const QString& title, const QString& text) override {
        calls << QStringLiteral("warning|%1|%2").arg(title, text);
    }
    void critical(QWidget*, const QString& title, const QString& text) override {
        calls << QStringLiteral("critical|%1|%2").arg(title, text);
    }
    QMessageBox::StandardButton warningQuestion(QWidget*, const QString& title, const QString& text,
                                                QMessageBox::StandardButtons,
                                                QMessageBox::StandardButton) override {
        // Same kind as a plain warning(), so the log alone does not tell the two apart.
        calls << QStringLiteral("warning|%1|%2").arg(title, text);
        return questionAnswer;
    }
    QMessageBox::StandardButton question(QWidget*, const QString& title, const QString& text,
                                         QMessageBox::StandardButtons, QMessageBox::StandardButton) override {
        calls << QStringLiteral("question|%1|%2").arg(title, text);
        return questionAnswer;
    }
    QString getSaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                            const QString&) override {
        calls << QStringLiteral("save|%1|%2").arg(caption, dir);
        parents << parent;
        return fileAnswer;
    }
    QString getOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                            const QString&) override {
        calls << QStringLiteral("open|%1|%2").arg(caption, dir);
        parents << parent;
        return fileAnswer;
    }
    QString getExistingDirectory(QWidget*, const QString& caption, const QString& dir) override {
        calls << QStringLiteral("directory|%1|%2").arg(caption, dir);
        return directoryAnswer;
    }
    int execDialog(QDialog* dialog) override {
        // Recorded before the callback runs, so dialogs opened from within it appear after this
        // entry. The dialog itself is never shown here.
        calls << QStringLiteral("dialog|%1|%2").arg(dialog->objectName(), dialog->windowTitle());
        return dialogAnswer(dialog);
    }
};
