#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Runs the real program in a temporary layout with a front end of the test's own and a HOME of its own.
// Delivered layout: <root>/bin/brimlo_zelk and <root>/Resources/qml/main.qml.
// Development layout: started from <root>/a/b/c, front end at <root>/qml/main.qml.
class ProgramRunner {
public:
    enum class Layout { Delivered, Development };

    // frontEnd: the text of main.qml; a null text leaves the front end out.
    explicit ProgramRunner(const QByteArray& frontEnd, Layout layout = Layout::Delivered);

    bool isValid() const { return m_valid; }
    QString root() const { return m_root.path(); }
    QString home() const { return m_root.path() + QStringLiteral("/home"); }
    QString documentsFolder() const { return home() + QStringLiteral("/Documents"); }
    QString dataFolder() const { return documentsFolder() + QStringLiteral("/brimlo_zelk"); }
    QString programPath() const { return m_program; }
    QString programFolder() const;

    // Extra environment for the program, "NAME=value".
    void addEnvironment(const QString& assignment) { m_environment << assignment; }

    // Starts the program and waits for it to end; returns its exit code, or -1000 on a time-out (killed).
    int run(const QStringList& arguments = {}, int timeoutMs = 30000);
    QByteArray output() const { return m_output; }

    // Starts it and returns at once; stop() ends it.
    bool start(const QStringList& arguments = {});
    QProcess& process() { return m_process; }
    void stop();

private:
    QProcessEnvironment environment() const;

    QTemporaryDir m_root;
    QString m_program;
    QString m_workingFolder;
    QStringList m_environment;
    QProcess m_process;
    QByteArray m_output;
    bool m_valid = false;
};
