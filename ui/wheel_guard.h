#pragma once

#include <QObject>

class QScrollArea;

// Keeps the mouse wheel from changing a setting that the user only scrolled across: over a
// control without keyboard focus, the wheel scrolls the settings panel instead. Without it,
// scrolling down to Start silently changes whichever combo box passes under the pointer.
class WheelGuard : public QObject {
    Q_OBJECT
public:
    explicit WheelGuard(QScrollArea* area);

    // Guards the given control (combo box, spin box, slider) of the area.
    void guard(QWidget* control);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QScrollArea* area_;
};
