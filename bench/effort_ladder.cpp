// The 编码速度 ladder: each encoder the setting applies to, at each level, on the peer bench's
// clips and a grainier one. Per run: the encoder's size, its CPU time (user + system of the
// ffmpeg process, run at nice 10, so a loaded machine changes it little) and SSIM against the
// source. The commands are the engine's own (build_command), at quality 中 unless told.
// A level holds when its SSIM is within 0.005 of 平衡's and, from 极快 to 高压缩, the size falls
// and the CPU time rises on every clip; the last column says where that fails.
//   effort_ladder [seconds=8] [--quality 低|中|高|最高] [--codecs H.264,H.265,VP9,AV1]
//                 [--keep FOLDER]
// The sources are raw video, so decoding them costs the encoder's run next to nothing.
#include "core/commands/effort.h"
#include "core/commands/route.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sys/resource.h>

namespace {

struct Clip {
    QString name;
    QString source; // lavfi graph
    int width;
    int height;
    double rate;
    QString path;
};

struct Run {
    QString encoder;
    QString options; // what the level changed: the speed options and the quality number
    qint64 bytes = 0;
    double cpu = -1.0;
    double ssim = 0.0;
};

bool run(const QString& program, const QStringList& arguments, QString* error_text = nullptr) {
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    if (!error_text)
        process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, arguments);
    const bool ended = process.waitForFinished(-1);
    if (error_text)
        *error_text = QString::fromUtf8(process.readAllStandardError());
    return ended && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// CPU seconds of the children that have ended and been waited for: a run's own time is the
// difference across it, as the bench starts one process at a time.
double ended_children_cpu() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double ssim(const QString& output, const Clip& clip) {
    QString text;
    run("ffmpeg", {"-hide_banner", "-nostats", "-i", output, "-i", clip.path, "-lavfi",
                   "[0:v]setpts=PTS-STARTPTS[a];[1:v]setpts=PTS-STARTPTS[b];[a][b]ssim", "-f",
                   "null", "-"},
        &text);
    static const QRegularExpression all(QStringLiteral("All:([0-9.]+)"));
    QRegularExpressionMatch last;
    for (auto it = all.globalMatch(text); it.hasNext();)
        last = it.next();
    return last.hasMatch() ? last.captured(1).toDouble() : 0.0;
}

QString value_after(const QStringList& command, const QString& option) {
    const qsizetype at = command.lastIndexOf(option);
    return at >= 0 && at + 1 < command.size() ? command.at(at + 1) : QString();
}

// The options a level sets, as the command shows them.
QString level_options(const QStringList& command) {
    QStringList shown;
    for (const char* option : {"-preset", "-psy", "-deadline", "-cpu-used", "-crf"})
        if (const QString value = value_after(command, option); !value.isEmpty())
            shown << QStringLiteral("%1 %2").arg(option, value);
    return shown.join(' ');
}

QString load() {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}

QString option_value(QStringList& args, const QString& name, const QString& fallback) {
    const qsizetype at = args.indexOf(name);
    if (at < 0 || at + 1 >= args.size())
        return fallback;
    const QString value = args.at(at + 1);
    args.erase(args.begin() + at, args.begin() + at + 2);
    return value;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Every encoder this bench starts inherits the lower priority.
    setpriority(PRIO_PROCESS, 0, 10);
    QStringList args = app.arguments().mid(1);
    const QString keep = option_value(args, "--keep", {});
    const QString quality = option_value(args, "--quality", QStringLiteral("中"));
    const QStringList codecs =
        option_value(args, "--codecs", QStringLiteral("H.264,H.265,VP9,AV1")).split(',');
    const int seconds = args.isEmpty() ? 8 : std::max(1, args.first().toInt());
    QTemporaryDir temporary;
    const QString root = keep.isEmpty() ? temporary.path() : keep;
    QDir().mkpath(root);
    std::printf("load before: %s\n", qPrintable(load()));

    const QString length = QString::number(seconds);
    // The peer bench's three clips, a grainier camera-like one and, for AV1 only, a strip
    // too narrow for SVT-AV1, which the engine gives to libaom.
    QList<Clip> clips = {
        {"grainy 720p", "testsrc2=size=1280x720:rate=30:duration=" + length +
                            ",noise=alls=12:allf=t+u", 1280, 720, 30.0, {}},
        {"screen 720p", "testsrc=size=1280x720:rate=30:duration=" + length, 1280, 720, 30.0, {}},
        {"SD 4:3", "testsrc2=size=640x480:rate=25:duration=" + length + ",noise=alls=6:allf=t",
         640, 480, 25.0, {}},
        {"grain 20 720p", "mandelbrot=size=1280x720:rate=30,trim=duration=" + length +
                              ",noise=alls=20:allf=t", 1280, 720, 30.0, {}},
        {"strip 320x48", "testsrc2=size=320x48:rate=30:duration=" + length +
                             ",noise=alls=12:allf=t", 320, 48, 30.0, {}},
    };
    for (int i = 0; i < clips.size(); ++i) {
        Clip& clip = clips[i];
        clip.path = QDir(root).filePath(QStringLiteral("clip%1.mkv").arg(i));
        if (!QFileInfo::exists(clip.path) &&
            !run("ffmpeg", {"-y", "-v", "error", "-f", "lavfi", "-i", clip.source, "-pix_fmt",
                            "yuv420p", "-c:v", "rawvideo", clip.path})) {
            std::fprintf(stderr, "cannot make %s\n", qPrintable(clip.name));
            return 1;
        }
    }

    std::printf("\nquality %s, %d s clips\n\n", qPrintable(quality), seconds);
    std::printf("| encoder | clip | level | options | bytes | CPU s | SSIM | size / 平衡 | "
                "CPU / 平衡 | SSIM - 平衡 | holds |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|\n");
    struct Sum {
        double size = 0.0, cpu = 0.0;
        int count = 0;
    };
    QMap<QString, QList<Sum>> sums; // per encoder, per level: ratios to 平衡, summed
    int failures = 0;
    for (const QString& codec : codecs) {
        for (const Clip& clip : clips) {
            if (clip.height < 64 && codec != QLatin1String("AV1"))
                continue; // the strip is there for libaom alone
            MediaFacts facts;
            facts.probed = facts.has_video = true;
            facts.duration = seconds;
            facts.width = clip.width;
            facts.height = clip.height;
            facts.frame_rate = clip.rate;
            facts.pixel_format = QStringLiteral("yuv420p");
            QList<Run> runs;
            for (const QString& level : effort::choices()) {
                ConvertTask task = window_opening_task();
                task.video_codec = codec;
                task.quality = quality;
                task.audio_codec = QStringLiteral("无");
                task.effort = level;
                task.output_format = QStringLiteral("mkv");
                const QString out = QDir(root).filePath(QStringLiteral("out.mkv"));
                QFile::remove(out);
                const RouteCommand built = build_command(task, "ffmpeg", clip.path, out, facts);
                const QStringList& command = built.built.command;
                Run one;
                one.encoder = value_after(command, "-c:v");
                one.options = level_options(command);
                const double before = ended_children_cpu();
                QString error_text;
                if (!run(command.first(), command.mid(1), &error_text)) {
                    std::fprintf(stderr, "%s failed: %s\n%s\n", qPrintable(one.encoder),
                                 qPrintable(command.join(' ')), qPrintable(error_text.right(600)));
                    return 1;
                }
                one.cpu = ended_children_cpu() - before;
                one.bytes = QFileInfo(out).size();
                one.ssim = ssim(out, clip);
                runs << one;
            }
            const qsizetype balanced = effort::choices().indexOf(effort::BALANCED);
            const Run& mid = runs.at(balanced);
            QList<Sum>& encoder_sums = sums[runs.first().encoder];
            encoder_sums.resize(runs.size());
            for (qsizetype i = 0; i < runs.size(); ++i) {
                const Run& r = runs.at(i);
                QStringList faults;
                if (std::abs(r.ssim - mid.ssim) > 0.005)
                    faults << QStringLiteral("SSIM");
                if (i > 0 && r.bytes >= runs.at(i - 1).bytes)
                    faults << QStringLiteral("size");
                if (i > 0 && r.cpu <= runs.at(i - 1).cpu)
                    faults << QStringLiteral("CPU");
                failures += faults.isEmpty() ? 0 : 1;
                encoder_sums[i].size += double(r.bytes) / double(mid.bytes);
                encoder_sums[i].cpu += r.cpu / mid.cpu;
                encoder_sums[i].count += 1;
                std::printf("| %s | %s | %s | %s | %lld | %.2f | %.4f | %.2f | %.2f | %+.4f | %s |\n",
                            qPrintable(r.encoder), qPrintable(clip.name),
                            qPrintable(effort::choices().at(i)), qPrintable(r.options),
                            static_cast<long long>(r.bytes), r.cpu, r.ssim,
                            double(r.bytes) / double(mid.bytes), r.cpu / mid.cpu,
                            r.ssim - mid.ssim,
                            faults.isEmpty() ? "yes" : qPrintable(faults.join(", ")));
                std::fflush(stdout);
            }
        }
    }
    // The mean ratios are what the setting's tooltip quotes.
    std::printf("\n| encoder | level | mean size / 平衡 | mean CPU / 平衡 |\n|---|---|---|---|\n");
    for (auto it = sums.constBegin(); it != sums.constEnd(); ++it)
        for (qsizetype i = 0; i < it->size(); ++i)
            std::printf("| %s | %s | %.2f | %.2f |\n", qPrintable(it.key()),
                        qPrintable(effort::choices().at(i)), it->at(i).size / it->at(i).count,
                        it->at(i).cpu / it->at(i).count);
    std::printf("\nruns off the ladder: %d\nload after: %s\n", failures, qPrintable(load()));
    return 0;
}
