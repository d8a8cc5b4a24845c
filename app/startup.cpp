/*
 * Brings the client up and holds the process-wide objects that other code asks for. runClient
 * registers the creatable types and publishes the back end before it loads the QML, because the
 * front end looks both up while loading. What needs the loaded root object comes after: the tray
 * icon, whose menu calls the root's functions, and the resize helper. The root is shared through
 * rootObject(), by which the tray updates find the icon.
 */
#include "app/startup.h"
#include "app/logging.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QWindow>
#include <QtQml>
#include <csignal>

#include "app/desktopnotifications.h"
#include "app/logsink.h"
#include "app/messagemodel.h"
#include "app/resizeqmlwindow.h"
#include "app/translator.h"
#include "app/trayicon.h"
#include "app/trayiconupdate.h"
#include "app/version.h"
#include "chat/singlechat.h"
#include "chat/talkroomintface.h"
#include "im/contactpresence.h"
#include "im/loginserver.h"
#include "im/register.h"
#include "local/fileio.h"
#include "local/nameindex.h"
#include "media/chatvoicemessage.h"
#include "media/screenshot.h"
#include "transfer/chattransferfile.h"
#include "transfer/downloadmanager.h"
#include "web/interface.h"
#include "web/webieplatform.h"
#include "web/webrunplatform.h"
#include "webservices/chatgetuserinfo.h"
#include "webservices/chatmessagefromserver.h"
#include "webservices/chatmessagetoserver.h"
#include "webservices/conversationlist.h"
#include "webservices/getclientversion.h"
#include "webservices/loginwebserver.h"
#include "webservices/logoutwebserver.h"
#include "webservices/parsehtml.h"
#include "webservices/transdata.h"

namespace {

// Not owned here: in runClient the root belongs to the QML engine.
QObject* g_rootObject = nullptr;

}  // namespace

// Module and type share one name, so the front end imports each singly, as in import FileIo 1.0.
// QML creates the instances, one for each element it declares.
void registerCreatableTypes() {
    qmlRegisterType<FileIo>("FileIo", 1, 0, "FileIo");
    qmlRegisterType<TrayIconUpdate>("TrayIconUpdate", 1, 0, "TrayIconUpdate");
    qmlRegisterType<LoginWebServer>("LoginWebServer", 1, 0, "LoginWebServer");
    qmlRegisterType<Interface>("Interface", 1, 0, "Interface");
    qmlRegisterType<WebIEPlatform>("WebIEPlatform", 1, 0, "WebIEPlatform");
    qmlRegisterType<WebRunPlatform>("WebRunPlatform", 1, 0, "WebRunPlatform");
    qmlRegisterType<GetClientversion>("GetClientversion", 1, 0, "GetClientversion");
    qmlRegisterType<MessageModel>("MessageModel", 1, 0, "MessageModel");
    qmlRegisterType<NameIndex>("NameIndex", 1, 0, "NameIndex");
}

// The strings are the names QML uses, so changing one breaks the front end's references to it. The
// context takes no ownership, so each object has to outlive it.
void publishBackEnd(QQmlContext* context) {
    context->setContextProperty(QStringLiteral("talkRoomIntface"), TalkRoomIntface::_sgetInstance());
    // Lives as long as the process, like the other published objects.
    static ScreenShot* const screenshot = new ScreenShot();
    context->setContextProperty(QStringLiteral("screenshot"), screenshot);
    context->setContextProperty(QStringLiteral("translator"), Translator::instance());
    context->setContextProperty(QStringLiteral("register"), Register::getInstance());
    context->setContextProperty(QStringLiteral("loginServer"), LoginServer::getInstance());
    context->setContextProperty(QStringLiteral("singleChat"), SingleChat::getInstance());
    context->setContextProperty(QStringLiteral("chatTransferFile"), ChatTransferFile::getInstance());
    context->setContextProperty(QStringLiteral("downLoadManager"), DownLoadManager::getInstance());
    context->setContextProperty(QStringLiteral("chatGetUserInfo"), ChatGetUserInfo::getInstance());
    context->setContextProperty(QStringLiteral("chatVoiceMessage"), ChatVoiceMessage::getInstance());
    context->setContextProperty(QStringLiteral("chatMessageToServer"), ChatMessageToServer::getInstance());
    context->setContextProperty(QStringLiteral("logoutWebServer"), LogoutWebServer::getInstance());
    context->setContextProperty(QStringLiteral("chatMessageFromServer"),
                                ChatMessageFromServer::getInstance());
    context->setContextProperty(QStringLiteral("conversationList"), ConversationList::getInstance());
    context->setContextProperty(QStringLiteral("parseHtml"), ParseHtml::getInstance());
    context->setContextProperty(QStringLiteral("transData"), TransData::getInstance());
    context->setContextProperty(QStringLiteral("desktopNotifications"), desktopNotifications());
    context->setContextProperty(QStringLiteral("contactPresence"), ContactPresence::getInstance());
}

// Made on the first call and never deleted, so its destructor does not run at process exit, when
// the application object is gone.
DesktopNotifications* desktopNotifications() {
    static DesktopNotifications* const notifications = new DesktopNotifications();
    return notifications;
}

QObject* rootObject() {
    return g_rootObject;
}

void setRootObject(QObject* root) {
    g_rootObject = root;
}

void prepareProcess() {
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

int runClient(int argc, char** argv, bool publish) {
    prepareProcess();
    // Context sharing and high-DPI scaling take effect only when set before the application object
    // exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QCoreApplication::setAttribute(Qt::AA_UseDesktopOpenGL);
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);

    QApplication app(argc, argv);

    FileIo fileIo;
    fileIo.IsIniPath();

    // The delivered layout loads its QML by a path relative to the working directory, so that is
    // first moved to the program's folder. The development layout keeps the directory it was
    // started in and Qt's own log output.
    if (publish) {
        qInstallMessageHandler(outputMessage);
        QDir::setCurrent(QCoreApplication::applicationDirPath());
    }

    qCDebug(lcApp) << "Apple!";

    QCoreApplication::setApplicationName(QStringLiteral("ZELK"));
    QCoreApplication::setOrganizationName(QStringLiteral("Brimlo"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Brimlo"));

    const QStringList arguments = QCoreApplication::arguments();
    qCDebug(lcApp).noquote() << "Application FilePath:" << arguments.value(0);
    // Only the first argument counts: a start with switchUser leaves switchUser = 1 under login in
    // the settings.
    if (arguments.size() >= 2 && arguments.at(1) == QLatin1String("switchUser")) {
        fileIo.writeIniFile(QStringLiteral("login"), QStringLiteral("switchUser"), QStringLiteral("1"));
    }

    qCDebug(lcApp).noquote() << "------"
                             << "Brimlo版本号:" << _sVersion << "------";

    // The client goes on in the tray after its last window closes; exec() returns only on an
    // explicit quit or exit.
    QApplication::setQuitOnLastWindowClosed(false);

    // Despite its name the key holds a version string, rewritten only when it differs from the
    // running one.
    if (fileIo.readIniFile(QStringLiteral("def"), QStringLiteral("autologinMode")) != _sVersion) {
        fileIo.writeIniFile(QStringLiteral("def"), QStringLiteral("autologinMode"), _sVersion);
    }

    registerCreatableTypes();

    QQmlApplicationEngine* engine = new QQmlApplicationEngine();
    QQmlContext* context = engine->rootContext();

    // Loaded before the QML, so that its texts are Chinese from their first evaluation.
    // languageChanged is connected only afterwards, as there is nothing to retranslate yet.
    Translator::instance()->load(QStringLiteral("zh"));
    app.installTranslator(Translator::instance());
    // Bindings of translated texts are re-evaluated whenever the front end switches language.
    QObject::connect(Translator::instance(), &Translator::languageChanged, engine, &QQmlEngine::retranslate);

    publishBackEnd(context);

    engine->load(publish ? QStringLiteral("../Resources/qml/main.qml")
                         : QStringLiteral("../../../qml/main.qml"));
    // load() returns nothing; an empty root list is the sign that the QML failed to load.
    if (engine->rootObjects().isEmpty()) {
        delete engine;
        return -1;
    }
    setRootObject(engine->rootObjects().first());

    desktopNotifications()->setFallbackTray(TrayIcon::build(g_rootObject));

    ResizeQmlWindow resize;
    // Only a root that is itself a window gets the Resize name. It is set after loading because it
    // needs that window, so the name does not resolve during the load.
    if (QWindow* window = qobject_cast<QWindow*>(g_rootObject)) {
        resize.setWindow(window);
        context->setContextProperty(QStringLiteral("Resize"), &resize);
    }

    const int exitCode = app.exec();
    // Deleted while resize and app, both on the stack, still exist: QML objects may refer to
    // resize until they are gone. The root goes with the engine, and the tray icon with the root.
    delete engine;
    return exitCode;
}
