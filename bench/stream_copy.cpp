// Stream copy against re-encoding: a 720p clip (60 s unless told) with sound, converted to
// mp4 by the engine with "直接复制" and with the window's default "保持原编码", each timed over
// whole tasks (probe, encoder, rename).
#include "bench_support.h"
#include "core/engine/converter_engine.h"

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>

using bench::mean_ms;
using bench::run_directly;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? QByteArray(argv[1]).toInt() : 60;
    const int runs = argc > 2 ? QByteArray(argv[2]).toInt() : 3;
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    const QString ffprobe = QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
    QTemporaryDir dir;
    if (ffmpeg.isEmpty() || ffprobe.isEmpty() || !dir.isValid() || seconds <= 0 || runs <= 0)
        return 1;
    // H.264 + AAC in Matroska, as a camera or a download would give it.
    const QString input = dir.filePath(QStringLiteral("clip.mkv"));
    const QString length = QString::number(seconds);
    if (!run_directly({ffmpeg, "-y", "-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=30",
                       "-f", "lavfi", "-i", "sine=f=440", "-t", length, "-c:v", "libx264",
                       "-preset", "veryfast", "-c:a", "aac", input}))
        return 1;

    ConverterEngine engine(ffmpeg, ffprobe);
    const auto timed = [&](const QString& video_codec, const QString& audio_codec) {
        ConvertTask task = window_opening_task();
        task.file_path = input;
        task.output_dir = dir.path();
        task.video_codec = video_codec;
        task.audio_codec = audio_codec;
        return mean_ms(runs, [&] {
            const ConvertResult result = engine.convert_single(0, task);
            QFile::remove(result.output_path);
            return result.success;
        });
    };
    const double copied = timed(choice::STREAM_COPY, choice::STREAM_COPY);
    const double reencoded = timed(choice::KEEP_CODEC, choice::KEEP_CODEC);
    const double h264 = timed(QStringLiteral("H.264"), QStringLiteral("AAC"));
    if (copied <= 0 || reencoded <= 0 || h264 <= 0)
        return 1;
    std::printf("mean of %d tasks, %d s 1280x720 30 fps H.264+AAC mkv to mp4\n", runs, seconds);
    std::printf("  直接复制 (video and audio)   %9.1f ms\n", copied);
    std::printf("  保持原编码 (x264 crf 0, AAC) %9.1f ms  %6.1fx the copy\n", reencoded,
                reencoded / copied);
    std::printf("  H.264 (质量 最高) + AAC       %9.1f ms  %6.1fx the copy\n", h264, h264 / copied);
    return 0;
}
