/*
 * Loads main.qml against the real back end and gives tests handles into it. load() must succeed
 * first, since the lookups go through the window and session pointers it fills. Tests then reach
 * objects by property or objectName, put the account into its logged-in state by writing
 * properties, and call QML functions through the meta-object system.
 */
#include "support/realfrontend.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QtGlobal>

#include "app/startup.h"
#include "app/translator.h"

RealFrontEnd::RealFrontEnd() = default;

RealFrontEnd::~RealFrontEnd() {
    // Comes before the engine goes, as the translator is shared by the whole process and would
    // carry its language into the next test.
    Translator::instance()->load(QStringLiteral("zh"));
    m_engine.reset();
}

bool RealFrontEnd::load() {
    QCoreApplication::installTranslator(Translator::instance());
    registerCreatableTypes();
    m_engine = std::make_unique<QQmlApplicationEngine>();
    publishBackEnd(m_engine->rootContext());
    // With the engine as context object, the connection ends when the engine is destroyed.
    QObject::connect(Translator::instance(), &Translator::languageChanged, m_engine.get(),
                     &QQmlEngine::retranslate);
    m_engine->load(QStringLiteral(BRIMLO_SOURCE_DIR "/qml/main.qml"));
    if (m_engine->rootObjects().isEmpty()) {
        qWarning("main.qml has no root object");
        return false;
    }
    m_window = qobject_cast<QQuickWindow*>(m_engine->rootObjects().first());
    // A root that is not a window leaves the session null too, so the one check below covers both
    // cases.
    m_session = m_window ? m_window->findChild<QObject*>(QStringLiteral("session")) : nullptr;
    if (!m_session) {
        qWarning("main.qml has no window with a session");
        return false;
    }
    return true;
}

QObject* RealFrontEnd::feature(const char* name) const {
    // Gives null when the session has no such property or it holds no QObject.
    return m_session->property(name).value<QObject*>();
}

QObject* RealFrontEnd::named(const char* objectName) const {
    return m_window->findChild<QObject*>(QLatin1String(objectName));
}

void RealFrontEnd::logIn(const QString& name, const QString& signature) {
    QObject* account = feature("account");
    account->setProperty("me", QVariantMap{{"uid", "1"},
                                           {"oid", "2"},
                                           {"name", name},
                                           {"login", "user1"},
                                           {"account", "2pq1"},
                                           {"signature", signature},
                                           {"department", ""}});
    // Set last, so that whatever reacts to the state change already finds the user's data in "me".
    account->setProperty("state", QStringLiteral("in"));
}

QVariant RealFrontEnd::invoke(QObject* target, const char* function, const QVariantList& args) {
    QVariant result;
    // Q_ARG stores only a pointer, so the values need storage that lasts until the call returns.
    QVariant a[4];
    QGenericArgument generic[4];
    for (int i = 0; i < args.size() && i < 4; ++i) {
        a[i] = args.at(i);
        generic[i] = Q_ARG(QVariant, a[i]);
    }
    // Unfilled generic arguments have no name and end the list: with two args, a function taking
    // two QVariants is looked up. If the call fails, the result stays an invalid QVariant.
    if (!QMetaObject::invokeMethod(target, function, Q_RETURN_ARG(QVariant, result), generic[0], generic[1],
                                   generic[2], generic[3])) {
        qWarning("%s could not be called", function);
    }
    return result;
}

QString RealFrontEnd::payload(const char* type, const QJsonValue& data, const char* uuid) {
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"type", type},
                                                       {"data", data},
                                                       {"send_time", "1700000000"},
                                                       {"uuid", uuid},
                                                       {"name", QStringLiteral("李四")}})
                                 .toJson(QJsonDocument::Compact));
}
