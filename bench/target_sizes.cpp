// Target sizes through the engine against the plain two passes the engine ran before (the
// fast first pass and the second at the target less the sound's nominal rate, run directly),
// and against one run at the chosen quality: per clip and target, the result's bytes and how
// far from the target, and the wall time as a ratio to the plain two passes. The clips: a
// short easy one under the chat preset's 24 MB, and grainy ones whose quality result is far
// over the target, with a quiet mono tone, silence or stereo noise for sound.
//   target_sizes [seconds=10] [part of a clip's name: only those]
#include "bench_support.h"
#include "core/choices/preset.h"
#include "core/commands/pass_plan.h"
#include "core/commands/route.h"
#include "core/commands/target_size.h"
#include "core/engine/converter_engine.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>

namespace {

struct Case {
    const char* name;
    QString picture; // lavfi
    QString sound;   // lavfi
    QStringList sound_options;
    QString codec; // "" keeps the chat preset's
    double target_mb; // for 10 s; the grainy clips' targets follow their length
};

struct Outcome {
    qint64 bytes = -1;
    double ms = -1.0;
};

QString percent(qint64 bytes, double target_mb) {
    return QString::asprintf("%+6.1f %%", (double(bytes) / (target_mb * 1e6) - 1.0) * 100.0);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const double seconds = argc > 1 ? QByteArray(argv[1]).toDouble() : 10.0;
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    const QString ffprobe = QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
    QTemporaryDir dir;
    if (ffmpeg.isEmpty() || ffprobe.isEmpty() || !dir.isValid() || !(seconds > 0.0))
        return 1;
    const QString length = QString::number(seconds);
    const QString grain_360 =
        QStringLiteral("testsrc2=size=640x360:rate=25:duration=%1,noise=alls=12:allf=t")
            .arg(length);
    const QString grain_720 =
        QStringLiteral("testsrc2=size=1280x720:rate=25:duration=%1,noise=alls=12:allf=t")
            .arg(length);
    // Floating point keeps the quiet tone's rounding noise out of AAC's way.
    const QString tone =
        QStringLiteral("sine=frequency=300:sample_rate=48000:duration=%1,volume=0.05").arg(length);
    const QString silence = QStringLiteral("anullsrc=channel_layout=stereo:sample_rate=48000");
    const QString noise = QStringLiteral("aevalsrc=0.3*(2*random(0)-1)|0.3*(2*random(1)-1):"
                                         "sample_rate=48000:duration=%1")
                              .arg(length);
    const QStringList mono{"-ac", "1", "-c:a", "pcm_f32le"};
    const QStringList stereo{"-ac", "2", "-c:a", "pcm_s16le"};
    const QList<Case> cases = {
        {"chat preset, 6 s 640x360",
         "testsrc=size=640x360:rate=30:duration=6",
         "sine=frequency=440:duration=6",
         {"-c:a", "pcm_s16le"},
         "",
         24.0},
        {"H.264 360p tone", grain_360, tone, mono, "H.264", 1.0},
        {"H.264 360p silence", grain_360, silence, stereo, "H.264", 1.0},
        {"H.264 360p noise", grain_360, noise, stereo, "H.264", 1.0},
        {"H.265 360p tone", grain_360, tone, mono, "H.265", 1.5},
        {"H.265 360p noise", grain_360, noise, stereo, "H.265", 3.0},
        {"H.265 720p tone", grain_720, tone, mono, "H.265", 3.0},
        {"VP9 360p silence", grain_360, silence, stereo, "VP9", 1.0},
        {"AV1 360p tone", grain_360, tone, mono, "AV1", 1.0},
    };
    const QList<Preset>& presets = built_in_presets();
    const auto chat = std::find_if(presets.begin(), presets.end(), [](const Preset& preset) {
        return preset.name == QStringLiteral("聊天软件 25 MB 以内");
    });
    if (chat == presets.end())
        return 1;

    ConverterEngine engine(ffmpeg, ffprobe);
    std::printf("%s s clips (the chat one 6 s); bytes, %% from the target, time against the plain "
                "two passes\n",
                qPrintable(length));
    std::printf("  %-26s %6s | %-21s | %-21s %6s | %10s\n", "clip", "MB", "now", "plain two passes",
                "time", "quality");
    int id = 0;
    for (const Case& c : cases) {
        if (!QString::fromUtf8(c.name).contains(only))
            continue;
        const QString input = dir.filePath(QStringLiteral("in_%1.mkv").arg(id));
        if (!bench::run_directly(QStringList{ffmpeg, "-y", "-v", "error", "-f", "lavfi", "-i",
                                             c.picture, "-f", "lavfi", "-i", c.sound, "-c:v",
                                             "libx264", "-preset", "ultrafast", "-crf", "10"} +
                                 c.sound_options + QStringList{"-shortest", input}))
            return 1;
        ConvertTask task = chat->settings;
        task.file_path = input;
        if (!c.codec.isEmpty()) {
            task.video_codec = c.codec;
            task.audio_bitrate = QStringLiteral("192k");
        }
        const double target_mb = c.codec.isEmpty() ? c.target_mb : c.target_mb * seconds / 10.0;
        task.target_size_mb = target_mb;
        const auto convert = [&](ConvertTask t, const QString& folder) {
            t.output_dir = dir.filePath(folder);
            QElapsedTimer clock;
            clock.start();
            const ConvertResult result = engine.convert_single(++id, t);
            Outcome outcome;
            if (result.success)
                outcome = {QFileInfo(result.output_path).size(), clock.nsecsElapsed() / 1e6};
            else
                std::fprintf(stderr, "%s: %s\n", c.name, qPrintable(result.message));
            return outcome;
        };
        const Outcome now = convert(task, QStringLiteral("now_%1").arg(id));
        ConvertTask at_quality = task;
        at_quality.target_size_mb = 0.0;
        const Outcome quality = convert(at_quality, QStringLiteral("quality_%1").arg(id));

        // The plain two passes: the rate from the nominal sound, no quality run, no correction.
        const MediaFacts facts = engine._probe_media(input);
        const QString plain_out = dir.filePath(QStringLiteral("plain_%1.mp4").arg(id));
        const RouteCommand built = build_command(task, ffmpeg, input, plain_out, facts);
        const PassPlan plan = plan_passes(task, built.route, built.built.command,
                                          built.built.duration_scale, ffmpeg, input, facts);
        Outcome plain;
        if (plan.refusal.isEmpty() && plan.video_kbps > 0) {
            const target_size::TwoPass runs = target_size::two_pass(
                built.built.command, plan.video_kbps, dir.filePath(QStringLiteral("plain_pass")));
            QElapsedTimer clock;
            clock.start();
            if (bench::run_directly(runs.first) && bench::run_directly(runs.second))
                plain = {QFileInfo(plain_out).size(), clock.nsecsElapsed() / 1e6};
        }
        const auto shown = [target_mb](const Outcome& o) {
            return o.bytes < 0 ? QStringLiteral("failed")
                               : QStringLiteral("%1 %2")
                                     .arg(o.bytes, 11)
                                     .arg(percent(o.bytes, target_mb));
        };
        std::printf("  %-26s %6.1f | %-21s | %-21s %5.2fx | %10lld\n", c.name, target_mb,
                    qPrintable(shown(now)), qPrintable(shown(plain)),
                    plain.ms > 0 && now.ms > 0 ? now.ms / plain.ms : 0.0,
                    static_cast<long long>(quality.bytes));
        std::fflush(stdout);
    }
    return 0;
}
