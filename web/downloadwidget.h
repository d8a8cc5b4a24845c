#pragma once

#include <QFrame>
#include <QTime>

#include "ui_downloadwidget.h"

class QWebEngineDownloadItem;

// One row of the download list: name, source, progress, and a stop-or-remove button.
class DownloadWidget : public QFrame, public Ui::DownloadWidget {
    Q_OBJECT
public:
    explicit DownloadWidget(QWebEngineDownloadItem* download, QWidget* parent = nullptr);

    QWebEngineDownloadItem* download() const { return m_download; }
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

    QWebEngineDownloadItem* m_download;
    QTime m_timeAdded;
};
