#include "ui/snapshot.h"

#include "ui/batch_controller.h"
#include "ui/main_window.h"

#include <QCoreApplication>
#include <QPixmap>
#include <QTimer>
#include <cstdio>

namespace {

// The rows' last repaint after the batch's end, before the picture.
constexpr int SETTLE_MS = 500;

} // namespace

Snapshot* Snapshot::arm_from_environment(MainWindow& window) {
    const QString target = qEnvironmentVariable("MARLINTO_SNAPSHOT");
    if (target.isEmpty())
        return nullptr;
    bool ok = false;
    int seconds = qEnvironmentVariableIntValue("MARLINTO_SNAPSHOT_SECONDS", &ok);
    if (!ok || seconds <= 0)
        seconds = 120;
    return new Snapshot(window, target, seconds);
}

Snapshot::Snapshot(MainWindow& window, QString target, int seconds)
    : QObject(&window), window_(window), target_(std::move(target)), seconds_(seconds) {
    connect(window_.batch(), &BatchController::finished, this,
            [this] { QTimer::singleShot(SETTLE_MS, this, &Snapshot::take); });
    // Once the event loop runs and the window is shown.
    QTimer::singleShot(0, this, &Snapshot::start);
}

void Snapshot::start() {
    window_.resize(window_.minimumSize()); // 1100×700, the size the pictures are judged at
    window_.start_convert();
    QTimer::singleShot(seconds_ * 1000, this, &Snapshot::take);
}

void Snapshot::take() {
    if (taken_)
        return;
    taken_ = true;
    const bool saved = window_.grab().save(target_, "PNG");
    std::fprintf(stderr, "%s %s\n", saved ? "snapshot saved to" : "snapshot NOT saved to",
                 qPrintable(target_));
    // Closing asks nothing while a batch runs: the snapshot does not wait for it.
    window_.batch()->cancel_running(MainWindow::CLOSE_WAIT_MS);
    QCoreApplication::exit(saved ? 0 : 1);
}
