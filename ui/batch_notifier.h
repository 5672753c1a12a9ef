#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QWidget;

// Tells the user that a batch ended while they were in another window: one desktop
// notification per batch, with how many files succeeded and failed.
class BatchNotifier : public QObject {
    Q_OBJECT
public:
    // Shows one notification; must return at once (no waiting for the desktop).
    using Delivery = std::function<void(const QString& title, const QString& text)>;

    // window decides by being active or not; an empty delivery means the desktop's own.
    explicit BatchNotifier(QWidget* window, Delivery delivery = {});

    // Notifies, unless the window is the active one. True when a notification went out.
    bool batch_ended(int succeeded, int failed);

    static QString title();
    static QString text(int succeeded, int failed);

private:
    QWidget* window_;
    Delivery delivery_;
};

// The desktop's notifications: the freedesktop notification service over D-Bus where there
// is one, else a message from a tray icon, else nothing. owner keeps what it needs alive.
BatchNotifier::Delivery desktop_notifications(QObject* owner);
