// One encoder run: progress from the encoder's time stamps, the decision between success and
// failure, the removal of what a failed run wrote, and stopping an encoder on cancel.
#include "core/checks/failure_text.h"
#include "core/engine/converter_engine.h"
#include "core/engine/encoder_run.h"
#include "event_recorder.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <memory>
#include <thread>

namespace {

// Every fake encoder knows its output: the last argument.
const QString LAST_ARG_IS_OUTPUT = QStringLiteral("for out; do :; done\n");


// Polls every 20 ms until the file holds a positive number, the process id that a fake encoder
// writes about itself. A file that is absent, or created but still empty, fails the parse and is
// read again on the next round. After limit_ms the result is -1, so callers check for pid > 0
// before they rely on it.
qint64 wait_for_pid_file(const QString& path, int limit_ms = 10000) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < limit_ms) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            bool ok = false;
            const qint64 pid = file.readAll().trimmed().toLongLong(&ok);
            if (ok && pid > 0)
                return pid;
        }
        QThread::msleep(20);
    }
    return -1;
}

// Run by the test's own executable in a child process: starts an encoder that never ends,
// so that the parent can kill this process and see whether the encoder goes with it.
int run_orphan_child() {
    // Both paths come from the environment that encoder_dies_with_the_program sets for this
    // process; the command line stays empty.
    const QString ffmpeg = qEnvironmentVariable("TST_EXECUTE_FAKE");
    const QString output = qEnvironmentVariable("TST_EXECUTE_OUTPUT");
    ConverterEngine engine(ffmpeg, QStringLiteral("/nonexistent/ffprobe"));
    // Blocks for as long as the encoder lives, 30 s with the script used here, so the parent has
    // time to kill this process in the middle of the run.
    engine._execute({ffmpeg, output}, output, 0);
    return 0;
}

} // namespace

// Qt Test calls the private slots through the meta-object, and a slot ending in _data supplies the
// rows for the slot of the same name. Most tests write a small shell script that plays the
// encoder, hand it to _execute as the program to run, and compare the returned pair, the recorded
// events and the files left behind. Two use the real ffmpeg, and enough_stops_the_encoder drives
// EncoderRun directly.
class TestExecute : public QObject {
    Q_OBJECT

private slots:
    void init();
    void success_with_the_real_encoder();
    void failures_data();
    void failures();
    void encoder_that_cannot_start_data();
    void encoder_that_cannot_start();
    void failure_never_removes_the_input();
    void progress_from_time_stamps_data();
    void progress_from_time_stamps();
    void progress_of_a_real_encode();
    void short_runs_are_not_held_back();
    void closed_error_stream_does_not_busy_wait();
    void cancel_stops_the_encoder_data();
    void cancel_stops_the_encoder();
    void enough_stops_the_encoder_data();
    void enough_stops_the_encoder();
    void encoder_dies_with_the_program();

private:
    // Writes a script that first runs the loop over its arguments, which leaves the last one in
    // $out, and then the body. Bodies can therefore write to "$out" without knowing their other
    // arguments. An empty path comes back if the script could not be written.
    QString fake(const QString& name, const QString& body) {
        const QString path = dir_->filePath(name);
        if (!test_support::write_script(path, LAST_ARG_IS_OUTPUT + body))
            return {};
        return path;
    }
    // The length is part of the file name, so a second call with the same length in one test
    // reuses the clip. Each test row has its own folder, so no clip is carried over to the next
    // one.
    QString clip(double seconds) {
        const QString path = dir_->filePath(QStringLiteral("clip_%1.mp4").arg(seconds));
        if (!QFile::exists(path))
            test_support::make_clip(path, {seconds, false});
        return path;
    }

    // Replaced in init; dropping the old QTemporaryDir deletes its folder with the scripts, clips
    // and outputs in it.
    std::unique_ptr<QTemporaryDir> dir_;
};

// Runs before each test function and again before each data row, so fixed names such as "encoder",
// "pid" and "out.mp4" never meet files from an earlier row. A skip here also skips the test that
// would have followed.
void TestExecute::init() {
    if (test_support::ffmpeg().isEmpty() || test_support::ffprobe().isEmpty())
        QSKIP("ffmpeg and ffprobe are needed");
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

void TestExecute::success_with_the_real_encoder() {
    ConverterEngine engine(test_support::ffmpeg(), test_support::ffprobe());
    EventRecorder events(engine);
    const QString input = clip(1);
    const QString output = dir_->filePath("out.mkv");

    // The 7 is the task id; the loop at the end checks that each event carries it.
    const auto [ok, message] = engine._execute(
        {test_support::ffmpeg(), "-y", "-i", input, "-c:v", "mpeg4", output}, output, 7);

    QVERIFY2(ok, qPrintable(message));
    QCOMPARE(message, output);
    // Asks for half of the 1 s clip rather than an exact length, which leaves room for rounding to
    // frames and container differences.
    QVERIFY(test_support::probe_duration(output) > 0.5);
    const QList<EventRecorder::Event> all = events.all();
    QVERIFY(all.size() >= 2);
    QCOMPARE(all.first().percent, 5);
    QCOMPARE(all.first().message, QStringLiteral("开始转换..."));
    QCOMPARE(all.last().percent, 100);
    QCOMPARE(all.last().message, QStringLiteral("转换完成"));
    for (const EventRecorder::Event& event : all) {
        QCOMPARE(event.kind, QStringLiteral("progress"));
        QCOMPARE(event.task_id, 7);
    }
}

void TestExecute::failures_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("expected");

    // The banner contains "failed" and must still not count as an error, and the frame=1 line is
    // progress. Of the four lines that remain, the first three are joined with line breaks in the
    // order they came, and "Cannot do a fourth" is dropped.
    QTest::newRow("exit 1 with four error lines: the first three")
        << "printf 'ffmpeg version 5 failed-build\\nError opening input\\nframe=1\\n"
           "Invalid argument\\nConversion failed!\\nCannot do a fourth\\n' >&2\nexit 1"
        << "Error opening input\nInvalid argument\nConversion failed!";
    QTest::newRow("exit 1 without error lines")
        << "echo 'frame=1 fps=1' >&2\nexit 1" << failure_text::unexplained_failure();
    QTest::newRow("exit 0 without output") << "exit 0" << QString::fromUtf8("未生成输出文件");
    // The redirection creates a file of 0 bytes, so this row ends like the one before it: an
    // output that exists but is empty does not count as made.
    QTest::newRow("exit 0 with an empty output")
        << ": > \"$out\"\nexit 0" << QString::fromUtf8("未生成输出文件");
    QTest::newRow("partial output, then exit 1")
        << "printf 'half a file' > \"$out\"\necho 'Error writing trailer' >&2\nexit 1"
        << "Error writing trailer";
    // $$ is the script's own process id, so the encoder ends by signal 9 and has no exit status of
    // its own. The message has to come from the signal, since nothing was written to the error
    // stream.
    QTest::newRow("partial output, then killed")
        << "printf 'half a file' > \"$out\"\nkill -9 $$"
        << QString::fromUtf8("编码器被系统终止（信号 SIGKILL），可能是内存不足。"
                             "请关闭其他程序或减少同时转换的文件后重试。");
    // A non-empty output does not outweigh the exit status. The script prints nothing, so the
    // message is the general one.
    QTest::newRow("exit 3 with a complete-looking output")
        << "printf 'whole file' > \"$out\"\nexit 3" << failure_text::unexplained_failure();
}

// Success needs both exit status 0 and a non-empty output; whatever a failed run wrote goes.
void TestExecute::failures() {
    QFETCH(QString, body);
    QFETCH(QString, expected);
    const QString encoder = fake("encoder", body);
    ConverterEngine engine(encoder, test_support::ffprobe());
    EventRecorder events(engine);
    const QString input = clip(1);
    const QString output = dir_->filePath("out.mp4");

    const auto [ok, message] = engine._execute({encoder, "-y", "-i", input, output}, output, 1);

    QVERIFY(!ok);
    QCOMPARE(message, expected);
    QVERIFY2(!QFile::exists(output), "a failed run leaves no output behind");
    QVERIFY(QFile::exists(input));
    // 100 is reserved for success; a failed run that reported it would show a finished task.
    QVERIFY(!events.percents(1).contains(100));
}

void TestExecute::encoder_that_cannot_start_data() {
    QTest::addColumn<QString>("program"); // relative names are made inside the test's folder
    QTest::addColumn<QString>("kind");    // "missing", "plain file", "folder", "not a program"
    QTest::addColumn<QString>("expected"); // %1: the program as shown

    const QString missing = QStringLiteral("找不到 FFmpeg 程序（%1）。请安装 FFmpeg，或把 ffmpeg "
                                           "放到本程序所在的文件夹后重试。");
    const QString unrunnable = QStringLiteral("FFmpeg 程序（%1）不是可以运行的文件（没有执行权限，"
                                              "或是一个文件夹）。请给它加上执行权限，或重新安装 "
                                              "FFmpeg 后重试。");
    QTest::newRow("no file at the path") << "no/such/ffmpeg" << "missing" << missing;
    // Without a slash the name is looked up on PATH rather than in a folder, and the message must
    // show the bare name as it was given.
    QTest::newRow("a bare name not on PATH") << "marlinto-no-such-ffmpeg" << "missing" << missing;
    QTest::newRow("a file without execute permission") << "ffmpeg-plain" << "plain file"
                                                       << unrunnable;
    QTest::newRow("a folder") << "ffmpeg-folder" << "folder" << unrunnable;
    QTest::newRow("an executable that is no program")
        << "ffmpeg-junk" << "not a program"
        << QStringLiteral("FFmpeg 程序（%1）无法启动，它可能已损坏或不适用于这台电脑。"
                          "请重新安装 FFmpeg 后重试。");
}

// Qt's reason ("execve: No such file or directory") is English and says nothing of what to do:
// the user reads which program could not run and what fixes it.
void TestExecute::encoder_that_cannot_start() {
    QFETCH(QString, program);
    QFETCH(QString, kind);
    QFETCH(QString, expected);
    // Only the bare missing name is passed on unchanged. "no/such/ffmpeg" has slashes and becomes
    // a path below the test's folder, and so do the names of the files and the folder made here.
    const bool bare = !program.contains(QLatin1Char('/')) && kind == QLatin1String("missing");
    const QString path = bare ? program : dir_->filePath(program);
    if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(path));
    } else if (kind != QLatin1String("missing")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The literal is split because a hex escape takes in as many hex digits as follow: in one
        // piece, the E of ELF would become part of the number.
        QVERIFY(file.write("\x7f" "ELF not really a program\n") > 0);
        file.close();
        // The same bytes serve two rows. Without the execute bit the start is refused for lack of
        // permission; with it the system tries to load the file and finds no valid program.
        QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        if (kind == QLatin1String("not a program"))
            permissions |= QFileDevice::ExeOwner | QFileDevice::ExeUser;
        QVERIFY(file.setPermissions(permissions));
    }
    ConverterEngine engine(path, test_support::ffprobe());
    EventRecorder events(engine);
    const QString output = dir_->filePath("out.mp4");

    const auto [ok, message] = engine._execute({path, "-y", "-i", clip(1), output}, output, 1);

    QVERIFY(!ok);
    QCOMPARE(message, expected.arg(path));
    // The start event with 5 is sent even though the program never ran, and nothing may follow it.
    QCOMPARE(events.percents(1), QList<int>{5});
    QVERIFY(!QFile::exists(output));
}

// The engine never picks an existing name, but a caller of _execute may: what was there
// before the run, the input above all, is not the run's to delete.
void TestExecute::failure_never_removes_the_input() {
    // The input is also passed as the output, and the encoder fails without touching it. Clean-up
    // that went by the output path alone would delete the user's source.
    const QString encoder = fake("encoder", "exit 1");
    ConverterEngine engine(encoder, test_support::ffprobe());
    const QString input = clip(1);
    const qint64 size = QFileInfo(input).size();

    const auto [ok, message] = engine._execute({encoder, "-y", "-i", input, input}, input, 1);

    QVERIFY(!ok);
    // Comparing sizes catches both a deleted and an emptied file, since QFileInfo reports 0 for a
    // file that does not exist.
    QCOMPARE(QFileInfo(input).size(), size);
}

void TestExecute::progress_from_time_stamps_data() {
    QTest::addColumn<QList<double>>("stamps"); // seconds, written 0.8 s apart
    QTest::addColumn<double>("scale");
    QTest::addColumn<bool>("probe_works");
    QTest::addColumn<QList<int>>("expected"); // percentages, repeats collapsed

    // The clip lasts 10 s.
    QTest::newRow("12 % is too small a step, 15 % is not")
        << QList<double>{1.2, 1.5} << 1.0 << true << QList<int>{5, 15, 100};
    // 29 is 9 points above 20 and is skipped, while 41 is 21 above and passes. 97 is just 2 above
    // 95 but is reported, because the step of ten no longer applies there.
    QTest::newRow("steps of ten, then every poll from 95")
        << QList<double>{2.0, 2.9, 4.1, 9.5, 9.7} << 1.0 << true << QList<int>{5, 20, 41, 95, 97, 100};
    // 12 s and 20 s of a 10 s clip would be 120 % and 200 %; both are held at 99, so 100 keeps its
    // meaning of a finished run.
    QTest::newRow("stamps past the end stay at 99 until done")
        << QList<double>{9.6, 12.0, 20.0} << 1.0 << true << QList<int>{5, 96, 99, 100};
    // With scale 2 the 10 s clip is measured as 20 s: 5 s gives 25, 10 s gives 50 and 19 s gives
    // 95. The last stamp reaches 20 of 20 and is still held at 99.
    QTest::newRow("half speed: measured against twice the length")
        << QList<double>{5.0, 10.0, 19.0, 20.0} << 2.0 << true << QList<int>{5, 25, 50, 95, 99, 100};
    QTest::newRow("no duration: only start and end")
        << QList<double>{2.0, 5.0} << 1.0 << false << QList<int>{5, 100};
}

void TestExecute::progress_from_time_stamps() {
    QFETCH(QList<double>, stamps);
    QFETCH(double, scale);
    QFETCH(bool, probe_works);
    QFETCH(QList<int>, expected);

    QString body;
    // Each stamp stays the newest one for 0.8 s, longer than two polls of 0.3 s, so none is
    // overtaken before it is seen. The seconds are padded to five characters, 1.2 becoming 01.20,
    // and the line ends in a carriage return as ffmpeg's own status line does. Minutes are fixed
    // at 00, so stamps must stay below 60.
    for (double seconds : stamps)
        body += QStringLiteral("printf 'frame=1 time=00:00:%1 bitrate=1\\r' >&2\nsleep 0.8\n")
                    .arg(seconds, 5, 'f', 2, QLatin1Char('0'));
    // Success needs some bytes in the output, whatever they are.
    body += "printf data > \"$out\"\nexit 0";
    const QString encoder = fake("encoder", body);
    ConverterEngine engine(encoder, probe_works ? test_support::ffprobe() : dir_->filePath("none"));
    EventRecorder events(engine);
    const QString output = dir_->filePath("out.mp4");

    // The clip's length is handed over rather than probed: on a loaded machine a slow probe
    // would let the first stamps go by unseen. The failing probe is still a real probe.
    const auto result = engine._execute({encoder, "-y", "-i", clip(10), output}, output, 3, scale,
                                        probe_works ? 10.0 : -1.0);

    QVERIFY2(result.first, qPrintable(result.second));
    // How often a value is repeated depends on how the polls fall, so neighbouring equal
    // percentages are merged before the comparison.
    QList<int> collapsed;
    for (const EventRecorder::Event& event : events.of(3)) {
        if (collapsed.isEmpty() || collapsed.last() != event.percent)
            collapsed << event.percent;
        // 5 and 100 have their own texts for start and end; the values between them must carry
        // their number in the message.
        if (event.percent > 5 && event.percent < 100)
            QCOMPARE(event.message, QStringLiteral("转换中... %1%").arg(event.percent));
    }
    QCOMPARE(collapsed, expected);
}

void TestExecute::progress_of_a_real_encode() {
    ConverterEngine engine(test_support::ffmpeg(), test_support::ffprobe());
    EventRecorder events(engine);
    const QString output = dir_->filePath("out.mp4");

    // -re reads the input at its own pace, so a 3 s clip takes 3 s to encode.
    const auto result = engine._execute(
        {test_support::ffmpeg(), "-y", "-re", "-i", clip(3), "-c:v", "mpeg4", output}, output, 2);

    QVERIFY2(result.first, qPrintable(result.second));
    const QList<int> values = events.percents(2);
    QCOMPARE(values.last(), 100);
    bool between = false;
    for (int i = 0; i < values.size(); ++i) {
        QVERIFY(values[i] <= 100);
        if (i > 0)
            QVERIFY(values[i] >= values[i - 1]);
        // Which percentages are seen depends on the machine's speed, so one value anywhere in this
        // wide range is enough. The checks above it hold for each value: no more than 100 and
        // never falling.
        between = between || (values[i] >= 15 && values[i] <= 95);
    }
    QVERIFY2(between, "a value between 15 and 95 while the encoder runs");
}

// The end of the encoder is seen at once, not at the next 0.3 s poll.
void TestExecute::short_runs_are_not_held_back() {
    const QString encoder = fake("encoder", "printf data > \"$out\"");
    ConverterEngine engine(encoder, test_support::ffprobe());
    const QString output = dir_->filePath("out.mp4");
    // If each run waited out a whole 0.3 s poll, ten of them would take 3 s, which is exactly the
    // limit below. Summing over ten runs evens out a single slow start.
    constexpr int runs = 10;

    QElapsedTimer elapsed;
    elapsed.start();
    for (int i = 0; i < runs; ++i) {
        QVERIFY(engine._execute({encoder, output}, output, 1).first);
        // Without this the next run would find an output already there and could pass on the file
        // of the run before it.
        QFile::remove(output);
    }
    QVERIFY2(elapsed.elapsed() < runs * 300, qPrintable(QString::number(elapsed.elapsed())));
}

void TestExecute::closed_error_stream_does_not_busy_wait() {
    // The script closes its error stream and lives on for a second. A pipe whose writer is gone
    // reports itself as ready at once, so a loop that kept waiting on it would spin until the
    // encoder ends.
    const QString encoder = fake("encoder", "exec 2>&-\nsleep 1\nprintf data > \"$out\"");
    ConverterEngine engine(encoder, test_support::ffprobe());
    const QString output = dir_->filePath("out.mp4");

    // std::clock counts processor time used by this process, not time spent waiting. Spinning
    // through the script's one second would use close to 1 s, far above the 0.3 s allowed below.
    const std::clock_t cpu_before = std::clock();
    const auto result = engine._execute({encoder, output}, output, 1);
    const double cpu_seconds = double(std::clock() - cpu_before) / CLOCKS_PER_SEC;

    QVERIFY2(result.first, qPrintable(result.second));
    QVERIFY2(cpu_seconds < 0.3, qPrintable(QString::number(cpu_seconds)));
}

void TestExecute::cancel_stops_the_encoder_data() {
    QTest::addColumn<QString>("prelude");
    QTest::addColumn<int>("limit_ms");

    // An encoder that obeys must be gone within 800 ms. The other row gets 2500 ms, because there
    // the polite request has to go unanswered before the encoder is killed.
    QTest::newRow("stops when asked") << QString() << 800;
    // An ignored signal stays ignored across exec.
    QTest::newRow("ignores the request: killed") << "trap '' TERM\n" << 2500;
}

void TestExecute::cancel_stops_the_encoder() {
    QFETCH(QString, prelude);
    QFETCH(int, limit_ms);
    const QString pid_file = dir_->filePath("pid");
    // The order matters: the partial output is written before the process id, so once the id can
    // be read there is something to clean up. exec then replaces the shell with sleep under the
    // same id, which makes that id the very process that has to be stopped.
    const QString encoder =
        fake("encoder", prelude + "printf partial > \"$out\"\necho $$ > '" + pid_file +
                            "'\nexec sleep 30");
    ConverterEngine engine(encoder, test_support::ffprobe());
    EventRecorder events(engine);
    const QString output = dir_->filePath("out.mp4");

    std::pair<bool, QString> result;
    // _execute blocks until the encoder ends, so it runs in a second thread while this one
    // cancels. That thread writes result, which may be read only after join.
    std::thread run([&] { result = engine._execute({encoder, "-i", clip(1), output}, output, 4); });
    const qint64 pid = wait_for_pid_file(pid_file);
    QElapsedTimer since_cancel;
    since_cancel.start();
    engine.cancel();
    run.join();

    // Checked this late on purpose: a failing QVERIFY returns from the function, and destroying a
    // std::thread that has not been joined ends the whole program.
    QVERIFY(pid > 0);
    QVERIFY2(since_cancel.elapsed() < limit_ms, qPrintable(QString::number(since_cancel.elapsed())));
    QCOMPARE(result, std::make_pair(false, QStringLiteral("转换已取消")));
    QVERIFY(test_support::process_gone(pid));
    QVERIFY(!QFile::exists(output));
    QVERIFY(!events.percents(4).contains(100));
}

// A run that can know before its end that its result is unwanted (a target size's run at the
// quality already over the target) stops its encoder within a poll: the encoder is gone, the
// claimed output empty again, and the run ends with no message. A run that never gets there
// ends as usual.
void TestExecute::enough_stops_the_encoder_data() {
    QTest::addColumn<qint64>("limit"); // the output's size that is enough
    QTest::addColumn<bool>("stopped");
    // The script writes 1,000,000 bytes, so a limit of 500,000 is passed and one of 2,000,000 is
    // never reached.
    QTest::newRow("passes it: stopped") << qint64(500000) << true;
    QTest::newRow("stays under it: finishes") << qint64(2000000) << false;
}

void TestExecute::enough_stops_the_encoder() {
    QFETCH(qint64, limit);
    QFETCH(bool, stopped);
    const QString pid_file = dir_->filePath("pid");
    // The whole output is there at the start and the script then sleeps for 5 s. A run that ends
    // within the 4 s checked below must therefore have been stopped.
    const QString encoder = fake("encoder", "head -c 1000000 /dev/zero > \"$out\"\necho $$ > '" +
                                                pid_file + "'\nsleep 5\n");
    const QString output = dir_->filePath("out.mp4");
    {
        QFile claim(output); // as the output's reservation leaves it
        QVERIFY(claim.open(QIODevice::WriteOnly));
    }
    EncoderRunHooks hooks;
    hooks.progress = [](int, const QString&) {};
    // A new QFileInfo for each call reads the size afresh; a kept one could go on returning its
    // cached value while the file grows.
    hooks.enough = [&] { return QFileInfo(output).size() > limit; };
    EncoderRun run({encoder, "-i", clip(1), output}, output);
    QElapsedTimer took;
    took.start();
    const std::pair<bool, QString> result = run.run(hooks, 1.0, 1.0);
    if (stopped) {
        // The empty message tells this ending apart from a cancel and from a failure, which both
        // return a text.
        QCOMPARE(result, std::make_pair(false, QString()));
        QVERIFY2(took.elapsed() < 4000, qPrintable(QString::number(took.elapsed())));
        QVERIFY(test_support::process_gone(wait_for_pid_file(pid_file)));
        QCOMPARE(QFileInfo(output).size(), qint64(0));
    } else {
        QCOMPARE(result, std::make_pair(true, output));
        QCOMPARE(QFileInfo(output).size(), qint64(1000000));
    }
}

// The test starts its own executable again with two extra variables, and main then runs
// run_orphan_child in place of the tests. That gives three processes: this one, the program in the
// middle, and the encoder whose id arrives through the pid file. Killing the middle one must take
// the encoder with it.
void TestExecute::encoder_dies_with_the_program() {
#if !defined(Q_OS_LINUX)
    QSKIP("needs Linux");
#else
    const QString pid_file = dir_->filePath("pid");
    const QString encoder = fake("encoder", "echo $$ > '" + pid_file + "'\nexec sleep 30");
    QProcess program;
    // Starts from the full system environment so that the child still has PATH and the script can
    // find sleep.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TST_EXECUTE_FAKE", encoder);
    environment.insert("TST_EXECUTE_OUTPUT", dir_->filePath("out.mp4"));
    program.setProcessEnvironment(environment);
    program.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY(program.waitForStarted());
    // The id shows that the encoder is running; a kill before that point could hit the program
    // before it had started one, and would prove nothing.
    const qint64 pid = wait_for_pid_file(pid_file);
    QVERIFY(pid > 0);

    program.kill(); // no destructor, no clean-up: only the kernel can end the encoder now
    QVERIFY(program.waitForFinished());
    // The encoder's end may come slightly after its parent's, so the check is repeated for up to 3
    // s. That is far below the script's 30 s sleep, so the encoder cannot pass by ending on its
    // own.
    QTRY_VERIFY_WITH_TIMEOUT(test_support::process_gone(pid), 3000);
#endif
}

int main(int argc, char** argv) {
    // Must come before the tests are run: the child is started without arguments and would
    // otherwise run the whole suite, including the test that starts another child.
    if (qEnvironmentVariableIsSet("TST_EXECUTE_FAKE"))
        return run_orphan_child();
    QCoreApplication app(argc, argv);
    TestExecute test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_execute.moc"
