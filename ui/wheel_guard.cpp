#include "ui/wheel_guard.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

WheelGuard::WheelGuard(QScrollArea* area) : QObject(area), area_(area) {}

void WheelGuard::guard(QWidget* control) {
    // The wheel alone must not give focus, or the first turn would unlock the control.
    control->setFocusPolicy(Qt::StrongFocus);
    control->installEventFilter(this);
}

bool WheelGuard::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Wheel)
        return QObject::eventFilter(watched, event);
    const auto* control = qobject_cast<QWidget*>(watched);
    if (control && control->hasFocus())
        return false; // a control the user is working with takes the wheel
    QCoreApplication::sendEvent(area_->verticalScrollBar(), event);
    return true;
}
