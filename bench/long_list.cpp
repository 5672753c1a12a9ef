// What one engine event costs the window's thread, and how long Stop takes, as the list grows:
// the window with N listed files in one batch, each event handled as the queued events are
// (the row, the counts, the overall progress and time left). Every per-event step should cost
// the same at 300 rows as at 20,000.
// Run offscreen: QT_QPA_PLATFORM=offscreen build/bench/long_list [events] [rows...]
#include "ui/batch_controller.h"
#include "ui/file_list_model.h"
#include "ui/main_window.h"
#include "window_bench_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <cstdio>

namespace {

struct Figures {
    double event_us = 0.0; // mean time of one progress event on the window's thread
    double stop_ms = 0.0;  // Stop pressed until the window shows it
};

Figures measure(const QStringList& files, int events, const QString& settings_file) {
    MainWindow window(
        bench::quiet_services(std::make_shared<QSettings>(settings_file, QSettings::IniFormat)));
    window.add_paths(files);
    BatchController& batch = *window.batch();
    batch.collect_tasks(window_opening_task());
    batch.set_running(true);
    // Three files converting, as the engine runs them, each reporting in turn.
    for (int row = 0; row < 3; ++row)
        batch.show_progress(row, 0, QString());
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < events; ++i)
        batch.show_progress(i % 3, 1 + (i * 97 / events), QString());
    Figures figures;
    figures.event_us = double(timer.nsecsElapsed()) / 1e3 / events;
    timer.restart();
    batch.stop();
    QCoreApplication::processEvents();
    figures.stop_ms = double(timer.nsecsElapsed()) / 1e6;
    return figures;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int events = argc > 1 ? QByteArray(argv[1]).toInt() : 3000;
    QList<int> sizes;
    for (int i = 2; i < argc; ++i)
        sizes << QByteArray(argv[i]).toInt();
    if (sizes.isEmpty())
        sizes = {300, 2000, 20000};
    QTemporaryDir dir;
    if (!dir.isValid() || events <= 0)
        return 1;
    QStringList files;
    for (int i = 0; i < sizes.last(); ++i) {
        files << dir.filePath(QStringLiteral("clip%1.mp4").arg(i));
        QFile file(files.last());
        if (!file.open(QIODevice::WriteOnly) || file.write("data") != 4)
            return 1;
    }
    const QString settings = dir.filePath(QStringLiteral("empty.conf"));
    std::printf("%8s %16s %10s\n", "rows", "per event (us)", "stop (ms)");
    for (const int rows : sizes) {
        const Figures figures = measure(files.mid(0, rows), events, settings);
        std::printf("%8d %16.1f %10.1f\n", rows, figures.event_us, figures.stop_ms);
    }
    return 0;
}
