/*
 * Builds a browser window around a tab widget and keeps its tool bar in step with the current tab.
 * Signals from the tab widget update the title, address, progress and buttons, while the buttons
 * and the address line send their commands back to the tab widget. A window for developer tools
 * has only the tabs: its tool bar, progress bar and address line are never created, so the slots
 * that use them are not connected there. The constructor makes the first tab itself.
 */
#include "web/browserwindow.h"
#include "web/logging.h"

#include <QCloseEvent>
#include <QDebug>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

#include "local/dialogs.h"
#include "web/browser.h"
#include "web/tabwidget.h"
#include "web/webpage.h"
#include "web/webview.h"
#include "web/webwindowsquit.h"

namespace {

// Walks from the end so that a removal does not shift the entries still to be checked. With
// anyModifiers the modifier bits are masked off first, so Shift+Backspace is removed too; without
// it only the bare key is. Sequences of several keys stay.
QList<QKeySequence> withoutBackspace(QList<QKeySequence> bindings, bool anyModifiers) {
    for (int i = bindings.size() - 1; i >= 0; --i) {
        const QKeySequence& binding = bindings.at(i);
        const bool backspace =
            binding.count() == 1 &&
            (anyModifiers ? (binding[0] & ~Qt::KeyboardModifierMask) : binding[0]) == Qt::Key_Backspace;
        if (backspace) {
            bindings.removeAt(i);
        }
    }
    return bindings;
}

}  // namespace

QString addressBarText(const QUrl& url) {
    QString shown = url.toDisplayString();
    const int marker = shown.indexOf(QLatin1String("JSESSIONID1"));
    if (marker >= 0) {
        shown.truncate(marker);
    }
    return shown;
}

BrowserWindow::BrowserWindow(Browser* browser, QWebEngineProfile* profile, bool forDevTools)
    : m_browser(browser), m_profile(profile), m_tabWidget(new TabWidget(profile, this)) {
    deleteWebWindowsOnQuit();
    setAttribute(Qt::WA_DeleteOnClose, true);
    setFocusPolicy(Qt::ClickFocus);

    if (!forDevTools) {
        m_progressBar = new QProgressBar(this);
        // Has to run before the connections below, since it creates m_favAction and m_urlLineEdit,
        // which they use.
        QToolBar* toolbar = createToolBar();
        addToolBar(toolbar);
        qCDebug(lcWeb).noquote() << "addToolBar :";
    }

    auto* centralWidget = new QWidget(this);
    auto* layout = new QVBoxLayout;
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    if (!forDevTools) {
        addToolBarBreak();
        m_progressBar->setMaximumHeight(1);
        m_progressBar->setTextVisible(false);
        m_progressBar->setStyleSheet(
            QStringLiteral("QProgressBar {border: 0px} QProgressBar::chunk {background-color: #0099FF}"));
        layout->addWidget(m_progressBar);
    }
    layout->addWidget(m_tabWidget);
    centralWidget->setLayout(layout);
    setCentralWidget(centralWidget);

    connect(m_tabWidget, &TabWidget::titleChanged, this, &BrowserWindow::handleWebViewTitleChanged);
    if (!forDevTools) {
        connect(m_tabWidget, &TabWidget::linkHovered, this, [this](const QString& link) {
            // An empty link means that the pointer has left it, so the fixed text comes back.
            statusBar()->showMessage(link.isEmpty() ? QStringLiteral("zezizoz") : link);
        });
        connect(m_tabWidget, &TabWidget::loadProgress, this, &BrowserWindow::handleWebViewLoadProgress);
        connect(m_tabWidget, &TabWidget::webActionEnabledChanged, this,
                &BrowserWindow::handleWebActionEnabledChanged);
        connect(m_tabWidget, &TabWidget::urlChanged, this, &BrowserWindow::updateAddressBar);
        connect(m_tabWidget, &TabWidget::favIconChanged, m_favAction, &QAction::setIcon);
        connect(m_tabWidget, &TabWidget::devToolsRequested, this, &BrowserWindow::handleDevToolsRequested);
        connect(m_urlLineEdit, &QLineEdit::returnPressed, this,
                [this] { m_tabWidget->setUrl(QUrl::fromUserInput(m_urlLineEdit->text())); });
        auto* focusUrlLineEditAction = new QAction(this);
        addAction(focusUrlLineEditAction);
        focusUrlLineEditAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
        connect(focusUrlLineEditAction, &QAction::triggered, this,
                [this] { m_urlLineEdit->setFocus(Qt::ShortcutFocusReason); });
    }

    // Gives the window its default title until a page reports one.
    handleWebViewTitleChanged(QString());
    // Comes after the connections so that the first tab's signals already reach this window.
    m_tabWidget->createTab();
    qCDebug(lcWeb).noquote() << "createTab";
    // A top-level window would otherwise be held to two thirds of the screen.
    resize(sizeHint());
}

// Nine tenths of the primary screen each way: 1920 by 1080 gives 1728 by 972. Without a screen the
// framework's own hint is used.
QSize BrowserWindow::sizeHint() const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        return QMainWindow::sizeHint();
    }
    const QRect desktop = screen->geometry();
    return QSize(qRound(desktop.width() * 0.9), qRound(desktop.height() * 0.9));
}

QToolBar* BrowserWindow::createToolBar() {
    auto* navigationBar = new QToolBar(tr("Navigation"));
    navigationBar->setMovable(false);
    // The tool bar's context menu would otherwise let the user hide the bar.
    navigationBar->toggleViewAction()->setEnabled(false);

    m_historyBackAction = new QAction(this);
    // Plain Backspace is a standard key for going back on some platforms; as a shortcut it could
    // leave the page when the user meant to delete text.
    QList<QKeySequence> backShortcuts =
        withoutBackspace(QKeySequence::keyBindings(QKeySequence::Back), false);
    backShortcuts.append(QKeySequence(Qt::Key_Back));
    m_historyBackAction->setShortcuts(backShortcuts);
    m_historyBackAction->setIconVisibleInMenu(false);
    m_historyBackAction->setIcon(QIcon(QStringLiteral(":/resource/images/browser/go-previous.png")));
    m_historyBackAction->setToolTip(QStringLiteral("后退"));
    connect(m_historyBackAction, &QAction::triggered, this,
            [this] { m_tabWidget->triggerWebPageAction(QWebEnginePage::Back); });
    navigationBar->addAction(m_historyBackAction);

    m_historyForwardAction = new QAction(this);
    // Masks modifiers as well, because the standard key here can be Shift+Backspace.
    QList<QKeySequence> forwardShortcuts =
        withoutBackspace(QKeySequence::keyBindings(QKeySequence::Forward), true);
    forwardShortcuts.append(QKeySequence(Qt::Key_Forward));
    m_historyForwardAction->setShortcuts(forwardShortcuts);
    m_historyForwardAction->setIconVisibleInMenu(false);
    m_historyForwardAction->setIcon(QIcon(QStringLiteral(":/resource/images/browser/go-next.png")));
    m_historyForwardAction->setToolTip(QStringLiteral("前进"));
    connect(m_historyForwardAction, &QAction::triggered, this,
            [this] { m_tabWidget->triggerWebPageAction(QWebEnginePage::Forward); });
    navigationBar->addAction(m_historyForwardAction);

    m_stopReloadAction = new QAction(this);
    connect(m_stopReloadAction, &QAction::triggered, this, [this] {
        // One button serves for both stop and reload: handleWebViewLoadProgress() stores the
        // action that applies at the moment in its data, and it is read back at the click.
        m_tabWidget->triggerWebPageAction(QWebEnginePage::WebAction(m_stopReloadAction->data().toInt()));
    });
    navigationBar->addAction(m_stopReloadAction);

    m_urlLineEdit = new QLineEdit(this);
    m_favAction = new QAction(this);
    m_urlLineEdit->addAction(m_favAction, QLineEdit::LeadingPosition);
    m_urlLineEdit->setClearButtonEnabled(true);
    navigationBar->addWidget(m_urlLineEdit);

    qCDebug(lcWeb).noquote() << "creat navigationBar ok";
    return navigationBar;
}

WebView* BrowserWindow::currentTab() const {
    return m_tabWidget->currentWebView();
}

void BrowserWindow::handleWebViewTitleChanged(const QString& title) {
    setWindowTitle(title.isEmpty() ? QStringLiteral("Brimlo导航") : title);
}

void BrowserWindow::handleWebViewLoadProgress(int progress) {
    // Static icons are loaded once, at the first call, and shared by all windows.
    static const QIcon stopIcon(QStringLiteral(":/resource/images/browser/process-stop.png"));
    static const QIcon reloadIcon(QStringLiteral(":/resource/images/browser/view-refresh.png"));
    // 0 is a load that has started but not yet got anywhere (a server that does not answer): it can be
    // stopped too. Without a tab there is nothing to stop.
    const bool loading = progress > 0 ? progress < 100 : progress == 0 && currentTab() != nullptr;
    // Values from 1 to 99 count as loading, and so does 0 while there is a tab; 100 and negative
    // values do not.
    if (loading) {
        m_stopReloadAction->setData(QWebEnginePage::Stop);
        m_stopReloadAction->setIcon(stopIcon);
        m_stopReloadAction->setToolTip(QStringLiteral("停止加载当前页面"));
        m_progressBar->setValue(progress);
    } else {
        m_stopReloadAction->setData(QWebEnginePage::Reload);
        m_stopReloadAction->setIcon(reloadIcon);
        m_stopReloadAction->setToolTip(QStringLiteral("刷新当前页面"));
        // Back to 0 rather than left at 100, so that no full bar stays on view after the load.
        m_progressBar->setValue(0);
    }
}

void BrowserWindow::handleWebActionEnabledChanged(QWebEnginePage::WebAction action, bool enabled) {
    switch (action) {
        case QWebEnginePage::Back:
            m_historyBackAction->setEnabled(enabled);
            break;
        case QWebEnginePage::Forward:
            m_historyForwardAction->setEnabled(enabled);
            break;
        // Other web actions have no button here whose state would need to follow.
        default:
            break;
    }
}

void BrowserWindow::updateAddressBar(const QUrl& url) {
    // Only the address line gets the shortened text; the full address is what goes to WebPage
    // below.
    m_urlLineEdit->setText(addressBarText(url));
    const QString full = url.toDisplayString();
    qCDebug(lcWeb).noquote() << full;
    WebPage::setLastClickedLink(full);
    // Moves the keyboard from the address line to the page that was just opened.
    m_tabWidget->setFocus();
}

void BrowserWindow::handleDevToolsRequested(QWebEnginePage* source) {
    if (!m_browser) {
        return;
    }
    BrowserWindow* devTools = m_browser->createDevToolsWindow();
    // The new window already has a tab, made in its constructor, so currentTab() can be used at
    // once. The tools page is attached before the inspect action is triggered, so that the
    // inspector has a place to appear.
    source->setDevToolsPage(devTools->currentTab()->page());
    source->triggerAction(QWebEnginePage::InspectElement);
}

void BrowserWindow::closeEvent(QCloseEvent* event) {
    const int tabs = m_tabWidget->count();
    // A single tab closes without a question. With more, No keeps the window open and any other
    // answer goes on to close it.
    if (tabs >= 2) {
        const QMessageBox::StandardButton answer = Dialogs::current().warningQuestion(
            this, QStringLiteral("确认退出"),
            QStringLiteral("确认要关闭浏览器吗？已经打开了 %1 个标签页").arg(tabs),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer == QMessageBox::No) {
            event->ignore();
            return;
        }
    }
    event->accept();
    // Deletion waits until control is back in the event loop, so this handler can still finish.
    // Asking again for an object already due for deletion does no harm, which matters as the
    // window also has WA_DeleteOnClose.
    deleteLater();
    qCDebug(lcWeb).noquote() << "退出Brimlo浏览器";
}
