#pragma once

#include <QFrame>
#include <QTime>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QWebEngineDownloadItem;
namespace Ui {
class DownloadWidget;
}

// One row of the download list: name, source, progress, and a stop-or-remove button.
class DownloadWidget : public QFrame {
    Q_OBJECT
public:
    explicit DownloadWidget(QWebEngineDownloadItem* download, QWidget* parent = nullptr);
    ~DownloadWidget() override;

    QWebEngineDownloadItem* download() const { return m_download; }
    QLabel* dstName() const;
    QPushButton* cancelButton() const;
    QProgressBar* progressBar() const;
    // A size as shown: B, KB, MB or GB with the locale's number format.
    static QString withUnit(qreal bytes);

signals:
    void removeClicked(DownloadWidget* self);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private slots:
    void updateWidget();

private:
    QString downloadPath() const;

    std::unique_ptr<Ui::DownloadWidget> m_ui;
    QWebEngineDownloadItem* m_download;
    QTime m_timeAdded;
};
