#include "webservices/getclientversion.h"
#include "webservices/logging.h"

#include <QCoreApplication>
#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>

#include "webservices/oanetworkmanager.h"
#include "webservices/oarequest.h"
#include "webservices/replylimit.h"
#include "webservices/replyrules.h"

GetClientversion::GetClientversion(QObject* parent) : QThread(parent) {}

void GetClientversion::getClientversionfromSever(QString strUrl) {
    qCDebug(lcOa).noquote() << "最新包版本获取接口地址" << strUrl;
    // Each query has a manager of its own, released with its reply.
    auto* manager = new OaNetworkManager(this);
    connect(manager, &QNetworkAccessManager::finished, this, &GetClientversion::replyFinished);
    manager->get(oarequest::withoutCookies(strUrl));
}

void GetClientversion::replyFinished(QNetworkReply* reply) {
    reply->deleteLater();
    reply->manager()->deleteLater();
    const replyrules::VersionReply version = replyrules::readVersionReply(replylimit::readBody(reply));
    switch (version.kind) {
        case replyrules::VersionReply::Unreadable:
            emit sigGetVersionErr();
            break;
        case replyrules::VersionReply::Found:
            emit sigGetVersionSuccess(version.softVersionPCNO, version.pcfilePath);
            break;
        case replyrules::VersionReply::Unanswered:
            break;
    }
}

void GetClientversion::openIpdatapress(QString strUrl, QString strVersion) {
    const QString updater = QCoreApplication::applicationDirPath() + QStringLiteral("/iupdate.exe");
    // Detached: the updater outlives the client, and no process object is left behind. The call
    // returns once the program has started or failed to. Without an updater nothing would replace the
    // client, so it stays open for the user to fetch the package.
    if (!QProcess::startDetached(updater, {strVersion, strUrl})) {
        qCDebug(lcOa).noquote() << "升级程序未能启动:" << updater;
        emit sigUpdaterNotStarted(strUrl, strVersion);
        return;
    }
    QCoreApplication::quit();
}
