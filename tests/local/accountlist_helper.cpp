// A second copy of the client for the account-list tests: runs one operation on the shared list and
// prints its result on standard output.
//   accountlist_helper save|quit|read|find|crash [name]
// crash saves and ends at once, without detaching, like a copy that was killed.
#include <QCoreApplication>
#include <QTextStream>
#include <cstdlib>

#include "local/fileio.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const QString command = arguments.value(1);
    const QString name = arguments.value(2);
    QTextStream out(stdout);
    out.setCodec("UTF-8");
    FileIo fileIo;
    if (command == QLatin1String("save")) {
        fileIo.exesavesharememory(name);
    } else if (command == QLatin1String("quit")) {
        fileIo.exequitsharememory(name);
    } else if (command == QLatin1String("read")) {
        out << fileIo.exereadsharememory();
    } else if (command == QLatin1String("crash")) {
        fileIo.exesavesharememory(name);
        std::_Exit(0);
    } else if (command == QLatin1String("find")) {
        out << (fileIo.findstrusersharememory(name) ? "true" : "false");
    } else {
        return 2;
    }
    return 0;
}
