/*
 * Asks the user where to save a picture or a file, proposing the new name in the folder remembered
 * from the last dialog. savePicture only returns the chosen path, while saveFile also makes the
 * copy. Both remember the choice through writeinifilepath, and a cancelled dialog, which gives an
 * empty path, leaves the remembered one alone.
 */
#include <QDebug>
#include <QFile>

#include "local/dialogs.h"
#include "local/fileio.h"
#include "local/logging.h"

QString FileIo::savePicture(QString strPath) {
    // strPath is joined to the folder uncut, so it has to be a bare file name here.
    const QString proposal = proposedSavePath(readinifilepath(), strPath);
    qCDebug(lcLocal).noquote() << "拼接的新的图片保存路径20190314：" << proposal;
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
    qCDebug(lcLocal).noquote() << "拼接的新的文件保存路径20190314：" << proposal;
    const QString chosen =
        Dialogs::current().getSaveFileName(nullptr, tr("保存文件"), proposal, tr("All Files(*.*)"));
    if (!chosen.isEmpty()) {
        writeinifilepath(chosen);
    }
    if (!chosen.isEmpty() && QFile::copy(strPath, chosen)) {
        qCDebug(lcLocal).noquote() << "成功拷贝文件到:" << chosen;
    } else {
        qCDebug(lcLocal).noquote() << "失败拷贝文件到:" << chosen;
    }
    return QString();
}
