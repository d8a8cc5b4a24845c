#pragma once

class DesktopNotifications;
class QObject;
class QQmlContext;

// Runs the client: prepares settings and log, publishes the back end, loads the front end, builds the
// tray and runs the event loop. Returns the event loop's exit code, or -1 when the front end has no root.
// publish chooses the delivered layout (log sink, program folder, ../Resources/qml) or the development one.
int runClient(int argc, char** argv, bool publish);

// Process-wide settings made before anything else: a write past the file-size limit fails with an
// error instead of ending the program.
void prepareProcess();

// The front end's first root object; null until the front end is loaded.
QObject* rootObject();
// Sets it once the front end has loaded (start-up does; tests with a root of their own too).
void setRootObject(QObject* root);

// The creatable front-end types and the published back-end objects; start-up uses them, and so do tests
// that load the front end themselves.
void registerCreatableTypes();
void publishBackEnd(QQmlContext* context);

// The process's new-message notifications, published as "desktopNotifications".
DesktopNotifications* desktopNotifications();
