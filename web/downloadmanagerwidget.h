#pragma once

#include <QWidget>
#include <memory>

class DownloadWidget;
class QLabel;
class QVBoxLayout;
class QWebEngineDownloadItem;
namespace Ui {
class DownloadManagerWidget;
}

// The download list window: asks where each download goes and shows one row per accepted download.
class DownloadManagerWidget : public QWidget {
    Q_OBJECT
public:
    explicit DownloadManagerWidget(QWidget* parent = nullptr);
    ~DownloadManagerWidget() override;

    void add(DownloadWidget* downloadWidget);
    void remove(DownloadWidget* downloadWidget);
    int rowCount() const { return m_numDownloads; }
    QLabel* zeroItemsLabel() const;
    QVBoxLayout* itemsLayout() const;

public slots:
    // Every list of the process receives every download of its profiles; the first one handles it.
    void downloadRequested(QWebEngineDownloadItem* download);

private:
    std::unique_ptr<Ui::DownloadManagerWidget> m_ui;
    int m_numDownloads = 0;
};
