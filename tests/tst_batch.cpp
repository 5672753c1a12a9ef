// Single and batch conversion end to end: events, results, names of parallel tasks, the pool
// of three, and cancellation.
#include "core/engine/converter_engine.h"
#include "core/engine/engine_parts.h"
#include "event_recorder.h"
#include "test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutex>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QDateTime>
#include <cerrno>
#include <sys/file.h>
#include <csignal>
#include <memory>
#include <thread>

namespace {

const QString LAST_ARG_IS_OUTPUT = QStringLiteral("for out; do :; done\n");

// The engine's diagnostic lines, caught from any thread.
struct LogLine {
    QtMsgType type;
    QString category;
    QString text;
};
QMutex log_mutex; // guards log_lines
QList<LogLine> log_lines;

void catch_message(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    QMutexLocker lock(&log_mutex);
    log_lines << LogLine{type, QString::fromLatin1(context.category), text};
}

QList<LogLine> engine_log() {
    QMutexLocker lock(&log_mutex);
    QList<LogLine> lines;
    for (const LogLine& line : log_lines)
        if (line.category == QLatin1String("core.converter_engine"))
            lines << line;
    return lines;
}


QList<qint64> read_pids(const QString& path) {
    QFile file(path);
    QList<qint64> pids;
    if (!file.open(QIODevice::ReadOnly))
        return pids;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (!line.trimmed().isEmpty())
            pids << line.trimmed().toLongLong();
    return pids;
}

// count tasks converting the same input, with ids first_id, first_id + 1, ...
ConverterEngine::TaskList same_input_tasks(const QString& input, int first_id, int count) {
    ConvertTask task;
    task.file_path = input;
    ConverterEngine::TaskList tasks;
    for (int id = first_id; id < first_id + count; ++id)
        tasks << std::make_pair(id, task);
    return tasks;
}

QList<qint64> wait_for_pids(const QString& path, int count) {
    QElapsedTimer waited;
    waited.start();
    while (read_pids(path).size() < count && waited.elapsed() < 20000)
        QThread::msleep(20);
    return read_pids(path);
}

QList<int> collapse(const QList<int>& values) {
    QList<int> collapsed;
    for (int value : values)
        if (collapsed.isEmpty() || collapsed.last() != value)
            collapsed << value;
    return collapsed;
}

} // namespace

class TestBatch : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void events_of_one_video_task();
    void result_fields();
    void failures_data();
    void failures();
    void batch_of_five_runs_three_at_a_time();
    void files_at_once_follow_the_batch_limit_data();
    void files_at_once_follow_the_batch_limit();
    void same_stem_inputs_get_distinct_names();
    void output_name_appears_only_when_finished_data();
    void output_name_appears_only_when_finished();
    void partial_file_of_another_program_data();
    void partial_file_of_another_program();
    void progress_follows_the_output_length();
    void real_half_speed_stays_within_100();
    void cancel_during_a_batch_data();
    void cancel_during_a_batch();
    void batch_after_cancel_runs();
    void cancel_before_a_prepared_batch_runs();
    void destroying_the_engine_ends_its_encoders();
    void cancel_task_ends_that_task_alone_data();
    void cancel_task_ends_that_task_alone();
    void cancel_task_spares_ended_and_later_tasks();

private:
    QString fake(const QString& body) {
        const QString path = dir_->filePath(QStringLiteral("fake_ffmpeg"));
        if (!test_support::write_script(path, LAST_ARG_IS_OUTPUT + body))
            return {};
        return path;
    }
    QString clip(const QString& name, double seconds = 1.0, bool audio = true) {
        const QString path = dir_->filePath(name);
        if (!QFile::exists(path) && !test_support::make_clip(path, {seconds, audio}))
            return {};
        return path;
    }
    QStringList converted_files() const {
        // Hidden included: a partial file left behind is a fault too.
        return QDir(dir_->path()).entryList({"*_converted*"}, QDir::Files | QDir::Hidden);
    }

    std::unique_ptr<QTemporaryDir> dir_;
};

void TestBatch::initTestCase() {
    if (test_support::ffmpeg().isEmpty() || test_support::ffprobe().isEmpty())
        QSKIP("ffmpeg and ffprobe are needed");
    QLoggingCategory::setFilterRules(QStringLiteral("core.converter_engine.info=true"));
    qInstallMessageHandler(catch_message);
}

void TestBatch::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    QMutexLocker lock(&log_mutex);
    log_lines.clear();
}

void TestBatch::cleanupTestCase() { qInstallMessageHandler(nullptr); }

// The sequence of the overview's example: 0 (waiting 1/1), 5, 5, rising steps, 100, complete.
void TestBatch::events_of_one_video_task() {
    ConverterEngine engine(test_support::ffmpeg(), test_support::ffprobe());
    EventRecorder events(engine);
    const QString input = clip("clip.avi");
    ConvertTask task;
    task.file_path = input;
    task.output_format = "mkv";
    task.video_codec = "H.264";
    task.quality = QStringLiteral("最高");
    task.audio_codec = QStringLiteral("保持原编码");
    task.speed_change = "1.0x";

    engine.convert_batch({{42, task}});

    const QString output = dir_->filePath("clip_converted.mkv");
    QVERIFY(test_support::probe_duration(output) > 0.5);
    const QList<EventRecorder::Event> all = events.all();
    QVERIFY(all.size() >= 5);
    const auto is_progress = [](const EventRecorder::Event& e, int percent, const QString& text) {
        return e.kind == "progress" && e.percent == percent && e.message == text;
    };
    QVERIFY(is_progress(all[0], 0, QStringLiteral("等待转换 1/1...")));
    QVERIFY(is_progress(all[1], 5, QStringLiteral("准备转换...")));
    QVERIFY(is_progress(all[2], 5, QStringLiteral("开始转换...")));
    for (int i = 3; i < all.size() - 2; ++i) {
        QCOMPARE(all[i].kind, QStringLiteral("progress"));
        QVERIFY(all[i].percent >= all[i - 1].percent + 10 || all[i].percent >= 95);
        QVERIFY(all[i].percent <= 99);
    }
    QVERIFY(is_progress(all[all.size() - 2], 100, QStringLiteral("转换完成")));
    const EventRecorder::Event& last = all.last();
    QCOMPARE(last.kind, QStringLiteral("complete"));
    QVERIFY(last.success);
    QCOMPARE(last.output_path, output);
    QCOMPARE(last.message, QStringLiteral("转换成功 (%1)")
                               .arg(ConverterEngine::_format_size(QFileInfo(output).size())));
    for (const EventRecorder::Event& event : all)
        QCOMPARE(event.task_id, 42);

    // Nothing reaches the console on success: the engine's lines are info lines only.
    const QList<LogLine> lines = engine_log();
    QStringList infos;
    for (const LogLine& line : lines) {
        QCOMPARE(line.type, QtInfoMsg);
        infos << line.text;
    }
    QVERIFY(infos.contains(QStringLiteral("[FFmpeg] 返回码: 0")));
    const QStringList commands = infos.filter(QStringLiteral("[FFmpeg] 命令: "));
    QCOMPARE(commands.size(), 1);
    QVERIFY(commands.first().startsWith(
        QStringLiteral("[FFmpeg] 命令: \"%1\" -y -i \"%2\"").arg(test_support::ffmpeg(), input)));
    // The encoder writes the hidden partial name; the result is renamed into place.
    QVERIFY(commands.first().endsWith(
        QLatin1Char('"') + OutputNames::partial_path(output) + QLatin1Char('"')));
    QCOMPARE(converted_files(), QStringList{"clip_converted.mkv"});
}

void TestBatch::result_fields() {
    ConverterEngine engine(test_support::ffmpeg(), test_support::ffprobe());
    clip("clip.mp4");
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir_->path()));
    ConvertTask task;
    task.file_path = "clip.mp4"; // relative: the result names absolute paths
    task.output_format = "avi";
    task.video_codec = "H.264";
    const ConvertResult result = engine.convert_single(1, task);
    QDir::setCurrent(previous);

    QVERIFY2(result.success, qPrintable(result.message));
    QCOMPARE(result.input_path, dir_->filePath("clip.mp4"));
    QCOMPARE(result.output_path, dir_->filePath("clip_converted.avi"));
    QCOMPARE(result.message, QStringLiteral("转换成功"));
    QCOMPARE(result.output_size, QFileInfo(result.output_path).size());
    QVERIFY(result.output_size > 0);
}

void TestBatch::failures_data() {
    QTest::addColumn<QString>("input");         // a clip made for the test, or a missing name
    QTest::addColumn<QString>("output_dir");    // relative to the test folder, "" for beside
    QTest::addColumn<QString>("resolution");
    QTest::addColumn<QString>("encoder_body");  // "" for the real encoder
    QTest::addColumn<QString>("expected");      // the message, or its start when it ends in "*"
    QTest::addColumn<bool>("prepared");         // "准备转换..." comes before the failure
    QTest::addColumn<bool>("logged");           // "转换异常: {message}" reaches the console

    const QString keep = QStringLiteral("保持原分辨率");
    QTest::newRow("input missing") << "gone.mp4" << "" << keep << ""
                                   << QStringLiteral("输入文件不存在") << false << false;
    QTest::newRow("output folder under a regular file")
        << "clip.mp4" << "plain_file/sub" << keep << ""
        << QStringLiteral("无法创建输出目录: 路径中有一部分不是文件夹: *")
        << false << false;
    QTest::newRow("setting that cannot be read")
        << "clip.mp4" << "" << "widex480" << "" << "*" << true << true;
    QTest::newRow("encoder fails")
        << "clip.mp4" << "out" << keep
        << "printf 'x' > \"$out\"\necho 'Error: no space left' >&2\nexit 1"
        << "Error: no space left" << true << false;
}

// Every failure: one "error" with the result's message, no "complete", nothing written.
void TestBatch::failures() {
    QFETCH(QString, input);
    QFETCH(QString, output_dir);
    QFETCH(QString, resolution);
    QFETCH(QString, encoder_body);
    QFETCH(QString, expected);
    QFETCH(bool, prepared);
    QFETCH(bool, logged);

    QFile plain(dir_->filePath("plain_file"));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    if (input == QLatin1String("clip.mp4"))
        QVERIFY(!clip(input).isEmpty());
    const QString encoder = encoder_body.isEmpty() ? test_support::ffmpeg() : fake(encoder_body);
    ConverterEngine engine(encoder, test_support::ffprobe());
    EventRecorder events(engine);
    ConvertTask task;
    task.file_path = dir_->filePath(input);
    task.output_dir = output_dir.isEmpty() ? QString() : dir_->filePath(output_dir);
    task.resolution = resolution;
    task.video_codec = "H.264";

    const ConvertResult result = engine.convert_single(9, task);

    QVERIFY(!result.success);
    QCOMPARE(result.input_path, dir_->filePath(input));
    QVERIFY(result.output_path.isEmpty());
    QCOMPARE(result.output_size, 0);
    if (expected.endsWith(QLatin1Char('*')))
        QVERIFY2(result.message.startsWith(expected.chopped(1)) &&
                     result.message.size() > expected.size() - 1,
                 qPrintable(result.message));
    else
        QCOMPARE(result.message, expected);
    const QList<EventRecorder::Event> endings = events.endings(9);
    QCOMPARE(endings.size(), 1);
    QCOMPARE(endings.first().kind, QStringLiteral("error"));
    QCOMPARE(endings.first().message, result.message);
    QCOMPARE(events.percents(9).contains(5), prepared);
    QVERIFY(converted_files().isEmpty());
    if (!output_dir.isEmpty() && QFileInfo(dir_->filePath(output_dir)).isDir())
        QVERIFY(QDir(dir_->filePath(output_dir))
                    .isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));

    bool found = false;
    for (const LogLine& line : engine_log())
        if (line.type == QtCriticalMsg) {
            QCOMPARE(line.text, QStringLiteral("转换异常: ") + result.message);
            found = true;
        }
    QCOMPARE(found, logged);
}

// Tasks 4 and 5 wait for a free thread; each start is announced when it happens.
void TestBatch::batch_of_five_runs_three_at_a_time() {
    const QString encoder = fake("sleep 0.7\n" + test_support::write_playable());
    ConverterEngine engine(encoder, test_support::ffprobe());
    EventRecorder events(engine);
    const ConverterEngine::TaskList tasks = same_input_tasks(clip("clip.mp4"), 10, 5);

    engine.convert_batch(tasks);

    qint64 first_end = -1;
    QSet<QString> outputs;
    for (int id = 10; id < 15; ++id) {
        const QList<EventRecorder::Event> endings = events.endings(id);
        QCOMPARE(endings.size(), 1);
        QCOMPARE(endings.first().kind, QStringLiteral("complete"));
        outputs.insert(endings.first().output_path);
        if (first_end < 0 || endings.first().at_ms < first_end)
            first_end = endings.first().at_ms;
        const EventRecorder::Event waiting = events.of(id).first();
        QCOMPARE(waiting.percent, 0);
        QCOMPARE(waiting.message, QStringLiteral("等待转换 %1/5...").arg(id - 9));
    }
    QCOMPARE(outputs.size(), 5);
    for (int id = 13; id < 15; ++id)
        QVERIFY(events.of(id).first().at_ms >= first_end);
    for (int id = 10; id < 13; ++id)
        QVERIFY(events.of(id).first().at_ms < first_end);
    // Never more than three between their waiting event and their end.
    int running = 0;
    for (const EventRecorder::Event& event : events.all()) {
        if (event.kind == "progress" && event.percent == 0)
            ++running;
        else if (event.kind != "progress")
            --running;
        QVERIFY(running <= 3);
    }
}

void TestBatch::output_name_appears_only_when_finished_data() {
    QTest::addColumn<QString>("encoder_body"); // a fake encoder; $out is its output argument
    QTest::addColumn<bool>("success");
    // While the encoder runs it records the folder's listing beside itself.
    // and whether its partial file is locked (flock -n fails on a held lock).
    const QString record = QStringLiteral(
        "ls -a \"$(dirname \"$out\")\" > \"$0.listing\"\n"
        "flock -n \"$out\" true; echo $? > \"$0.locked\"\n");
    QTest::newRow("finished") << record + test_support::write_playable() << true;
    QTest::newRow("failed after writing")
        << record + "printf half > \"$out\"\necho 'Error: broken' >&2\nexit 1" << false;
    QTest::newRow("killed by a signal after writing")
        << record + "printf half > \"$out\"\nkill -9 $$" << false;
    QTest::newRow("exit 0 without writing") << record + "exit 0" << false;
}

// Until the encoder has finished, the output's own name does not exist: the encoder writes a
// hidden partial file that takes the name only on success, and is removed otherwise.
void TestBatch::output_name_appears_only_when_finished() {
    QFETCH(QString, encoder_body);
    QFETCH(bool, success);
    const QString input = clip("clip.mp4");
    const QString encoder = fake(encoder_body);
    ConverterEngine engine(encoder, test_support::ffprobe());
    const ConvertResult result = engine.convert_single(1, same_input_tasks(input, 1, 1)[0].second);

    QFile listing(encoder + ".listing");
    QVERIFY(listing.open(QIODevice::ReadOnly));
    const QStringList seen = QString::fromUtf8(listing.readAll()).split('\n', Qt::SkipEmptyParts);
    QVERIFY2(seen.contains(".clip_converted.partial.mp4"), qPrintable(seen.join(' ')));
    QVERIFY(!seen.contains("clip_converted.mp4"));
    // Other programs can tell the partial file is in use.
    QFile locked(encoder + ".locked");
    QVERIFY(locked.open(QIODevice::ReadOnly));
    QCOMPARE(locked.readAll().trimmed(), QByteArray("1"));

    QCOMPARE(result.success, success);
    if (success) {
        QCOMPARE(result.output_path, dir_->filePath("clip_converted.mp4"));
        QCOMPARE(converted_files(), QStringList{"clip_converted.mp4"});
        QFile output(result.output_path);
        QVERIFY(output.open(QIODevice::ReadOnly));
        QFile written(test_support::playable_clip());
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(output.readAll(), written.readAll());
    } else {
        QCOMPARE(converted_files(), QStringList{});
    }
}

void TestBatch::partial_file_of_another_program_data() {
    QTest::addColumn<int>("age_s");      // how long ago the partial file last changed
    QTest::addColumn<bool>("locked");    // its program still runs (holds its lock)
    QTest::addColumn<QString>("output"); // the name this conversion gets
    QTest::addColumn<bool>("kept");      // the other partial file is still there afterwards

    QTest::newRow("left by a killed program") << 60 << false << "clip_converted.mp4" << false;
    QTest::newRow("just created, not locked yet") << 0 << false << "clip_converted_1.mp4" << true;
    QTest::newRow("another program converting for long")
        << 600 << true << "clip_converted_1.mp4" << true;
}

// A partial file in the way is another program's running conversion, or the leftover of one
// that was killed: a running one keeps its name; a leftover is removed and its name reused.
void TestBatch::partial_file_of_another_program() {
    QFETCH(int, age_s);
    QFETCH(bool, locked);
    QFETCH(QString, output);
    QFETCH(bool, kept);
    const QString input = clip("clip.mp4");
    const QString other = dir_->filePath(".clip_converted.partial.mp4");
    QFile partial(other);
    QVERIFY(partial.open(QIODevice::ReadWrite | QIODevice::NewOnly));
    partial.write("half");
    partial.flush();
    QVERIFY(partial.setFileTime(QDateTime::currentDateTime().addSecs(-age_s),
                                QFileDevice::FileModificationTime));
    // An open file description of its own: the lock conflicts as another program's would.
    if (locked)
        QCOMPARE(::flock(partial.handle(), LOCK_EX | LOCK_NB), 0);
    else
        partial.close();

    ConverterEngine engine(fake(test_support::write_playable()), test_support::ffprobe());
    const ConvertResult result = engine.convert_single(1, same_input_tasks(input, 1, 1)[0].second);

    QVERIFY2(result.success, qPrintable(result.message));
    QCOMPARE(result.output_path, dir_->filePath(output));
    QCOMPARE(QFile::exists(other), kept);
    QStringList expected{output};
    if (kept)
        expected << ".clip_converted.partial.mp4";
    QCOMPARE(converted_files().size(), expected.size());
    for (const QString& name : expected)
        QVERIFY2(converted_files().contains(name), qPrintable(name));
}

void TestBatch::files_at_once_follow_the_batch_limit_data() {
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("most"); // the most files converting at one time
    QTest::newRow("one at a time") << 1 << 1;
    QTest::newRow("two") << 2 << 2;
    QTest::newRow("more than the files") << 8 << 4;
    QTest::newRow("zero means one") << 0 << 1;
}

// Counted by the encoders themselves: each notes its start and end in a shared file.
void TestBatch::files_at_once_follow_the_batch_limit() {
    QFETCH(int, limit);
    QFETCH(int, most);
    const QString journal = dir_->filePath("journal");
    // Each encoder waits (up to 10 s) until as many have started as may run at once, then a
    // little longer: any that the limit should have held back would start meanwhile.
    ConverterEngine engine(
        fake(QStringLiteral("echo start >> '%1'\nn=0\n"
                            "while [ $(grep -c start '%1') -lt %2 ] && [ $n -lt 200 ]; do\n"
                            "  sleep 0.05; n=$((n+1)); done\n"
                            "sleep 0.3\necho end >> '%1'\n")
                 .arg(journal)
                 .arg(most) +
             test_support::write_playable()),
        test_support::ffprobe());
    EventRecorder events(engine);
    engine.start_batch(same_input_tasks(clip("clip.mp4"), 1, 4), limit)->wait();

    for (int id = 1; id <= 4; ++id)
        QCOMPARE(events.endings(id).value(0).kind, QStringLiteral("complete"));
    QFile file(journal);
    QVERIFY(file.open(QIODevice::ReadOnly));
    int running = 0;
    int highest = 0;
    for (const QByteArray& line : file.readAll().split('\n')) {
        running += line == "start" ? 1 : line == "end" ? -1 : 0;
        highest = std::max(highest, running);
    }
    QCOMPARE(highest, most);
}

// Three tasks that run at once would all pick clip_converted.mp4 without the reservation.
void TestBatch::same_stem_inputs_get_distinct_names() {
    ConverterEngine engine(test_support::ffmpeg(), test_support::ffprobe());
    EventRecorder events(engine);
    ConverterEngine::TaskList tasks;
    int id = 0;
    for (const QString& name : {QStringLiteral("clip.avi"), QStringLiteral("clip.mov"),
                                QStringLiteral("clip.mkv")}) {
        ConvertTask task;
        task.file_path = clip(name, 1.0, false); // the containers' own audio codecs differ
        task.video_codec = "H.264";
        tasks << std::make_pair(id++, task);
    }

    engine.convert_batch(tasks);

    QSet<QString> outputs;
    for (int i = 0; i < 3; ++i) {
        const QList<EventRecorder::Event> endings = events.endings(i);
        QCOMPARE(endings.size(), 1);
        QVERIFY2(endings.first().success, qPrintable(endings.first().message));
        outputs.insert(QFileInfo(endings.first().output_path).fileName());
        QVERIFY(test_support::probe_duration(endings.first().output_path) > 0.5);
    }
    QCOMPARE(outputs, (QSet<QString>{"clip_converted.mp4", "clip_converted_1.mp4",
                                     "clip_converted_2.mp4"}));
}

// At "0.5x" the output lasts twice the input: the encoder's time stamps run to twice the
// input's length, and the percentage is measured against that.
void TestBatch::progress_follows_the_output_length() {
    QString body;
    for (const char* stamp : {"01.50", "03.00", "04.50", "06.00"})
        body += QStringLiteral("printf 'time=00:00:%1 bitrate=1\\r' >&2\nsleep 0.5\n").arg(stamp);
    const QString encoder = fake(body + test_support::write_playable());
    ConverterEngine engine(encoder, test_support::ffprobe());
    EventRecorder events(engine);
    ConvertTask task;
    task.file_path = clip("clip.mp4", 3.0);
    task.video_codec = "H.264";
    task.speed_change = "0.5x";

    engine.convert_batch({{5, task}});

    QCOMPARE(collapse(events.percents(5)), (QList<int>{0, 5, 25, 50, 75, 99, 100}));
}

void TestBatch::real_half_speed_stays_within_100() {
    ConverterEngine engine(test_support::ffmpeg(), test_support::ffprobe());
    EventRecorder events(engine);
    ConvertTask task;
    task.file_path = clip("clip.mp4", 3.0);
    task.video_codec = "H.264";
    task.speed_change = "0.5x";

    const ConvertResult result = engine.convert_single(6, task);

    QVERIFY2(result.success, qPrintable(result.message));
    QVERIFY(test_support::probe_duration(result.output_path) > 5.5);
    const QList<int> values = events.percents(6);
    QCOMPARE(values.last(), 100);
    for (int i = 1; i < values.size(); ++i) {
        QVERIFY(values[i] >= values[i - 1]);
        QVERIFY(values[i] <= 100);
    }
}

void TestBatch::cancel_during_a_batch_data() {
    QTest::addColumn<QString>("prelude");
    QTest::addColumn<bool>("probe_hangs"); // the hanging child is ffprobe, not the encoder
    QTest::newRow("encoders stop when asked") << QString() << false;
    // An ignored signal stays ignored across exec: these must be killed.
    QTest::newRow("encoders ignore the request") << QStringLiteral("trap '' TERM\n") << false;
    // A probe's own limit is 15 s; a cancel must not wait for it.
    QTest::newRow("duration probes hang") << QString() << true;
}

void TestBatch::cancel_during_a_batch() {
    QFETCH(QString, prelude);
    QFETCH(bool, probe_hangs);
    const QString pid_file = dir_->filePath("pids");
    const QString hang = "echo $$ >> '" + pid_file + "'\nexec sleep 30";
    QString probe = test_support::ffprobe();
    QString encoder = fake(prelude + "printf partial > \"$out\"\n" + hang);
    if (probe_hangs) {
        probe = dir_->filePath(QStringLiteral("fake_ffprobe"));
        QVERIFY(test_support::write_script(probe, hang));
    }
    ConverterEngine engine(encoder, probe);
    EventRecorder events(engine);
    const ConverterEngine::TaskList tasks = same_input_tasks(clip("clip.mp4"), 0, 5);

    std::thread batch([&] { engine.convert_batch(tasks); });
    const QList<qint64> pids = wait_for_pids(pid_file, 3);
    QElapsedTimer since_cancel;
    since_cancel.start();
    engine.cancel();
    batch.join();
    const qint64 took = since_cancel.elapsed();

    QCOMPARE(pids.size(), 3);
    QVERIFY2(took < 2000, qPrintable(QString::number(took)));
    for (qint64 pid : pids)
        QVERIFY2(test_support::process_gone(pid), qPrintable(QString::number(pid)));
    QCOMPARE(read_pids(pid_file).size(), 3); // tasks 4 and 5 never started an encoder
    QVERIFY2(converted_files().isEmpty(), qPrintable(converted_files().join(' ')));
    for (int id = 0; id < 5; ++id) {
        const QList<EventRecorder::Event> endings = events.endings(id);
        QCOMPARE(endings.size(), 1);
        QCOMPARE(endings.first().kind, QStringLiteral("error"));
        QCOMPARE(endings.first().message, QStringLiteral("转换已取消"));
    }
    QVERIFY(events.percents(3).isEmpty());
    QVERIFY(events.percents(4).isEmpty());
}

// Cancelling ends what runs now; the next batch is not born cancelled.
void TestBatch::batch_after_cancel_runs() {
    const QString encoder = fake(test_support::write_playable());
    ConverterEngine engine(encoder, test_support::ffprobe());
    EventRecorder events(engine);
    ConvertTask task;
    task.file_path = clip("clip.mp4");

    engine.cancel();
    engine.convert_batch({{1, task}});
    QVERIFY(engine.convert_single(2, task).success);

    QCOMPARE(events.endings(1).size(), 1);
    QCOMPARE(events.endings(1).first().kind, QStringLiteral("complete"));
    QCOMPARE(converted_files().size(), 2);
}

// Stop pressed after Start made the batch but before its thread ran it: the batch's stop
// switches exist from its construction.
void TestBatch::cancel_before_a_prepared_batch_runs() {
    const QString marker = dir_->filePath(QStringLiteral("encoder_ran"));
    const QString encoder = fake("touch '" + marker + "'\n" + test_support::write_playable());
    EngineParts parts(encoder, test_support::ffprobe());
    EventRecorder events;
    parts.events = events.handlers();
    ConvertTask task;
    task.file_path = clip("clip.mp4");

    BatchRun batch(parts, {{1, task}, {2, task}}, ConverterEngine::MAX_PARALLEL);
    parts.stops.stop_all(); // what the engine's cancel() does
    batch.run();

    for (int id : {1, 2}) {
        QCOMPARE(events.endings(id).size(), 1);
        QCOMPARE(events.endings(id).first().message, QStringLiteral("转换已取消"));
    }
    QVERIFY(!QFile::exists(marker));
    QVERIFY(converted_files().isEmpty());
}

void TestBatch::destroying_the_engine_ends_its_encoders() {
    const QString pid_file = dir_->filePath("pids");
    const QString encoder =
        fake("printf partial > \"$out\"\necho $$ >> '" + pid_file + "'\nexec sleep 30");
    auto engine = std::make_unique<ConverterEngine>(encoder, test_support::ffprobe());
    EventRecorder events(*engine);
    const ConverterEngine::TaskList tasks = same_input_tasks(clip("clip.mp4"), 0, 4);

    ConverterEngine* running = engine.get();
    std::thread batch([running, tasks] { running->convert_batch(tasks); });
    const QList<qint64> pids = wait_for_pids(pid_file, 3);
    engine.reset(); // waits for the batch to end
    batch.join();

    QCOMPARE(pids.size(), 3);
    for (qint64 pid : pids)
        QVERIFY(test_support::process_gone(pid));
    QVERIFY(converted_files().isEmpty());
    for (int id = 0; id < 4; ++id)
        QCOMPARE(events.endings(id).size(), 1);
}

void TestBatch::cancel_task_ends_that_task_alone_data() {
    QTest::addColumn<int>("cancelled"); // the task id cancelled while three encoders run
    QTest::addColumn<bool>("was_running");
    // Tasks 0..2 are "hang*.mp4" (running), 3 and 4 wait for a free thread.
    QTest::newRow("running task") << 1 << true;
    QTest::newRow("waiting task") << 3 << false;
}

// Three inputs hang in a fake encoder, the rest go to the real ffmpeg. Cancelling one task
// stops or skips it alone: its encoder is gone, no output of it is left, it ends with one
// "转换已取消"; the others go on as if nothing happened.
void TestBatch::cancel_task_ends_that_task_alone() {
    QFETCH(int, cancelled);
    QFETCH(bool, was_running);
    const QString pid_file = dir_->filePath("pids");
    const QString encoder = fake(
        "case \"$*\" in *hang*) printf partial > \"$out\"\n"
        "  echo $$ >> '" + pid_file + "'\n"
        "  trap 'exit 1' TERM\n  sleep 3 & wait; " + test_support::write_playable() + "; exit 0;;\n"
        "esac\nexec '" + test_support::ffmpeg() + "' \"$@\"");
    ConverterEngine engine(encoder, test_support::ffprobe());
    EventRecorder events(engine);
    ConverterEngine::TaskList tasks;
    for (int id = 0; id < 5; ++id) {
        ConvertTask task;
        task.file_path = clip(id < 3 ? QStringLiteral("hang%1.mp4").arg(id)
                                     : QStringLiteral("real%1.mp4").arg(id));
        task.output_format = QStringLiteral("mkv");
        tasks << std::make_pair(id, task);
    }

    std::thread batch([&] { engine.convert_batch(tasks); });
    const QList<qint64> pids = wait_for_pids(pid_file, 3);
    QCOMPARE(pids.size(), 3);
    engine.cancel_task(cancelled);
    batch.join();

    const QList<EventRecorder::Event> endings = events.endings(cancelled);
    QCOMPARE(endings.size(), 1);
    QCOMPARE(endings.first().kind, QStringLiteral("error"));
    QCOMPARE(endings.first().message, QStringLiteral("转换已取消"));
    // A waiting task never starts: no progress of its own, no encoder.
    QCOMPARE(events.percents(cancelled).isEmpty(), !was_running);
    QCOMPARE(read_pids(pid_file).size(), 3);
    if (was_running)
        QVERIFY(test_support::process_gone(pids.at(cancelled)));
    // Every other task converted; the cancelled one left nothing behind.
    QStringList expected;
    for (int id = 0; id < 5; ++id) {
        if (id == cancelled)
            continue;
        const QList<EventRecorder::Event> other = events.endings(id);
        QCOMPARE(other.size(), 1);
        QVERIFY2(other.first().kind == QStringLiteral("complete"), qPrintable(other.first().message));
        expected << QFileInfo(tasks.at(id).second.file_path).completeBaseName() + "_converted.mkv";
    }
    expected.sort();
    QCOMPARE(converted_files(), expected);
    QVERIFY(test_support::probe_duration(dir_->filePath("real4_converted.mkv")) > 0.5);
}

// A task that has ended is not touched, and one started later under the same id runs.
void TestBatch::cancel_task_spares_ended_and_later_tasks() {
    ConverterEngine engine(test_support::ffmpeg(), test_support::ffprobe());
    EventRecorder events(engine);
    ConvertTask task;
    task.file_path = clip("clip.mp4");
    task.output_format = QStringLiteral("mkv");

    QVERIFY(engine.convert_single(7, task).success);
    engine.cancel_task(7);
    QCOMPARE(converted_files(), QStringList{"clip_converted.mkv"});
    QCOMPARE(events.endings(7).size(), 1);

    // Cancelled before it was made: a later batch with the same id converts.
    engine.convert_batch({{7, task}});
    QVERIFY(engine.convert_single(7, task).success);
    QCOMPARE(events.endings(7).size(), 3);
    for (const EventRecorder::Event& ending : events.endings(7))
        QCOMPARE(ending.kind, QStringLiteral("complete"));
    QCOMPARE(converted_files().size(), 3);

    // A batch prepared before the cancel counts as started then, as with cancel().
    EngineParts parts(test_support::ffmpeg(), test_support::ffprobe());
    EventRecorder prepared_events;
    parts.events = prepared_events.handlers();
    BatchRun prepared(parts, {{8, task}, {9, task}}, ConverterEngine::MAX_PARALLEL);
    parts.stops.stop_task(8); // what the engine's cancel_task(8) does
    prepared.run();
    QCOMPARE(prepared_events.endings(8).first().message, QStringLiteral("转换已取消"));
    QCOMPARE(prepared_events.endings(9).first().kind, QStringLiteral("complete"));
}

QTEST_GUILESS_MAIN(TestBatch)
#include "tst_batch.moc"
