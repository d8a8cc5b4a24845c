/*
 * Runs the OA web windows and carries out the commands their pages send. A page calls the bridge
 * over its web channel, the bridge emits a signal, and _slot_callBackWindow() acts on the third
 * argument. Windows opened by the front end and pop-ups listen to one shared bridge, so a message
 * reaches all of them; child windows get the other bridge and do not listen. The trusted address
 * has to be set before a window loads or gets its channel. A channel made for a child or pop-up
 * belongs to its opener until the opener closes.
 */
#include "web/sigwebengnie.h"
#include "web/logging.h"
#include "web/screenfit.h"

#include <QDebug>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include "local/datapaths.h"
#include "web/bridgegate.h"
#include "web/interface.h"
#include "web/oawindowpage.h"
#include "web/webwindowsquit.h"
#include "webservices/transdata.h"

namespace {

const Qt::WindowFlags oaWindowFlags =
    Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint;
const int placedWidth = 1000;
const int placedHeight = 600;

}  // namespace

// Whoever creates a bare window still has to give it flags, a trusted address, the standard setup
// and a way to show; openChildWindow() and createWindow() do so.
sigWebEngnie::sigWebEngnie(QWidget* parent) : QWebEngineView(parent), m_pPage(new OaWindowPage(this)) {
    setPage(m_pPage);
    deleteWebWindowsOnQuit();
}

sigWebEngnie::sigWebEngnie(QString url, QString title1, bool maxshow, QString urlHead, QWidget* parent)
    : QWebEngineView(parent), m_pPage(new OaWindowPage(this)) {
    setPage(m_pPage);
    deleteWebWindowsOnQuit();
    qCDebug(lcWeb).noquote() << "maxshow:" << (maxshow ? "true" : "false");
    if (urlHead.isEmpty()) {
        qCDebug(lcWeb).noquote() << "urlHead.isEmpty():" << urlHead;
    } else {
        m_strUrlHead = urlHead;
    }
    _vInitWindow(url, title1, maxshow);
    // Placed before maximising too, so the window has a normal geometry to return to when it is
    // restored.
    placeCentred();
    if (maxshow) {
        showMaximized();
        qCDebug(lcWeb).noquote() << "showMaximized Window";
    } else {
        qCDebug(lcWeb).noquote() << "showNormal Window";
    }
}

sigWebEngnie::~sigWebEngnie() {
    // A child or pop-up that outlives this window keeps talking through the channel it was given.
    for (const auto& lent : qAsConst(m_lentChannels)) {
        // The lent channels are QObject children of this window and would be deleted with it, so
        // they change parent first. Either pointer is null if the channel or the window using it
        // has already gone; then there is nothing to hand over.
        if (lent.first && lent.second) {
            lent.first->setParent(lent.second);
        }
    }
    emit _sig_closeWindow();
}

void sigWebEngnie::_vInitWindow(QString url, QString title1, bool maxshow) {
    m_bMaxShow = maxshow;
    setWindowFlags(oaWindowFlags);
    setWindowTitle(title1);
    // Before load(), because the page compares each navigation with this address and would
    // otherwise switch clipboard access off at the first one.
    setTrustedUrl(QUrl(url));
    load(m_trustedUrl);
    applyStandardSetup(Interface::getInstance(), this);
    connect(this, &QWebEngineView::loadFinished, this, &sigWebEngnie::_slot_loadFinished);
    connect(Interface::getInstance(), &Interface::_sig_CgetDataSignal, this,
            &sigWebEngnie::_slot_callBackWindow);
}

// The trusted address must already be set, as the gate receives it here. channelOwner is this
// window itself or, for a child or pop-up, its opener.
void sigWebEngnie::applyStandardSetup(Interface* bridge, sigWebEngnie* channelOwner) {
    QWebEngineSettings* settings = page()->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    // Clipboard access follows the origin of what the page shows (OaWindowPage).
    page()->profile()->setCachePath(datapaths::dataFolder() + QStringLiteral("/cache/WebCache"));
    setAttribute(Qt::WA_DeleteOnClose);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);

    m_pWebChannel = new QWebChannel(channelOwner);
    // The gate, not the bridge, is what the page sees as "interface". It is a child of the channel
    // and is deleted with it.
    m_pWebChannel->registerObject(QStringLiteral("interface"),
                                  new BridgeGate(bridge, page(), m_trustedUrl, m_pWebChannel));
    page()->setWebChannel(m_pWebChannel);
    // A lent channel would otherwise live as long as the opener, so it is also deleted once the
    // window using it is destroyed. The list entry lets the destructor hand it over in the
    // opposite case.
    if (channelOwner != this) {
        channelOwner->m_lentChannels.append({m_pWebChannel, this});
        connect(this, &QObject::destroyed, m_pWebChannel, &QObject::deleteLater);
    }
}

void sigWebEngnie::setTrustedUrl(const QUrl& url) {
    m_trustedUrl = url;
    m_pPage->setTrustedUrl(url);
}

void sigWebEngnie::placeCentred() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen) {
        setGeometry(screenfit::centred(QSize(placedWidth, placedHeight), screen->virtualSize(),
                                       screen->availableGeometry()));
        show();
        qCDebug(lcWeb).noquote() << "this->show Window";
    } else {
        showNormal();
        qCDebug(lcWeb).noquote() << "this->showNormal Window";
    }
}

void sigWebEngnie::_slot_callBackWindow(QString a, QString b, QString c) {
    if (c == QLatin1String("web_child_url")) {
        openChildWindow(a, b);
    } else if (c == QLatin1String("ADD_GROUPUSER_LIST")) {
        // With WA_DeleteOnClose the deletion is deferred to the event loop, so the object still
        // exists for the emit that follows.
        close();
        emit _sig_callBackWindow(a, b, c);
    } else if (c == QLatin1String("DEL_GROUPUSER_LIST")) {
        emit _sig_callBackWindow(a, b, c);
    } else if (c == QLatin1String("CLOSEWINDOWS")) {
        // The message reaches every listening window; only one whose current address equals b
        // exactly closes.
        if (b == url().toString()) {
            close();
        }
    } else if (c == QLatin1String("SEND_MSG")) {
        TransData::getInstance()->setData(a, b, c);
        closeUnlessKeptBy(a);
    }
}

// A plain substring search: one of these words anywhere in the text keeps the window open.
void sigWebEngnie::closeUnlessKeptBy(const QString& text) {
    for (const char* keeper : {"clickRoomNameWeb", "dismissRoom", "recoverRoom"}) {
        if (text.contains(QLatin1String(keeper))) {
            return;
        }
    }
    close();
}

void sigWebEngnie::openChildWindow(const QString& path, const QString& title) {
    auto* child = new sigWebEngnie();
    child->setWindowFlags(oaWindowFlags);
    child->setWindowTitle(title);
    child->setWindowIconText(windowIconText());
    child->setWindowState(windowState());
    child->setTrustedUrl(m_trustedUrl);
    // Joined as plain text with no slash added, so the head or the path has to bring it.
    child->load(QUrl(m_strUrlHead + path));
    // The child gets the bridge without listeners and no loadFinished connection, so its title
    // stays the one passed in.
    child->applyStandardSetup(Interface::getInstance(nullptr), this);
    if (m_bMaxShow) {
        child->showMaximized();
    } else {
        child->showNormal();
    }
}

// Works once per window: the first finished load, successful or not, sets the title from the page,
// then the connection is cut and later loads leave the title alone. Without a sender, as in a
// direct call, it does nothing.
void sigWebEngnie::_slot_loadFinished(bool ok) {
    Q_UNUSED(ok)
    auto* window = qobject_cast<sigWebEngnie*>(sender());
    if (!window) {
        return;
    }
    window->setWindowTitle(window->page()->title());
    disconnect(window, &QWebEngineView::loadFinished, this, &sigWebEngnie::_slot_loadFinished);
}

// Only prepares the window; the engine loads the requested page into the returned view. The
// trusted address is the opener's, not that of the page being opened.
QWebEngineView* sigWebEngnie::createWindow(QWebEnginePage::WebWindowType type) {
    Q_UNUSED(type)
    auto* popup = new sigWebEngnie();
    popup->setWindowFlags(oaWindowFlags);
    popup->setWindowTitle(windowTitle());
    popup->setWindowIconText(windowIconText());
    popup->setWindowState(windowState());
    popup->setTrustedUrl(m_trustedUrl);
    popup->applyStandardSetup(Interface::getInstance(), this);
    connect(popup, &QWebEngineView::loadFinished, popup, &sigWebEngnie::_slot_loadFinished);
    connect(Interface::getInstance(), &Interface::_sig_CgetDataSignal, popup,
            &sigWebEngnie::_slot_callBackWindow);
    popup->placeCentred();
    return popup;
}

void sigWebEngnie::changeEvent(QEvent* event) {
    if (event->type() == QEvent::WindowStateChange) {
        // A minimised window keeps its maximised bit, so minimised is asked first.
        if (windowState() & Qt::WindowMinimized) {
            // A maximised window that is minimised has both bits set and ends up here, so children
            // opened meanwhile come up in normal size.
            m_bMaxShow = false;
        } else if (windowState() == Qt::WindowMaximized) {
            m_bMaxShow = true;
        }
    }
    QWebEngineView::changeEvent(event);
}
