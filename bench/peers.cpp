// marlinto-cli at each 编码速度 against HandBrakeCLI at its defaults on three 8 s clips: a
// grainy 720p camera-like clip, a clean screen-recording-like one and a 4:3 SD one. Per run:
// wall time (one file alone), size and SSIM against the source; then each batch's wall time,
// marlinto-cli three files at once (its default), HandBrakeCLI one at a time (as it runs).
// H.264 at quality 中 against HandBrake's default preset. HandBrakeCLI missing: its rows are
// skipped, and the bench says so.
//   peers [seconds=8] [--keep FOLDER]
#include "core/commands/effort.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

namespace {

struct Clip {
    QString name;
    QString source; // lavfi graph
    QString path;
    int width;
    int height;
};

struct Run {
    double seconds = -1.0;
    qint64 bytes = 0;
    double ssim = 0.0;
};

// Runs a program to its end; false when it cannot start or ends badly.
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

double timed(const QString& program, const QStringList& arguments) {
    QElapsedTimer clock;
    clock.start();
    if (!run(program, arguments))
        return -1.0;
    return clock.nsecsElapsed() / 1e9;
}

// SSIM of output against the source, the output scaled back to the source's size.
double ssim(const QString& output, const Clip& clip) {
    QString text;
    const QString graph =
        QStringLiteral("[0:v]scale=%1:%2:flags=bicubic,setpts=PTS-STARTPTS[a];"
                       "[1:v]setpts=PTS-STARTPTS[b];[a][b]ssim")
            .arg(clip.width)
            .arg(clip.height);
    run("ffmpeg", {"-hide_banner", "-nostats", "-i", output, "-i", clip.path, "-lavfi", graph,
                   "-f", "null", "-"},
        &text);
    static const QRegularExpression all(QStringLiteral("All:([0-9.]+)"));
    QRegularExpressionMatch last;
    for (auto it = all.globalMatch(text); it.hasNext();)
        last = it.next();
    return last.hasMatch() ? last.captured(1).toDouble() : 0.0;
}

QString load() {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}

QStringList marlinto_options(const QString& effort, const QString& folder, int jobs) {
    return {"-q", "-j", QString::number(jobs), "--format", "mp4", "--video-codec", "h264",
            "--quality", "medium", "--effort", effort, "--output-dir", folder};
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString keep;
    if (const qsizetype at = args.indexOf("--keep"); at >= 0 && at + 1 < args.size()) {
        keep = args.at(at + 1);
        args.erase(args.begin() + at, args.begin() + at + 2);
    }
    const int seconds = args.isEmpty() ? 8 : std::max(1, args.first().toInt());
    const QString cli = QStringLiteral(MARLINTO_CLI);
    const QString handbrake = QStandardPaths::findExecutable(QStringLiteral("HandBrakeCLI"));
    QTemporaryDir temporary;
    const QString root = keep.isEmpty() ? temporary.path() : keep;
    QDir().mkpath(root);
    std::printf("load before: %s\n", qPrintable(load()));
    if (handbrake.isEmpty())
        std::printf("HandBrakeCLI not found: its rows are skipped\n");

    const QString length = QString::number(seconds);
    QList<Clip> clips = {
        {"grainy 720p", "testsrc2=size=1280x720:rate=30:duration=" + length +
                            ",noise=alls=12:allf=t+u", {}, 1280, 720},
        {"screen 720p", "testsrc=size=1280x720:rate=30:duration=" + length, {}, 1280, 720},
        {"SD 4:3", "testsrc2=size=640x480:rate=25:duration=" + length + ",noise=alls=6:allf=t",
         {}, 640, 480},
    };
    QStringList sources;
    for (int i = 0; i < clips.size(); ++i) {
        Clip& clip = clips[i];
        clip.path = QDir(root).filePath(QStringLiteral("clip%1.mkv").arg(i));
        // Near-lossless sources with a tone, as a camera file has sound. The sound is PCM:
        // an AAC encoder's delay would start the picture late, and an output that starts it at
        // 0 then holds one frame more, which shifts every frame the SSIM compares.
        if (!run("ffmpeg", {"-y", "-v", "error", "-f", "lavfi", "-i", clip.source, "-f", "lavfi",
                            "-i", "sine=frequency=440:duration=" + length, "-c:v", "libx264",
                            "-preset", "ultrafast", "-crf", "8", "-c:a", "pcm_s16le",
                            "-shortest", clip.path})) {
            std::fprintf(stderr, "cannot make %s\n", qPrintable(clip.name));
            return 1;
        }
        sources << clip.path;
    }

    struct Way {
        QString name;
        QList<Run> runs;
        double batch = -1.0;
    };
    QList<Way> ways;
    for (const QString& effort : effort::choices()) {
        Way way{QStringLiteral("marlinto %1").arg(effort), {}, -1.0};
        const QString folder = QDir(root).filePath("m" + QString::number(ways.size()));
        QDir().mkpath(folder);
        for (const Clip& clip : clips) {
            Run one;
            one.seconds = timed(cli, marlinto_options(effort, folder, 1) << clip.path);
            const QString out = QDir(folder).filePath(QFileInfo(clip.path).completeBaseName() +
                                                      "_converted.mp4");
            one.bytes = QFileInfo(out).size();
            way.runs << one;
            QFile::remove(out);
        }
        way.batch = timed(cli, marlinto_options(effort, folder, 3) + sources);
        for (int i = 0; i < clips.size(); ++i) {
            const QString out = QDir(folder).filePath(
                QFileInfo(clips.at(i).path).completeBaseName() + "_converted.mp4");
            way.runs[i].ssim = ssim(out, clips.at(i));
        }
        ways << way;
    }
    if (!handbrake.isEmpty()) {
        Way way{QStringLiteral("HandBrakeCLI default"), {}, -1.0};
        const QString folder = QDir(root).filePath("hb");
        QDir().mkpath(folder);
        QElapsedTimer batch;
        batch.start();
        for (const Clip& clip : clips) {
            const QString out = QDir(folder).filePath(QFileInfo(clip.path).completeBaseName() + ".mp4");
            Run one;
            one.seconds = timed(handbrake, {"-i", clip.path, "-o", out});
            one.bytes = QFileInfo(out).size();
            way.runs << one;
        }
        way.batch = batch.nsecsElapsed() / 1e9; // one at a time: the runs end to end
        for (int i = 0; i < clips.size(); ++i)
            way.runs[i].ssim = ssim(
                QDir(folder).filePath(QFileInfo(clips.at(i).path).completeBaseName() + ".mp4"),
                clips.at(i));
        ways << way;
    }

    const Way* peer = handbrake.isEmpty() ? nullptr : &ways.last();
    std::printf("\n| way | clip | time s | size MB | SSIM | time / peer | size / peer | SSIM - peer |\n");
    std::printf("|---|---|---|---|---|---|---|---|\n");
    for (const Way& way : ways) {
        for (int i = 0; i < clips.size(); ++i) {
            const Run& r = way.runs.at(i);
            std::printf("| %s | %s | %.1f | %.2f | %.4f |", qPrintable(way.name),
                        qPrintable(clips.at(i).name), r.seconds, r.bytes / 1e6, r.ssim);
            if (peer) {
                const Run& p = peer->runs.at(i);
                std::printf(" %.2f | %.2f | %+.4f |\n", r.seconds / p.seconds,
                            double(r.bytes) / double(p.bytes), r.ssim - p.ssim);
            } else {
                std::printf(" - | - | - |\n");
            }
        }
    }
    std::printf("\n| way | batch wall s | total MB | mean SSIM | batch / peer | size / peer |\n");
    std::printf("|---|---|---|---|---|---|\n");
    for (const Way& way : ways) {
        qint64 bytes = 0;
        double ssim_sum = 0.0;
        for (const Run& r : way.runs) {
            bytes += r.bytes;
            ssim_sum += r.ssim;
        }
        std::printf("| %s | %.1f | %.2f | %.4f |", qPrintable(way.name), way.batch, bytes / 1e6,
                    ssim_sum / way.runs.size());
        if (peer) {
            qint64 peer_bytes = 0;
            for (const Run& r : peer->runs)
                peer_bytes += r.bytes;
            std::printf(" %.2f | %.2f |\n", way.batch / peer->batch, double(bytes) / peer_bytes);
        } else {
            std::printf(" - | - |\n");
        }
    }
    std::printf("\nload after: %s\n", qPrintable(load()));
    return 0;
}
