// 裁剪's costs, measured by hand:
//   1. 自动去黑边's measurement of a 60 s 1080p H.264 clip with black bars (a 1920x800 picture in
//      a 1920x1080 frame): the wall time of detect_crop, against decoding the whole clip.
//   2. The crop filter in a 720p encode: the time of the command with crop=... against the
//      same command without it, both run directly.
// Usage: crop_detect [runs]
#include "bench_support.h"
#include "core/commands/crop.h"
#include "core/commands/route.h"
#include "core/engine/converter_engine.h"
#include "core/engine/crop_detection.h"
#include "core/task/choice_texts.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>

namespace {

bool make(const QString& ffmpeg, const QString& path, const QString& source, const QString& vf) {
    return bench::run_directly({ffmpeg, "-y", "-f", "lavfi", "-i", source, "-vf", vf, "-c:v",
                                "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", path});
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 3;
    QTextStream out(stdout);
    const QString ffmpeg = QStringLiteral("ffmpeg");
    ConverterEngine engine(ffmpeg, QStringLiteral("ffprobe"));
    QTemporaryDir dir;

    const QString film = dir.filePath(QStringLiteral("film1080.mp4"));
    out << "making a 60 s 1080p clip with bars..." << Qt::endl;
    if (!make(ffmpeg, film, "testsrc2=size=1920x800:rate=25:duration=60", "pad=1920:1080:0:140")) {
        std::fprintf(stderr, "could not make the 1080p clip\n");
        return 1;
    }
    const MediaFacts facts = engine._probe_media(film);
    CropDetection found;
    const double detect_ms = bench::mean_ms(runs, [&] {
        found = detect_crop(ffmpeg, film, facts, TrimRange{});
        return found.samples == crop::SAMPLES;
    });
    const double decode_ms = bench::mean_ms(1, [&] {
        return bench::run_directly({ffmpeg, "-i", film, "-map", "0:v:0", "-f", "null", "-"});
    });
    out << "detection, 60 s 1080p: " << qRound(detect_ms) << " ms per file (" << crop::SAMPLES
        << " samples), found " << (found.rect ? found.rect->text() : QStringLiteral("nothing"))
        << "; decoding the whole"
        << " clip: " << qRound(decode_ms) << " ms ("
        << QString::number(detect_ms / decode_ms, 'f', 3) << "x)" << Qt::endl;

    const QString clip = dir.filePath(QStringLiteral("clip720.mp4"));
    if (!make(ffmpeg, clip, "testsrc2=size=1280x544:rate=30:duration=10", "pad=1280:720:0:88")) {
        std::fprintf(stderr, "could not make the 720p clip\n");
        return 1;
    }
    const MediaFacts clip_facts = engine._probe_media(clip);
    ConvertTask task = window_opening_task();
    task.video_codec = QStringLiteral("H.264");
    task.file_path = clip;
    const QString output = dir.filePath(QStringLiteral("out.mp4"));
    const QStringList plain = build_command(task, ffmpeg, clip, output, clip_facts).built.command;
    task.crop = choice::CUSTOM;
    task.crop_area = QStringLiteral("1280:544:0:88");
    const QStringList cropped = build_command(task, ffmpeg, clip, output, clip_facts).built.command;
    double plain_ms = 0, cropped_ms = 0;
    // Alternated, so a slower moment of the machine falls on both.
    for (int i = 0; i < runs; ++i) {
        plain_ms += bench::mean_ms(1, [&] { return bench::run_directly(plain); });
        cropped_ms += bench::mean_ms(1, [&] { return bench::run_directly(cropped); });
    }
    out << "720p H.264, 10 s: without crop " << qRound(plain_ms / runs) << " ms, with crop "
        << qRound(cropped_ms / runs) << " ms, ratio "
        << QString::number(cropped_ms / plain_ms, 'f', 3) << Qt::endl;
    return 0;
}
