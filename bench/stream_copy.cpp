// Stream copy ("直接复制"): a 720p clip (60 s unless told) with sound, H.264 + AAC in Matroska,
// to mp4. First the engine's whole task (probe, copy, result check, rename) against the very
// command it runs started directly, and against ffmpeg's plainest copy ("-c copy"), the three
// interleaved round by round in turning order, medians counted. Then the copy against re-encoding.
//   stream_copy [seconds=60] [rounds=7]
#include "bench_support.h"
#include "core/commands/command_builder.h"
#include "core/engine/converter_engine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using bench::mean_ms;
using bench::run_directly;

namespace {

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// Milliseconds of one call, or -1 when it fails.
template <typename F> double timed_ms(F&& run) {
    QElapsedTimer clock;
    clock.start();
    return run() ? double(clock.nsecsElapsed()) / 1e6 : -1.0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? QByteArray(argv[1]).toInt() : 60;
    const int rounds = argc > 2 ? QByteArray(argv[2]).toInt() : 7;
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    const QString ffprobe = QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
    QTemporaryDir dir;
    if (ffmpeg.isEmpty() || ffprobe.isEmpty() || !dir.isValid() || seconds <= 0 || rounds <= 0)
        return 1;
    // H.264 + AAC in Matroska, as a camera or a download would give it.
    const QString input = dir.filePath(QStringLiteral("clip.mkv"));
    const QString length = QString::number(seconds);
    if (!run_directly({ffmpeg, "-y", "-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=30", "-f",
                       "lavfi", "-i", "sine=f=440", "-t", length, "-c:v", "libx264", "-preset",
                       "veryfast", "-c:a", "aac", input}))
        return 1;

    // As the window and marlinto-cli run it: probes through the helper.
    ConverterEngine engine(ffmpeg, ffprobe);
    engine.set_probe_helper(QStringLiteral(MARLINTO_PROBE_HELPER));
    const auto task_for = [&](const QString& video_codec, const QString& audio_codec) {
        ConvertTask task = window_opening_task();
        task.file_path = input;
        task.output_dir = dir.path();
        task.video_codec = video_codec;
        task.audio_codec = audio_codec;
        return task;
    };
    const ConvertTask copy = task_for(choice::STREAM_COPY, choice::STREAM_COPY);
    const QString direct_output = dir.filePath(QStringLiteral("direct.mp4"));
    const QStringList same_command =
        build_video_command(copy, ffmpeg, input, direct_output, engine._probe_media(input)).command;
    const QStringList plain_copy = {ffmpeg, "-y", "-i", input, "-c", "copy", direct_output};
    const auto engine_task = [&](const ConvertTask& task) {
        const ConvertResult result = engine.convert_single(0, task);
        QFile::remove(result.output_path);
        return result.success;
    };
    const auto directly = [&](const QStringList& command) {
        const bool ok = run_directly(command);
        QFile::remove(direct_output);
        return ok;
    };

    // The three take turns at going first, so that none always follows another's 20 MB write.
    std::vector<double> by_engine, by_command, by_plain;
    const std::function<bool()> ways[] = {[&] { return directly(same_command); },
                                          [&] { return engine_task(copy); },
                                          [&] { return directly(plain_copy); }};
    std::vector<double>* times[] = {&by_command, &by_engine, &by_plain};
    for (int round = 0; round < rounds; ++round)
        for (int turn = 0; turn < 3; ++turn) {
            const int way = (round + turn) % 3;
            const double ms = timed_ms(ways[way]);
            if (ms < 0)
                return 1;
            times[way]->push_back(ms);
        }
    const double engine_ms = median(by_engine);
    const double command_ms = median(by_command);
    const double plain_ms = median(by_plain);
    std::printf("%d s 1280x720 30 fps H.264+AAC mkv to mp4, median of %d interleaved rounds\n",
                seconds, rounds);
    std::printf("  ffmpeg -i clip.mkv -c copy        %9.1f ms\n", plain_ms);
    std::printf("  the engine's command, directly    %9.1f ms  %6.3fx the plain copy\n", command_ms,
                command_ms / plain_ms);
    std::printf("  the engine's task (直接复制)       %9.1f ms  %6.3fx the plain copy, %6.3fx its "
                "command\n",
                engine_ms, engine_ms / plain_ms, engine_ms / command_ms);

    const int runs = std::min(rounds, 3);
    const double reencoded = mean_ms(
        runs, [&] { return engine_task(task_for(choice::KEEP_CODEC, choice::KEEP_CODEC)); });
    const double h264 = mean_ms(runs, [&] {
        return engine_task(task_for(QStringLiteral("H.264"), QStringLiteral("AAC")));
    });
    if (reencoded <= 0 || h264 <= 0)
        return 1;
    std::printf("mean of %d tasks\n", runs);
    std::printf("  保持原编码 (x264 crf 0, AAC) %9.1f ms  %6.1fx the copy\n", reencoded,
                reencoded / engine_ms);
    std::printf("  H.264 (质量 最高) + AAC       %9.1f ms  %6.1fx the copy\n", h264,
                h264 / engine_ms);
    return 0;
}
