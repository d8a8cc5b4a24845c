/*
 * Builds a bare window around one WebView and mirrors the page's title, address and icon into the
 * window title and the address line. The page steers the window as well: it can ask for a position
 * and size or for closing. WebView::createWindow creates these windows, which delete themselves
 * when closed.
 */
#include "web/webpopupwindow.h"

#include <QAction>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWindow>

#include "web/webpage.h"
#include "web/webview.h"
#include "web/webwindowsquit.h"

WebPopupWindow::WebPopupWindow(QWebEngineProfile* profile)
    : m_urlLineEdit(new QLineEdit(this)), m_favAction(new QAction(this)), m_view(new WebView(this)) {
    deleteWebWindowsOnQuit();
    setAttribute(Qt::WA_DeleteOnClose);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);

    auto* layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    setLayout(layout);
    layout->addWidget(m_urlLineEdit);
    layout->addWidget(m_view);

    // The page must be set before the connections to m_view->page() below, or they would be bound
    // to a different page.
    m_view->setPage(new WebPage(profile, m_view));
    m_view->setFocus();
    m_urlLineEdit->setReadOnly(true);
    m_urlLineEdit->addAction(m_favAction, QLineEdit::LeadingPosition);

    connect(m_view, &WebView::titleChanged, this, &QWidget::setWindowTitle);
    connect(m_view, &WebView::urlChanged, this,
            [this](const QUrl& url) { m_urlLineEdit->setText(url.toDisplayString()); });
    connect(m_view, &WebView::favIconChanged, m_favAction, &QAction::setIcon);
    connect(m_view->page(), &QWebEnginePage::geometryChangeRequested, this,
            &WebPopupWindow::handleGeometryChangeRequested);
    connect(m_view->page(), &QWebEnginePage::windowCloseRequested, this, &QWidget::close);
}

void WebPopupWindow::handleGeometryChangeRequested(const QRect& newGeometry) {
    const QWindow* native = windowHandle();
    // The requested geometry includes the window frame, while setGeometry() expects it without.
    // With a frame of 4 at the sides and bottom and 30 on top, 400 x 300 becomes 392 x 266.
    setGeometry(native ? newGeometry.marginsRemoved(native->frameMargins()) : newGeometry);
    show();
    m_view->setFocus();
}
