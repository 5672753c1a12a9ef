#include "ui/snapshot.h"

#include "ui/batch_controller.h"
#include "ui/main_window.h"

#include <QCoreApplication>
#include <QPixmap>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace {

// The rows' repaint, before the picture.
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
    const int left = std::max(0, qEnvironmentVariableIntValue("MARLINTO_SNAPSHOT_LEFT"));
    return new Snapshot(window, target, left, seconds);
}

Snapshot::Snapshot(MainWindow& window, QString target, int left, int seconds)
    : QObject(&window), window_(window), target_(std::move(target)), left_(left),
      seconds_(seconds) {
    connect(window_.batch(), &BatchController::finished, this, &Snapshot::take_soon);
    connect(window_.batch(), &BatchController::rows_changed, this, &Snapshot::rows_changed);
    // Once the event loop runs and the window is shown.
    QTimer::singleShot(0, this, &Snapshot::start);
}

void Snapshot::start() {
    window_.resize(window_.minimumSize()); // 1100×700, the size the pictures are judged at
    window_.start_convert();
    QTimer::singleShot(seconds_ * 1000, this, &Snapshot::take);
}

void Snapshot::rows_changed() {
    if (left_ <= 0 || !window_.batch()->is_running())
        return;
    const FileListModel* files = window_.file_model();
    int running = 0;
    for (int row = 0; row < files->rowCount(); ++row) {
        const FileListModel::Status status = files->status(row);
        if (status == FileListModel::Status::Waiting)
            return; // not started yet: more than the running ones are left
        if (status == FileListModel::Status::Running)
            ++running;
    }
    if (running > 0 && running <= left_)
        take_soon();
}

void Snapshot::take_soon() {
    QTimer::singleShot(SETTLE_MS, this, &Snapshot::take);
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
