#include "web/downloadmanagerwidget.h"
#include "web/logging.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QWebEngineDownloadItem>
#include <QWebEnginePage>

#include "local/dialogs.h"
#include "local/fileio.h"
#include "ui_downloadmanagerwidget.h"
#include "web/downloadwidget.h"

namespace {

const char* const handledProperty = "brimloDownloadHandled";

// With no folder remembered the proposal is a bare name, which a file dialog would place in the
// program's working folder: the user's download folder (or documents folder) takes its place.
QString inUserFolder(const QString& proposal) {
    if (!QFileInfo(proposal).isRelative()) {
        return proposal;
    }
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (folder.isEmpty() || !QDir(folder).exists()) {
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    }
    return QDir(folder).filePath(proposal);
}

}  // namespace

DownloadManagerWidget::DownloadManagerWidget(QWidget* parent)
    : QWidget(parent), m_ui(new Ui::DownloadManagerWidget) {
    m_ui->setupUi(this);
}

DownloadManagerWidget::~DownloadManagerWidget() = default;

QLabel* DownloadManagerWidget::zeroItemsLabel() const {
    return m_ui->m_zeroItemsLabel;
}

QVBoxLayout* DownloadManagerWidget::itemsLayout() const {
    return m_ui->m_itemsLayout;
}

void DownloadManagerWidget::downloadRequested(QWebEngineDownloadItem* download) {
    if (download->property(handledProperty).toBool()) {
        return;
    }
    download->setProperty(handledProperty, true);
    qCDebug(lcWeb).noquote() << "downloadRequested";

    const QString suggested =
        inUserFolder(FileIo::proposedSavePath(FileIo().readinifilepath(), download->downloadFileName()));
    // While the list is hidden the dialog goes over the window the download came from.
    const QString path = Dialogs::current().getSaveFileName(isVisible() ? this : nullptr,
                                                            QStringLiteral("保存为"), suggested, QString());
    qCDebug(lcWeb).noquote() << "fileSaveNewPath:" << suggested << "path:" << path;
    if (path.isEmpty()) {
        return;
    }
    FileIo().writeinifilepath(path);
    const QFileInfo target(path);
    download->setDownloadDirectory(target.absolutePath());
    download->setDownloadFileName(target.fileName());
    download->accept();
    add(new DownloadWidget(download));
    // The list first shows over the window the download came from, not in a corner of the screen.
    if (!isVisible() && download->page() && download->page()->view()) {
        QRect placed(QPoint(), size());
        placed.moveCenter(download->page()->view()->window()->frameGeometry().center());
        move(placed.topLeft());
    }
    show();
}

void DownloadManagerWidget::add(DownloadWidget* downloadWidget) {
    connect(downloadWidget, &DownloadWidget::removeClicked, this, &DownloadManagerWidget::remove);
    m_ui->m_itemsLayout->insertWidget(0, downloadWidget, 0, Qt::AlignTop);
    if (m_numDownloads++ == 0) {
        m_ui->m_zeroItemsLabel->hide();
    }
}

void DownloadManagerWidget::remove(DownloadWidget* downloadWidget) {
    m_ui->m_itemsLayout->removeWidget(downloadWidget);
    downloadWidget->deleteLater();
    if (--m_numDownloads == 0) {
        m_ui->m_zeroItemsLabel->show();
    }
}
