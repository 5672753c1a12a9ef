// Time the engine adds to one task over running the same ffmpeg command directly: the
// duration probe, progress monitoring, the audio probe of the video builder and the checks.
#include "bench_support.h"
#include "core/commands/command_builder.h"
#include "core/engine/converter_engine.h"

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>

using bench::mean_ms;
using bench::run_directly;

// Times the same small conversion in three ways: the bare command, the engine's _execute with that
// command, and a whole convert_single. The differences from the first are what the engine adds.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? QByteArray(argv[1]).toInt() : 20;
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    const QString ffprobe = QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
    QTemporaryDir dir;
    if (ffmpeg.isEmpty() || ffprobe.isEmpty() || !dir.isValid())
        return 1;
    const QString input = dir.filePath(QStringLiteral("clip.mp4"));
    // Ten frames of 64x48 encode quickly, so the engine's share isn't lost in the encoding time.
    if (!run_directly({ffmpeg, "-y", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=1",
                       "-f", "lavfi", "-i", "sine=sample_rate=8000:duration=1", input}))
        return 1;

    ConverterEngine engine(ffmpeg, ffprobe);
    ConvertTask task;
    task.file_path = input;
    task.output_dir = dir.path();
    task.video_codec = QStringLiteral("H.264");
    const QString output = dir.filePath(QStringLiteral("out.mp4"));
    const MediaFacts audio = engine._probe_media(input);
    // Built from the same task and the input's probed facts, so the direct run and _execute get an
    // identical command.
    const QStringList command = build_video_command(task, ffmpeg, input, output, audio).command;

    // Not timed: otherwise the direct runs, which come first, would alone pay for loading ffmpeg
    // and the clip from disk.
    run_directly(command); // warm the caches
    const double direct = mean_ms(runs, [&] { return run_directly(command); });
    const double executed = mean_ms(runs, [&] {
        // Clears the file left by the direct runs or the previous pass, so _execute starts without
        // an output.
        QFile::remove(output);
        return engine._execute(command, output, 0).first;
    });
    const double single = mean_ms(runs, [&] {
        const ConvertResult result = engine.convert_single(0, task);
        // The engine reports the path it wrote to, and removing that file lets every pass start
        // from the same folder contents.
        QFile::remove(result.output_path);
        return result.success;
    });
    // Times a single duration probe, to show how much of the added time is probing; a duration of
    // 0 or less counts as a failure.
    const double probe = mean_ms(runs, [&] { return engine._get_video_duration(input) > 0; });
    std::printf("mean of %d runs, 1 s 64x48 clip to mp4 (H.264)\n", runs);
    std::printf("  command run directly        %8.1f ms\n", direct);
    std::printf("  _execute (same command)     %8.1f ms  (+%.1f ms)\n", executed, executed - direct);
    std::printf("  convert_single (same task)  %8.1f ms  (+%.1f ms)\n", single, single - direct);
    std::printf("  of which one ffprobe run    %8.1f ms  (_execute makes 1, convert_single 2)\n",
                probe);
    return 0;
}
