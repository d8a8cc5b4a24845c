/*
 * Turns notification calls from the bus into small always-on-top windows stacked at the right edge
 * of the primary screen. Notify() builds a bubble, files it under its id and starts its expiry
 * timer; expiry, a click or CloseNotification() then all end in close(), which forgets the id,
 * signals the bus and restacks the rest. The hash finds a bubble by id while the list keeps
 * arrival order, so the two have to change together.
 */
#include "tools/notificationview/noticeservice.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
constexpr int kDefaultTimeoutMs = 12000;
constexpr int kMargin = 16;
// Reasons of NotificationClosed.
constexpr uint kExpired = 1;
constexpr uint kDismissed = 2;
constexpr uint kClosedByCall = 3;

QWidget* makeBubble(const QString& appName, const QString& summary, const QString& body) {
    auto* bubble = new QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    bubble->setAttribute(Qt::WA_DeleteOnClose);
    bubble->setStyleSheet(
        QStringLiteral("QWidget { background: #2b303b; color: #eef1f6; }"
                       "QLabel#app { color: #9aa4b5; }"));
    bubble->setFixedWidth(360);
    auto* layout = new QVBoxLayout(bubble);
    layout->setContentsMargins(14, 10, 14, 12);
    auto* app = new QLabel(appName, bubble);
    app->setObjectName(QStringLiteral("app"));
    app->setTextFormat(Qt::PlainText);
    auto* title = new QLabel(summary, bubble);
    title->setTextFormat(Qt::PlainText);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    // The body may carry the basic markup of the notification protocol; senders escape plain text.
    auto* text = new QLabel(body, bubble);
    text->setTextFormat(Qt::RichText);
    text->setWordWrap(true);
    for (QLabel* label : {app, title, text}) {
        layout->addWidget(label);
    }
    return bubble;
}

}  // namespace

NoticeService::NoticeService(QDBusConnection& bus, QObject* parent) : QObject(parent), m_bus(bus) {}

uint NoticeService::Notify(const QString& appName, uint replacesId, const QString&, const QString& summary,
                           const QString& body, const QStringList&, const QVariantMap&, int timeout) {
    // An id is reused only while its bubble is still filed. With m_lastId at 3, replacing an
    // unknown id 7 yields 4, not 7.
    const uint id = replacesId != 0 && m_bubbles.contains(replacesId) ? replacesId : ++m_lastId;
    // The replaced bubble goes without a NotificationClosed signal, since its id lives on. Closing
    // it also deletes it (WA_DeleteOnClose).
    if (QWidget* old = m_bubbles.value(id)) {
        old->close();
    }
    m_order.removeAll(id);
    QWidget* bubble = makeBubble(appName, summary, body);
    bubble->installEventFilter(this);
    bubble->setProperty("noticeId", id);
    m_bubbles.insert(id, bubble);
    m_order.append(id);
    bubble->show();
    arrange();
    // The bubble is the timer's context object, so a deleted bubble takes its timer with it.
    // Otherwise the timer of a replaced notice would close its successor, which has the same id.
    QTimer::singleShot(timeout > 0 ? timeout : kDefaultTimeoutMs, bubble,
                       [this, id] { close(id, kExpired); });
    return id;
}

void NoticeService::CloseNotification(uint id) {
    close(id, kClosedByCall);
}

QStringList NoticeService::GetCapabilities() {
    return {QStringLiteral("actions"), QStringLiteral("body"), QStringLiteral("body-markup")};
}

QString NoticeService::GetServerInformation(QString& vendor, QString& version, QString& specVersion) {
    vendor = QStringLiteral("Brimlo development tools");
    version = QStringLiteral("1.0");
    specVersion = QStringLiteral("1.2");
    return QStringLiteral("brimlo_notification_view");
}

bool NoticeService::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        const uint id = watched->property("noticeId").toUInt();
        // ActionInvoked is sent before close() sends NotificationClosed, so a listener hears of
        // the click while the id is still open.
        QDBusMessage invoked = QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("ActionInvoked"));
        invoked.setArguments({id, QStringLiteral("default")});
        m_bus.send(invoked);
        close(id, kDismissed);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void NoticeService::close(uint id, uint reason) {
    // Taking the entry out first makes a second close of the same id, or one of an unknown id,
    // return without a signal.
    QWidget* bubble = m_bubbles.take(id);
    m_order.removeAll(id);
    if (!bubble) {
        return;
    }
    bubble->close();
    QDBusMessage closed = QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("NotificationClosed"));
    closed.setArguments({id, reason});
    m_bus.send(closed);
    arrange();
}

// The newest on top, the others below it.
void NoticeService::arrange() {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    int top = screen.top() + kMargin;
    // Walks from the last id to the first. With the screen top at 0 and a newest bubble 80 pixels
    // high, the tops are 16 and then 16 + 80 + 8 = 104.
    for (int i = m_order.size() - 1; i >= 0; --i) {
        QWidget* bubble = m_bubbles.value(m_order.at(i));
        if (!bubble) {
            continue;
        }
        bubble->adjustSize();
        bubble->move(screen.right() - kMargin - bubble->width(), top);
        top += bubble->height() + kMargin / 2;
    }
}
