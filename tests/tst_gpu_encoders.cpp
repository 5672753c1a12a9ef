// Honest GPU: a test encode decides whether NVENC really works (kept once per engine), and a
// conversion whose GPU encoder turns out unavailable converts again on the CPU. A fake ffmpeg
// plays the machine's NVENC (which a test machine seldom has); the input is real media.
#include "core/checks/failure_text.h"
#include "core/commands/command_builder.h"
#include "core/commands/route.h"
#include "core/engine/converter_engine.h"
#include "event_recorder.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QMutex>
#include <QTemporaryDir>
#include <QTest>
#include <thread>
#include <vector>

namespace {

// Every run of the fake appends its arguments, one per line, then "exists" or "new" for its
// output (the last argument), then "--".
const QString RECORD_RUN = QStringLiteral(
    "for out; do :; done\n"
    "{ for a in \"$@\"; do printf '%s\\n' \"$a\"; done\n"
    "  if [ -s \"$out\" ]; then echo exists; else echo new; fi; echo --; } >> '%1'\n");

QList<QStringList> recorded_runs(const QString& log) {
    QFile file(log);
    QList<QStringList> runs;
    if (!file.open(QIODevice::ReadOnly))
        return runs;
    QStringList run;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (line == QLatin1String("--")) {
            runs << run;
            run.clear();
        } else {
            run << line;
        }
    }
    return runs;
}

QString value_after(const QStringList& args, const QString& option) {
    const qsizetype i = args.indexOf(option);
    return i >= 0 && i + 1 < args.size() ? args.at(i + 1) : QString();
}

// The engine's diagnostic lines, caught while a test runs.
QMutex log_mutex; // guards log_lines
QStringList log_lines;
void catch_log(QtMsgType, const QMessageLogContext& context, const QString& text) {
    if (QLatin1String(context.category) == QLatin1String("core.converter_engine")) {
        QMutexLocker lock(&log_mutex);
        log_lines << text;
    }
}

} // namespace

class TestGpuEncoders : public QObject {
    Q_OBJECT

    QTemporaryDir media_;
    QString clip_;

private slots:
    void initTestCase() {
        if (test_support::ffmpeg().isEmpty() || test_support::ffprobe().isEmpty())
            QSKIP("ffmpeg and ffprobe are needed on PATH");
        QVERIFY(media_.isValid());
        clip_ = media_.filePath("clip.mp4");
        QVERIFY(test_support::make_clip(
            clip_, {.seconds = 2.0, .extra_output_args = {"-c:v", "libx264", "-c:a", "aac"}}));
    }

    void detect_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("h264");
        QTest::addColumn<bool>("hevc");
        QTest::newRow("both encode") << "exit 0" << true << true;
        QTest::newRow("no driver library")
            << "echo '[h264_nvenc @ 0x1] Cannot load libcuda.so.1' >&2; exit 1" << false << false;
        QTest::newRow("h264 only")
            << "case \"$*\" in *h264_nvenc*) exit 0 ;; esac\n"
               "echo '[hevc_nvenc @ 0x1] No capable devices found' >&2; exit 1"
            << true << false;
        QTest::newRow("hevc only")
            << "case \"$*\" in *hevc_nvenc*) exit 0 ;; esac; exit 1" << false << true;
        QTest::newRow("crashes") << "kill -SEGV $$" << false << false;
        QTest::newRow("hangs") << "exec sleep 30" << false << false;
    }

    void detect() {
        QFETCH(QString, script);
        QFETCH(bool, h264);
        QFETCH(bool, hevc);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString log = dir.filePath("runs");
        const QString fake = dir.filePath("ffmpeg");
        QVERIFY(test_support::write_script(fake, RECORD_RUN.arg(log) + script));
        ConverterEngine engine(fake, test_support::ffprobe());
        engine.set_probe_time_limits(500, 500);

        const GpuEncoders found = engine.detect_gpu_encoders();
        QCOMPARE(found.h264, h264);
        QCOMPARE(found.hevc, hevc);

        // One encode per encoder, of a synthetic picture into the null muxer.
        const QList<QStringList> runs = recorded_runs(log);
        QCOMPARE(runs.size(), 2);
        QCOMPARE(value_after(runs.at(0), "-c:v"), QStringLiteral("h264_nvenc"));
        QCOMPARE(value_after(runs.at(1), "-c:v"), QStringLiteral("hevc_nvenc"));
        for (const QStringList& run : runs) {
            QCOMPARE(value_after(run, "-f"), QStringLiteral("lavfi"));
            QCOMPARE(run.mid(run.size() - 3), (QStringList{"null", "-", "new"}));
        }

        // Kept: asked again, from three threads at once, nothing runs again.
        std::vector<std::thread> threads;
        std::atomic<int> same{0};
        for (int i = 0; i < 3; ++i)
            threads.emplace_back([&] {
                const GpuEncoders again = engine.detect_gpu_encoders();
                if (again.h264 == h264 && again.hevc == hevc)
                    ++same;
            });
        for (std::thread& thread : threads)
            thread.join();
        QCOMPARE(same.load(), 3);
        QCOMPARE(recorded_runs(log).size(), 2);
    }

    // The GPU encode fails with the fake's stderr; the CPU encoders succeed unless told.
    void cpu_fallback_data() {
        QTest::addColumn<QString>("codec");
        QTest::addColumn<QString>("gpu_failure");
        QTest::addColumn<bool>("cpu_fails");
        QTest::addColumn<QStringList>("encoders"); // -c:v of each run, in order
        QTest::addColumn<bool>("success");
        QTest::newRow("H.264: no capable device, the CPU converts")
            << "H.264"
            << "[h264_nvenc @ 0x5] OpenEncodeSessionEx failed: unsupported device (2): (no details)"
            << false << QStringList{"h264_nvenc", "libx264"} << true;
        QTest::newRow("H.265: no driver library, the CPU converts")
            << "H.265"
            << "[hevc_nvenc @ 0x5] Cannot load libcuda.so.1" << false
            << QStringList{"hevc_nvenc", "libx265"} << true;
        QTest::newRow("another cause is not retried")
            << "H.264"
            << "clip.mp4: Invalid data found when processing input" << false
            << QStringList{"h264_nvenc"} << false;
        QTest::newRow("the CPU run fails too: one error")
            << "H.264"
            << "[h264_nvenc @ 0x5] No capable devices found" << true
            << QStringList{"h264_nvenc", "libx264"} << false;
    }

    void cpu_fallback() {
        QFETCH(QString, codec);
        QFETCH(QString, gpu_failure);
        QFETCH(bool, cpu_fails);
        QFETCH(QStringList, encoders);
        QFETCH(bool, success);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString log = dir.filePath("runs");
        const QString fake = dir.filePath("ffmpeg");
        // The GPU run gets halfway (1 s of 2 s) and leaves a partial file before it fails;
        // the CPU run starts from the beginning again.
        QVERIFY(test_support::write_script(
            fake, RECORD_RUN.arg(log) +
                      QStringLiteral(
                          "case \"$*\" in\n"
                          "  *_nvenc*) echo partial > \"$out\"\n"
                          "    echo 'frame=5 time=00:00:01.00 speed=1x' >&2\n"
                          "    sleep 0.5; echo '%1' >&2; echo 'Conversion failed!' >&2; exit 1 ;;\n"
                          "esac\n"
                          "echo 'frame=1 time=00:00:00.20 speed=1x' >&2; sleep 0.5\n"
                          "%2\n"
                          "%3\n"
                          "echo 'frame=9 time=00:00:02.00 speed=1x' >&2\n")
                          .arg(gpu_failure, cpu_fails ? QStringLiteral("echo 'Error while "
                                                                       "filtering' >&2; exit 1")
                                                      : QString(),
                               test_support::write_playable())));
        ConverterEngine engine(fake, test_support::ffprobe());
        EventRecorder events(engine);
        ConvertTask task = test_support::window_task("mp4");
        task.file_path = clip_;
        task.output_dir = dir.path();
        task.video_codec = codec;
        task.gpu_accel = true;

        QLoggingCategory::setFilterRules(QStringLiteral("core.converter_engine.info=true"));
        log_lines.clear();
        const QtMessageHandler previous = qInstallMessageHandler(catch_log);
        const ConvertResult result = engine.convert_single(7, task);
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());

        QCOMPARE(result.success, success);
        const QList<QStringList> runs = recorded_runs(log);
        QCOMPARE(runs.size(), encoders.size());
        for (int i = 0; i < runs.size(); ++i) {
            QCOMPARE(value_after(runs.at(i), "-c:v"), encoders.at(i));
            QCOMPARE(runs.at(i).last(), QStringLiteral("new")); // no partial file is reused
        }
        if (runs.size() == 2) {
            // The CPU run is the very command of the same task with the GPU off.
            ConvertTask cpu = task;
            cpu.gpu_accel = false;
            const QString output = runs.at(1).at(runs.at(1).size() - 2);
            const QStringList expected = route_command(Route::Video, cpu, fake, clip_, output,
                                                       engine._probe_media(clip_))
                                             .command;
            QCOMPARE(runs.at(1).mid(0, runs.at(1).size() - 1), expected.mid(1));
            const QStringList retry_lines = log_lines.filter(QStringLiteral("改用CPU"));
            QCOMPARE(retry_lines.size(), 1);
        } else {
            QVERIFY(log_lines.filter(QStringLiteral("改用CPU")).isEmpty());
        }

        // One ending, and progress that never goes back, though the GPU run got to 50 %.
        const QList<EventRecorder::Event> endings = events.endings(7);
        QCOMPARE(endings.size(), 1);
        QCOMPARE(endings.first().kind,
                 success ? QStringLiteral("complete") : QStringLiteral("error"));
        const QList<int> percents = events.percents(7);
        QVERIFY(percents.contains(50));
        for (int i = 1; i < percents.size(); ++i)
            QVERIFY2(
                percents.at(i) >= percents.at(i - 1),
                qPrintable(
                    QStringLiteral("%1 after %2").arg(percents.at(i)).arg(percents.at(i - 1))));
        if (success) {
            QCOMPARE(percents.last(), 100);
            QVERIFY(QFile::exists(result.output_path));
        } else {
            // Neither a result nor the hidden partial file is left.
            QCOMPARE(QDir(dir.path()).entryList({"*_converted*"}, QDir::Files | QDir::Hidden),
                     QStringList());
        }
    }
};

QTEST_GUILESS_MAIN(TestGpuEncoders)
#include "tst_gpu_encoders.moc"
