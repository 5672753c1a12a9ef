// What the user is left with when the world misbehaves during a conversion: the encoder killed,
// the input or the output folder changing under it, a full disk, a probe that crashes or
// hangs, the program itself killed, and many Start/Stop cycles. Each case ends with a clear
// message, nothing lost and nothing left behind.
//
// The encoders are the real ffmpeg, paced at playback speed by a one-line wrapper (-re) so a
// tiny clip takes seconds and the fault can strike mid-run.
#include "core/checks/failure_text.h"
#include "core/commands/effort.h"
#include "core/engine/converter_engine.h"
#include "core/files/final_rename.h"
#include "core/files/leftovers.h"
#include "core/files/work_folder.h"
#include "event_recorder.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>
#include <csignal>
#include <cstring>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using test_support::ffmpeg;
using test_support::ffprobe;

// Waits until condition holds or limit_ms passes; true when it held.
bool wait_until(const std::function<bool()>& condition, int limit_ms = 10000) {
    QElapsedTimer waited;
    waited.start();
    while (!condition()) {
        if (waited.elapsed() > limit_ms)
            return false;
        QThread::msleep(10);
    }
    return true;
}

// Live processes (not zombies) whose command line mentions marker, this process excepted.
QList<qint64> processes_mentioning(const QString& marker) {
    QList<qint64> found;
    const QByteArray wanted = marker.toUtf8();
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric || pid == qint64(getpid()))
            continue;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(wanted) &&
            !test_support::process_gone(pid))
            found << pid;
    }
    return found;
}

// Whether process pid has path open (one of its descriptors links to it).
bool holds_open(qint64 pid, const QString& path) {
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    const QString wanted = QFileInfo(path).canonicalFilePath();
    const QStringList entries =
        QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& fd : entries)
        if (QFileInfo(fds + QLatin1Char('/') + fd).symLinkTarget() == wanted)
            return true;
    return false;
}

qint64 resident_kib() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// A real result: ffprobe reads it and it lasts nearly as long as its input.
bool is_complete_output(const QString& path, double input_seconds) {
    return QFile::exists(path) && test_support::probe_duration(path) >= 0.9 * input_seconds;
}

// The run of the child process in program_killed_during_a_batch: a batch that the parent kills.
int run_batch_child() {
    const QString out = qEnvironmentVariable("TST_FAULTS_OUT");
    ConverterEngine engine(qEnvironmentVariable("TST_FAULTS_ENCODER"), ffprobe());
    // Reversed in stretches of a few frames, so the work folder is in use for a while.
    const bool reverse = qEnvironmentVariableIsSet("TST_FAULTS_REVERSE");
    if (reverse)
        engine.set_reverse_buffer_limit(40000);
    ConverterEngine::TaskList tasks;
    int id = 0;
    for (const QString& input : qEnvironmentVariable("TST_FAULTS_INPUTS").split(QLatin1Char(';')))
        tasks.append({++id, test_support::window_task(QStringLiteral("mkv"), [&](ConvertTask& t) {
                          t.file_path = input;
                          t.output_dir = out;
                          t.reverse = reverse;
                      })});
    engine.convert_batch(tasks);
    return 0;
}

} // namespace

class TestFaults : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void encoder_killed_by_a_signal_data();
    void encoder_killed_by_a_signal();
    void input_changes_while_converting_data();
    void input_changes_while_converting();
    void output_name_taken_while_converting_data();
    void output_name_taken_while_converting();
    void output_folder_changes_during_a_batch_data();
    void output_folder_changes_during_a_batch();
    void full_disk_data();
    void full_disk();
    void full_disk_in_the_first_pass_data();
    void full_disk_in_the_first_pass();
    void probe_fails_on_one_file_data();
    void probe_fails_on_one_file();
    void program_killed_during_a_batch();
    void start_stop_cycles();
    void links_at_the_output_names_data();
    void links_at_the_output_names();
    void input_is_not_a_regular_file_data();
    void input_is_not_a_regular_file();
    void header_claims_an_absurd_length_data();
    void header_claims_an_absurd_length();
    void leftovers_of_a_killed_program_data();
    void leftovers_of_a_killed_program();
    void leftovers_in_the_temporary_folder();
    void longest_name_that_fits_converts();

private:
    // A clip of the given length, made once per test directory.
    QString clip(const QString& name, double seconds, const QStringList& extra = {},
                 const QString& size = QStringLiteral("64x48")) {
        const QString path = dir_->filePath(name);
        if (!QFile::exists(path) &&
            !test_support::make_clip(path, {seconds, true, size, 10, extra}))
            return {};
        return path;
    }
    // The real ffmpeg reading its input at playback speed.
    QString paced_encoder() {
        const QString path = dir_->filePath(QStringLiteral("paced-ffmpeg"));
        test_support::write_script(path, QStringLiteral("exec '%1' -re \"$@\"").arg(ffmpeg()));
        return path;
    }
    QString folder(const QString& name) {
        QDir(dir_->path()).mkpath(name);
        return dir_->filePath(name);
    }
    // Files left in a folder, by name.
    static QStringList files_in(const QString& path) {
        return QDir(path).entryList(QDir::Files | QDir::Hidden);
    }

    std::unique_ptr<QTemporaryDir> dir_;
    QStringList undo_; // shell commands that put the machine back after a test
};

void TestFaults::initTestCase() {
    if (ffmpeg().isEmpty() || ffprobe().isEmpty())
        QSKIP("ffmpeg and ffprobe are needed");
    // Encoders ended by SIGSEGV must not leave core files behind.
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
}

void TestFaults::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

void TestFaults::cleanup() {
    for (const QString& command : std::as_const(undo_))
        QProcess::execute(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    undo_.clear();
    dir_.reset();
}

void TestFaults::encoder_killed_by_a_signal_data() {
    QTest::addColumn<int>("signal_number");
    QTest::addColumn<QString>("expected");
    QTest::newRow("SIGKILL, as the out-of-memory killer sends")
        << int(SIGKILL)
        << QStringLiteral("编码器被系统终止（信号 SIGKILL），可能是内存不足。"
                          "请关闭其他程序或减少同时转换的文件后重试。");
    QTest::newRow("SIGSEGV, a crash")
        << int(SIGSEGV)
        << QStringLiteral(
               "编码器异常终止（信号 SIGSEGV）。请重试；如仍失败，请更换编码或更新 FFmpeg。");
}

void TestFaults::encoder_killed_by_a_signal() {
    QFETCH(int, signal_number);
    QFETCH(QString, expected);
    const QString input = clip(QStringLiteral("in.mp4"), 3);
    const QString output = dir_->filePath(QStringLiteral("out.mkv"));
    ConverterEngine engine(paced_encoder(), ffprobe());

    std::pair<bool, QString> outcome;
    std::thread run([&] {
        outcome = engine._execute(
            {engine.ffmpeg_cmd(), "-y", "-i", input, "-c", "copy", "-flush_packets", "1", output},
            output, 1);
    });
    // Killed once it has written part of its output.
    QList<qint64> encoders;
    const bool writing = wait_until([&] {
        encoders = processes_mentioning(output);
        return !encoders.isEmpty() && QFileInfo(output).size() > 0;
    });
    for (qint64 pid : encoders)
        ::kill(pid_t(pid), signal_number);
    run.join();

    QVERIFY(writing);
    QCOMPARE(encoders.size(), 1);
    QVERIFY(!outcome.first);
    QCOMPARE(outcome.second, expected);
    QVERIFY2(!QFile::exists(output), "the partial output is removed");
    QVERIFY(is_complete_output(input, 3));
}

void TestFaults::input_changes_while_converting_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("converts");
    // The encoder holds the file open: it reads the whole clip, and the result is complete.
    QTest::newRow("deleted") << QStringLiteral("delete") << true;
    // Another file takes the name; the encoder still reads the one it opened.
    QTest::newRow("replaced under its name") << QStringLiteral("replace") << true;
    // Cut to a tenth: the encoder meets the end early and would pass off a short result.
    QTest::newRow("truncated") << QStringLiteral("truncate") << false;
    // Written to, as by a recording still in progress.
    QTest::newRow("appended to") << QStringLiteral("append") << false;
}

void TestFaults::input_changes_while_converting() {
    QFETCH(QString, change);
    QFETCH(bool, converts);
    const QString input = clip(QStringLiteral("in.mkv"), 3);
    ConverterEngine engine(paced_encoder(), ffprobe());
    EventRecorder events(engine);
    const ConvertTask task = test_support::window_task(
        QStringLiteral("mp4"), [&](ConvertTask& t) { t.file_path = input; });
    const QString output = dir_->filePath(QStringLiteral("in_converted.mp4"));

    ConvertResult result;
    std::thread run([&] { result = engine.convert_single(1, task); });
    // The change comes once the encoder holds the input open, however slowly it started.
    const QString partial = OutputNames::partial_path(output);
    QVERIFY(wait_until([&] {
        const QList<qint64> encoders = processes_mentioning(partial);
        return !encoders.isEmpty() && holds_open(encoders.first(), input);
    }));
    QThread::msleep(500);
    QFile file(input);
    if (change == QLatin1String("delete")) {
        QVERIFY(file.remove());
    } else if (change == QLatin1String("replace")) {
        const QString other = clip(QStringLiteral("other.mkv"), 1);
        QVERIFY(std::rename(QFile::encodeName(other).constData(),
                            QFile::encodeName(input).constData()) == 0);
    } else if (change == QLatin1String("truncate")) {
        QVERIFY(file.resize(file.size() / 10));
    } else {
        QVERIFY(file.open(QIODevice::Append));
        QVERIFY(file.write(QByteArray(4096, '\0')) == 4096);
        file.close();
    }
    run.join();

    QCOMPARE(events.endings(1).size(), 1);
    QDir folder(dir_->path());
    const QStringList hidden = folder.entryList({QStringLiteral(".*partial*")},
                                                QDir::Files | QDir::Hidden);
    QVERIFY2(hidden.isEmpty(), qPrintable(hidden.join(' ')));
    if (converts) {
        QVERIFY2(result.success, qPrintable(result.message));
        QVERIFY(is_complete_output(output, 3));
        return;
    }
    // A changed input is never passed off as a whole conversion.
    QVERIFY2(!result.success, "a short result reported as success");
    QVERIFY2(result.message.contains(QStringLiteral("转换期间被改动")), qPrintable(result.message));
    QVERIFY2(!QFile::exists(output), "the incomplete output is removed");
}

void TestFaults::output_folder_changes_during_a_batch_data() {
    QTest::addColumn<bool>("removed");
    QTest::newRow("removed") << true;
    QTest::newRow("made read-only") << false;
}

void TestFaults::output_name_taken_while_converting_data() {
    QTest::addColumn<QString>("planted"); // what appears at the final name mid-run
    QTest::newRow("a file") << "file";
    QTest::newRow("a link to a file elsewhere") << "link";
}

// Something appears at the result's name while the encoder writes the partial file (no test
// seam: the real encoder is mid-run): it is kept as it is (a link is neither followed nor
// replaced), and the result takes the next free name or the task fails cleanly, with no
// partial file left. Dangling links just before the rename are links_at_the_output_names'.
void TestFaults::output_name_taken_while_converting() {
    QFETCH(QString, planted);
    const QString input = clip(QStringLiteral("in.mp4"), 2);
    const QString out = folder(QStringLiteral("out"));
    const QString elsewhere = folder(QStringLiteral("elsewhere"));
    const QString final_name = QDir(out).filePath(QStringLiteral("in_converted.mkv"));
    const QString target = QDir(elsewhere).filePath(QStringLiteral("target.bin"));
    {
        QFile file(planted == QLatin1String("file") ? final_name + ".tmp" : target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("kept as it was");
    }
    const auto plant = [&] {
        if (planted == QLatin1String("file"))
            return QFile::rename(final_name + ".tmp", final_name);
        return QFile::link(target, final_name);
    };

    ConverterEngine engine(paced_encoder(), ffprobe());
    std::atomic<bool> tried{false};
    std::atomic<bool> planted_ok{false};
    std::atomic<int> endings{0};
    // On the pool thread, once the encoder is past its start.
    engine.set_callback(QStringLiteral("progress"),
                        ConverterEngine::ProgressCallback([&](int, int percent, const QString&) {
                            if (percent > 0 && percent < 100 && !tried.exchange(true))
                                planted_ok = plant();
                        }));
    engine.set_callback(QStringLiteral("complete"),
                        ConverterEngine::CompleteCallback(
                            [&](int, bool, const QString&, const QString&) { ++endings; }));
    engine.set_callback(QStringLiteral("error"),
                        ConverterEngine::ErrorCallback([&](int, const QString&) { ++endings; }));
    ConvertTask task = test_support::window_task("mkv");
    task.file_path = input;
    task.output_dir = out;
    const ConvertResult result = engine.convert_single(1, task);
    QVERIFY(planted_ok);
    QCOMPARE(endings.load(), 1);

    // What was planted is untouched.
    const QFileInfo at_name(final_name);
    if (planted == QLatin1String("file")) {
        QVERIFY(!at_name.isSymLink());
        QFile file(final_name);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("kept as it was"));
    } else {
        QVERIFY(at_name.isSymLink());
        QCOMPARE(at_name.symLinkTarget(), target);
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("kept as it was"));
    }
    QStringList left = files_in(out);
    left.removeOne(QStringLiteral("in_converted.mkv"));
    if (result.success) {
        QVERIFY(result.output_path != final_name);
        QCOMPARE(left, QStringList{QFileInfo(result.output_path).fileName()});
        QVERIFY(test_support::probe_duration(result.output_path) > 1.5);
    } else {
        QVERIFY2(!result.message.isEmpty(), "a failure says why");
        QCOMPARE(left, QStringList()); // no partial file, no other result
    }
}

// Five files, three at a time: the fault strikes while three encoders write and two wait.
void TestFaults::output_folder_changes_during_a_batch() {
    QFETCH(bool, removed);
    const QString out = folder(QStringLiteral("out"));
    if (!removed) {
        // Permission bits do not stop root; an immutable folder stops everyone.
        if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), out}) != 0)
            QSKIP("chattr +i is not possible here: run this test as root on ext4/xfs/btrfs "
                  "(CI does); a read-only folder cannot be made while the batch runs");
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), out});
        undo_ << QStringLiteral("chattr -i '%1'").arg(out);
    }
    ConverterEngine engine(paced_encoder(), ffprobe());
    EventRecorder events(engine);
    ConverterEngine::TaskList tasks;
    for (int id = 1; id <= 5; ++id) {
        const QString input = clip(QStringLiteral("in%1.mkv").arg(id), 2);
        tasks.append({id, test_support::window_task(QStringLiteral("mkv"), [&](ConvertTask& t) {
                          t.file_path = input;
                          t.output_dir = out;
                      })});
    }

    std::thread batch([&] { engine.convert_batch(tasks); });
    // The fault strikes once three encoders run and have made their files.
    // Outputs are claimed before their encoders start: wait until all three have opened theirs.
    const bool writing = wait_until([&] {
        const QList<qint64> encoders = processes_mentioning(out);
        int open = 0;
        for (qint64 pid : encoders) {
            const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
            for (const QFileInfo& fd : fds.entryInfoList(QDir::Files | QDir::System))
                if (fd.symLinkTarget().startsWith(out + QLatin1Char('/'))) {
                    ++open;
                    break;
                }
        }
        return encoders.size() == 3 && open == 3;
    });
    if (removed)
        QDir(out).removeRecursively();
    else
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), out});
    batch.join();
    QVERIFY(writing);

    QStringList outputs;
    int failures = 0;
    for (int id = 1; id <= 5; ++id) {
        const QList<EventRecorder::Event> endings = events.endings(id);
        QCOMPARE(endings.size(), 1);
        const EventRecorder::Event& end = endings.first();
        if (end.kind == QLatin1String("complete")) {
            QVERIFY2(is_complete_output(end.output_path, 2), qPrintable(end.output_path));
            outputs << QFileInfo(end.output_path).fileName();
        } else {
            ++failures;
            qInfo().noquote() << "task" << id << "failed:" << end.message;
            // Removed: a waiting task may have made the folder again before a running one ends.
            if (removed)
                QVERIFY(!end.message.isEmpty());
            else
                QCOMPARE(end.message,
                         QStringLiteral("无法写入输出目录（%1），请检查该目录的写入权限"
                                        "或换用其他目录后重试。")
                             .arg(out));
        }
    }
    // The files written when the folder went away are lost with it and must say so; the two
    // waiting ones recreate the folder (removed) or cannot write there (read-only).
    QVERIFY2(failures >= (removed ? 3 : 2), qPrintable(QString::number(failures)));
    outputs.sort();
    QStringList left = files_in(out);
    // A read-only folder keeps the hidden partial files of the runs it stopped (nothing can be
    // removed from it); no final name may hold one.
    if (!removed)
        left = left.filter(QRegularExpression(QStringLiteral("^[^.]")));
    left.sort();
    QCOMPARE(left, outputs); // nothing but finished results
    QVERIFY(processes_mentioning(out).isEmpty());
}

void TestFaults::full_disk_data() {
    QTest::addColumn<bool>("small_filesystem");
    QTest::newRow("small file system full") << true;
    QTest::newRow("file size limit on the encoder") << false;
}

// The first file does not fit; once its partial output is gone the next, small one does.
void TestFaults::full_disk() {
    QFETCH(bool, small_filesystem);
    const int limit_kib = 128;
    // Noise does not compress: the clip stays larger than the space.
    const QString big = dir_->filePath(QStringLiteral("big.mkv"));
    QCOMPARE(QProcess::execute(ffmpeg(), {"-v", "error", "-f", "lavfi", "-i",
                                          "testsrc=size=320x240:rate=10:duration=2,"
                                          "noise=alls=100:allf=t",
                                          "-c:v", "mpeg4", "-q:v", "1", big}),
             0);
    const QString small = clip(QStringLiteral("small.mkv"), 1);
    QVERIFY(QFileInfo(big).size() > 3 * limit_kib * 1024);
    QVERIFY(QFileInfo(small).size() < limit_kib * 1024 / 3);
    const QString out = folder(QStringLiteral("out"));

    QString encoder = ffmpeg();
    if (small_filesystem) {
        if (QProcess::execute(QStringLiteral("mount"),
                              {"-t", "tmpfs", "-o", QStringLiteral("size=%1k").arg(limit_kib),
                               "tmpfs", out}) != 0)
            QSKIP("mounting a small file system needs root: run this test as root (CI does); "
                  "the file size limit row shows the same failure");
        undo_ << QStringLiteral("umount '%1'").arg(out);
    } else {
        // The write fails with an error, as on a full disk, instead of the signal ending ffmpeg.
        encoder = dir_->filePath(QStringLiteral("limited-ffmpeg"));
        QVERIFY(test_support::write_script(
            encoder, QStringLiteral("ulimit -f %1\ntrap '' XFSZ\nexec '%2' \"$@\"")
                         .arg(limit_kib * 2)
                         .arg(ffmpeg())));
    }
    ConverterEngine engine(encoder, ffprobe());
    const auto task = [&](const QString& input) {
        return test_support::window_task(QStringLiteral("mkv"), [&](ConvertTask& t) {
            t.file_path = input;
            t.output_dir = out;
        });
    };

    const ConvertResult failed = engine.convert_single(1, task(big));
    QVERIFY2(!failed.success, qPrintable(QString::number(failed.output_size)));
    qInfo().noquote() << "full disk message:" << failed.message;
    // A full disk is told in its own sentence (ffmpeg's line goes to the log); a size limit
    // hit while writing the trailer is told with the lines that say so.
    const QString cause = small_filesystem
                              ? failure_text::advice(failure_text::Cause::DiskFull)
                              : QStringLiteral("File too large");
    QVERIFY2(failed.message.contains(cause), qPrintable(failed.message));
    QVERIFY2(files_in(out).isEmpty(), qPrintable(files_in(out).join(' ')));

    const ConvertResult next = engine.convert_single(2, task(small));
    QVERIFY2(next.success, qPrintable(next.message));
    QVERIFY(is_complete_output(next.output_path, 1));
    QVERIFY(is_complete_output(big, 2)); // the input is untouched
}

void TestFaults::full_disk_in_the_first_pass_data() {
    QTest::addColumn<QString>("codec");
    QTest::addColumn<QString>("fault"); // "full file system", "x264 says", "no log"
    QTest::addColumn<QString>("expected");
    const QString full = failure_text::advice(failure_text::Cause::DiskFull);
    // On a full disk the first pass fails with x264's own lines; VP9's ends with status 0 and
    // an empty log, and its second pass then blamed the settings.
    QTest::newRow("H.264 on a full small file system") << "H.264" << "full file system" << full;
    QTest::newRow("VP9 on a full small file system") << "VP9" << "full file system" << full;
    // The same without mounting: the lines x264 printed there, from an encoder that stops.
    QTest::newRow("H.264: x264's lines for a log it could not write")
        << "H.264" << "x264 says" << full;
    // A first pass that leaves an empty log on a disk with room: the folder is named.
    QTest::newRow("VP9: a first pass that leaves no log")
        << "VP9" << "no log"
        << QStringLiteral("两遍编码的第一遍没有写出记录文件，无法进行第二遍。请检查这个文件夹所在"
                          "的磁盘是否已满、能否写入后重试: %1");
}

// A target size's first pass writes its log into a work folder beside the output: a full disk
// there is told as such, as it is when the second pass or a one-pass encode meets it, and
// nothing is left behind.
void TestFaults::full_disk_in_the_first_pass() {
    QFETCH(QString, codec);
    QFETCH(QString, fault);
    QFETCH(QString, expected);
    // Grainy enough that no encoder's run at the chosen quality fits the target: the passes run.
    const QString input = clip(QStringLiteral("two-pass.mp4"), 2,
                               {"-vf", "noise=alls=60:allf=t", "-c:v", "libx264", "-crf", "5"},
                               QStringLiteral("480x270"));
    const QString out = folder(QStringLiteral("out"));
    QString encoder = ffmpeg();
    if (fault == QLatin1String("full file system")) {
        if (QProcess::execute(QStringLiteral("mount"),
                              {"-t", "tmpfs", "-o", "size=512k", "tmpfs", out}) != 0)
            QSKIP("mounting a small file system needs root: run this test as root (CI does); "
                  "the row with x264's lines shows the same failure");
        undo_ << QStringLiteral("umount '%1'").arg(out);
        // Filled to the last byte: new names and folders still fit, their contents do not.
        QFile filler(QDir(out).filePath(QStringLiteral("filler")));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        const QByteArray block(64 * 1024, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        filler.close();
    } else {
        const QString first_pass =
            fault == QLatin1String("x264 says")
                ? QStringLiteral("printf '[libx264 @ 0x562ccd094700] ratecontrol_end: stats file "
                                 "could not be written to\\nError submitting video frame to the "
                                 "encoder\\nConversion failed!\\n' >&2; exit 1")
                : QStringLiteral("exit 0");
        encoder = dir_->filePath(QStringLiteral("first-pass-ffmpeg"));
        QVERIFY(test_support::write_script(
            encoder, QStringLiteral("case \" $* \" in *' -pass 1 '*) %1 ;; esac\nexec '%2' \"$@\"")
                         .arg(first_pass, ffmpeg())));
    }
    const QStringList before = QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    ConverterEngine engine(encoder, ffprobe());
    const ConvertResult result = engine.convert_single(
        1, test_support::window_task(QStringLiteral("mkv"), [&](ConvertTask& t) {
            t.file_path = input;
            t.output_dir = out;
            t.video_codec = codec;
            t.effort = effort::FAST;
            t.target_size_mb = 0.1;
        }));
    QVERIFY(!result.success);
    QCOMPARE(result.message, expected.contains(QStringLiteral("%1")) ? expected.arg(out) : expected);
    QCOMPARE(QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
}

void TestFaults::probe_fails_on_one_file_data() {
    QTest::addColumn<bool>("helper"); // marlinto-probe, else ffprobe
    QTest::addColumn<QString>("behaviour");
    // Each fake writes its pid first, so the test can see that no probe is left.
    QTest::newRow("ffprobe crashes") << false << QStringLiteral("kill -SEGV $$");
    QTest::newRow("ffprobe hangs") << false << QStringLiteral("exec sleep 60");
    QTest::newRow("probe helper crashes") << true << QStringLiteral("kill -SEGV $$");
    QTest::newRow("probe helper hangs") << true << QStringLiteral("exec sleep 60");
}

// Without its probe the file still converts, only without a percentage: the encoder needs
// none of the probe's facts for these settings. The other files are not held up.
void TestFaults::probe_fails_on_one_file() {
    QFETCH(bool, helper);
    QFETCH(QString, behaviour);
    const QString pid_file = dir_->filePath(QStringLiteral("probe.pids"));
    const QString probe = dir_->filePath(QStringLiteral("probe"));
    // ffprobe is run once per probe with the path among its arguments; the helper reads one
    // path per line and hands the good ones to the real helper.
    QVERIFY(test_support::write_script(
        probe, helper ? QStringLiteral("while IFS= read -r p; do\n"
                                       "  case \"$p\" in\n"
                                       "    *bad*) echo $$ >> '%1'; %2 ;;\n"
                                       "    *) printf '%s\\n' \"$p\" | '%3' ;;\n"
                                       "  esac\n"
                                       "done")
                            .arg(pid_file, behaviour, test_support::probe_helper())
                      : QStringLiteral("case \"$*\" in *bad*) echo $$ >> '%1'; %2 ;; esac\n"
                                       "exec '%3' \"$@\"")
                            .arg(pid_file, behaviour, ffprobe())));
    ConverterEngine engine(ffmpeg(), helper ? ffprobe() : probe);
    if (helper)
        engine.set_probe_helper(probe);
    engine.set_probe_time_limits(1000, 1000);
    EventRecorder events(engine);
    ConverterEngine::TaskList tasks;
    const QStringList names{"good1.mkv", "bad.mkv", "good2.mkv"};
    for (int i = 0; i < names.size(); ++i) {
        const QString input = clip(names.at(i), 1);
        tasks.append({i + 1, test_support::window_task(QStringLiteral("mp4"), [&](ConvertTask& t) {
                          t.file_path = input;
                      })});
    }

    engine.convert_batch(tasks);

    for (int id = 1; id <= 3; ++id) {
        const QList<EventRecorder::Event> endings = events.endings(id);
        QCOMPARE(endings.size(), 1);
        QVERIFY2(endings.first().kind == QLatin1String("complete"),
                 qPrintable(endings.first().message));
        QVERIFY(is_complete_output(endings.first().output_path, 1));
    }
    // Without the length there is no percentage between the start and the end.
    for (int percent : events.percents(2))
        QVERIFY2(percent == 0 || percent == 5 || percent == 100,
                 qPrintable(QString::number(percent)));
    QFile pids(pid_file);
    QVERIFY(pids.open(QIODevice::ReadOnly)); // the bad file was probed
    for (const QByteArray& pid : pids.readAll().split('\n'))
        if (!pid.isEmpty())
            QVERIFY2(test_support::process_gone(pid.toLongLong()), "a probe was left running");
}

// The program is killed (SIGKILL, no clean-up of its own) in the middle of a batch.
void TestFaults::program_killed_during_a_batch() {
#ifdef __SANITIZE_THREAD__
    // The child's batch starts encoders from three threads at once, which ThreadSanitizer's
    // runtime does not survive (it stops on an internal check). tst_batch covers that batch's
    // threading under ThreadSanitizer; this case needs no sanitizer.
    QSKIP("the child's concurrent forks stop ThreadSanitizer's runtime");
#endif
    const QString out = folder(QStringLiteral("out"));
    QStringList inputs;
    for (int i = 1; i <= 4; ++i)
        inputs << clip(QStringLiteral("in%1.mkv").arg(i), 3);
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TST_FAULTS_OUT"), out);
    environment.insert(QStringLiteral("TST_FAULTS_ENCODER"), paced_encoder());
    environment.insert(QStringLiteral("TST_FAULTS_INPUTS"), inputs.join(QLatin1Char(';')));
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedChannels); // a sanitizer report shows
    program.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY(program.waitForStarted());

    QList<qint64> encoders;
    const bool writing = wait_until([&] {
        encoders = processes_mentioning(out);
        return encoders.size() == 3 && !files_in(out).isEmpty();
    });
    QThread::msleep(300); // every encoder has written part of its output
    program.kill();
    program.waitForFinished();
    QVERIFY(writing);
    QVERIFY2(wait_until([&] { return processes_mentioning(out).isEmpty(); }, 5000),
             "an encoder outlived the program");

    // What the next start sees in the folder: no final name may hold a partial file.
    QStringList partial;
    for (const QString& input : std::as_const(inputs)) {
        const QString final_name =
            QDir(out).filePath(QFileInfo(input).completeBaseName() + "_converted.mkv");
        if (QFile::exists(final_name) && !is_complete_output(final_name, 3))
            partial << QFileInfo(final_name).fileName();
    }
    // Only hidden partial files may remain; a killed run never leaves a final name behind.
    QVERIFY2(partial.isEmpty(),
             qPrintable("partial output under its final name: " + partial.join(QLatin1Char(' '))));
}

// Start and Stop pressed again and again on a batch of short clips: whatever the moment of
// the Stop, no encoder is left running, no partial file stays, and memory does not grow with
// the cycles.
void TestFaults::start_stop_cycles() {
    const int cycles = qEnvironmentVariableIntValue("MARLINTO_STRESS_CYCLES") > 0
                           ? qEnvironmentVariableIntValue("MARLINTO_STRESS_CYCLES")
                           : 200;
    const QString out = folder(QStringLiteral("out"));
    ConverterEngine engine(paced_encoder(), ffprobe());
    ConverterEngine::TaskList tasks;
    for (int id = 1; id <= 3; ++id) {
        const QString input = clip(QStringLiteral("in%1.mkv").arg(id), 1);
        tasks.append({id, test_support::window_task(QStringLiteral("mp4"), [&](ConvertTask& t) {
                          t.file_path = input;
                          t.output_dir = out;
                      })});
    }
    std::atomic<int> started{0};
    engine.set_callback(QStringLiteral("progress"),
                        ConverterEngine::ProgressCallback([&](int, int percent, const QString&) {
                            if (percent == 5)
                                ++started;
                        }));

    qint64 warm_kib = 0;
    QElapsedTimer clock;
    clock.start();
    for (int cycle = 0; cycle < cycles; ++cycle) {
        started = 0;
        // As the window does: the batch's handle exists from Start on, before its thread runs.
        const std::unique_ptr<BatchHandle> batch = engine.start_batch(tasks);
        // Stop at different moments: at once, while tasks prepare, while encoders run.
        if (cycle % 3 == 1)
            wait_until([&] { return started.load() > 0; }, 5000);
        else if (cycle % 3 == 2)
            wait_until([&] { return !processes_mentioning(out).isEmpty(); }, 5000);
        engine.cancel();
        batch->wait();
        if (cycle == 9)
            warm_kib = resident_kib();
    }
    const qint64 end_kib = resident_kib();
    qInfo().noquote() << QStringLiteral("%1 Start/Stop cycles in %2 ms; resident memory after 10: "
                                        "%3 KiB, after %1: %4 KiB")
                             .arg(cycles)
                             .arg(clock.elapsed())
                             .arg(warm_kib)
                             .arg(end_kib);

    QVERIFY(processes_mentioning(out).isEmpty());
    QVERIFY2(files_in(out).isEmpty(), qPrintable(files_in(out).join(' ')));
    // A generous bound: a leak of a few KiB per cycle would still pass, a leaked encoder
    // output buffer per run would not.
    if (cycles >= 50)
        QVERIFY2(end_kib - warm_kib < 32 * 1024, qPrintable(QString::number(end_kib - warm_kib)));
}

void TestFaults::links_at_the_output_names_data() {
    QTest::addColumn<QString>("at_start");  // name in out/ that holds a link from the start
    QTest::addColumn<QString>("planted");   // put at the final name just before the rename
    QTest::addColumn<QString>("expected");  // the output's name; "" when the task fails
    // The free-name check followed links: a dangling one looked free, and the result was
    // written through it into elsewhere/.
    QTest::newRow("dangling link at the final name")
        << "c_converted.mkv" << "" << "c_converted_1.mkv";
    // Every attempt at the name failed until the numbers ran out.
    QTest::newRow("dangling link at the partial name")
        << ".c_converted.partial.mkv" << "" << "c_converted_1.mkv";
    // Between the check and the rename: never replaced, never followed, the task fails.
    QTest::newRow("dangling link appears before the rename") << "" << "dangling link" << "";
    QTest::newRow("file appears before the rename") << "" << "file" << "";
}

// Against a real folder with the real encoder: whatever stands at an output name stays as it
// was, nothing is written outside the output folder, and no partial file is left.
void TestFaults::links_at_the_output_names() {
    QFETCH(QString, at_start);
    QFETCH(QString, planted);
    QFETCH(QString, expected);
    const QString out = folder(QStringLiteral("out"));
    const QString elsewhere = folder(QStringLiteral("elsewhere"));
    const QString target = QDir(elsewhere).filePath(QStringLiteral("planted.bin"));
    const QString input = clip(QStringLiteral("c.mp4"), 1);
    QVERIFY(!input.isEmpty());
    if (!at_start.isEmpty())
        QVERIFY(QFile::link(target, QDir(out).filePath(at_start)));
    set_before_placing_hook([&](const QString& final_path) {
        if (planted == QLatin1String("dangling link"))
            QFile::link(target, final_path);
        else if (planted == QLatin1String("file")) {
            QFile theirs(final_path);
            if (theirs.open(QIODevice::NewOnly))
                theirs.write("theirs");
        }
    });
    const auto unhook = qScopeGuard([] { set_before_placing_hook({}); });

    ConverterEngine engine(ffmpeg(), ffprobe());
    const ConvertResult result = engine.convert_single(
        1, test_support::window_task(QStringLiteral("mkv"), [&](ConvertTask& t) {
            t.file_path = input;
            t.output_dir = out;
        }));

    QVERIFY2(!QFileInfo::exists(target), "written through a link");
    QCOMPARE(QDir(elsewhere).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{});
    if (!at_start.isEmpty()) {
        const QFileInfo link(QDir(out).filePath(at_start));
        QVERIFY(link.isSymLink());
        QCOMPARE(link.symLinkTarget(), target);
    }
    const QString final_name = QDir(out).filePath(QStringLiteral("c_converted.mkv"));
    if (planted == QLatin1String("dangling link"))
        QCOMPARE(QFileInfo(final_name).symLinkTarget(), target);
    if (planted == QLatin1String("file")) {
        QFile theirs(final_name);
        QVERIFY(theirs.open(QIODevice::ReadOnly));
        QCOMPARE(theirs.readAll(), QByteArray("theirs"));
    }
    if (expected.isEmpty()) {
        QVERIFY(!result.success);
        QVERIFY2(result.message.contains(QStringLiteral("未保存")), qPrintable(result.message));
    } else {
        QVERIFY2(result.success, qPrintable(result.message));
        QCOMPARE(result.output_path, QDir(out).filePath(expected));
        QVERIFY(!QFileInfo(result.output_path).isSymLink());
        QVERIFY(is_complete_output(result.output_path, 1));
    }
    // Only what the test put there and the result remain: no partial file.
    QStringList left = QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                               QDir::NoDotAndDotDot,
                                           QDir::Name);
    left.removeAll(at_start);
    left.removeAll(expected);
    if (!planted.isEmpty())
        left.removeAll(QStringLiteral("c_converted.mkv"));
    QCOMPARE(left, QStringList{});
}

void TestFaults::input_is_not_a_regular_file_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("said"); // a word the message must hold
    // A named pipe held the probe for its whole limit, then the encoder for ever.
    QTest::newRow("named pipe") << "fifo" << QStringLiteral("命名管道");
    QTest::newRow("link to a named pipe") << "link to fifo" << QStringLiteral("命名管道");
    // Refused by its name already; it stays refused without a probe.
    QTest::newRow("device") << "/dev/zero" << QString();
}

// Refused before any probe or encoder starts, with a sentence naming the file.
void TestFaults::input_is_not_a_regular_file() {
    QFETCH(QString, kind);
    QFETCH(QString, said);
    const QString runs = dir_->filePath(QStringLiteral("runs"));
    const QString probe = dir_->filePath(QStringLiteral("probe"));
    const QString encoder = dir_->filePath(QStringLiteral("encoder"));
    QVERIFY(test_support::write_script(
        probe, QStringLiteral("echo probe >> '%1'\nexec '%2' \"$@\"").arg(runs, ffprobe())));
    QVERIFY(test_support::write_script(
        encoder, QStringLiteral("echo encoder >> '%1'\nexec '%2' \"$@\"").arg(runs, ffmpeg())));
    QString input = kind;
    if (kind == QLatin1String("fifo") || kind == QLatin1String("link to fifo")) {
        const QString pipe = dir_->filePath(QStringLiteral("f.mp4"));
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        input = pipe;
        if (kind == QLatin1String("link to fifo")) {
            input = dir_->filePath(QStringLiteral("l.mp4"));
            QVERIFY(QFile::link(pipe, input));
        }
    }
    ConverterEngine engine(encoder, probe);
    engine.set_probe_time_limits(1000, 1000);
    EventRecorder events(engine);
    const ConvertResult result = engine.convert_single(
        1, test_support::window_task(QStringLiteral("mkv"), [&](ConvertTask& t) {
            t.file_path = input;
            t.output_dir = folder(QStringLiteral("out"));
        }));

    QVERIFY(!result.success);
    if (!said.isEmpty())
        QVERIFY2(result.message.contains(said) && result.message.contains(input),
                 qPrintable(result.message));
    QCOMPARE(events.endings(1).size(), 1);
    QVERIFY2(!QFile::exists(runs), "a tool was started on it");
    QCOMPARE(files_in(folder(QStringLiteral("out"))), QStringList{});
}

void TestFaults::header_claims_an_absurd_length_data() {
    QTest::addColumn<double>("claimed"); // seconds, in the file's header
    QTest::addColumn<qint64>("buffer");  // the reverse buffer: 0 keeps the default
    // The planner grew its list without bound (1.3 GB in 10 s), deaf to cancel.
    QTest::newRow("10^12 s") << 1e12 << qint64(0);
    QTest::newRow("10^12 s, in stretches") << 1e12 << qint64(40000);
    // One futile encoder run per planned stretch past the content's end.
    QTest::newRow("500000 s, in stretches") << 500000.0 << qint64(40000);
}

// A 2 s clip whose header claims far more, reversed: the plan holds to the content, the
// result is the 2 s reversed, and only a handful of encoder runs are spent on it.
void TestFaults::header_claims_an_absurd_length() {
    QFETCH(double, claimed);
    QFETCH(qint64, buffer);
    const QString input = clip(QStringLiteral("c.mkv"), 2, {"-c:a", "pcm_s16le"});
    QVERIFY(!input.isEmpty());
    {
        // Matroska's segment duration: element 0x4489, an 8-byte float in milliseconds.
        QFile file(input);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        const auto at = bytes.indexOf(QByteArray::fromHex("448988"));
        QVERIFY(at > 0);
        const double milliseconds = claimed * 1000.0;
        quint64 bits = 0;
        std::memcpy(&bits, &milliseconds, sizeof bits);
        for (int i = 0; i < 8; ++i)
            bytes[at + 3 + i] = char((bits >> (56 - 8 * i)) & 0xff);
        QVERIFY(file.seek(0) && file.write(bytes) == bytes.size());
    }
    QVERIFY(test_support::probe_duration(input) > claimed / 2);
    const QString runs = dir_->filePath(QStringLiteral("runs"));
    const QString encoder = dir_->filePath(QStringLiteral("encoder"));
    QVERIFY(test_support::write_script(
        encoder, QStringLiteral("echo run >> '%1'\nexec '%2' \"$@\"").arg(runs, ffmpeg())));
    ConverterEngine engine(encoder, ffprobe());
    if (buffer > 0)
        engine.set_reverse_buffer_limit(buffer);
    const ConvertResult result = engine.convert_single(
        1, test_support::window_task(QStringLiteral("mkv"), [&](ConvertTask& t) {
            t.file_path = input;
            t.reverse = true;
            t.output_dir = folder(QStringLiteral("out"));
        }));

    QVERIFY2(result.success, qPrintable(result.message));
    const double seconds = test_support::probe_duration(result.output_path);
    QVERIFY2(seconds > 1.5 && seconds < 3.0, qPrintable(QString::number(seconds)));
    QFile log(runs);
    QVERIFY(log.open(QIODevice::ReadOnly));
    const qsizetype encoder_runs = log.readAll().count('\n');
    qInfo("%lld encoder runs", qlonglong(encoder_runs));
    QVERIFY2(encoder_runs <= 10, qPrintable(QString::number(encoder_runs)));
}

void TestFaults::leftovers_of_a_killed_program_data() {
    QTest::addColumn<bool>("kill"); // a real program killed mid-reverse; else made by the test
    // SIGKILL during reverse in stretches left .marlinto-reverse-XXXXXX (a lossless copy of the
    // clip) and the hidden partial file; nothing ever removed them.
    QTest::newRow("a program killed while reversing in stretches") << true;
    QTest::newRow("a work folder and a partial file nobody locks") << false;
}

// The next conversion into the folder removes what a killed program left, once it has not
// changed for a while (as if the program was killed a minute ago), and nothing else: not what
// a living process holds locked, not look-alike names, not what a link points to.
void TestFaults::leftovers_of_a_killed_program() {
#ifdef __SANITIZE_THREAD__
    QSKIP("the child's forks stop ThreadSanitizer's runtime (see program_killed_during_a_batch)");
#endif
    QFETCH(bool, kill);
    const QString out = folder(QStringLiteral("out"));
    const QDir dir(out);
    if (kill) {
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TST_FAULTS_OUT"), out);
        environment.insert(QStringLiteral("TST_FAULTS_ENCODER"), paced_encoder());
        environment.insert(QStringLiteral("TST_FAULTS_INPUTS"), clip(QStringLiteral("c.mkv"), 3));
        environment.insert(QStringLiteral("TST_FAULTS_REVERSE"), QStringLiteral("1"));
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY(program.waitForStarted());
        // Killed once a stretch has been written into its work folder.
        const bool writing = wait_until([&] {
            const QStringList work = dir.entryList({".marlinto-reverse-*"}, QDir::Dirs | QDir::Hidden);
            return !work.isEmpty() &&
                   !QDir(dir.filePath(work.first())).entryList({"segment_*"}, QDir::Files).isEmpty();
        }, 30000);
        program.kill();
        program.waitForFinished();
        QVERIFY(writing);
        QVERIFY(wait_until([&] { return processes_mentioning(out).isEmpty(); }, 5000));
    } else {
        QVERIFY(dir.mkpath(QStringLiteral(".marlinto-reverse-Ab12Cd")));
        QFile segment(dir.filePath(QStringLiteral(".marlinto-reverse-Ab12Cd/segment_00000.nut")));
        QVERIFY(segment.open(QIODevice::WriteOnly));
        segment.write(QByteArray(4096, 'x'));
        segment.close();
        QFile partial(dir.filePath(QStringLiteral(".c_converted.partial.mkv")));
        QVERIFY(partial.open(QIODevice::WriteOnly));
        partial.write("half a file");
        // A two-pass encode's folder goes the same way.
        QVERIFY(dir.mkpath(QStringLiteral(".marlinto-passlog-Ij56Kl")));
        QFile log(dir.filePath(QStringLiteral(".marlinto-passlog-Ij56Kl/pass-0.log")));
        QVERIFY(log.open(QIODevice::WriteOnly));
        log.write("pass 1");
    }
    const QStringList left_behind =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    QVERIFY2(!left_behind.filter(QStringLiteral(".marlinto-reverse-")).isEmpty(),
             qPrintable(left_behind.join(' ')));
    QVERIFY2(left_behind.contains(QStringLiteral(".c_converted.partial.mkv")),
             qPrintable(left_behind.join(' ')));

    // What must stay: a work folder a living process holds, names that are not ours, and a
    // link with our name that points at someone's folder.
    QVERIFY(dir.mkpath(QStringLiteral(".marlinto-reverse-Locked")));
    const int held = ::open(QFile::encodeName(dir.filePath(QStringLiteral(".marlinto-reverse-Locked"))).constData(),
                            O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    QVERIFY(held >= 0);
    const auto release = qScopeGuard([held] { ::close(held); });
    QCOMPARE(::flock(held, LOCK_EX | LOCK_NB), 0);
    const QString elsewhere = folder(QStringLiteral("elsewhere"));
    QFile theirs(QDir(elsewhere).filePath(QStringLiteral("theirs.nut")));
    QVERIFY(theirs.open(QIODevice::WriteOnly));
    theirs.close();
    QVERIFY(QFile::link(elsewhere, dir.filePath(QStringLiteral(".marlinto-reverse-Linked"))));
    for (const QString& name : {QStringLiteral(".marlinto-reverse-notes"), QStringLiteral(".notes.partial.txt"),
                                QStringLiteral("c.partial.mkv")}) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // A minute later.
    const timespec minute_ago{::time(nullptr) - 60, 0};
    const timespec times[2] = {minute_ago, minute_ago};
    for (const QString& name :
         dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(dir.filePath(name)).constData(), times,
                             AT_SYMLINK_NOFOLLOW),
                 0);

    ConverterEngine engine(ffmpeg(), ffprobe());
    const ConvertResult result = engine.convert_single(
        1, test_support::window_task(QStringLiteral("mkv"), [&](ConvertTask& t) {
            t.file_path = clip(QStringLiteral("other.mp4"), 1);
            t.output_dir = out;
        }));
    QVERIFY2(result.success, qPrintable(result.message));

    const QStringList left =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    QCOMPARE(left, (QStringList{".marlinto-reverse-Linked", ".marlinto-reverse-Locked",
                                ".marlinto-reverse-notes", ".notes.partial.txt", "c.partial.mkv",
                                "other_converted.mkv"}));
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral(".marlinto-reverse-Linked"))).isSymLink());
    QCOMPARE(QDir(elsewhere).entryList(QDir::Files), QStringList{"theirs.nut"});
}

// A work folder lands in the system's temporary folder when the output's folder refuses one;
// it is named for what it holds, locked like the others, and what a killed program left there
// goes at the next conversion, as in output folders: only unlocked ones of ours, a minute old.
void TestFaults::leftovers_in_the_temporary_folder() {
    const QString temp = folder(QStringLiteral("tmp"));
    const QByteArray old_temp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temp));
    const auto restore = qScopeGuard([&old_temp] {
        if (old_temp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", old_temp);
    });
    const QDir dir(temp);
    {
        // An output folder that cannot hold it: the work folder goes to the system's.
        const auto logs = WorkFolder::beside(dir_->filePath(QStringLiteral("gone/out.mkv")),
                                             WorkFolder::Kind::PassLog);
        const auto stretches = WorkFolder::beside(dir_->filePath(QStringLiteral("gone/out.mkv")),
                                                  WorkFolder::Kind::Reverse);
        QVERIFY(logs && stretches);
        QCOMPARE(QFileInfo(logs->path()).absolutePath(), dir.absolutePath());
        QVERIFY2(QFileInfo(logs->path()).fileName().startsWith(QStringLiteral("marlinto-passlog-")),
                 qPrintable(logs->path()));
        QVERIFY2(QFileInfo(stretches->path()).fileName().startsWith(QStringLiteral("marlinto-reverse-")),
                 qPrintable(stretches->path()));
        // Its lock keeps it however old it looks.
        const timespec old{::time(nullptr) - 60, 0};
        const timespec times[2] = {old, old};
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(logs->path()).constData(), times, 0), 0);
        QCOMPARE(leftovers::sweep_temp(), 0);
        QVERIFY(QFileInfo(logs->path()).isDir());
    }
    QVERIFY(dir.isEmpty());

    // What a killed program left: folders of both kinds nobody locks (the reverse name is also
    // what older versions gave their pass logs), each with a file in it.
    for (const QString& name : {QStringLiteral("marlinto-passlog-Ab12Cd"),
                                QStringLiteral("marlinto-reverse-Ef34Gh")}) {
        QVERIFY(dir.mkpath(name));
        QFile inside(dir.filePath(name + QStringLiteral("/pass-0.log")));
        QVERIFY(inside.open(QIODevice::WriteOnly));
        inside.write("pass 1");
    }
    // What must stay: a folder a living process holds, look-alike names, a link with our
    // name pointing at someone's folder, other programs' entries.
    QVERIFY(dir.mkpath(QStringLiteral("marlinto-passlog-Locked")));
    const int held = ::open(QFile::encodeName(dir.filePath(QStringLiteral("marlinto-passlog-Locked"))).constData(),
                            O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    QVERIFY(held >= 0);
    const auto release = qScopeGuard([held] { ::close(held); });
    QCOMPARE(::flock(held, LOCK_EX | LOCK_NB), 0);
    const QString elsewhere = folder(QStringLiteral("elsewhere"));
    QVERIFY(QFile::link(elsewhere, dir.filePath(QStringLiteral("marlinto-reverse-Linked"))));
    for (const QString& name : {QStringLiteral("marlinto-passlog-notes"), QStringLiteral("other-program-Ab12Cd"),
                                QStringLiteral(".marlinto-passlog-Hidden")})
        QVERIFY(dir.mkpath(name));
    const timespec minute_ago{::time(nullptr) - 60, 0};
    const timespec times[2] = {minute_ago, minute_ago};
    for (const QString& name :
         dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(dir.filePath(name)).constData(), times,
                             AT_SYMLINK_NOFOLLOW),
                 0);
    // Just made: its owner may be about to lock it.
    QVERIFY(dir.mkpath(QStringLiteral("marlinto-passlog-Young1")));

    ConverterEngine engine(ffmpeg(), ffprobe());
    const ConvertResult result = engine.convert_single(
        1, test_support::window_task(QStringLiteral("mkv"), [&](ConvertTask& t) {
            t.file_path = clip(QStringLiteral("other.mp4"), 1);
            t.output_dir = folder(QStringLiteral("out"));
        }));
    QVERIFY2(result.success, qPrintable(result.message));

    QCOMPARE(dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                           QDir::Name),
             (QStringList{".marlinto-passlog-Hidden", "marlinto-passlog-Locked",
                          "marlinto-passlog-Young1", "marlinto-passlog-notes",
                          "marlinto-reverse-Linked", "other-program-Ab12Cd"}));
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("marlinto-reverse-Linked"))).isSymLink());
    QVERIFY(QDir(elsewhere).exists());
}

// The longest input name whose output name still fits (255 bytes) converts: the hidden
// partial name, 9 bytes longer, failed with English "(File name too long)".
void TestFaults::longest_name_that_fits_converts() {
    // 80 CJK characters: 244 bytes with ".mp4"; the output name takes 254.
    const QString stem(80, QChar(0x89C6));
    const QString input = clip(stem + QStringLiteral(".mp4"), 1);
    QVERIFY(!input.isEmpty());
    const QString out = folder(QStringLiteral("out"));
    ConverterEngine engine(ffmpeg(), ffprobe());
    const ConvertResult result = engine.convert_single(
        1, test_support::window_task(QStringLiteral("mkv"), [&](ConvertTask& t) {
            t.file_path = input;
            t.output_dir = out;
        }));
    QVERIFY2(result.success, qPrintable(result.message));
    QCOMPARE(result.output_path, QDir(out).filePath(stem + QStringLiteral("_converted.mkv")));
    QCOMPARE(QFile::encodeName(QFileInfo(result.output_path).fileName()).size(), 254);
    QVERIFY(is_complete_output(result.output_path, 1));
    QCOMPARE(files_in(out), QStringList{QFileInfo(result.output_path).fileName()});
}

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsSet("TST_FAULTS_OUT"))
        return run_batch_child();
    QCoreApplication app(argc, argv);
    TestFaults test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_faults.moc"
