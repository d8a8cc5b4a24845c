#pragma once

#include <QWidget>

class QLineEdit;
class QWebEngineProfile;
class WebView;

// The small window for pages that OA pages open as pop-ups: a read-only address line above a view.
class WebPopupWindow : public QWidget {
    Q_OBJECT
public:
    explicit WebPopupWindow(QWebEngineProfile* profile);

    WebView* view() const { return m_view; }
    QLineEdit* urlLineEdit() const { return m_urlLineEdit; }

private slots:
    void handleGeometryChangeRequested(const QRect& newGeometry);

private:
    QLineEdit* m_urlLineEdit;
    QAction* m_favAction;
    WebView* m_view;
};
