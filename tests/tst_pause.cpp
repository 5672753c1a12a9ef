// Pausing the engine: a paused encoder is suspended (no CPU time, state 'T'), goes on after
// resume, can still be stopped; a paused batch starts no waiting task. And the stages a task
// reports beside its percentage.
#include "core/commands/segmented_reverse.h"
#include "core/engine/converter_engine.h"
#include "core/engine/encoder_run.h"
#include "core/engine/pause_board.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <unistd.h>

namespace {

using test_support::proc_stat;
using test_support::ProcStat;

// Stages as the engine reports them, from whatever thread.
class StageRecorder {
public:
    // The callback captures this, so the recorder has to stay alive for as long as the engine may
    // report. Tests declare it after the engine and before the batch, so a batch still running
    // when a test returns early is destroyed first.
    explicit StageRecorder(ConverterEngine& engine) {
        engine.set_callback(QStringLiteral("stage"),
                            ConverterEngine::StageCallback([this](int, const TaskStage& stage) {
                                QMutexLocker lock(&mutex_);
                                stages_ << stage;
                            }));
    }
    // Hands out a copy made under the lock, so a test can walk the list while tasks go on
    // appending.
    QList<TaskStage> all() const {
        QMutexLocker lock(&mutex_);
        return stages_;
    }

private:
    mutable QMutex mutex_; // guards stages_
    QList<TaskStage> stages_;
};

// An encode that runs far longer than the test, on its own thread, answering to its own pause
// board and stop; a test that ends early still stops and joins it. The run is made on that
// thread, as the engine makes its runs on the thread that runs them: its process lives there.
class LongRun {
public:
    // The hooks are filled in before the thread starts, because the runner reads them without a
    // lock. The output path is captured by value, since the caller's string may be gone by the
    // time the thread uses it.
    explicit LongRun(const QString& output) {
        hooks_.progress = [](int, const QString&) {};
        hooks_.pause = &board;
        hooks_.stop = stop_.get_token();
        runner_ = std::thread([this, output] {
            EncoderRun run({test_support::ffmpeg(), "-y", "-f", "lavfi", "-i",
                            "testsrc=size=320x240:rate=25:duration=3600", "-c:v", "mpeg4",
                            "-threads", "1", output},
                           output);
            // Publishes a pointer to an object on this thread's stack. It is valid only until the
            // lambda returns, so it has to be taken back before that.
            run_.store(&run);
            result_ = run.run(hooks_, 1.0, 3600.0);
            // Waits for a caller that is using the run right now, then clears the pointer. Later
            // callers find null, so the run can be destroyed once the lock is released.
            const std::lock_guard<std::mutex> lock(leaving_);
            run_.store(nullptr);
        });
    }
    ~LongRun() { finish(); }
    LongRun(const LongRun&) = delete;
    LongRun& operator=(const LongRun&) = delete;

    // The encoder's process id, 0 while none runs.
    qint64 process_id() {
        // Held across both the load and the call: with the load alone, the runner could destroy
        // the run between the null check and its use.
        const std::lock_guard<std::mutex> lock(leaving_);
        EncoderRun* run = run_.load();
        return run ? run->process_id() : 0;
    }
    void pause() {
        const std::lock_guard<std::mutex> lock(leaving_);
        if (EncoderRun* run = run_.load())
            run->pause();
    }
    void resume() {
        const std::lock_guard<std::mutex> lock(leaving_);
        if (EncoderRun* run = run_.load())
            run->resume();
    }
    // Can be called repeatedly: a test calls it for the result and the destructor calls it again,
    // when the thread is no longer joinable and the stored result is simply returned. Without the
    // join, destroying a running std::thread would terminate the program.
    std::pair<bool, QString> finish() {
        stop_.request_stop();
        if (runner_.joinable())
            runner_.join();
        return result_;
    }

    PauseBoard board;

private:
    std::atomic<EncoderRun*> run_{nullptr}; // the runner thread's run while it exists
    std::mutex leaving_; // held while the run is used from here, so it is not destroyed then
    std::stop_source stop_;
    EncoderRunHooks hooks_;
    // Written by the runner and read only after the join, which is why it needs no lock.
    std::pair<bool, QString> result_;
    std::thread runner_;
};

} // namespace

class TestPause : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void paused_encoder_takes_no_cpu_time_and_goes_on_after_resume();
    void paused_encoder_can_be_stopped();
    void paused_batch_starts_no_waiting_task();
    void stop_reaches_tasks_held_by_a_pause();
    void stages_of_a_reverse_in_stretches();

private:
    QString clip(const QString& name, double seconds);

    // Shared by all tests, so each uses file names of its own; the directory is removed with the
    // test object.
    QTemporaryDir dir_;
};

void TestPause::initTestCase() {
    // A skip here skips every test in the class, not just this function.
    if (test_support::ffmpeg().isEmpty() || test_support::ffprobe().isEmpty())
        QSKIP("ffmpeg and ffprobe are needed on PATH");
    QVERIFY(dir_.isValid());
}

// Returns an empty string when the clip could not be made, which callers check before going on.
QString TestPause::clip(const QString& name, double seconds) {
    const QString path = dir_.filePath(name);
    test_support::ClipOptions options;
    options.seconds = seconds;
    return test_support::make_clip(path, options) ? path : QString();
}

void TestPause::paused_encoder_takes_no_cpu_time_and_goes_on_after_resume() {
    LongRun long_run(dir_.filePath("long.mkv"));
    PauseBoard& board = long_run.board;

    QTRY_VERIFY_WITH_TIMEOUT(long_run.process_id() > 0, 10000);
    const qint64 pid = long_run.process_id();
    // Some CPU time must be on the clock first; an encoder that never got going would also show an
    // unchanged count during the pause.
    QTRY_VERIFY_WITH_TIMEOUT(proc_stat(pid).cpu_ticks > 0, 10000);

    board.pause();
    QVERIFY(board.paused());
    QTRY_COMPARE_WITH_TIMEOUT(proc_stat(pid).state, 'T', 5000);
    // Read only once state 'T' is seen, since the encoder may still use time between the pause
    // request and the actual stop.
    const qint64 paused_at = proc_stat(pid).cpu_ticks;
    QThread::msleep(1200);
    const ProcStat still = proc_stat(pid);
    QCOMPARE(still.state, 'T');
    // Exact equality is meant: a suspended process gains no ticks. At the usual 100 ticks a
    // second, a busy single-threaded encoder would have gained about 120 in 1.2 s.
    QCOMPARE(still.cpu_ticks, paused_at);

    board.resume();
    QTRY_VERIFY_WITH_TIMEOUT(proc_stat(pid).cpu_ticks > paused_at, 10000);
    qInfo("CPU ticks: %lld when paused, %lld after 1.2 s paused, %lld after resume",
          paused_at, still.cpu_ticks, proc_stat(pid).cpu_ticks);
    // Compared against 'T' alone, because a process that is running again may be caught either
    // running or sleeping.
    QVERIFY(proc_stat(pid).state != 'T');

    // The run's own switches do the same.
    long_run.pause();
    QTRY_COMPARE_WITH_TIMEOUT(proc_stat(pid).state, 'T', 5000);
    long_run.resume();
    QTRY_VERIFY_WITH_TIMEOUT(proc_stat(pid).state != 'T', 5000);

    QCOMPARE(long_run.finish().first, false);
    QVERIFY(test_support::process_gone(pid));
}

void TestPause::paused_encoder_can_be_stopped() {
    const QString output = dir_.filePath("stopped.mkv");
    LongRun long_run(output);
    QTRY_VERIFY_WITH_TIMEOUT(long_run.process_id() > 0, 10000);
    const qint64 pid = long_run.process_id();
    // Waits for bytes on disk, so that the later check for a missing file shows a partial output
    // was removed, not that none was ever written.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(output).size() > 0, 10000);
    long_run.board.pause();
    QTRY_COMPARE_WITH_TIMEOUT(proc_stat(pid).state, 'T', 5000);

    const std::pair<bool, QString> result = long_run.finish(); // stopped while still paused
    QCOMPARE(result.first, false);
    QCOMPARE(result.second, QStringLiteral("转换已取消"));
    QVERIFY(test_support::process_gone(pid));
    QVERIFY(!QFileInfo::exists(output));
    QVERIFY(long_run.board.paused()); // a stop ends runs, not the pause
}

void TestPause::paused_batch_starts_no_waiting_task() {
    const QString input = clip("waiting.mp4", 1.0);
    QVERIFY(!input.isEmpty());
    const QString out = dir_.filePath("waiting_out");
    ConverterEngine engine(test_support::ffmpeg(), test_support::ffprobe());
    StageRecorder stages(engine);
    // Paused before the batch starts; the other way round, the task could be taken up before the
    // pause arrives.
    engine.pause();
    QVERIFY(engine.paused());
    const ConvertTask task = test_support::window_task("mkv", [&](ConvertTask& t) {
        t.file_path = input;
        t.output_dir = out;
    });
    // Declared before the batch, whose completion callback holds a reference to it.
    std::atomic<bool> finished{false};
    const std::unique_ptr<BatchHandle> batch =
        engine.start_batch({{1, task}}, 1, [&finished] { finished = true; });

    // That nothing happens cannot be polled for, so a fixed wait gives a wrongly started task time
    // to show itself.
    QThread::msleep(1500);
    QVERIFY(!finished);
    QCOMPARE(stages.all().size(), 0); // the task was never taken up
    QCOMPARE(test_support::children_named(::getpid(), "ffmpeg"), QList<qint64>());
    QVERIFY(!QFileInfo::exists(out) || QDir(out).isEmpty());

    // Resuming through the batch handle lifts the pause that was set on the engine, as the next
    // line checks.
    batch->resume();
    QVERIFY(!engine.paused());
    batch->wait();
    QVERIFY(finished);
    QCOMPARE(QDir(out).entryList(QDir::Files), QStringList{"waiting_converted.mkv"});
    QVERIFY(!stages.all().isEmpty());
    QCOMPARE(stages.all().first().kind, TaskStage::Kind::Preparing);
}

void TestPause::stop_reaches_tasks_held_by_a_pause() {
    const QString input = clip("held.mp4", 1.0);
    QVERIFY(!input.isEmpty());
    const QString out = dir_.filePath("held_out");
    ConverterEngine engine(test_support::ffmpeg(), test_support::ffprobe());
    QMutex mutex;
    QStringList errors; // guarded by mutex
    engine.set_callback(QStringLiteral("error"),
                        ConverterEngine::ErrorCallback([&](int, const QString& text) {
                            QMutexLocker lock(&mutex);
                            errors << text;
                        }));
    engine.pause();
    const ConvertTask task = test_support::window_task("mkv", [&](ConvertTask& t) {
        t.file_path = input;
        t.output_dir = out;
    });
    const std::unique_ptr<BatchHandle> batch = engine.start_batch({{1, task}, {2, task}}, 1);
    // Gives the batch time to run into the pause, so the cancel meets tasks that are already held.
    QThread::msleep(300);
    batch->cancel();
    batch->wait(); // returns although the pause was never lifted
    QMutexLocker lock(&mutex);
    // One message per task: the cancel is reported for both, although neither was allowed to
    // start.
    QCOMPARE(errors, (QStringList{"转换已取消", "转换已取消"}));
    QVERIFY(!QFileInfo::exists(out) || QDir(out).isEmpty());
}

void TestPause::stages_of_a_reverse_in_stretches() {
    const QString input = clip("reverse.mkv", 3.0);
    QVERIFY(!input.isEmpty());
    constexpr qint64 tiny_buffer = 90000;
    ConverterEngine engine(test_support::ffmpeg(), test_support::ffprobe());
    engine.set_reverse_buffer_limit(tiny_buffer);
    // Planned from the same input and limit as the engine's own run, so the expected count follows
    // the planner and is not fixed here.
    const qsizetype stretches =
        plan_reverse_segments(engine._probe_media(input), {true, true}, tiny_buffer).size();
    // With three or more, at least one stretch is neither the first nor the last.
    QVERIFY2(stretches >= 3, qPrintable(QString::number(stretches)));
    qInfo("%lld stretches", qlonglong(stretches));
    StageRecorder stages(engine);
    const ConvertResult result = engine.convert_single(
        1, test_support::window_task("mkv", [&](ConvertTask& t) {
            t.file_path = input;
            t.reverse = true;
            t.output_dir = dir_.filePath("reverse_out");
        }));
    QVERIFY2(result.success, qPrintable(result.message));

    const QList<TaskStage> all = stages.all();
    QVERIFY(!all.isEmpty());
    QCOMPARE(all.first().kind, TaskStage::Kind::Preparing);
    QCOMPARE(all.first().percent, -1);
    // Every stretch is named, in order, each with its count, then the joining run.
    QList<int> steps;
    int last_percent = -1;
    for (const TaskStage& stage : all) {
        if (stage.kind == TaskStage::Kind::Reversing) {
            QCOMPARE(stage.steps, int(stretches));
            // Folds repeated reports of one stretch: 1, 1, 2, 2, 3 becomes 1, 2, 3. A step back,
            // as in 1, 2, 1, stays in the list and fails the comparison below.
            if (steps.isEmpty() || steps.last() != stage.step)
                steps << stage.step;
        }
        // Stages without a percentage carry -1 and are passed over. The rest are compared across
        // stretches and kinds, so a second stretch starting again at 0 after the first reached 33
        // would fail; equal values pass.
        if (stage.percent >= 0) {
            QVERIFY2(stage.percent >= last_percent, "percentages never go back");
            last_percent = stage.percent;
        }
    }
    QList<int> expected;
    for (int i = 1; i <= stretches; ++i)
        expected << i;
    QCOMPARE(steps, expected);
    QCOMPARE(all.last().kind, TaskStage::Kind::Joining);
}

QTEST_GUILESS_MAIN(TestPause)
#include "tst_pause.moc"
