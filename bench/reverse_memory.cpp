// Memory and time of reversing long clips: the engine's stretched reverse against the single
// reverse filter (where that fits in memory). Every encoder run goes through /usr/bin/time, so
// its peak resident size is exact; a task runs one encoder at a time, so the task's peak is the
// largest of its runs. The intermediates' disk use is sampled every 100 ms.
//
//   reverse_memory [--single-limit-mb N] [--busy] [WxH:seconds ...]
//   --busy adds moving noise to the test pattern, so the lossless intermediates are as large
//   as a camera's footage makes them.
//   default clips: 640x360:120 640x360:600 1280x720:30 1280x720:120 1280x720:600
#include "core/commands/segmented_reverse.h"
#include "core/engine/converter_engine.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <atomic>
#include <cstdio>
#include <limits>
#include <thread>

namespace {

// One WxH:seconds argument in numbers; 640x360:120 becomes 640, 360 and 120.
struct Clip {
    int width = 0;
    int height = 0;
    int seconds = 0;
};

// The wall time and disk peak are taken in this process, while the resident size, run count and
// run times come from the log that the wrapper script fills.
struct Measure {
    bool ok = false;
    double wall_s = 0.0;
    qint64 peak_rss_kb = 0;
    int runs = 0;
    double last_run_s = 0.0;   // the final encode
    double other_runs_s = 0.0; // the stretches
    qint64 peak_disk_bytes = 0;
};

// Blocks with no time limit. A program that can't start, crashes or exits with a non-zero code
// gives false; its error stream still reaches the terminal.
bool run(const QString& program, const QStringList& args) {
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, args);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

qint64 hidden_folders_size(const QString& folder) {
    qint64 total = 0;
    // Hidden is needed because the folders counted here begin with a dot, and the iterator would
    // otherwise not descend into them.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        // Only files below such a folder count, so the finished output next to it is left out of
        // the intermediates.
        if (it.filePath().contains(QLatin1String("/.marlinto-reverse-")))
            total += it.fileInfo().size();
    }
    return total;
}

// Runs one conversion with the wrapper in ffmpeg's place while a second thread samples the disk,
// then reads the log to split the encoder's time into the final run and the ones before it. The
// buffer limit is what tells the two ways of reversing apart: main passes the default for one and
// the largest qint64 for the other.
Measure reverse(const QString& wrapper, const QString& log, const QString& ffprobe,
                const QString& input, const QString& folder, qint64 buffer) {
    // The wrapper appends to the log, so lines left from an earlier conversion would be counted in
    // this one.
    QFile::remove(log);
    ConverterEngine engine(wrapper, ffprobe);
    engine.set_reverse_buffer_limit(buffer);
    ConvertTask task;
    task.file_path = input;
    task.output_dir = folder;
    task.output_format = QStringLiteral("mp4");
    task.video_codec = QStringLiteral("H.264"); // libx264 ultrafast
    task.reverse = true;

    // Shared by the two threads: this one sets done, and only the sampler writes peak_disk.
    std::atomic<bool> done{false};
    std::atomic<qint64> peak_disk{0};
    std::thread sampler([&] {
        while (!done.load()) {
            const qint64 now = hidden_folders_size(folder);
            if (now > peak_disk.load())
                peak_disk.store(now);
            // A peak that comes and goes between two samples is missed, so the disk figure is a
            // lower bound.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    QElapsedTimer clock;
    clock.start();
    const ConvertResult result = engine.convert_single(1, task);
    Measure m;
    // Read before the join, so that the sampler's last sleep of about 100 ms is not counted as
    // conversion time.
    m.wall_s = clock.elapsed() / 1000.0;
    // Must come before the join, which would otherwise wait forever. The join must come before the
    // return, because the sampler uses this function's locals by reference.
    done.store(true);
    sampler.join();
    m.ok = result.success;
    if (!m.ok)
        std::fprintf(stderr, "failed: %s\n", qPrintable(result.message));
    m.peak_disk_bytes = peak_disk.load();

    QFile file(log);
    if (file.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = file.readAll().split('\n');
        for (const QByteArray& line : lines) {
            // A run's line holds two fields, the peak in KiB and the elapsed seconds. When the
            // command fails, time also writes a sentence about its exit status, which has more
            // words and is skipped here.
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() != 2)
                continue;
            const qint64 rss = fields.at(0).toLongLong();
            const double seconds = fields.at(1).toDouble();
            m.peak_rss_kb = std::max(m.peak_rss_kb, rss);
            ++m.runs;
            // Each new line pushes the previous run's time into the sum, so the last line stays
            // apart. Runs of 3, 4 and 10 s leave other_runs_s at 0, 3 and then 7, and last_run_s
            // at 10. With a single run the sum stays 0.
            m.other_runs_s += m.last_run_s;
            m.last_run_s = seconds;
        }
    }
    // Frees the disk before the next conversion writes to the same folder.
    QFile::remove(result.output_path);
    return m;
}

// The stretches and the final run need not add up to the wall time, which also holds the engine's
// own work and its ffprobe calls; those don't go through the wrapper.
void print(const char* label, const Clip& clip, const Measure& m) {
    std::printf("%-7s %4dx%-4d %4d s  peak RSS %7.1f MB  wall %7.1f s  runs %3d  "
                "stretches %6.1f s  final %6.1f s  intermediates %7.1f MB%s\n",
                label, clip.width, clip.height, clip.seconds, m.peak_rss_kb / 1024.0, m.wall_s,
                m.runs, m.other_runs_s, m.last_run_s, m.peak_disk_bytes / 1048576.0,
                m.ok ? "" : "  FAILED");
    // Shows each result at once, even through a pipe, since the next clip can take minutes.
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    qint64 single_limit_mb = 6000;
    // Recognised only as the first argument and with a value after it, whereas --busy may stand
    // anywhere among the clips.
    if (args.size() >= 2 && args.first() == QLatin1String("--single-limit-mb")) {
        single_limit_mb = args.at(1).toLongLong();
        args = args.mid(2);
    }
    const bool busy = args.removeAll(QStringLiteral("--busy")) > 0;
    if (args.isEmpty())
        args = QStringList{"640x360:120", "640x360:600", "1280x720:30", "1280x720:120",
                           "1280x720:600"};

    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    const QString ffprobe = QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
    QTemporaryDir dir;
    if (ffmpeg.isEmpty() || ffprobe.isEmpty() || !QFile::exists("/usr/bin/time") ||
        !dir.isValid()) {
        std::fprintf(stderr, "needs ffmpeg, ffprobe and /usr/bin/time\n");
        return 1;
    }
    const QString log = dir.filePath(QStringLiteral("runs.log"));
    const QString wrapper = dir.filePath(QStringLiteral("ffmpeg"));
    {
        QFile script(wrapper);
        if (!script.open(QIODevice::WriteOnly))
            return 1;
        // exec replaces the shell, so no extra process stays around. -a adds one line per run, %M
        // is the peak resident size in KiB and %e the elapsed seconds. arg() replaces only
        // numbered places, so both survive it, and "$@" hands the engine's arguments on unchanged.
        script.write(
            QStringLiteral("#!/bin/sh\nexec /usr/bin/time -a -o '%1' -f '%M %e' '%2' \"$@\"\n")
                .arg(log, ffmpeg)
                .toUtf8());
        // Closing writes out the buffered text, and Linux refuses to execute a file that is still
        // open for writing.
        script.close();
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    }

    for (const QString& arg : args) {
        Clip clip;
        // Splits at both separators; an argument that doesn't give exactly three parts is passed
        // over without a message.
        const QStringList parts = arg.split(QRegularExpression(QStringLiteral("[x:]")));
        if (parts.size() != 3)
            continue;
        clip = {parts.at(0).toInt(), parts.at(1).toInt(), parts.at(2).toInt()};
        const QString input =
            dir.filePath(QStringLiteral("clip_%1.mp4").arg(arg).replace(':', '_'));
        // Calls the real ffmpeg rather than the wrapper, so making the clip leaves no line in the
        // log. With --busy the noise filter is chained to the test picture and changes from frame
        // to frame.
        if (!run(ffmpeg, {"-v",
                          "error",
                          "-y",
                          "-f",
                          "lavfi",
                          "-i",
                          QStringLiteral("testsrc=size=%1x%2:rate=30:duration=%3%4")
                              .arg(clip.width)
                              .arg(clip.height)
                              .arg(clip.seconds)
                              .arg(busy ? QStringLiteral(",noise=alls=20:allf=t") : QString()),
                          "-f",
                          "lavfi",
                          "-i",
                          QStringLiteral("sine=frequency=440:sample_rate=48000:duration=%1")
                              .arg(clip.seconds),
                          "-ac",
                          "2",
                          "-c:v",
                          "libx264",
                          "-preset",
                          "ultrafast",
                          "-pix_fmt",
                          "yuv420p",
                          "-c:a",
                          "aac",
                          input}))
            return 1;
        const QString folder = dir.filePath(QStringLiteral("out"));
        QDir().mkpath(folder);

        print("stretch", clip,
              reverse(wrapper, log, ffprobe, input, folder, DEFAULT_REVERSE_BUFFER_BYTES));
        // A yuv420p frame takes 1.5 bytes per pixel, at 30 frames a second. 640x360:600 needs
        // about 5933 MB and still runs under the default limit of 6000; 1280x720:600 needs about
        // 23730 MB and is skipped.
        const double single_mb = clip.width * clip.height * 1.5 * 30 * clip.seconds / 1048576.0;
        if (single_mb <= single_limit_mb)
            print(
                "single", clip,
                reverse(wrapper, log, ffprobe, input, folder, std::numeric_limits<qint64>::max()));
        else
            std::printf("single  %4dx%-4d %4d s  skipped: about %.0f MB of decoded frames\n",
                        clip.width, clip.height, clip.seconds, single_mb);
        // Keeps only one source clip on the disk at a time.
        QFile::remove(input);
    }
    return 0;
}
