// What the probe of each finished result costs against the conversion it checks: a 2 s
// 640x360 clip with sound converted through the engine (helper probes), then the same probe
// the engine makes of the result, timed alone.
//   result_check [rounds=5]
#include "core/engine/converter_engine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>

// Makes one clip, then goes through both ways of probing and four output formats. Each combination
// is converted `rounds` times, and each result is probed again right after its conversion, so the
// two means in a row come from the same files. Any failed step ends the bench with 1, since a mean
// with a round missing would mislead.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? QByteArray(argv[1]).toInt() : 5;
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    const QString ffprobe = QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
    QTemporaryDir dir;
    if (ffmpeg.isEmpty() || ffprobe.isEmpty() || !dir.isValid() || rounds <= 0)
        return 1;
    const QString clip = dir.filePath(QStringLiteral("clip.mp4"));
    QProcess make;
    make.start(ffmpeg, {"-y", "-v", "error", "-f", "lavfi", "-i",
                        "testsrc=size=640x360:rate=25:duration=2", "-f", "lavfi", "-i",
                        "sine=sample_rate=44100:duration=2", "-c:v", "libx264", "-c:a", "aac",
                        clip});
    // Unlike the conversions below, making the clip has a limit of 120 seconds.
    if (!make.waitForFinished(120000) || make.exitCode() != 0)
        return 1;

    std::printf("%d rounds, 2 s 640x360 clip with sound; wall ms per file\n", rounds);
    std::printf("  %-6s %-8s %12s %12s %8s\n", "output", "probes", "conversion", "result probe",
                "share");
    for (const bool helper : {true, false}) {
        // A new engine for each pass keeps the helper setting of the first pass out of the second,
        // which is left with ffprobe.
        ConverterEngine engine(ffmpeg, ffprobe);
        if (helper)
            engine.set_probe_helper(QStringLiteral(MARLINTO_PROBE_HELPER));
        engine._probe_media(clip); // the helper's start is not the check's cost
        for (const char* format : {"mp4", "mkv", "gif", "mp3"}) {
            ConvertTask task = window_opening_task();
            task.file_path = clip;
            task.output_format = QString::fromLatin1(format);
            double convert_ms = 0.0;
            double probe_ms = 0.0;
            for (int r = 0; r < rounds; ++r) {
                // A folder for each mode, format and round, such as out_1_gif_0 for the first
                // helper round, keeps a result from meeting an earlier one of the same name.
                task.output_dir = dir.filePath(QStringLiteral("out_%1_%2_%3")
                                                   .arg(helper)
                                                   .arg(QString::fromLatin1(format))
                                                   .arg(r));
                QElapsedTimer clock;
                clock.start();
                // The clock covers the whole call, including any probing the engine does inside
                // it.
                const ConvertResult result = engine.convert_single(1, task);
                convert_ms += clock.nsecsElapsed() / 1e6;
                if (!result.success) {
                    std::fprintf(stderr, "%s: %s\n", format, qPrintable(result.message));
                    return 1;
                }
                // Restarted after the success check, so only the probe of the finished file is
                // timed.
                clock.restart();
                if (!engine._probe_media(result.output_path).probed)
                    return 1;
                probe_ms += clock.nsecsElapsed() / 1e6;
            }
            // The sums become means per file here; the share is the same either way. A 6 ms probe
            // against a 400 ms conversion prints 1.50%.
            convert_ms /= rounds;
            probe_ms /= rounds;
            std::printf("  %-6s %-8s %12.1f %12.2f %7.2f%%\n", format,
                        helper ? "helper" : "ffprobe", convert_ms, probe_ms,
                        100.0 * probe_ms / convert_ms);
        }
    }
    return 0;
}
