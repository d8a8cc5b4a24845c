#pragma once

#include <QWidget>

#include "ui_downloadmanagerwidget.h"

class DownloadWidget;
class QWebEngineDownloadItem;

// The download list window: asks where each download goes and shows one row per accepted download.
class DownloadManagerWidget : public QWidget, public Ui::DownloadManagerWidget {
    Q_OBJECT
public:
    explicit DownloadManagerWidget(QWidget* parent = nullptr);

    void add(DownloadWidget* downloadWidget);
    void remove(DownloadWidget* downloadWidget);
    int rowCount() const { return m_numDownloads; }

public slots:
    // Every list of the process receives every download of its profiles; the first one handles it.
    void downloadRequested(QWebEngineDownloadItem* download);

private:
    int m_numDownloads = 0;
};
