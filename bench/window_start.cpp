// Time the window needs to start with N remembered unfinished files, against starting empty
// and listing the same files as the command line does (add_paths): what remembering costs.
// Run offscreen: QT_QPA_PLATFORM=offscreen build/bench/window_start [files] [runs]
#include "ui/main_window.h"
#include "window_bench_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// The mean covers everything the callable does, so below it includes opening the settings and
// destroying the window as well as building it.
template <typename F> double mean_ms(int runs, F&& run) {
    QElapsedTimer elapsed;
    elapsed.start();
    for (int i = 0; i < runs; ++i)
        run();
    return double(elapsed.nsecsElapsed()) / 1e6 / runs;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 1000;
    const int runs = argc > 2 ? QByteArray(argv[2]).toInt() : 5;
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    // The files really exist on disk, with four bytes each, so both ways of listing them work on
    // the same real paths.
    QStringList files;
    for (int i = 0; i < count; ++i) {
        files << dir.filePath(QStringLiteral("clip%1.mp4").arg(i));
        QFile file(files.last());
        if (!file.open(QIODevice::WriteOnly) || file.write("data") != 4)
            return 1;
    }
    const QString remembered = dir.filePath(QStringLiteral("remembered.conf"));
    {
        // The inner scope matters: QSettings writes its changes out when destroyed, so the list is
        // in the file before the first window reads it.
        QSettings settings(remembered, QSettings::IniFormat);
        settings.setValue(QStringLiteral("files/unfinished"), files);
    }
    const QString empty = dir.filePath(QStringLiteral("empty.conf"));

    // Taken from the restored window and compared with the count after the timings.
    int listed = 0;
    const double restored = mean_ms(runs, [&] {
        MainWindow window(
            bench::quiet_services(std::make_shared<QSettings>(remembered, QSettings::IniFormat)));
        listed = window.file_model()->rowCount();
    });
    // Starts from the settings file without a list, so the files reach the window only through
    // add_paths.
    const double added = mean_ms(runs, [&] {
        MainWindow window(
            bench::quiet_services(std::make_shared<QSettings>(empty, QSettings::IniFormat)));
        window.add_paths(files);
    });
    // The same empty start without files; subtracting it from the other two leaves the cost of the
    // files themselves.
    const double bare = mean_ms(runs, [&] {
        MainWindow window(
            bench::quiet_services(std::make_shared<QSettings>(empty, QSettings::IniFormat)));
    });
    // If the window didn't restore every file, the timing would be for less work than claimed, so
    // nothing is printed.
    if (listed != count)
        return 1;
    std::printf("files %d, runs %d\n", count, runs);
    std::printf("empty window:                    %8.1f ms\n", bare);
    std::printf("window restoring the files:      %8.1f ms\n", restored);
    std::printf("empty window + add_paths(files): %8.1f ms\n", added);
    // Below 1, restoring is faster than adding; 150 ms against 200 ms gives 0.75.
    std::printf("ratio restoring / adding:        %8.2f\n", restored / added);
    return 0;
}
