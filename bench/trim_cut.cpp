// A 10 s range from the middle of a 60 s 720p clip, re-encoded: the engine's conversion
// against the same ffmpeg command run directly, and the whole clip for scale.
//   trim_cut [runs=3]
#include "bench_support.h"
#include "core/commands/route.h"
#include "core/engine/converter_engine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>

// Builds the clip, takes the engine's own command for the trimmed task and times it directly, then
// times the engine on that task and once on the whole clip.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? QByteArray(argv[1]).toInt() : 3;
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    const QString ffprobe = QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
    QTemporaryDir dir;
    if (ffmpeg.isEmpty() || ffprobe.isEmpty() || !dir.isValid() || runs <= 0)
        return 1;

    const QString clip = dir.filePath(QStringLiteral("clip.mp4"));
    // Key frames are at most 60 frames, or 2 s, apart. With regular spacing they fall on even
    // seconds, so a cut at 25 s starts between two of them, at 24 and 26.
    if (!bench::run_directly({ffmpeg, "-y", "-f", "lavfi", "-i",
                              "testsrc2=size=1280x720:rate=30:duration=60", "-f", "lavfi", "-i",
                              "sine=frequency=440:duration=60", "-c:v", "libx264", "-preset",
                              "veryfast", "-g", "60", "-pix_fmt", "yuv420p", "-c:a", "aac", clip}))
        return 1;

    ConverterEngine engine(ffmpeg, ffprobe);
    ConvertTask task = window_opening_task();
    task.file_path = clip;
    task.output_dir = dir.filePath(QStringLiteral("engine"));
    task.trim = TrimRange{25.0, 35.0};
    // The engine's results get a folder of their own, apart from the file of the direct run.
    QDir().mkpath(task.output_dir);

    // The engine's command for the same task, written elsewhere.
    const QString direct_out = dir.filePath(QStringLiteral("direct.mp4"));
    // Same task and same probed facts, with only the output path changed, so the two timings
    // differ by the engine's work and not by the encoding settings.
    const QStringList command =
        build_command(task, ffmpeg, clip, direct_out, engine._probe_media(clip)).built.command;
    std::printf("command: %s\n", qPrintable(command.join(QLatin1Char(' '))));

    int id = 0;
    // Each conversion gets a new id, and its result is deleted so that the next one finds the
    // folder as it was.
    const auto engine_run = [&](const ConvertTask& t) {
        const ConvertResult result = engine.convert_single(++id, t);
        if (result.success)
            QFile::remove(result.output_path);
        return result.success;
    };
    const double direct_ms = bench::mean_ms(runs, [&] { return bench::run_directly(command); });
    const double engine_ms = bench::mean_ms(runs, [&] { return engine_run(task); });
    // A copy of the task with only the range cleared, so the other settings stay equal.
    ConvertTask whole = task;
    whole.trim = {};
    // One run is enough here, as the figure only gives the scale.
    const double whole_ms = bench::mean_ms(1, [&] { return engine_run(whole); });
    // A negative mean stands for a failed run, and no table is printed from it.
    if (direct_ms < 0 || engine_ms < 0 || whole_ms < 0)
        return 1;
    std::printf("10 s of 60 s 720p, re-encoded (mean of %d)\n", runs);
    std::printf("  ffmpeg directly   %8.0f ms\n", direct_ms);
    // With 2000 ms directly and 2100 ms through the engine this shows +100 ms and 1.05x.
    std::printf("  engine            %8.0f ms  (%+.0f ms, %.2fx)\n", engine_ms,
                engine_ms - direct_ms, engine_ms / direct_ms);
    std::printf("  whole 60 s, engine %7.0f ms  (the range takes %.0f %% of it)\n", whole_ms,
                100.0 * engine_ms / whole_ms);
    return 0;
}
