// Wall time of a batch through convert_batch against the very same ffmpeg commands (from the
// builders) run directly three at a time: 24 clips of 2 s and 9 clips of 20 s, 640x360 with
// audio, to mp4 with H.264 and AAC. Runs alternate between the two ways; the median counts.
//   batch_throughput [repeats=3] [--ffprobe]   (--ffprobe: the engine probes with ffprobe)
#include "bench_support.h"
#include "core/commands/command_builder.h"
#include "core/engine/converter_engine.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

using bench::run_directly;

// Three workers take the commands in list order, as the engine's pool does.
bool run_three_at_a_time(const QList<QStringList>& commands) {
    // The workers share this one index: each next++ hands out a different number, so no command
    // runs twice. With 24 commands the three workers each draw one number past the end (24, 25 and
    // 26) and stop there.
    std::atomic<int> next{0};
    // A failed command only clears this flag; the remaining commands still run.
    std::atomic<bool> ok{true};
    std::vector<std::thread> workers;
    for (int w = 0; w < ConverterEngine::MAX_PARALLEL; ++w)
        workers.emplace_back([&] {
            for (int i = next++; i < commands.size(); i = next++)
                if (!run_directly(commands.at(i)))
                    ok = false;
        });
    // The threads use next, ok and commands by reference, so they must all have ended before this
    // function returns.
    for (std::thread& worker : workers)
        worker.join();
    return ok;
}

// The clips are named clip0.mp4, clip1.mp4 and so on, so the pattern leaves them in place for the
// next round.
void remove_outputs(const QString& folder) {
    for (const QString& name : QDir(folder).entryList({"*_converted*"}, QDir::Files))
        QFile::remove(QDir(folder).filePath(name));
}

// Takes a copy, so sorting leaves the caller's list in run order. An even count gives the upper of
// the two middle values: of four it returns index 2, the third smallest. An empty list would make
// at() throw; main keeps repeats at 1 or more.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

struct Set {
    const char* name;
    int clips;
    int seconds;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool use_ffprobe = args.contains(QStringLiteral("--ffprobe"));
    int repeats = 3;
    // toInt gives 0 for text that is not a number, so --ffprobe has no effect here. Of several
    // positive numbers the last one counts.
    for (const QString& arg : args.mid(1))
        if (arg.toInt() > 0)
            repeats = arg.toInt();
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    const QString ffprobe = QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
    QTemporaryDir dir;
    if (ffmpeg.isEmpty() || ffprobe.isEmpty() || !dir.isValid())
        return 1;

    ConverterEngine engine(ffmpeg, ffprobe);
    if (!use_ffprobe)
        engine.set_probe_helper(QStringLiteral(MARLINTO_PROBE_HELPER));
    std::printf("engine probes with %s\n", use_ffprobe ? "ffprobe" : "marlinto-probe");

    for (const Set& set : {Set{"24 clips of 2 s", 24, 2}, Set{"9 clips of 20 s", 9, 20}}) {
        // Each set has its own folder, 2 or 20, because both name their clips from clip0.mp4 on.
        const QString folder = dir.filePath(QString::number(set.seconds));
        QDir().mkpath(folder);
        ConverterEngine::TaskList tasks;
        QList<QStringList> commands;
        for (int i = 0; i < set.clips; ++i) {
            const QString input = QDir(folder).filePath(QStringLiteral("clip%1.mp4").arg(i));
            const QString seconds = QString::number(set.seconds);
            if (!run_directly({ffmpeg, "-y", "-f", "lavfi", "-i",
                               "testsrc=size=640x360:rate=25:duration=" + seconds, "-f", "lavfi",
                               "-i", "sine=frequency=440:sample_rate=44100:duration=" + seconds,
                               "-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac", input}))
                return 1;
            ConvertTask task;
            task.file_path = input;
            task.output_format = QStringLiteral("mp4");
            task.video_codec = QStringLiteral("H.264");
            task.audio_codec = QStringLiteral("AAC");
            tasks.append({i, task});
            // The path and the probe are taken from the engine before any clock starts, so the
            // time of the direct runs contains no probing.
            const QString output = engine._generate_output_path(task);
            commands << build_video_command(task, ffmpeg, input, output, engine._probe_media(input))
                            .command;
        }

        std::vector<double> direct_s, engine_s;
        for (int r = 0; r < repeats; ++r) {
            remove_outputs(folder);
            QElapsedTimer clock;
            clock.start();
            if (!run_three_at_a_time(commands))
                return 1;
            direct_s.push_back(clock.nsecsElapsed() / 1e9);

            remove_outputs(folder);
            // The callback refers to this round's counter, so it is set again before each batch.
            // Being atomic, the counter can take errors reported from more than one thread.
            std::atomic<int> failed{0};
            engine.set_callback(
                QStringLiteral("error"),
                ConverterEngine::ErrorCallback([&](int, const QString&) { ++failed; }));
            clock.restart();
            // The clock and the counter are read straight after this call, which relies on
            // convert_batch returning only once the whole batch has ended.
            engine.convert_batch(tasks);
            engine_s.push_back(clock.nsecsElapsed() / 1e9);
            if (failed > 0)
                return 1;
        }
        remove_outputs(folder);
        const double direct = median(direct_s);
        const double batch = median(engine_s);
        // A ratio above 1 means the engine took longer: 10.0 s direct and 10.5 s through
        // convert_batch print 1.050.
        std::printf("%-16s direct %7.2f s   convert_batch %7.2f s   ratio %.3f  (median of %d)\n",
                    set.name, direct, batch, batch / direct, repeats);
    }
    return 0;
}
