// Probe time per file, CPU and wall: the marlinto-probe helper against ffprobe, through
// ConverterEngine::_probe_media on the same files (640x360 clips in several containers).
//   probe_time [rounds=20]
#include "core/engine/converter_engine.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

namespace {

double seconds_of(const timeval& t) {
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

// CPU seconds of this process, and of its children that have ended.
double own_cpu() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime);
}
double ended_children_cpu() {
    rusage usage{};
    // Counts only children that have ended and been waited for. A helper that is still running is
    // missing from this figure, which is why process_cpu() reads it from /proc.
    getrusage(RUSAGE_CHILDREN, &usage);
    return seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime);
}
// CPU seconds of a running process (the helper), from /proc.
double process_cpu(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    // No valid pid or no readable entry counts as zero CPU.
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return 0.0;
    const QByteArray text = stat.readAll();
    // The process name stands in parentheses and may itself hold spaces or ')', so the split
    // starts after the last ')' and the space behind it. Index 0 is then field 3 of the line,
    // which puts utime (14) at index 11 and stime (15) at index 12. Both are in clock ticks: at
    // 100 ticks a second, 25 ticks are 0.25 s.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    // utime and stime are fields 14 and 15 of the whole line, 12 and 13 after the name.
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) /
           double(sysconf(_SC_CLK_TCK));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Text that is not a number turns into 0 and is refused by the check below.
    const int rounds = argc > 1 ? QByteArray(argv[1]).toInt() : 20;
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    const QString ffprobe = QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
    QTemporaryDir dir;
    if (ffmpeg.isEmpty() || ffprobe.isEmpty() || !dir.isValid() || rounds <= 0)
        return 1;

    QStringList files;
    // ffmpeg picks the container and its default codecs from each file extension.
    for (const char* name : {"a.mp4", "b.mkv", "c.avi", "d.ts", "e.mov"}) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QProcess make;
        make.start(ffmpeg, {"-y", "-v", "error", "-f", "lavfi", "-i",
                            "testsrc=size=640x360:rate=25:duration=2", "-f", "lavfi", "-i",
                            "sine=sample_rate=44100:duration=2", path});
        if (!make.waitForFinished(120000) || make.exitCode() != 0)
            return 1;
        files << path;
    }
    // The divisor for all per-file means: 20 rounds of 5 files make 100 probes.
    const int probes = rounds * int(files.size());

    ConverterEngine with_helper(ffmpeg, ffprobe);
    with_helper.set_probe_helper(QStringLiteral(MARLINTO_PROBE_HELPER));
    QElapsedTimer clock;
    clock.start();
    // The first probe is timed apart from the rest, so that start-up cost does not raise the
    // per-file mean.
    double cpu = own_cpu();
    if (!with_helper._probe_media(files.first()).probed)
        return 1;
    const double start_wall = clock.nsecsElapsed() / 1e6;
    const qint64 pid = with_helper.probe_helper_pid();
    // The helper's CPU is taken whole, without a baseline, because all it has used so far belongs
    // to starting up and this first probe.
    const double start_cpu = (own_cpu() - cpu + process_cpu(pid)) * 1e3;

    // Read after the first probe, so the difference taken below leaves the start out. Both
    // readings use the same pid, so the figure holds only while that one process serves the whole
    // loop.
    const double helper_before = process_cpu(pid);
    cpu = own_cpu();
    clock.restart();
    for (int r = 0; r < rounds; ++r)
        for (const QString& file : files)
            if (!with_helper._probe_media(file).probed)
                return 1;
    const double helper_wall = clock.nsecsElapsed() / 1e6 / probes;
    const double engine_side = (own_cpu() - cpu) * 1e3 / probes;
    // /proc counts in whole ticks. At 100 ticks a second one tick is 10 ms, or 0.1 ms per file
    // over 100 probes, so few rounds give a coarse figure.
    const double helper_side = (process_cpu(pid) - helper_before) * 1e3 / probes;

    const ConverterEngine plain(ffmpeg, ffprobe);
    cpu = own_cpu();
    // The ffmpeg runs that made the clips are already in the children's total and have to be
    // subtracted.
    const double children = ended_children_cpu();
    clock.restart();
    for (int r = 0; r < rounds; ++r)
        for (const QString& file : files)
            if (!plain._probe_media(file).probed)
                return 1;
    const double ffprobe_wall = clock.nsecsElapsed() / 1e6 / probes;
    const double ffprobe_engine = (own_cpu() - cpu) * 1e3 / probes;
    // Each ffprobe has ended by the time its probe returns, so its CPU shows up in the children's
    // total, while own_cpu() covers the engine's side.
    const double ffprobe_child = (ended_children_cpu() - children) * 1e3 / probes;

    std::printf("%d probes (%d rounds of mp4, mkv, avi, ts, mov; 2 s 640x360 with audio)\n", probes,
                rounds);
    std::printf("  helper start (first probe)  wall %7.2f ms   CPU %7.2f ms\n", start_wall,
                start_cpu);
    std::printf(
        "  helper, per file            wall %7.2f ms   CPU %7.2f ms (helper %.2f + engine %.2f)\n",
        helper_wall, helper_side + engine_side, helper_side, engine_side);
    std::printf(
        "  ffprobe, per file           wall %7.2f ms   CPU %7.2f ms (ffprobe %.2f + engine %.2f)\n",
        ffprobe_wall, ffprobe_child + ffprobe_engine, ffprobe_child, ffprobe_engine);
    return 0;
}
