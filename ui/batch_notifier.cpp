#include "ui/batch_notifier.h"

#include <QApplication>
#include <QIcon>
#include <QPointer>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

#ifdef MARLINTO_HAVE_DBUS
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QVariantMap>
#endif

namespace {

// How long a tray icon stays after its message, so the message can be read and clicked.
constexpr int TRAY_MESSAGE_MS = 10000;

// Lives as long as its owner; holds the tray icon once one was needed.
class DesktopNotifications : public QObject {
public:
    explicit DesktopNotifications(QObject* owner) : QObject(owner) {}

    void show(const QString& title, const QString& text) {
#ifdef MARLINTO_HAVE_DBUS
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (bus.isConnected()) {
            QDBusMessage call = QDBusMessage::createMethodCall(
                QStringLiteral("org.freedesktop.Notifications"),
                QStringLiteral("/org/freedesktop/Notifications"),
                QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
            call << QApplication::applicationName() << 0u << QString() << title << text
                 << QStringList() << QVariantMap() << -1;
            // Asynchronous: a slow or missing service never holds up the window. Without the
            // service the tray icon gets its turn.
            auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
            connect(watcher, &QDBusPendingCallWatcher::finished, this,
                    [this, title, text](QDBusPendingCallWatcher* finished) {
                        if (finished->isError())
                            show_in_tray(title, text);
                        finished->deleteLater();
                    });
            return;
        }
#endif
        show_in_tray(title, text);
    }

private:
    void show_in_tray(const QString& title, const QString& text) {
        if (!QSystemTrayIcon::isSystemTrayAvailable() || !QSystemTrayIcon::supportsMessages())
            return;
        if (!tray_) {
            QIcon icon = QApplication::windowIcon();
            if (icon.isNull())
                icon = QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation);
            tray_ = new QSystemTrayIcon(icon, this);
        }
        tray_->show();
        tray_->showMessage(title, text, QSystemTrayIcon::Information, TRAY_MESSAGE_MS);
        QTimer::singleShot(TRAY_MESSAGE_MS, tray_, &QSystemTrayIcon::hide);
    }

    QPointer<QSystemTrayIcon> tray_;
};

} // namespace

BatchNotifier::Delivery desktop_notifications(QObject* owner) {
    auto* desktop = new DesktopNotifications(owner);
    return [desktop](const QString& title, const QString& text) { desktop->show(title, text); };
}

BatchNotifier::BatchNotifier(QWidget* window, Delivery delivery)
    : QObject(window), window_(window), delivery_(std::move(delivery)) {
    if (!delivery_)
        delivery_ = desktop_notifications(this);
}

bool BatchNotifier::batch_ended(int succeeded, int failed) {
    // The user watching the window sees the rows; a notification would only repeat them.
    if (window_->isActiveWindow())
        return false;
    delivery_(title(), text(succeeded, failed));
    return true;
}

QString BatchNotifier::title() {
    return tr("Marlinto 转换结束");
}

QString BatchNotifier::text(int succeeded, int failed) {
    const QString counts = tr("成功 %1 个，失败 %2 个").arg(succeeded).arg(failed);
    return failed == 0 ? counts : counts + tr("，请在窗口中查看失败原因");
}
