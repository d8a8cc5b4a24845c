#include <QDebug>
#include <QFile>

#include "app/dialogs.h"
#include "local/fileio.h"

QString FileIo::savePicture(QString strPath) {
    const QString proposal = proposedSavePath(readinifilepath(), strPath);
    qDebug().noquote() << "拼接的新的图片保存路径20190314：" << proposal;
    const QString chosen = Dialogs::current().getSaveFileName(nullptr, tr("保存图片"), proposal,
                                                              tr("Images (*.jpg *.png  *.bmp *.gif *jpeg)"));
    if (!chosen.isEmpty()) {
        writeinifilepath(chosen);
    }
    return chosen;
}

QString FileIo::saveFile(QString strPath, QString strSendtime) {
    Q_UNUSED(strSendtime)
    const QString name = strPath.mid(strPath.lastIndexOf(QLatin1Char('/')) + 1);
    const QString proposal = proposedSavePath(readinifilepath(), name);
    qDebug().noquote() << "拼接的新的文件保存路径20190314：" << proposal;
    const QString chosen =
        Dialogs::current().getSaveFileName(nullptr, tr("保存文件"), proposal, tr("All Files(*.*)"));
    if (!chosen.isEmpty()) {
        writeinifilepath(chosen);
    }
    if (!chosen.isEmpty() && QFile::copy(strPath, chosen)) {
        qDebug().noquote() << "成功拷贝文件到:" << chosen;
    } else {
        qDebug().noquote() << "失败拷贝文件到:" << chosen;
    }
    return QString();
}
