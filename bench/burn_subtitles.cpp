// What burning a subtitle costs: a 20 s 720p clip with a subtitle track (a cue every second,
// Chinese and Latin text), converted to H.264 by the engine's command with 烧录字幕 off and on
// (the input's text track, and the same cues from the .srt beside the input), each run
// directly; the ratio to the command without it.
//   burn_subtitles [runs=3]
#include "bench_support.h"
#include "core/commands/route.h"
#include "core/engine/converter_engine.h"

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Text that is not a number becomes 0 here and is turned away by the check on runs below.
    const int runs = argc > 1 ? QByteArray(argv[1]).toInt() : 3;
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    const QString ffprobe = QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
    QTemporaryDir dir;
    if (ffmpeg.isEmpty() || ffprobe.isEmpty() || !dir.isValid() || runs <= 0)
        return 1;

    constexpr int SECONDS = 20;
    QByteArray srt;
    // Cue i covers the first 0.8 s of second i: i = 5 gives number 6 and 00:00:05,000 -->
    // 00:00:05,800. Only the seconds field is filled in, so the form holds while SECONDS is at
    // most 60.
    for (int i = 0; i < SECONDS; ++i)
        srt += QStringLiteral("%1\n00:00:%2,000 --> 00:00:%3,800\n第 %1 句字幕 Line %1\n\n")
                   .arg(i + 1)
                   .arg(i, 2, 10, QLatin1Char('0'))
                   .arg(i, 2, 10, QLatin1Char('0'))
                   .toUtf8();
    const QString srt_path = dir.filePath(QStringLiteral("clip.srt"));
    QFile file(srt_path);
    if (!file.open(QIODevice::WriteOnly) || file.write(srt) != srt.size())
        return 1;
    // Closing writes out what QFile still buffers, so ffmpeg reads the complete list of cues.
    file.close();
    // The clip shares its folder and base name with clip.srt, which makes that file the one beside
    // the input.
    const QString clip = dir.filePath(QStringLiteral("clip.mkv"));
    // The two maps put the picture of input 0 and the cues of input 1 into one file, so the clip
    // also carries the cues as its own text track.
    if (!bench::run_directly(
            {ffmpeg,     "-y",
             "-f",       "lavfi",
             "-i",       QStringLiteral("testsrc2=size=1280x720:rate=30:duration=%1").arg(SECONDS),
             "-i",       srt_path,
             "-map",     "0",
             "-map",     "1",
             "-c:v",     "libx264",
             "-preset",  "veryfast",
             "-pix_fmt", "yuv420p",
             "-c:s",     "srt",
             clip}))
        return 1;

    ConverterEngine engine(ffmpeg, ffprobe);
    const MediaFacts facts = engine._probe_media(clip);
    // All three commands write to this one path, so they have to run one after another.
    const QString out = dir.filePath(QStringLiteral("out.mp4"));
    // The tasks differ in burn_subtitles alone and share the same facts and paths, so a difference
    // in time comes from that setting.
    const auto command_for = [&](const QString& burn) {
        ConvertTask task = window_opening_task();
        task.file_path = clip;
        task.video_codec = QStringLiteral("H.264");
        task.burn_subtitles = burn;
        return build_command(task, ffmpeg, clip, out, facts).built.command;
    };
    const QStringList plain = command_for(QStringLiteral("关闭"));
    const QStringList track = command_for(QStringLiteral("1"));
    const QStringList beside = command_for(QStringLiteral("自动"));
    // The arguments are joined with plain spaces for reading; one that holds spaces or shell
    // characters needs quoting before it is pasted into a shell.
    std::printf("plain:  %s\ntrack:  %s\nbeside: %s\n", qPrintable(plain.join(' ')),
                qPrintable(track.join(' ')), qPrintable(beside.join(' ')));
    const double plain_ms = bench::mean_ms(runs, [&] { return bench::run_directly(plain); });
    const double track_ms = bench::mean_ms(runs, [&] { return bench::run_directly(track); });
    const double beside_ms = bench::mean_ms(runs, [&] { return bench::run_directly(beside); });
    // mean_ms gives -1 once a run fails; without this check that value would end up in the ratios.
    if (plain_ms < 0 || track_ms < 0 || beside_ms < 0)
        return 1;
    std::printf("%d s of 720p30 to H.264 (mean of %d)\n", SECONDS, runs);
    std::printf("  without subtitles     %8.0f ms\n", plain_ms);
    std::printf("  the input's track     %8.0f ms  (%.2fx)\n", track_ms, track_ms / plain_ms);
    std::printf("  the .srt beside it    %8.0f ms  (%.2fx)\n", beside_ms, beside_ms / plain_ms);
    return 0;
}
