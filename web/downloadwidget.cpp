/*
 * Shows one download as a row that is redrawn whole from the engine's download item. The
 * constructor connects the item's progress and state signals to updateWidget(), which asks the
 * item for its state and byte counts each time, so the row itself keeps only the time it was
 * added. The button cancels a running download; in other states it emits removeClicked, and the
 * list that owns the row takes it out and deletes it.
 */
#include "web/downloadwidget.h"
#include "web/browserwindow.h"
#include "web/logging.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QWebEngineDownloadItem>

#include "local/desktop.h"
#include "ui_downloadwidget.h"

// The download must not be null: the constructor reads it at once and the row keeps the plain
// pointer. The speed is measured from the moment the row is made, not from a time the engine
// reports.
DownloadWidget::DownloadWidget(QWebEngineDownloadItem* download, QWidget* parent)
    : QFrame(parent), m_ui(new Ui::DownloadWidget), m_download(download), m_timeAdded(QTime::currentTime()) {
    m_ui->setupUi(this);
    m_ui->m_dstName->setText(download->downloadFileName());
    // As the address bar shows it: the session id an OA address carries stays off the screen.
    m_ui->m_srcUrl->setText(addressBarText(download->url()));

    connect(m_ui->m_cancelButton, &QPushButton::clicked, this, [this](bool) {
        // The state is asked at the moment of the click, so one connection serves both roles of
        // the button. After a cancel the row stays, and a second click removes it.
        if (m_download->state() == QWebEngineDownloadItem::DownloadInProgress) {
            m_download->cancel();
        } else {
            emit removeClicked(this);
        }
    });
    connect(m_download, &QWebEngineDownloadItem::downloadProgress, this, &DownloadWidget::updateWidget);
    connect(m_download, &QWebEngineDownloadItem::stateChanged, this, &DownloadWidget::updateWidget);
    // The signals only report later changes, so the bar and the button get their first state here.
    updateWidget();
}

// Defaulted here because the unique_ptr needs the complete Ui class, which the header only
// declares.
DownloadWidget::~DownloadWidget() = default;

QLabel* DownloadWidget::dstName() const {
    return m_ui->m_dstName;
}

QPushButton* DownloadWidget::cancelButton() const {
    return m_ui->m_cancelButton;
}

QProgressBar* DownloadWidget::progressBar() const {
    return m_ui->m_progressBar;
}

// Steps are of 1024 and the limits are exclusive: 1023 stays in bytes, 1024 becomes 1.00 KB and
// 1536 becomes 1.50 KB. Only the units above bytes get two decimals.
QString DownloadWidget::withUnit(qreal bytes) {
    if (bytes < (1 << 10)) {
        return QStringLiteral("%L1 B").arg(bytes);
    }
    if (bytes < (1 << 20)) {
        return QStringLiteral("%L1 KB").arg(bytes / (1 << 10), 0, 'f', 2);
    }
    if (bytes < (1 << 30)) {
        return QStringLiteral("%L1 MB").arg(bytes / (1 << 20), 0, 'f', 2);
    }
    return QStringLiteral("%L1 GB").arg(bytes / (1 << 30), 0, 'f', 2);
}

void DownloadWidget::updateWidget() {
    const qreal totalBytes = m_download->totalBytes();
    const qreal receivedBytes = m_download->receivedBytes();
    // At least one millisecond, so a row updated at once shows a finite speed.
    const qreal elapsedMs = qMax(1, m_timeAdded.msecsTo(QTime::currentTime()));
    // The average since the row was added, not the momentary rate: 500000 bytes in 250 ms give
    // 2000000 bytes per second, shown as 1.91 MB/s.
    const qreal bytesPerSecond = receivedBytes / elapsedMs * 1000;

    // Static, so the icons are made once and shared by the rows.
    static const QIcon cancelIcon(QStringLiteral(":/resource/images/browser/process-stop.png"));
    static const QIcon removeIcon(QStringLiteral(":/resource/images/browser/edit-clear.png"));

    switch (m_download->state()) {
        case QWebEngineDownloadItem::DownloadRequested:
        case QWebEngineDownloadItem::DownloadInProgress:
            // The engine reports an unknown size as 0 as well as negative.
            if (totalBytes > 0) {
                // 300 of 1200 bytes give 25. Both counts are qreal, so nothing is cut off before
                // the rounding.
                m_ui->m_progressBar->setValue(qRound(100 * receivedBytes / totalBytes));
                m_ui->m_progressBar->setDisabled(false);
                // arg() fills only the numbered places; %p is left for the progress bar, which
                // puts its own percentage there.
                m_ui->m_progressBar->setFormat(
                    QStringLiteral("%p% - %1/%2 已下载/总大小 - %3/s")
                        .arg(withUnit(receivedBytes), withUnit(totalBytes), withUnit(bytesPerSecond)));
            } else {
                // Without a total there is no percentage to work out, so the bar stays at 0 and
                // the text alone shows the progress.
                m_ui->m_progressBar->setValue(0);
                m_ui->m_progressBar->setDisabled(false);
                m_ui->m_progressBar->setFormat(QStringLiteral("未知大小 %1 已下载 -  %2/s")
                                                   .arg(withUnit(receivedBytes), withUnit(bytesPerSecond)));
            }
            break;
        case QWebEngineDownloadItem::DownloadCompleted:
            // Set outright, so a download of unknown size, which stood at 0 until now, also ends
            // with a full bar.
            m_ui->m_progressBar->setValue(100);
            m_ui->m_progressBar->setDisabled(true);
            m_ui->m_progressBar->setFormat(QStringLiteral("已完成 %1 已下载 -  %2/s")
                                               .arg(withUnit(receivedBytes), withUnit(bytesPerSecond)));
            break;
        case QWebEngineDownloadItem::DownloadCancelled:
            m_ui->m_progressBar->setValue(0);
            m_ui->m_progressBar->setDisabled(true);
            m_ui->m_progressBar->setFormat(QStringLiteral("已取消 %1 已下载 -  %2/s")
                                               .arg(withUnit(receivedBytes), withUnit(bytesPerSecond)));
            break;
        case QWebEngineDownloadItem::DownloadInterrupted:
            m_ui->m_progressBar->setValue(0);
            m_ui->m_progressBar->setDisabled(true);
            m_ui->m_progressBar->setFormat(
                QStringLiteral("中断原因: %1").arg(m_download->interruptReasonString()));
            break;
    }

    // The same test as in the click handler; the two must agree, or the icon and tool tip would
    // promise something the click does not do.
    if (m_download->state() == QWebEngineDownloadItem::DownloadInProgress) {
        m_ui->m_cancelButton->setIcon(cancelIcon);
        m_ui->m_cancelButton->setToolTip(QStringLiteral("停止下载"));
    } else {
        m_ui->m_cancelButton->setIcon(removeIcon);
        m_ui->m_cancelButton->setToolTip(QStringLiteral("删除下载记录"));
    }
}

QString DownloadWidget::downloadPath() const {
    return QDir(m_download->downloadDirectory()).filePath(m_download->downloadFileName());
}

// Opens the folder, not the file: absolutePath() drops the file name, so for "D:/a/b.zip" it is
// "D:/a". The state of the download plays no part.
void DownloadWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    Q_UNUSED(event)
    const QString path = downloadPath();
    qCDebug(lcWeb).noquote() << path;
    Desktop::current().openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}
