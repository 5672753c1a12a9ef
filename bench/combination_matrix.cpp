// The window's combination matrix through the engine (convert_batch, three at a time) and the
// real ffmpeg: how many convert, how many are refused before any encoder starts (with the
// message), how many fail (with the message).
//   combination_matrix [seconds]   clip length, 2 by default
#include "core/checks/task_check.h"
#include "core/engine/converter_engine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMap>
#include <QMutex>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// These lists are multiplied with each other in main, so one more entry adds many conversions: a
// new container alone brings 7 x 6 codec pairs, 6 x 4 sample rate rows, 10 speed, reverse and
// volume rows and 7 GIF rows, 83 in all.
const QStringList VIDEO_CONTAINERS = {"mp4",  "asf", "avi", "f4v", "flv", "m2t",
                                      "m2ts", "m4v", "mkv", "mov", "mts", "mxf",
                                      "ogv",  "ts",  "vob", "wmv", "wtv", "webm"};
const QStringList VIDEO_ITEMS = {"保持原编码", "H.264", "H.265", "VP8", "VP9", "MPEG4", "AV1"};
const QStringList SAMPLE_RATES = {"16000", "22050", "44100", "48000"};
const QStringList AUDIO_ITEMS = {"保持原编码", "AAC", "MP3", "Opus", "Vorbis", "FLAC"};
const QStringList AUDIO_OUTPUTS = {"mp3", "flac", "m4a", "ogg", "wav", "wma"};

// The settings panel's opening choices.
ConvertTask window_task(const QString& input, const QString& format, const QString& out_dir) {
    // Starts from the window's opening task, so a row differs from the defaults only in what the
    // caller changes afterwards.
    ConvertTask task = window_opening_task();
    task.file_path = input;
    task.output_dir = out_dir;
    task.output_format = format;
    return task;
}

// Runs ffmpeg to make one test input, overwriting an existing file and logging errors only. The
// wait has no time limit; a program that cannot be started gives false.
bool make(const QString& ffmpeg, const QStringList& args) {
    QProcess process;
    process.start(ffmpeg, QStringList{"-y", "-v", "error"} + args);
    return process.waitForFinished(-1) && process.exitCode() == 0;
}

// One combination. Its index in the list of rows is also its task id in the batch, and the label
// names it when it fails.
struct Row {
    QString label;
    ConvertTask task;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString seconds = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("2");
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    const QString ffprobe = QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
    QTemporaryDir dir;
    if (ffmpeg.isEmpty() || ffprobe.isEmpty() || !dir.isValid())
        return 1;
    // Three kinds of input: picture with audio, picture without audio, and an animated GIF. The
    // second shows whether the audio settings cope with an input that has no audio stream.
    const QString clip = dir.filePath("clip.mp4");
    const QString silent = dir.filePath("silent.mp4");
    const QString gif = dir.filePath("anim.gif");
    // The length goes into the filter text as it was typed, so a value ffmpeg cannot read makes
    // the first clip fail and ends the program with 1.
    const QString picture = "testsrc=size=320x240:rate=15:duration=" + seconds;
    if (!make(ffmpeg, {"-f", "lavfi", "-i", picture, "-f", "lavfi", "-i",
                       "sine=sample_rate=44100:duration=" + seconds, "-c:v", "libx264", "-pix_fmt",
                       "yuv420p", "-c:a", "aac", clip}) ||
        !make(ffmpeg,
              {"-f", "lavfi", "-i", picture, "-c:v", "libx264", "-pix_fmt", "yuv420p", silent}) ||
        !make(ffmpeg,
              {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=10:duration=" + seconds, gif}))
        return 1;

    QList<Row> rows;
    int n = 0;
    // Each call gives a new folder path, out1, out2 and so on. Many rows share input and format,
    // and without separate folders their outputs could meet under one name while three conversions
    // run at once.
    const auto out = [&] { return dir.filePath(QStringLiteral("out%1").arg(++n)); };
    for (const QString& format : VIDEO_CONTAINERS)
        for (const QString& video : VIDEO_ITEMS)
            for (const QString& audio : AUDIO_ITEMS) {
                ConvertTask task = window_task(clip, format, out());
                task.video_codec = video;
                task.audio_codec = audio;
                rows << Row{QStringLiteral("clip→%1 %2/%3").arg(format, video, audio), task};
            }
    // Every audio item at every offered sample rate (Opus takes only some of them).
    for (const QString& format : VIDEO_CONTAINERS)
        for (const QString& audio : AUDIO_ITEMS)
            for (const QString& rate : SAMPLE_RATES) {
                // The video codec stays at the opening choice here; only the audio item and the
                // rate vary.
                ConvertTask task = window_task(clip, format, out());
                task.audio_codec = audio;
                task.sample_rate = rate;
                rows << Row{QStringLiteral("clip→%1 %2 %3 Hz").arg(format, audio, rate), task};
            }
    // Speed, reverse and volume are tried with and without an audio stream: 2 inputs x 18
    // containers x 5 settings give 180 rows.
    for (const QString& input : {clip, silent}) {
        const QString kind = input == clip ? "clip" : "silent";
        for (const QString& format : VIDEO_CONTAINERS) {
            for (const char* speed : {"2x", "0.5x", "3x"}) {
                ConvertTask task = window_task(input, format, out());
                task.speed_change = speed;
                rows << Row{QStringLiteral("%1→%2 speed %3").arg(kind, format, speed), task};
            }
            ConvertTask reversed = window_task(input, format, out());
            reversed.reverse = true;
            rows << Row{QStringLiteral("%1→%2 reverse").arg(kind, format), reversed};
            ConvertTask louder = window_task(input, format, out());
            louder.volume = 1.5;
            rows << Row{QStringLiteral("%1→%2 volume 150%").arg(kind, format), louder};
        }
    }
    for (const QString& format : VIDEO_CONTAINERS)
        for (const QString& video : VIDEO_ITEMS) {
            ConvertTask task = window_task(gif, format, out());
            task.video_codec = video;
            rows << Row{QStringLiteral("gif→%1 %2").arg(format, video), task};
        }
    for (const QString& format : AUDIO_OUTPUTS) {
        rows << Row{"clip→" + format, window_task(clip, format, out())};
        for (const QString& rate : SAMPLE_RATES) {
            ConvertTask task = window_task(clip, format, out());
            task.sample_rate = rate;
            rows << Row{QStringLiteral("clip→%1 %2 Hz").arg(format, rate), task};
        }
    }
    for (const QString& input : {clip, gif}) {
        const QString kind = input == clip ? "clip" : "gif";
        rows << Row{kind + "→gif", window_task(input, "gif", out())};
        ConvertTask fast = window_task(input, "gif", out());
        // Speed and reverse are set together here, so this row tests the two combined on the way
        // to a GIF.
        fast.speed_change = "2x";
        fast.reverse = true;
        rows << Row{kind + "→gif 2x reversed", fast};
    }

    ConverterEngine engine(ffmpeg, ffprobe);
    QMutex mutex; // guards messages
    QMap<int, QString> messages;
    // Written under the same mutex as messages, so the two entries for an id stay in step.
    QMap<int, bool> succeeded;
    // A completion can also report ok as false; the row then counts as refused or failed by its
    // message, just as after an error.
    engine.set_callback("complete",
                        ConverterEngine::CompleteCallback(
                            [&](int id, bool ok, const QString&, const QString& message) {
                                QMutexLocker lock(&mutex);
                                succeeded[id] = ok;
                                messages[id] = message;
                            }));
    // If an id is reported through both callbacks, the later report overwrites the earlier one.
    engine.set_callback("error",
                        ConverterEngine::ErrorCallback([&](int id, const QString& message) {
                            QMutexLocker lock(&mutex);
                            succeeded[id] = false;
                            messages[id] = message;
                        }));
    ConverterEngine::TaskList tasks;
    // The row index serves as the id, so a result in the callbacks leads straight back to its row.
    for (int i = 0; i < rows.size(); ++i)
        tasks << std::make_pair(i, rows[i].task);
    QElapsedTimer timer;
    timer.start();
    // From here on the maps are read without the lock, which relies on no callback coming after
    // convert_batch has returned.
    engine.convert_batch(tasks);

    int converted = 0, refused = 0, failed = 0;
    QMap<QString, int> refusals;
    for (int i = 0; i < rows.size(); ++i) {
        // value() gives an empty text, and false for succeeded, when an id has no entry, so a row
        // that was never reported counts as failed and not as converted.
        const QString message = messages.value(i);
        if (succeeded.value(i)) {
            ++converted;
        } else if (!task_refusal(rows[i].task).isEmpty() && message == task_refusal(rows[i].task)) {
            // A row counts as refused only when its message is exactly the text task_refusal gives
            // for the same task. A task that should be refused but ends with another message, such
            // as ffmpeg's own error, lands among the failures.
            ++refused;
            refusals[message] += 1;
        } else {
            ++failed;
            // Line breaks become " | " so that each failure stays on one line. The cut to 300
            // characters comes first, so the printed text can be somewhat longer.
            std::printf("FAILED %s: %s\n", qPrintable(rows[i].label),
                        qPrintable(message.left(300).replace('\n', " | ")));
        }
    }
    // QMap runs through its keys in order, so the refusals come out sorted by message, each with
    // the number of rows that met it.
    for (auto it = refusals.cbegin(); it != refusals.cend(); ++it)
        std::printf("refused x%d: %s\n", it.value(), qPrintable(it.key()));
    // Each row falls into exactly one of the three counts, so they add up to the number of
    // combinations.
    std::printf("combinations %lld: converted %d, refused before start %d, failed %d (%.0f s)\n",
                static_cast<long long>(rows.size()), converted, refused, failed,
                timer.elapsed() / 1000.0);
    // Refusals do not affect the exit code: 0 means no row failed, 2 that at least one did, and 1
    // is kept for a setup that could not be made.
    return failed == 0 ? 0 : 2;
}
