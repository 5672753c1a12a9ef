// marlinto-cli as a user runs it: the built program with real tiny clips. Dry runs print the
// builders' commands, JSON events, bad values, a missing file, Ctrl+C and SIGTERM, two
// programs writing into one folder, and the GNU parallel recipe.
#include "core/checks/task_check.h"
#include "core/choices/modes.h"
#include "core/choices/preset_store.h"
#include "core/commands/command_builder.h"
#include "core/commands/effort.h"
#include "core/engine/converter_engine.h"
#include "core/files/folder_scan.h"
#include "test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <csignal>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

// Qt Test carries the "change" column as a QVariant-style value, and that needs the type
// registered. The macro has to stand at global scope and before the first addColumn or QFETCH of
// the type, or the test does not compile.
Q_DECLARE_METATYPE(test_support::TaskChange)

namespace {

// MARLINTO_CLI comes from the build and has to expand to a quoted string, because QStringLiteral
// takes nothing but a literal. initTestCase checks that the path names an executable, so a wrong
// one fails there and not in every test below.
const QString CLI = QStringLiteral(MARLINTO_CLI);

using Run = test_support::ProgramRun;

// Starts the program with the given folder as its working directory, so relative names in args,
// such as "clip.mp4" or "out", resolve inside it. The result holds the exit code and both output
// streams, ready to compare. Tests that must act while the program still runs, by sending signals
// or waiting for encoders, start a QProcess themselves.
Run run_cli(const QStringList& args, const QString& folder,
            const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    return test_support::run_program(CLI, args, {folder, {}, env});
}

// Every entry of the folder, hidden ones included, recursively, relative to it.
QStringList listing(const QString& folder) {
    QStringList names;
    const QDir root(folder);
    // Hidden entries count because a leftover dot file would otherwise escape the "nothing
    // written" checks. NoDotAndDotDot is what lets the recursion end: with "." in the list a
    // folder would be its own child. Sorting by name makes two listings comparable as plain lists.
    const QFileInfoList entries = root.entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        names << entry.fileName();
        // A folder is listed itself and then its contents under its name: "out" holding x.mp4
        // gives "out" and "out/x.mp4". An empty folder the program made therefore shows up as a
        // difference too.
        if (entry.isDir())
            for (const QString& inner : listing(entry.filePath()))
                names << entry.fileName() + '/' + inner;
    }
    return names;
}

// The filter is a substring match on the relative path, so it finds finished outputs, numbered
// ones such as clip_converted_1.mp4, and the partial files of encoders still at work. A folder
// that does not exist gives an empty list, so a test may ask about an output folder that was
// perhaps never made.
QStringList converted(const QString& folder) {
    return listing(folder).filter(QStringLiteral("_converted"));
}

// Five real clips under media/ and a stand-in ffmpeg under tools/ beside the real ffprobe: the
// stand-in answers -version, writes part of its output, adds its pid to "pids", then runs body.
bool make_stand_in_batch(const QDir& root, const QString& body) {
    // QFile::link fails when the name is already taken, so this helper works once per folder. The
    // short-circuit order matters: the link needs tools/ to exist first.
    if (!root.mkpath("tools") || !root.mkpath("media") ||
        !QFile::link(test_support::ffprobe(), root.filePath("tools/ffprobe")))
        return false;
    // The version answer exits before anything is written, so the tool check at start-up leaves no
    // pid. The empty for loop walks the arguments and leaves the last one in "out", which is the
    // output path. The pid is appended after the partial file is written, so a test that sees a
    // pid knows the file is there. A body starting with exec keeps that pid. Both placeholders are
    // filled in one arg call, so a "%1" inside the path or the body would stay as it is.
    if (!test_support::write_script(
            root.filePath("tools/ffmpeg"),
            QStringLiteral("[ \"$1\" = -version ] && { echo 'ffmpeg version stand-in'; exit 0; }\n"
                           "for out; do :; done\n"
                           "printf part > \"$out\"\necho $$ >> '%1'\n%2")
                .arg(root.filePath("pids"), body)))
        return false;
    // Five clips are two more than the three encoders the program runs at once by default. Some
    // files are thus still waiting when a signal comes, and the tests can check how the summary
    // counts them.
    for (int i = 0; i < 5; ++i)
        if (!test_support::make_clip(root.filePath(QStringLiteral("media/c%1.mp4").arg(i))))
            return false;
    return true;
}

// The arguments a POSIX shell makes of a line: what a user gets by pasting it.
QStringList shell_words(const QString& line) {
    // The line travels as the positional parameter $1, with "sh" as $0, so this process adds no
    // quoting of its own. eval then parses it as typed input and "set --" turns the result into
    // parameters, which printf writes one to a line. A word that itself holds a newline would come
    // back as two words, so test names must not contain one. An empty line gives a list with one
    // empty string.
    QProcess shell;
    shell.start(QStringLiteral("/bin/sh"),
                {"-c", QStringLiteral("eval \"set -- $1\"; printf '%s\\n' \"$@\""), "sh", line});
    shell.waitForFinished(10000);
    QStringList words = QString::fromUtf8(shell.readAllStandardOutput()).split('\n');
    words.removeLast(); // after the last newline
    return words;
}

// Parses newline-separated JSON objects. One bad line sets all_valid to false and later good lines
// do not set it back. No output at all counts as valid and gives an empty list, so callers that
// need events check the list as well as the flag.
QList<QJsonObject> json_lines(const QString& out, bool* all_valid) {
    QList<QJsonObject> objects;
    *all_valid = true;
    for (const QString& line : out.split('\n', Qt::SkipEmptyParts)) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            *all_valid = false;
        // A line that failed to parse still adds an object, an empty one, so positions in the list
        // keep matching the non-blank lines of the output.
        objects << document.object();
    }
    return objects;
}

// The encoder among the program's children, not the tool checks before it: the one whose
// command line names the output.
qint64 encoder_writing(qint64 pid, const QByteArray& output_name) {
    // Callers poll this until it returns more than 0, since the encoder appears some time after
    // the program starts. A child that ends between the listing and the open has no /proc entry
    // left; its file does not open and the search goes on to the next.
    for (qint64 child : test_support::children_named(pid, "ffmpeg")) {
        // The kernel gives the command line as arguments separated by NUL bytes, so the file is
        // searched as raw bytes. As a QByteArray it may hold NULs, where a C string search would
        // stop after the program's name.
        QFile command(QStringLiteral("/proc/%1/cmdline").arg(child));
        if (command.open(QIODevice::ReadOnly) && command.readAll().contains(output_name))
            return child;
    }
    return 0;
}

// marlinto-cli in a process group of its own, as a shell starts a job: its Ctrl+Z stop then has
// a parent in another group of the session to continue it. The kernel discards SIGTSTP in a
// group without one (orphaned), and the group the tests run in may be one.
class JobProcess : public QProcess {
public:
    // The modifier runs in the child between fork and exec, where just async-signal-safe calls
    // such as setpgid are allowed. setpgid(0, 0) makes the child the leader of a new group whose
    // id is its own pid. That is why kill(-pid) in the tests reaches the program together with the
    // encoders it started.
    JobProcess() {
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
        setChildProcessModifier([] { ::setpgid(0, 0); });
#endif
    }

#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
protected:
    // Qt 5 has no modifier to set; it calls this virtual function at the same point, in the child
    // before exec. Both branches have to do the same thing, or the group tests would behave
    // differently by Qt version.
    void setupChildProcess() override {
        ::setpgid(0, 0);
    }
#endif
};

// The real ffmpeg reading its input at the input's own pace (-re), in root/tools beside the
// real ffprobe: an encode that lasts the clip's length on any machine, so signals sent during
// it find it running. Then an 8 s clip, root/long.mp4.
bool make_paced_run(const QDir& root) {
    // Eight seconds set the length of the encode, because the input is read at playing speed. A
    // burst of signals must fit in that time, and the tests that let the run finish compare the
    // output's length with this number.
    test_support::ClipOptions options;
    options.seconds = 8;
    options.size = "320x240";
    options.rate = 25;
    options.extra_output_args = QStringList{"-c:v", "mpeg4"};
    // The script replaces itself with the real ffmpeg through exec, so the pid found among the
    // children is the encoder's own and its state and CPU time in /proc can be read directly. -re
    // is an input option and works on the input that follows it, so it goes in front of the
    // arguments passed on.
    return root.mkpath("tools") &&
           QFile::link(test_support::ffprobe(), root.filePath("tools/ffprobe")) &&
           test_support::write_script(
               root.filePath("tools/ffmpeg"),
               QStringLiteral("exec '%1' -re \"$@\"").arg(test_support::ffmpeg())) &&
           test_support::make_clip(root.filePath("long.mp4"), options);
}

// The folder goes in front of the old PATH, not in its place: the paced ffmpeg and the linked
// ffprobe are found first, while other programs are still found where they were.
QProcessEnvironment paced_environment(const QDir& root) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PATH", root.filePath("tools") + ':' + env.value("PATH"));
    return env;
}

// A signal set of /proc/PID/status ("SigBlk", "SigIgn", "ShdPnd"): bit n - 1 is signal n.
// Nothing read gives all bits set, which no check below takes for a good answer.
quint64 status_signals(qint64 pid, const QByteArray& field) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith(field + ':')) {
                bool ok = false;
                // The field is a hexadecimal mask without a 0x prefix. For example "SigBlk:
                // 0000000000004002" has bits 1 and 14 set, which means signals 2 (SIGINT) and 15
                // (SIGTERM) on Linux.
                const quint64 bits = line.mid(field.size() + 1).trimmed().toULongLong(&ok, 16);
                if (ok)
                    return bits;
            }
    return ~quint64(0);
}

// Signals count from 1 and bits from 0: SIGINT is 2, so the result is 1 << 1 = 2. The argument
// must lie in 1 to 64, as other values make the shift undefined. The shifted value is 64 bits wide
// because real-time signals lie beyond what an int could hold.
quint64 signal_bit(int signal_number) {
    return quint64(1) << (signal_number - 1);
}

} // namespace

// Qt Test runs the private slots in the order declared here, after initTestCase, and calls a test
// once per row of the slot with the same name plus "_data". Tests share the clips in dir_ when
// they do not care what else lies in the folder, and dry runs compare it before and after. Tests
// that check the exact contents of a folder make a temporary one of their own.
class TestCli : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void dry_run_prints_the_builders_command_data();
    void dry_run_prints_the_builders_command();
    void dry_run_refuses_an_impossible_copy();
    void dry_run_shows_every_run_of_a_task();
    void json_events_of_a_real_batch();
    void stages_are_named();
    void dry_run_shows_the_range();
    void bad_values_exit_2_naming_the_option_data();
    void bad_values_exit_2_naming_the_option();
    void options_the_output_does_not_use_are_named_data();
    void options_the_output_does_not_use_are_named();
    void missing_input_fails_with_its_message();
    void input_there_but_not_readable_data();
    void input_there_but_not_readable();
    void no_encoder_exits_2_data();
    void no_encoder_exits_2();
    void stop_signal_cancels_the_batch_data();
    void stop_signal_cancels_the_batch();
    void reader_gone_stops_the_batch();
    void ctrl_z_pauses_the_encoders_and_fg_resumes_them();
    void the_last_job_signal_wins_data();
    void the_last_job_signal_wins();
    void children_get_the_signals_back();
    void signal_during_start_up_data();
    void signal_during_start_up();
    void folder_with_a_named_pipe();
    void two_programs_into_one_folder_get_distinct_names();
    void gnu_parallel_recipe_data();
    void gnu_parallel_recipe();
    void follows_the_environment_language_data();
    void follows_the_environment_language();
    void presets_from_the_config_folder();
    void batch_file_mixes_modes();

private:
    // Makes a clip in the shared folder the first time it is asked for and hands out the same file
    // later, which saves an encoder run per data row. An existing file is reused whatever its
    // length, so asking again with another duration does not change it. The result is an absolute
    // path, or an empty string when the clip could not be made; callers check for that.
    QString clip(const QString& name, double seconds = 1.0) {
        const QString path = dir_.filePath(name);
        // A name may contain a folder: "a0/clip.mp4" needs a0 to exist before the encoder can
        // write there.
        QDir().mkpath(QFileInfo(path).path());
        if (!QFile::exists(path) && !test_support::make_clip(path, {seconds}))
            return {};
        return path;
    }
    // Lives as long as the test object, so clips stay available from one test to the next and are
    // deleted with the folder at the end.
    QTemporaryDir dir_;
};

// Runs before the other slots, and its outcome decides for them: a QSKIP here skips the whole
// class and a failed check keeps the tests from running. Missing tools therefore read as skipped,
// while a missing program reads as a failure.
void TestCli::initTestCase() {
    if (test_support::ffmpeg().isEmpty() || test_support::ffprobe().isEmpty())
        QSKIP("ffmpeg and ffprobe are needed");
    QVERIFY(dir_.isValid());
    QVERIFY(QFileInfo(CLI).isExecutable());
}

void TestCli::dry_run_prints_the_builders_command_data() {
    using test_support::TaskChange;
    // A row pairs command-line options with the change they should make to the window's opening
    // task. "format" is the output format the program should arrive at and is not passed to it, so
    // a row has to bring it about through its args, a preset or the default. The WebM VP9 row, for
    // one, has no --format and still expects webm.
    QTest::addColumn<QString>("input");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("format");
    QTest::addColumn<TaskChange>("change"); // the window's choices the options stand for

    QTest::newRow("window defaults") << "clip.mp4" << QStringList{} << "mp4" << TaskChange{};
    QTest::newRow("aliases: hevc, 720p, low")
        << "clip.mp4" << QStringList{"--video-codec", "hevc", "--resolution", "720p", "--quality", "low"}
        << "mp4" << TaskChange([](ConvertTask& t) {
               t.video_codec = "H.265";
               t.resolution = "1280x720";
               t.quality = QStringLiteral("低");
           });
    // Option values match the window's own texts as well as the English aliases, without regard to
    // case: "h.264" must become "H.264" in the task and "MKV" the mkv format.
    QTest::newRow("window texts in any case")
        << "clip.mp4"
        << QStringList{"--video-codec", "h.264", "--quality", QStringLiteral("高"), "--channels",
                       QStringLiteral("立体声"), "--frame-rate", "25", "--format", "MKV"}
        << "mkv" << TaskChange([](ConvertTask& t) {
               t.video_codec = "H.264";
               t.quality = QStringLiteral("高");
               t.audio_channels = QStringLiteral("立体声");
               t.frame_rate = "25";
           });
    // A width alone is enough to switch the resolution to the custom entry; the user need not also
    // pass --resolution. Together with a listed resolution it is refused, as a row of the bad
    // values shows.
    QTest::newRow("width means custom resolution")
        << "clip.mp4" << QStringList{"--width", "333"} << "mp4" << TaskChange([](ConvertTask& t) {
               t.resolution = QStringLiteral("自定义");
               t.custom_width = 333;
           });
    QTest::newRow("speed and reverse")
        << "clip.mp4" << QStringList{"--speed", "1.5x", "--reverse", "--video-codec", "mpeg4", "--format", "avi"}
        << "avi" << TaskChange([](ConvertTask& t) {
               t.speed_change = "1.5x";
               t.reverse = true;
               t.video_codec = "MPEG4";
           });
    // Two values change form on the way into the task: the bit rate 64 becomes "64k", and the
    // volume is a percentage, so 50 becomes the factor 0.5.
    QTest::newRow("audio: mono, 22050, 64, volume 50")
        << "clip.mp4"
        << QStringList{"--format", "mp3", "--audio-codec", "mp3", "--channels", "mono",
                       "--sample-rate", "22050", "--bitrate", "64", "--volume", "50"}
        << "mp3" << TaskChange([](ConvertTask& t) {
               t.audio_codec = "MP3";
               t.audio_channels = QStringLiteral("单声道");
               t.sample_rate = "22050";
               t.audio_bitrate = "64k";
               t.volume = 0.5;
           });
    // The loop value is joined with "=" because it begins with a dash; as a separate argument it
    // could be taken for an option.
    QTest::newRow("gif: 5 fps, no loop")
        << "clip.mp4" << QStringList{"--format", "gif", "--gif-fps", "5", "--gif-loop=-1"} << "gif"
        << TaskChange([](ConvertTask& t) {
               t.gif_fps = "5";
               t.gif_loop = "-1";
           });
    QTest::newRow("gif to video") << "anim.gif" << QStringList{"--format", "mp4", "--quality", "medium"}
                                  << "mp4" << TaskChange([](ConvertTask& t) {
                                         t.quality = QStringLiteral("中");
                                     });
    QTest::newRow("stream copy of video and audio")
        << "clip.mp4" << QStringList{"--video-codec", "copy", "--audio-codec", "COPY", "--format", "mkv"}
        << "mkv" << TaskChange([](ConvertTask& t) {
               t.video_codec = choice::STREAM_COPY;
               t.audio_codec = choice::STREAM_COPY;
           });
    QTest::newRow("every track, metadata and dates")
        << "clip.mp4" << QStringList{"--video-codec", "copy", "--all-tracks", "--keep-dates"}
        << "mp4" << TaskChange([](ConvertTask& t) {
               t.video_codec = choice::STREAM_COPY;
               t.all_tracks = true;
               t.keep_dates = true;
           });
    // Both ways of writing a time end as seconds in the task: "00:00.2" is 0 minutes and 0.2
    // seconds, and "0.8" is plain seconds. With an end alone, as in the next row, the range starts
    // at 0.0.
    QTest::newRow("range: start and end")
        << "clip.mp4" << QStringList{"--start", "00:00.2", "--end", "0.8"} << "mp4"
        << TaskChange([](ConvertTask& t) { t.trim = TrimRange{0.2, 0.8}; });
    QTest::newRow("range: end only, to GIF")
        << "clip.mp4" << QStringList{"--end", "0.5", "--format", "gif"} << "gif"
        << TaskChange([](ConvertTask& t) { t.trim = TrimRange{0.0, 0.5}; });
    QTest::newRow("effort: balanced")
        << "clip.mp4" << QStringList{"--video-codec", "h264", "--effort", "balanced"} << "mp4"
        << TaskChange([](ConvertTask& t) {
               t.video_codec = "H.264";
               t.effort = QStringLiteral("平衡");
           });
    // A preset first, then the options given change its values.
    QTest::newRow("preset: WebM VP9")
        << "clip.mp4" << QStringList{"--preset", "WebM VP9"} << "webm"
        << TaskChange([](ConvertTask& t) {
               t.video_codec = "VP9";
               t.quality = QStringLiteral("高");
               t.effort = QStringLiteral("平衡");
               t.audio_codec = "Opus";
           });
    // The preset fills in codec, quality, effort and sound, then the options replace what they
    // name. Quality goes from high to low and the format from webm to mkv, while VP9, Opus and the
    // balanced effort stay.
    QTest::newRow("preset overridden: quality, format, reverse")
        << "clip.mp4"
        << QStringList{"--preset", "WebM VP9", "--quality", "low", "--format", "mkv", "--reverse"}
        << "mkv" << TaskChange([](ConvertTask& t) {
               t.video_codec = "VP9";
               t.quality = QStringLiteral("低");
               t.effort = QStringLiteral("平衡");
               t.audio_codec = "Opus";
               t.reverse = true;
           });
    QTest::newRow("preset: GIF 480 px")
        << "clip.mp4" << QStringList{"--preset", QStringLiteral("GIF 表情 480 px 10 fps")} << "gif"
        << TaskChange([](ConvertTask& t) { t.gif_width = 480; });
    QTest::newRow("preset's GIF width gives way to the option")
        << "clip.mp4"
        << QStringList{"--preset", QStringLiteral("GIF 表情 480 px 10 fps"), "--gif-width", "320"}
        << "gif" << TaskChange([](ConvertTask& t) { t.gif_width = 320; });
    // The expected task leaves the resolution at its opening value, so the row also shows that an
    // ignored --resolution does not leak into the GIF's command.
    QTest::newRow("gif: the input's width, the video size ignored")
        << "clip.mp4" << QStringList{"--format", "gif", "--gif-width", "0", "--resolution", "720p"}
        << "gif" << TaskChange([](ConvertTask& t) { t.gif_width = 0; });
    QTest::newRow("audio: a target size ignored")
        << "clip.mp4" << QStringList{"--format", "mp3", "--target-size", "1M"} << "mp3"
        << TaskChange{};
    // Spaces around the numbers are accepted and dropped, so the rectangle reaches the filter as
    // "32:32:2:4". Giving a rectangle also switches the crop choice to its custom entry.
    QTest::newRow("crop rectangle with spaces")
        << "clip.mp4" << QStringList{"--crop", " 32 : 32:2:4", "--video-codec", "h264"} << "mp4"
        << TaskChange([](ConvertTask& t) {
               t.crop = QStringLiteral("自定义");
               t.crop_area = "32:32:2:4";
               t.video_codec = "H.264";
           });
    QTest::newRow("crop off") << "clip.mp4" << QStringList{"--crop", "OFF"} << "mp4" << TaskChange{};
    // The quote, the spaces and the dollar sign would split or expand in a shell if the printed
    // line did not quote them. The output folder is given relative to the working directory, while
    // the expected task holds it as an absolute path, hence the capture of this for dir_.
    QTest::newRow("quotes and spaces in the name")
        << "it's a $clip.mp4" << QStringList{"--output-dir", "out dir"} << "mp4"
        << TaskChange([this](ConvertTask& t) { t.output_dir = dir_.filePath("out dir"); });
}

// Builds the expected command by calling the same builders on a task made as the window makes it,
// then compares it word by word with what a shell reads from the printed line. The comparison is
// on arguments and not on text, so the printed quoting may change freely as long as a shell reads
// the same words.
void TestCli::dry_run_prints_the_builders_command() {
    QFETCH(QString, input);
    QFETCH(QStringList, args);
    QFETCH(QString, format);
    QFETCH(test_support::TaskChange, change);
    const QString path = clip(input);
    QVERIFY(!path.isEmpty());
    const QStringList before = listing(dir_.path());

    // The program gets the bare file name, while the builders below get the absolute path. The two
    // commands match only if the program resolves its input before it prints.
    const Run run = run_cli(args + QStringList{"--dry-run", input}, dir_.path());
    QVERIFY2(run.exit_code == 0, qPrintable(run.err));

    ConvertTask task = test_support::window_task(format, change);
    task.file_path = path;
    ConverterEngine engine; // finds the tools as the program does
    // The name is computed after the dry run. Had that run left an output file, the listing check
    // at the end would catch it.
    const QString output = engine._generate_output_path(task);
    const MediaFacts facts = engine._probe_media(path);
    QStringList expected;
    // The input's format and the output format together pick the builder, so a .gif input with mp4
    // output takes a different path from a clip with mp4 output. The video builder returns more
    // than a command, hence the ".command".
    switch (route_of(ConverterEngine::get_format(path), format)) {
    case Route::GifToVideo:
        expected = build_gif_to_video_command(task, engine.ffmpeg_cmd(), path, output, facts);
        break;
    case Route::ToGif:
        expected = build_gif_command(task, engine.ffmpeg_cmd(), path, output, facts);
        break;
    case Route::ToAudio:
        expected = build_audio_command(task, engine.ffmpeg_cmd(), path, output, facts);
        break;
    case Route::Video:
        expected = build_video_command(task, engine.ffmpeg_cmd(), path, output, facts).command;
        break;
    }
    // Both inserts go just before the last element, the output path. From [..., out] the first
    // gives [..., -map_metadata, out], and the second, computed with the new size, gives [...,
    // -map_metadata, 0, out]. Swapping the two lines would swap the option and its value.
    if (task.keep_dates) { // the creation time's map, before the output
        expected.insert(expected.size() - 1, "-map_metadata");
        expected.insert(expected.size() - 1, "0");
    }
    expected = effort::with_effort(expected, task.effort); // the builders' command at that effort
    const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
    // One line means one encoder run. Settings that need several, such as a target size or
    // loudness, have a test of their own.
    QCOMPARE(lines.size(), 1);
    QCOMPARE(shell_words(lines.first()), expected);
    QCOMPARE(listing(dir_.path()), before); // nothing written, no folder made
}

// A copy the container cannot hold: the dry run prints the reason instead of a command and
// the program ends with 1, as the real run would refuse the file before its encoder starts.
void TestCli::dry_run_refuses_an_impossible_copy() {
    // The clip is encoded with libx265 so that its video stream really is HEVC; the refusal
    // depends on what the file holds, not on its name. The error has to name both the container
    // and the codec, which tells the user which of the two to change.
    const QString path = dir_.filePath("hevc.mp4");
    QVERIFY(test_support::make_clip(
        path, {1.0, false, "64x48", 10, {"-c:v", "libx265", "-x265-params", "log-level=none"}}));
    for (const bool dry_run : {true, false}) {
        QStringList args{"--video-codec", "copy", "--format", "flv", "hevc.mp4"};
        if (dry_run)
            args << "--dry-run";
        const Run run = run_cli(args, dir_.path());
        QCOMPARE(run.exit_code, 1);
        QVERIFY2(run.err.contains("FLV") && run.err.contains("hevc"), qPrintable(run.err));
        QVERIFY(!QFile::exists(dir_.filePath("hevc_converted.flv")));
    }
}

// The range is in the command, beside it for people, and in every JSON event of the file; a
// start past the file's end is refused before anything runs.
void TestCli::dry_run_shows_the_range() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(test_support::make_clip(folder.filePath("clip.mp4"), {2.0}));

    // The end lies far past the two-second clip and is still accepted; a start past the end of the
    // file is what gets refused. The command holds a duration, not an end: 1:30.25 is 90.25 s,
    // minus the start of 0.5 s leaves -t 89.75.
    const Run plain = run_cli({"--dry-run", "--start", "0.5", "--end", "1:30.25", "clip.mp4"},
                              folder.path());
    QVERIFY2(plain.exit_code == 0, qPrintable(plain.err));
    const QStringList words = shell_words(plain.out.split('\n', Qt::SkipEmptyParts).value(0));
    const qsizetype input = words.indexOf("-i");
    QVERIFY(input > 0);
    // The four words directly before -i are checked because seek and duration act on the input
    // just when they come ahead of it. Behind it they would be output options, and ffmpeg would
    // decode the skipped part first.
    QCOMPARE(words.mid(input - 4, 4), (QStringList{"-ss", "0.5", "-t", "89.75"}));
    // The readable range goes to standard error, which leaves standard output with commands that
    // can be pasted or piped.
    QVERIFY2(plain.err.contains(QStringLiteral("[1/1] clip.mp4 剪辑范围: 00:00.5 – 01:30.25")),
             qPrintable(plain.err));

    const Run json = run_cli({"--dry-run", "--json", "--start", "0.5", "clip.mp4"}, folder.path());
    QVERIFY2(json.exit_code == 0, qPrintable(json.err));
    bool valid = false;
    const QList<QJsonObject> events = json_lines(json.out, &valid);
    QVERIFY2(valid, qPrintable(json.out));
    QCOMPARE(events.size(), 2);
    QCOMPARE(events.first()["event"].toString(), QStringLiteral("command"));
    QCOMPARE(events.first()["start"].toDouble(), 0.5);
    // A range without an end still carries the "end" key, with a JSON null. contains() is checked
    // first because the test tells a key set to null from a key left out, and the runs without a
    // range must leave it out.
    QVERIFY(events.first().contains("end"));
    QVERIFY(events.first()["end"].isNull());

    // Without a range the events stay as they were.
    const Run whole = run_cli({"--dry-run", "--json", "clip.mp4"}, folder.path());
    const QList<QJsonObject> plain_events = json_lines(whole.out, &valid);
    QVERIFY(!plain_events.isEmpty());
    QVERIFY(!plain_events.first().contains("start"));
    QVERIFY(!plain_events.first().contains("end"));

    // The clip is two seconds long, so a start at 5 s selects nothing. This needs the file's
    // length and so counts as a failure of that file, with status 1 and an error event, and not as
    // a bad option with status 2.
    const Run past = run_cli({"--dry-run", "--json", "--start", "5", "clip.mp4"}, folder.path());
    QCOMPARE(past.exit_code, 1);
    const QList<QJsonObject> refused = json_lines(past.out, &valid);
    QCOMPARE(refused.first()["event"].toString(), QStringLiteral("error"));
    QVERIFY2(refused.first()["message"].toString().startsWith(
                 QStringLiteral("剪辑的开始时间 00:05 不在文件内")),
             qPrintable(refused.first()["message"].toString()));
    QCOMPARE(refused.first()["start"].toDouble(), 5.0);
}

void TestCli::json_events_of_a_real_batch() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(test_support::make_clip(folder.filePath("one.mp4"), {1.0}));
    QVERIFY(test_support::make_clip(folder.filePath("two.avi"), {1.0}));

    const Run run = run_cli({"--json", "--format", "mkv", "--video-codec", "h264", "one.mp4", "two.avi"},
                            folder.path());
    QVERIFY2(run.exit_code == 0, qPrintable(run.err));
    bool valid = false;
    const QList<QJsonObject> events = json_lines(run.out, &valid);
    QVERIFY2(valid, qPrintable(run.out)); // standard output holds JSON lines and nothing else
    // Two complete events and the summary make three, so at least five means that progress was
    // reported as well.
    QVERIFY(events.size() >= 5);

    const QJsonObject summary = events.last();
    QCOMPARE(summary["event"].toString(), QStringLiteral("summary"));
    QCOMPARE(summary["succeeded"].toInt(), 2);
    QCOMPARE(summary["failed"].toInt(), 0);
    QCOMPARE(summary["interrupted"].toBool(), false);
    QCOMPARE(summary["exit_code"].toInt(), 0);

    QMap<int, QString> files;
    QSet<QString> outputs;
    // The summary is the last event and is left out here. Events of the two files may come mixed,
    // as they can convert at the same time, so the checks go by id and collect into a map and a
    // set instead of relying on order.
    for (const QJsonObject& event : events.mid(0, events.size() - 1)) {
        const QString kind = event["event"].toString();
        QVERIFY2(kind == "progress" || kind == "complete", qPrintable(kind));
        const int id = event["id"].toInt();
        QVERIFY(id == 1 || id == 2);
        files[id] = event["file"].toString();
        if (kind == "progress") {
            QVERIFY(event["percent"].toInt() >= 0 && event["percent"].toInt() <= 100);
        } else {
            const QString output = event["output"].toString();
            // JSON numbers are doubles, hence the comparison in double. The size has to equal that
            // of the file on disk, so the event may be sent only once the output is finished.
            QCOMPARE(event["size"].toDouble(), double(QFileInfo(output).size()));
            QVERIFY(test_support::probe_duration(output) > 0.5);
            QCOMPARE(test_support::probe_streams(output).value(0), QStringLiteral("video:h264"));
            outputs.insert(QFileInfo(output).fileName());
        }
    }
    // The ids count from 1 in the order of the command line, which lets a reader match events to
    // its own list of files.
    QCOMPARE(files.value(1), folder.filePath("one.mp4"));
    QCOMPARE(files.value(2), folder.filePath("two.avi"));
    QCOMPARE(outputs, (QSet<QString>{"one_converted.mkv", "two_converted.mkv"}));
    QCOMPARE(converted(folder.path()), (QStringList{"one_converted.mkv", "two_converted.mkv"}));
}

// Loudness and a target size add runs: the measurement, the run at the chosen quality (which
// writes the output and, for x264, the rate log), then, after a comment saying it runs only
// when that result is over the target, the second pass; one line each.
void TestCli::dry_run_shows_every_run_of_a_task() {
    const QString path = clip("clip.mp4");
    QVERIFY(!path.isEmpty());
    const QStringList before = listing(dir_.path());
    const Run run = run_cli({"--video-codec", "h264", "--target-size", "2M", "--loudness", "-23",
                             "--dry-run", "clip.mp4"},
                            dir_.path());
    QVERIFY2(run.exit_code == 0, qPrintable(run.err));
    const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 4);
    const QStringList measure = shell_words(lines.at(0));
    const QStringList quality = shell_words(lines.at(1));
    const QStringList second = shell_words(lines.at(3));
    QVERIFY(measure.join(' ').contains("loudnorm=I=-23:TP=-1.5:LRA=11:print_format=json"));
    // The measurement writes to ffmpeg's null muxer: it decodes the sound and reports numbers
    // without making a file.
    QCOMPARE(measure.mid(measure.size() - 3), (QStringList{"-f", "null", "-"}));
    QVERIFY(quality.join(' ').contains("-pass 1 -fastfirstpass 0 -passlogfile"));
    QVERIFY(quality.contains("-crf"));
    QVERIFY(quality.join(' ').contains("loudnorm=I=-23"));
    QVERIFY(quality.last().endsWith("clip_converted.mp4"));
    QVERIFY2(lines.at(2).startsWith("# ") && lines.at(2).contains("2 MB"), qPrintable(lines.at(2)));
    QVERIFY(second.join(' ').contains("-pass 2 -passlogfile"));
    QVERIFY(second.join(' ').contains("loudnorm=I=-23"));
    // The second pass aims at a size and so works with a bit rate; a -crf left in it would ask for
    // a constant quality instead. The quality run above has the -crf and also writes the pass log
    // that this run reads.
    QVERIFY(!second.contains("-crf"));
    QVERIFY(second.last().endsWith("clip_converted.mp4"));
    QCOMPARE(listing(dir_.path()), before);

    // Too small for the clip: refused with the smallest size that works, nothing written.
    const Run small = run_cli({"--video-codec", "h264", "--target-size", "1K", "--dry-run",
                               "clip.mp4"},
                              dir_.path());
    // The refusal comes while the commands are being planned, so a dry run finds it too. No half
    // list of commands is printed before the error.
    QCOMPARE(small.exit_code, 1);
    QVERIFY2(small.err.contains("MB"), qPrintable(small.err));
    QVERIFY(small.out.isEmpty());
}

// A loudness measurement, the run at the quality and the second pass say so as they begin:
// JSON stage events, and lines on standard error for a reader that is not a terminal. A
// second of noise, far over 0.15 MB at the quality.
void TestCli::stages_are_named() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // Random noise compresses badly, which pushes the run at the chosen quality over the target
    // size. Without that the second pass would not be needed and the stages expected below would
    // not appear.
    QVERIFY(test_support::make_clip(folder.filePath("one.mp4"),
                                    {1.0, true, "320x240", 25, {"-vf", "noise=alls=30:allf=t"}}));
    const QStringList options{"--video-codec", "h264", "--target-size", "0.15M", "--loudness",
                              "-16", "--format", "mkv", "one.mp4"};

    const Run json = run_cli(QStringList{"--json"} + options, folder.path());
    QVERIFY2(json.exit_code == 0, qPrintable(json.err));
    bool valid = false;
    QStringList stages;
    // A stage that is not part of a pass pair reports step 0 of 0. The shortest accepted sequence
    // is "measuring 0/0, quality 0/0, pass 2/2"; the longest adds "pass 1/2" before three times
    // "pass 2/2".
    for (const QJsonObject& event : json_lines(json.out, &valid))
        if (event["event"].toString() == "stage")
            stages << QStringLiteral("%1 %2/%3")
                          .arg(event["stage"].toString())
                          .arg(event["step"].toInt())
                          .arg(event["steps"].toInt());
    QVERIFY2(valid, qPrintable(json.out));
    // A quality run stopped early for passing the target leaves x264 a first pass of its own;
    // a second pass that missed the target's band runs again, at most twice.
    const QRegularExpression expected(
        QStringLiteral("^measuring 0/0, quality 0/0(, pass 1/2)?, pass 2/2(, pass 2/2){0,2}$"));
    QVERIFY2(expected.match(stages.join(", ")).hasMatch(), qPrintable(stages.join(", ")));

    // The second run must start from the same folder, since an output that is still there would
    // make it choose a numbered name. The check also shows that the first run wrote its file under
    // the expected name.
    QVERIFY(QFile::remove(folder.filePath("one_converted.mkv")));
    const Run lines = run_cli(options, folder.path());
    QVERIFY2(lines.exit_code == 0, qPrintable(lines.err));
    const qsizetype measuring = lines.err.indexOf(QStringLiteral("one.mp4 测量音量"));
    const qsizetype first = lines.err.indexOf(QStringLiteral("one.mp4 按所选质量编码"));
    const qsizetype second = lines.err.indexOf(QStringLiteral("one.mp4 两遍编码：第 2/2 遍"));
    // The positions of the first match in standard error are compared, so the three lines must be
    // there and in the order in which the stages run.
    QVERIFY2(measuring >= 0 && first > measuring && second > first, qPrintable(lines.err));
}

void TestCli::options_the_output_does_not_use_are_named_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("named"); // the options the warnings name; none: no warning
    // The warning names the ignored option and also the one that does the job for this format, so
    // --gif-width is expected beside --resolution.
    QTest::newRow("a video size for a GIF")
        << QStringList{"--format", "gif", "--resolution", "720p"}
        << QStringList{"--resolution", "--gif-width"};
    QTest::newRow("a width and a sound option for a GIF")
        << QStringList{"--format", "gif", "--width", "300", "--bitrate", "96k"}
        << QStringList{"--width", "--bitrate"};
    QTest::newRow("a target size for a sound")
        << QStringList{"--format", "mp3", "--target-size", "1M"} << QStringList{"--target-size"};
    QTest::newRow("GIF settings for a video")
        << QStringList{"--gif-width", "300", "--gif-fps", "5"}
        << QStringList{"--gif-width", "--gif-fps"};
    QTest::newRow("the GIF's own settings") << QStringList{"--format", "gif", "--gif-width", "300"}
                                            << QStringList{};
}

// An option the output format has no use for (the window hides it in that mode) is named on
// standard error and left out; the run goes on.
void TestCli::options_the_output_does_not_use_are_named() {
    QFETCH(QStringList, args);
    QFETCH(QStringList, named);
    QVERIFY(!clip("clip.mp4").isEmpty());
    const Run run = run_cli(args + QStringList{"--dry-run", "clip.mp4"}, dir_.path());
    QVERIFY2(run.exit_code == 0, qPrintable(run.err));
    for (const QString& option : named)
        QVERIFY2(run.err.contains(option), qPrintable(run.err));
    // Checked in both directions: the word for "ignored" has to appear when the row names options
    // and must be absent when it names none, which keeps useful options from being warned about.
    QCOMPARE(run.err.contains(QStringLiteral("已忽略")), !named.isEmpty());
}

void TestCli::bad_values_exit_2_naming_the_option_data() {
    QTest::addColumn<QStringList>("args"); // clip.mp4 exists in the folder
    QTest::addColumn<QString>("named");    // what the message must name

    QTest::newRow("volume above 200") << QStringList{"--volume", "300", "clip.mp4"} << "--volume";
    QTest::newRow("volume not a number") << QStringList{"--volume", "loud", "clip.mp4"} << "--volume";
    QTest::newRow("unknown codec text") << QStringList{"--video-codec", "h266", "clip.mp4"} << "--video-codec";
    QTest::newRow("unknown audio codec") << QStringList{"--audio-codec", "aac+", "clip.mp4"} << "--audio-codec";
    QTest::newRow("unknown format") << QStringList{"--format", "mp5", "clip.mp4"} << "--format";
    QTest::newRow("speed not a number") << QStringList{"--speed", "fast", "clip.mp4"} << "--speed";
    QTest::newRow("negative speed") << QStringList{"--speed", "-2x", "clip.mp4"} << "--speed";
    QTest::newRow("width too small") << QStringList{"--width", "8", "clip.mp4"} << "--width";
    // Two options that contradict each other are refused; the program does not pick a winner. The
    // same goes for an option given twice, even when both values are equal, as with the repeated
    // preset below.
    QTest::newRow("width with a listed resolution")
        << QStringList{"--width", "400", "--resolution", "720p", "clip.mp4"} << "--width";
    QTest::newRow("resolution not listed") << QStringList{"--resolution", "4k", "clip.mp4"} << "--resolution";
    QTest::newRow("gpu without an encoder") << QStringList{"--gpu", "clip.mp4"} << "--gpu";
    QTest::newRow("no jobs") << QStringList{"-j", "0", "clip.mp4"} << "--jobs";
    QTest::newRow("gif loop not a number") << QStringList{"--gif-loop", "x", "clip.mp4"} << "--gif-loop";
    QTest::newRow("gif width under 16")
        << QStringList{"--format", "gif", "--gif-width", "8", "clip.mp4"} << "--gif-width";
    QTest::newRow("gif width not a number")
        << QStringList{"--format", "gif", "--gif-width", "wide", "clip.mp4"} << "--gif-width";
    QTest::newRow("sample rate not offered") << QStringList{"--sample-rate", "8000", "clip.mp4"} << "--sample-rate";
    // One side is 33, an odd number, while the accepted crop elsewhere in these tests uses 32 by
    // 32.
    QTest::newRow("crop with an odd side") << QStringList{"--crop", "33:32:0:0", "clip.mp4"} << "--crop";
    QTest::newRow("crop not a rectangle") << QStringList{"--crop", "bars", "clip.mp4"} << "--crop";
    QTest::newRow("option given twice")
        << QStringList{"--format", "mkv", "--format", "avi", "clip.mp4"} << "--format";
    // The window's own refusal of a codec the container cannot hold.
    QTest::newRow("video codec the container cannot hold")
        << QStringList{"--format", "flv", "--video-codec", "vp9", "clip.mp4"}
        << video_codec_refusal("flv", "VP9");
    QTest::newRow("audio codec the container cannot hold")
        << QStringList{"--format", "flv", "--audio-codec", "opus", "clip.mp4"}
        << audio_codec_refusal("flv", "Opus");
    QTest::newRow("speed out of range") << QStringList{"--speed", "500x", "clip.mp4"}
                                        << speed_refusal("500x");
    QTest::newRow("start unreadable") << QStringList{"--start", "1h", "clip.mp4"} << "--start";
    QTest::newRow("start negative") << QStringList{"--start=-1", "clip.mp4"} << "--start";
    // After a colon the seconds run up to 59, so "0:60" is refused and not read as one minute.
    QTest::newRow("end with 60 seconds") << QStringList{"--end", "0:60", "clip.mp4"} << "--end";
    QTest::newRow("end before start")
        << QStringList{"--start", "0.8", "--end", "0.2", "clip.mp4"} << QStringLiteral("必须晚于开始时间");
    QTest::newRow("unknown option") << QStringList{"--colour", "red", "clip.mp4"} << "colour";
    QTest::newRow("preset not there")
        << QStringList{"--preset", QStringLiteral("没有这个预设"), "clip.mp4"} << "--list-presets";
    QTest::newRow("preset given twice")
        << QStringList{"--preset", "WebM VP9", "--preset", "WebM VP9", "clip.mp4"} << "--preset";
    QTest::newRow("effort not offered") << QStringList{"--effort", "slowest", "clip.mp4"} << "--effort";
    QTest::newRow("target size not a size") << QStringList{"--target-size", "big", "clip.mp4"} << "--target-size";
    QTest::newRow("target size of nothing") << QStringList{"--target-size", "0M", "clip.mp4"} << "--target-size";
    QTest::newRow("loudness not offered") << QStringList{"--loudness", "-30", "clip.mp4"} << "--loudness";
    // The option is the last argument and has nothing behind it, so the parser has to notice the
    // missing value and cannot take the clip's name for it.
    QTest::newRow("value missing") << QStringList{"clip.mp4", "--volume"} << "--volume";
    QTest::newRow("no input") << QStringList{"--format", "mkv"} << QStringLiteral("没有输入文件");
    QTest::newRow("folder without media") << QStringList{"empty"} << "empty";
    QTest::newRow("output folder is a file")
        << QStringList{"--output-dir", "clip.mp4", "clip.mp4"} << "--output-dir";
}

// Nothing converts with a half-understood setting: no file appears, exit status 2.
void TestCli::bad_values_exit_2_naming_the_option() {
    QFETCH(QStringList, args);
    QFETCH(QString, named);
    // Any text contains the empty string, so an empty "named" would let the message check pass
    // without testing anything. That could happen in the rows whose text comes from a refusal
    // function, should it accept the pair.
    QVERIFY(!named.isEmpty());
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(test_support::make_clip(folder.filePath("clip.mp4")));
    QVERIFY(QDir(folder.path()).mkdir("empty"));

    const Run run = run_cli(args, folder.path());
    QCOMPARE(run.exit_code, 2);
    QVERIFY2(run.err.contains(named), qPrintable(run.err));
    QVERIFY(run.out.isEmpty());
    // The whole listing is compared, not just converted files, so an output folder or a temporary
    // file left behind by a refused run fails the test as well.
    QCOMPARE(listing(folder.path()), (QStringList{"clip.mp4", "empty"}));
}

void TestCli::missing_input_fails_with_its_message() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(test_support::make_clip(folder.filePath("here.mp4")));

    // The missing file comes first on purpose: its failure must not keep the second file from
    // converting, and the program still ends with 1 because one of the two failed.
    const Run run = run_cli({"--format", "mkv", "gone.mp4", "here.mp4"}, folder.path());
    QCOMPARE(run.exit_code, 1);
    // The colon in the filter matters: the closing line also contains the word, as "失败 1" without
    // a colon, and would be counted as a second failure.
    const QStringList failures = run.err.split('\n').filter(QStringLiteral("失败:"));
    QCOMPARE(failures.size(), 1);
    QVERIFY2(failures.first().contains("gone.mp4") &&
                 failures.first().contains(QStringLiteral("输入文件不存在")),
             qPrintable(run.err));
    QVERIFY(run.err.contains(QStringLiteral("成功 1，失败 1")));
    QCOMPARE(converted(folder.path()), QStringList{"here_converted.mkv"}); // the other converts
}

void TestCli::input_there_but_not_readable_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("dry_run");
    QTest::addColumn<QString>("said"); // in the failure line
    // Was "FFmpeg执行失败，返回码: 1" after a probe and an encoder run.
    QTest::newRow("no read permission") << "unreadable" << false << "没有读取输入文件的权限";
    QTest::newRow("no read permission, dry run") << "unreadable" << true << "没有读取输入文件的权限";
    // Was "输入文件不存在" though it exists, and the dry run exited 0.
    QTest::newRow("name not UTF-8") << "latin-1 name" << false << "不是 UTF-8 编码";
    QTest::newRow("name not UTF-8, dry run") << "latin-1 name" << true << "不是 UTF-8 编码";
}

// Inputs that are there but cannot be opened fail with the true reason, before any tool runs
// on them, and the program exits 1 (a dry run too).
void TestCli::input_there_but_not_readable() {
    QFETCH(QString, kind);
    QFETCH(bool, dry_run);
    QFETCH(QString, said);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // Another user may run the program in it (below).
    QVERIFY(QFile::setPermissions(folder.path(), QFileDevice::ReadOther | QFileDevice::WriteOther |
                                                     QFileDevice::ExeOther | QFileDevice::ReadOwner |
                                                     QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    const QString clip = folder.filePath("clip.mp4");
    QVERIFY(test_support::make_clip(clip));
    QString prefix;
    QString named;
    QByteArray unlink_at_end;
    // Set up before the file is renamed so that the clean-up runs on each way out, including a
    // failed check or a skip, both of which return from the function. It is declared after the
    // folder and is therefore destroyed before it, so the odd name is gone by the time
    // QTemporaryDir deletes the rest.
    const auto unlink_it = qScopeGuard([&] {
        if (!unlink_at_end.isEmpty())
            ::unlink(unlink_at_end.constData());
    });
    if (kind == QLatin1String("unreadable")) {
        QVERIFY(QFile::rename(clip, folder.filePath("locked.mp4")));
        QVERIFY(QFile::setPermissions(folder.filePath("locked.mp4"), {}));
        named = QStringLiteral("locked.mp4");
        // Root can open a file with no permission bits at all, so as root the case would not
        // arise. setpriv drops to uid and gid 65534, which owns neither the folder nor the clip;
        // that is why the folder was opened to others above.
        if (::geteuid() == 0) {
            // Permissions do not stop root: the program runs as nobody, as a user would.
            if (QStandardPaths::findExecutable("setpriv").isEmpty())
                QSKIP("setpriv is needed to run as another user");
            prefix = QStringLiteral("setpriv --reuid=65534 --regid=65534 --clear-groups ");
        }
    } else {
        // "café.mp4" in Latin-1: the é is one byte, 0xE9, which is not UTF-8.
        const QByteArray raw = QFile::encodeName(folder.path()) + "/caf\xe9.mp4";
        QCOMPARE(::rename(QFile::encodeName(clip).constData(), raw.constData()), 0);
        unlink_at_end = raw; // no QString names it, so QTemporaryDir cannot remove it
        // The shell builds the name itself, because the command line is a QString and cannot hold
        // a lone 0xE9 byte. printf reads \351 as octal: 3*64 + 5*8 + 1 = 233 = 0xE9. The double
        // quotes around the substitution keep the result one word.
        named = QStringLiteral("\"$(printf 'caf\\351.mp4')\"");
    }
    QProcess shell;
    shell.setWorkingDirectory(folder.path());
    // The name goes in without quotes of its own because it is either a plain word or already a
    // quoted substitution. The shell's exit code is that of its last command, so it is the
    // program's status that gets checked below, also when setpriv stands in between.
    shell.start(QStringLiteral("/bin/sh"),
                {"-c", QStringLiteral("%1'%2' --format mkv %3 %4")
                           .arg(prefix, CLI, dry_run ? QStringLiteral("--dry-run") : QString(), named)});
    QVERIFY(shell.waitForFinished(120000));
    const QString err = QString::fromUtf8(shell.readAllStandardError());
    QCOMPARE(shell.exitStatus(), QProcess::NormalExit);
    QVERIFY2(shell.exitCode() == 1, qPrintable(QString::number(shell.exitCode()) + ": " + err));
    const QStringList failures = err.split('\n').filter(QStringLiteral("失败:"));
    QCOMPARE(failures.size(), 1);
    QVERIFY2(failures.first().contains(said), qPrintable(err));
    // Neither "does not exist" nor an ffmpeg return code may appear: the first would be untrue,
    // and the second would mean that an encoder was started on a file that cannot be read.
    QVERIFY2(!err.contains(QStringLiteral("输入文件不存在")) && !err.contains(QStringLiteral("返回码")),
             qPrintable(err));
    QCOMPARE(converted(folder.path()), QStringList());
    QCOMPARE(QString::fromUtf8(shell.readAllStandardOutput()), QString()); // no command printed
}

void TestCli::no_encoder_exits_2_data() {
    QTest::addColumn<QString>("ffmpeg_script"); // "" when PATH holds no ffmpeg at all
    QTest::newRow("no ffmpeg on PATH") << QString();
    // Found on PATH but failing when it is run, as with a missing shared library. It has to lead
    // to the same message as no ffmpeg at all, so the check must run the tool and not just look
    // for it.
    QTest::newRow("ffmpeg that cannot run") << QStringLiteral("echo 'libavcodec.so: not found' >&2\nexit 127");
}

// Nothing converts without an encoder: a usage error naming what to install, status 2.
void TestCli::no_encoder_exits_2() {
    QFETCH(QString, ffmpeg_script);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QDir root(folder.path());
    QVERIFY(root.mkpath("tools"));
    QVERIFY(test_support::make_clip(root.filePath("clip.mp4")));
    if (!ffmpeg_script.isEmpty())
        QVERIFY(test_support::write_script(root.filePath("tools/ffmpeg"), ffmpeg_script));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // PATH is replaced here, not extended as in other tests; otherwise an ffmpeg installed on the
    // machine would be found. The program itself is started by its path, and the failing script
    // uses just echo and exit, which are built into the shell.
    env.insert("PATH", root.filePath("tools"));
    const Run run = run_cli({"--format", "mkv", "clip.mp4"}, folder.path(), env);
    QCOMPARE(run.exit_code, 2);
    QVERIFY2(run.err.contains(QStringLiteral("未检测到 FFmpeg")), qPrintable(run.err));
    QVERIFY(run.out.isEmpty());
    QCOMPARE(converted(folder.path()), QStringList());
}

void TestCli::stop_signal_cancels_the_batch_data() {
    QTest::addColumn<int>("signal_number");
    QTest::newRow("Ctrl+C") << int(SIGINT);
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("terminal closed (SIGHUP)") << int(SIGHUP);
}

// A stand-in encoder that writes part of its output and hangs: what a long conversion looks
// like when the signal comes. Every encoder ends, every partial file goes, status 130.
void TestCli::stop_signal_cancels_the_batch() {
    QFETCH(int, signal_number);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QDir root(folder.path());
    // exec turns the script into sleep under the same pid, so the recorded pid is the process that
    // has to end. The 60 seconds are far longer than the 15 the program gets to stop, so an
    // encoder that merely ran out cannot pass for one that was cancelled.
    QVERIFY(make_stand_in_batch(root, QStringLiteral("exec sleep 60")));
    const QString pids = root.filePath("pids");

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PATH", root.filePath("tools") + ':' + env.value("PATH"));
    QProcess cli;
    cli.setProcessEnvironment(env);
    cli.setWorkingDirectory(folder.path());
    cli.start(CLI, {"--json", "media"});
    QVERIFY(cli.waitForStarted());

    // Three encoders at once (the default), each with its partial file written.
    QElapsedTimer waited;
    waited.start();
    QStringList started;
    while (waited.elapsed() < 30000) {
        QFile file(pids);
        if (file.open(QIODevice::ReadOnly))
            started = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
        if (started.size() >= 3)
            break;
        QThread::msleep(20);
    }
    // Exactly three: fewer means that the batch did not fill its default number of jobs in time,
    // more that it went over it.
    QCOMPARE(started.size(), 3);
    QCOMPARE(converted(root.filePath("media")).size(), 3); // the partial files

    QElapsedTimer stopping;
    stopping.start();
    // The signal goes to the program alone, not to its group. The encoders do not receive it, so
    // their end and the removal of their files must be the program's own work.
    QCOMPARE(::kill(pid_t(cli.processId()), signal_number), 0);
    QVERIFY(cli.waitForFinished(15000));
    qInfo("exited %lld ms after the signal", stopping.elapsed());
    // NormalExit shows that the program caught the signal and left through its own exit; a process
    // killed by a signal would be reported as a crash. The status is 130, which is 128 + 2, for
    // all three signals and not just for Ctrl+C.
    QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
    QCOMPARE(cli.exitCode(), 130);

    for (const QString& pid : started)
        QVERIFY2(test_support::process_gone(pid.toLongLong()), qPrintable(pid));
    QCOMPARE(converted(root.filePath("media")), QStringList{});

    bool valid = false;
    const QList<QJsonObject> events = json_lines(QString::fromUtf8(cli.readAllStandardOutput()), &valid);
    QVERIFY(valid);
    QVERIFY(!events.isEmpty());
    QCOMPARE(events.last()["event"].toString(), QStringLiteral("summary"));
    QCOMPARE(events.last()["interrupted"].toBool(), true);
    QCOMPARE(events.last()["succeeded"].toInt(), 0);
    // Three cancelled files and the two that had not started make five, so the counts add up to
    // the whole batch.
    QCOMPARE(events.last()["failed"].toInt(), 5); // the two waiting files never started
}

// Ctrl+Z as a signal to the program alone ("kill -TSTP"): its encoders are suspended and take
// no CPU time, the program stops itself; SIGCONT ("fg") resumes both and the batch ends with
// a valid output.
void TestCli::ctrl_z_pauses_the_encoders_and_fg_resumes_them() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString input = folder.filePath("long.mp4");
    test_support::ClipOptions options;
    // Length and picture size are chosen so that the encode is still busy when the stop arrives.
    // The length is checked again at the end, where the output must come within half a second of
    // 12 s.
    options.seconds = 12;
    options.size = "1280x720";
    options.rate = 25;
    options.extra_output_args = QStringList{"-c:v", "mpeg4"};
    QVERIFY(test_support::make_clip(input, options));
    const QString out = folder.filePath("out");

    QProcess cli;
    cli.start(CLI, {"--quiet", "--output-dir", out, input});
    QVERIFY(cli.waitForStarted());
    const qint64 pid = cli.processId();
    qint64 encoder = 0;
    // CPU ticks above 0 show that the encoder is already working, not just started. Stopping it
    // sooner would make the later comparison of ticks say little.
    QTRY_VERIFY_WITH_TIMEOUT((encoder = encoder_writing(pid, "long_converted")) > 0 &&
                                 test_support::proc_stat(encoder).cpu_ticks > 0,
                             30000);

    QCOMPARE(::kill(pid_t(pid), SIGTSTP), 0);
    QTRY_COMPARE_WITH_TIMEOUT(test_support::proc_stat(encoder).state, 'T', 5000);
    QTRY_COMPARE_WITH_TIMEOUT(test_support::proc_stat(pid).state, 'T', 5000);
    // Read only after both states are 'T', as a tick counted before the stop would otherwise look
    // like work done while paused. At the usual 100 ticks per second a running encoder could add
    // over a hundred during the sleep that follows.
    const qint64 paused_at = test_support::proc_stat(encoder).cpu_ticks;
    QThread::msleep(1200);
    QCOMPARE(test_support::proc_stat(encoder).cpu_ticks, paused_at);
    QCOMPARE(test_support::proc_stat(pid).state, 'T');

    QCOMPARE(::kill(pid_t(pid), SIGCONT), 0);
    QTRY_VERIFY_WITH_TIMEOUT(test_support::proc_stat(encoder).state != 'T', 5000);
    // The state alone would not prove progress, so the CPU time must also grow past the value
    // noted during the pause.
    QTRY_VERIFY_WITH_TIMEOUT(test_support::proc_stat(encoder).cpu_ticks > paused_at, 10000);
    qInfo("encoder CPU ticks: %lld paused, %lld after fg", paused_at,
          test_support::proc_stat(encoder).cpu_ticks);
    QVERIFY(cli.waitForFinished(120000));
    QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
    QCOMPARE(cli.exitCode(), 0);
    QCOMPARE(QDir(out).entryList(QDir::Files), QStringList{"long_converted.mp4"});
    const double seconds = test_support::probe_duration(QDir(out).filePath("long_converted.mp4"));
    QVERIFY2(qAbs(seconds - 12.0) < 0.5, qPrintable(QString::number(seconds)));
}

void TestCli::the_last_job_signal_wins_data() {
    QTest::addColumn<bool>("ends_with_ctrl_c");
    QTest::addColumn<bool>("to_the_group"); // as a terminal sends them, encoders included
    // The rows cross two questions: whether the burst ends with fg or with Ctrl+C, and whether
    // signals reach the program alone or the encoder as well. To the group, the encoder gets stops
    // and continues of its own beside those the program passes on, so the two can meet in
    // different orders.
    QTest::newRow("then fg, to the job's group") << false << true;
    QTest::newRow("then fg, to the program") << false << false;
    QTest::newRow("then Ctrl+Z and Ctrl+C, to the program") << true << false;
    QTest::newRow("then Ctrl+Z and Ctrl+C, to the group") << true << true;
}

// A burst of 300 Ctrl+Z and fg pairs while an encoder runs: the last signal wins. Ending with
// fg, the program and its encoder run on and the batch finishes. Ending with Ctrl+Z and then
// Ctrl+C, the program ends at once with status 130 and leaves no encoder, stopped or running.
// Should the Ctrl+Z have stopped the program before the Ctrl+C came, the Ctrl+C waits in the
// stopped program, as any signal does; the fg a shell then sends ends it.
void TestCli::the_last_job_signal_wins() {
    QFETCH(bool, ends_with_ctrl_c);
    QFETCH(bool, to_the_group);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QDir root(folder.path());
    QVERIFY(make_paced_run(root));
    const QString out = root.filePath("out");

    JobProcess cli;
    cli.setProcessEnvironment(paced_environment(root));
    cli.start(CLI, {"--quiet", "--output-dir", out, root.filePath("long.mp4")});
    QVERIFY(cli.waitForStarted());
    const qint64 pid = cli.processId();
    // A failed check can leave the job stopped, and a stopped encoder would stay for good. SIGCONT
    // to the group wakes it, so that the paced encode can at least run out, before the program is
    // killed and reaped.
    const auto cleanup = qScopeGuard([&] {
        ::kill(-pid_t(pid), SIGCONT);
        cli.kill();
        cli.waitForFinished(10000);
    });
    // A negative pid addresses a process group. It works because JobProcess made the program's pid
    // the id of its group.
    const pid_t target = to_the_group ? -pid_t(pid) : pid_t(pid);
    qint64 encoder = 0;
    QTRY_VERIFY_WITH_TIMEOUT((encoder = encoder_writing(pid, "long_converted")) > 0 &&
                                 test_support::proc_stat(encoder).cpu_ticks > 0,
                             30000);
    // Pending standard signals of one number merge, and a continue discards pending stops, as a
    // stop discards a pending continue. The program may therefore see far fewer than 300 pairs in
    // groupings that vary from run to run; what the test asks is that the final state follows the
    // last signal.
    for (int i = 0; i < 300; ++i) {
        QCOMPARE(::kill(target, SIGTSTP), 0);
        QCOMPARE(::kill(target, SIGCONT), 0);
    }

    if (ends_with_ctrl_c) {
        QCOMPARE(::kill(target, SIGTSTP), 0);
        QCOMPARE(::kill(target, SIGINT), 0);
        // Two outcomes are right here: the program has ended, or the Ctrl+Z took hold first and it
        // sits stopped. The branch below handles the second.
        QTRY_VERIFY_WITH_TIMEOUT(cli.state() == QProcess::NotRunning ||
                                     test_support::proc_stat(pid).state == 'T',
                                 15000);
        if (cli.state() != QProcess::NotRunning) {
            // Stopped before the Ctrl+C came: it waits there, not taken and not lost.
            QVERIFY(status_signals(pid, "ShdPnd") & signal_bit(SIGINT));
            qInfo("the program had stopped before the Ctrl+C; fg ends it");
            QCOMPARE(::kill(target, SIGCONT), 0);
        }
        // waitForFinished returns false for a process that has already finished, so the state is
        // asked first. The same form is used wherever the event loop may already have noticed the
        // end.
        QVERIFY(cli.state() == QProcess::NotRunning || cli.waitForFinished(15000));
        QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
        QCOMPARE(cli.exitCode(), 130);
        QVERIFY(test_support::process_gone(encoder));
        QCOMPARE(test_support::children_named(pid, "ffmpeg"), QList<qint64>{});
        QCOMPARE(converted(out), QStringList{}); // the partial file removed
        return;
    }

    // The burst already ended with a continue; this one repeats it, as a user typing fg once more
    // would, and must not upset a job that is running.
    QCOMPARE(::kill(target, SIGCONT), 0);
    QTRY_VERIFY_WITH_TIMEOUT(test_support::proc_stat(pid).state != 'T' &&
                                 test_support::proc_stat(encoder).state != 'T',
                             10000);
    // Still running a second later: no Ctrl+Z of the burst stopped it again.
    QThread::msleep(1000);
    QVERIFY(test_support::proc_stat(pid).state != 'T');
    const qint64 ticks = test_support::proc_stat(encoder).cpu_ticks;
    QVERIFY(test_support::proc_stat(encoder).state != 'T');
    // Not being stopped is not enough: more CPU time shows that the encoder works on after the
    // burst.
    QTRY_VERIFY_WITH_TIMEOUT(test_support::proc_stat(encoder).cpu_ticks > ticks, 10000);
    QVERIFY(cli.state() == QProcess::NotRunning || cli.waitForFinished(120000));
    QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
    QCOMPARE(cli.exitCode(), 0);
    QCOMPARE(QDir(out).entryList(QDir::Files), QStringList{"long_converted.mp4"});
    const double seconds = test_support::probe_duration(QDir(out).filePath("long_converted.mp4"));
    QVERIFY2(qAbs(seconds - 8.0) < 0.5, qPrintable(QString::number(seconds)));
}

// marlinto-cli blocks Ctrl+C, Ctrl+Z, fg and the other ends for itself alone: the encoder and
// the probe helper it starts get the mask it was started with and those signals at their
// default action, so a Ctrl+Z or a kill reaches them as it reaches any program.
void TestCli::children_get_the_signals_back() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QDir root(folder.path());
    QVERIFY(make_paced_run(root));
    QProcess cli;
    cli.setProcessEnvironment(paced_environment(root));
    cli.start(CLI, {"--quiet", "--output-dir", root.filePath("out"), root.filePath("long.mp4")});
    QVERIFY(cli.waitForStarted());
    const qint64 pid = cli.processId();
    const auto cleanup = qScopeGuard([&] {
        cli.kill();
        cli.waitForFinished(10000);
    });
    qint64 encoder = 0;
    QTRY_VERIFY_WITH_TIMEOUT((encoder = encoder_writing(pid, "long_converted")) > 0, 30000);
    // Exactly one probe helper runs beside the encoder. It is started by the program too, so it
    // has to get the same signal state.
    const QList<qint64> helpers = test_support::children_named(pid, "marlinto-probe");
    QCOMPARE(helpers.size(), 1);

    quint64 started_with = 0; // this thread's mask, which the program inherited
    sigset_t mine;
    // With a null set the call changes nothing and just reads the mask. A child inherits the mask
    // of the thread that starts it, so this value is what the program began with.
    QCOMPARE(::pthread_sigmask(SIG_BLOCK, nullptr, &mine), 0);
    for (int signal_number = 1; signal_number < 65; ++signal_number)
        if (sigismember(&mine, signal_number) == 1)
            started_with |= signal_bit(signal_number);
    quint64 taken = 0;
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGTSTP, SIGCONT})
        taken |= signal_bit(signal_number);
    QVERIFY((status_signals(pid, "SigBlk") & taken) == taken); // the program's own
    for (qint64 child : {encoder, helpers.first()}) {
        // The whole mask is compared, not just the signals taken, so a child may have neither a
        // signal still blocked nor one unblocked that was blocked at the start.
        QCOMPARE(status_signals(child, "SigBlk"), started_with);
        // exec resets handlers to the default action but keeps ignored signals ignored. Had the
        // program ignored SIGPIPE and not undone it, say, the encoder would have inherited that,
        // and it would show up in this field.
        QCOMPARE(status_signals(child, "SigIgn") & taken, quint64(0));
    }
}

// "marlinto-cli --json ... | grep -m 1 转换中": the reader leaves while encoders run. The next
// event written raises SIGPIPE, which stops the batch as Ctrl+C does: status 130, every
// encoder ended, no partial file left.
void TestCli::reader_gone_stops_the_batch() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QDir root(folder.path());
    // The stand-in keeps reporting progress for a while, then hangs.
    QVERIFY(make_stand_in_batch(
        root, QStringLiteral("i=10; while [ $i -lt 99 ]; do\n"
                             "  echo \"frame=1 fps=0 q=0.0 size=1kB time=00:00:00.$i "
                             "bitrate=1kbits/s speed=1x\" >&2; i=$((i+1)); sleep 0.05\n"
                             "done\nexec sleep 60")));
    // The loop counts i from 10 to 98, so the reported times run from 00.10 to 00.98 with two
    // digits. That is 89 lines, 0.05 s apart, or about 4.5 s of progress: enough for further
    // events to be written after the reader has left.
    const QString pids = root.filePath("pids");

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PATH", root.filePath("tools") + ':' + env.value("PATH"));
    QProcess shell;
    shell.setProcessEnvironment(env);
    shell.setWorkingDirectory(folder.path());
    // bash is needed for PIPESTATUS, which holds the status of the program itself where $? would
    // give grep's. It is read right after the pipeline because the next command overwrites it. The
    // program's path is passed as $0, which keeps it out of the quoted script.
    shell.start(QStringLiteral("bash"),
                {"-c",
                 "\"$0\" --json media | grep -m 1 '转换中'; "
                 "echo \"status=${PIPESTATUS[0]}\"",
                 CLI});
    QVERIFY(shell.waitForStarted());
    if (!shell.waitForFinished(30000)) {
        shell.kill();
        shell.waitForFinished();
        QFAIL("marlinto-cli went on after its reader left");
    }
    const QStringList lines = QString::fromUtf8(shell.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // One line from grep, the first progress event, and one from echo. The summary cannot be seen
    // in this test, because its reader has already gone.
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines.first().contains("\"event\":\"progress\""), qPrintable(lines.first()));
    QCOMPARE(lines.last(), QStringLiteral("status=130"));

    QFile file(pids);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList started = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    // Without a recorded pid the loop below would check nothing and pass.
    QVERIFY(!started.isEmpty());
    for (const QString& pid : started)
        QVERIFY2(test_support::process_gone(pid.toLongLong()), qPrintable(pid));
    QCOMPARE(converted(root.filePath("media")), QStringList{});
}

void TestCli::signal_during_start_up_data() {
    QTest::addColumn<int>("signal_number");
    // They came before the handlers: 143 and 129 and no summary line.
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("terminal closed (SIGHUP)") << int(SIGHUP);
    QTest::newRow("Ctrl+C") << int(SIGINT);
}

// The signal comes while the start-up tool check (ffmpeg -version) still runs: the exit
// status contract holds from the first instruction, 130 with the summary line.
void TestCli::signal_during_start_up() {
    QFETCH(int, signal_number);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QDir root(folder.path());
    QVERIFY(root.mkpath("tools"));
    QVERIFY(QFile::link(test_support::ffprobe(), root.filePath("tools/ffprobe")));
    const QString checking = root.filePath("checking");
    // The version check creates the "checking" file before it sleeps, so the test knows that the
    // check has begun and has about two seconds to send its signal. Other calls go to the real
    // ffmpeg, so a program that missed the signal would produce an output and fail the last check.
    QVERIFY(test_support::write_script(
        root.filePath("tools/ffmpeg"),
        QStringLiteral("[ \"$1\" = -version ] && { : > '%1'; sleep 2; echo 'ffmpeg version "
                       "stand-in'; exit 0; }\nexec '%2' \"$@\"")
            .arg(checking, test_support::ffmpeg())));
    QVERIFY(test_support::make_clip(root.filePath("c.mp4")));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PATH", root.filePath("tools") + ':' + env.value("PATH"));
    QProcess cli;
    cli.setProcessEnvironment(env);
    cli.setWorkingDirectory(folder.path());
    cli.start(CLI, {"--json", "c.mp4"});
    QVERIFY(cli.waitForStarted());
    QElapsedTimer waited;
    waited.start();
    while (!QFile::exists(checking) && waited.elapsed() < 30000)
        QThread::msleep(5);
    // Tells the two ways out of the loop apart: if the wait ran out, the tool check did not start,
    // and a signal sent now would test something else.
    QVERIFY(QFile::exists(checking));
    QCOMPARE(::kill(pid_t(cli.processId()), signal_number), 0);
    QVERIFY(cli.waitForFinished(30000));
    QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
    QCOMPARE(cli.exitCode(), 130);

    bool valid = false;
    const QList<QJsonObject> events =
        json_lines(QString::fromUtf8(cli.readAllStandardOutput()), &valid);
    QVERIFY(valid);
    QVERIFY(!events.isEmpty());
    QCOMPARE(events.last()["event"].toString(), QStringLiteral("summary"));
    QCOMPARE(events.last()["interrupted"].toBool(), true);
    QCOMPARE(converted(folder.path()), QStringList{});
}

// A named pipe named like a clip in a scanned folder is left out, and the run says so.
void TestCli::folder_with_a_named_pipe() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QDir root(folder.path());
    QVERIFY(root.mkpath("media"));
    QVERIFY(test_support::make_clip(root.filePath("media/c.mp4")));
    // Opening a pipe for reading blocks until something writes to it, so a tool started on this
    // one would wait without end. The C call needs the path in the file system's encoding, which
    // encodeName gives.
    QCOMPARE(::mkfifo(QFile::encodeName(root.filePath("media/p.mp4")).constData(), 0600), 0);
    const Run run = run_cli({"--format", "mkv", "media"}, folder.path());
    QCOMPARE(run.exit_code, 0);
    // The expected text comes from the same function the program's scan uses, with a count of 1
    // for the single pipe. Leaving an entry out is not a failure, so the status above is 0.
    QVERIFY2(run.err.contains(skipped_entries_text(1)), qPrintable(run.err));
    QCOMPARE(converted(root.filePath("media")), QStringList{"c_converted.mkv"});
}

// Same-stem files from two programs at once into one folder: each output gets its own name,
// none is written over.
void TestCli::two_programs_into_one_folder_get_distinct_names() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QDir root(folder.path());
    QStringList first{"--json", "--output-dir", "out"};
    QStringList second = first;
    // Makes a0 to a2 with clip.mp4 and b0 to b2 with clip.mkv. The .mkv files are byte copies of
    // the .mp4 ones under another name; what counts is that all six share the stem "clip" and so
    // ask for the same output name.
    for (int i = 0; i < 3; ++i) {
        QVERIFY(!clip(QStringLiteral("a%1/clip.mp4").arg(i)).isEmpty());
        QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("a%1").arg(i))));
        QVERIFY(QFile::copy(dir_.filePath(QStringLiteral("a%1/clip.mp4").arg(i)),
                            root.filePath(QStringLiteral("a%1/clip.mp4").arg(i))));
        QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("b%1").arg(i))));
        QVERIFY(QFile::copy(dir_.filePath(QStringLiteral("a%1/clip.mp4").arg(i)),
                            root.filePath(QStringLiteral("b%1/clip.mkv").arg(i))));
        first << QStringLiteral("a%1/clip.mp4").arg(i);
        second << QStringLiteral("b%1/clip.mkv").arg(i);
    }

    QProcess one;
    QProcess two;
    for (QProcess* process : {&one, &two})
        process->setWorkingDirectory(folder.path());
    // The second program starts without waiting for the first, so both may look for a free name at
    // the same moment. Checking that a name is free and taking it must therefore be one step, or
    // one output would overwrite another.
    one.start(CLI, first);
    two.start(CLI, second);
    QVERIFY(one.waitForFinished(120000) && two.waitForFinished(120000));
    QCOMPARE(one.exitCode(), 0);
    QCOMPARE(two.exitCode(), 0);

    QStringList reported;
    for (QProcess* process : {&one, &two}) {
        bool valid = false;
        for (const QJsonObject& event : json_lines(QString::fromUtf8(process->readAllStandardOutput()), &valid))
            if (event["event"] == QStringLiteral("complete"))
                reported << QFileInfo(event["output"].toString()).fileName();
        QVERIFY(valid);
    }
    // Which program gets which number depends on timing, so the names are sorted before the
    // comparison. "clip_converted.mp4" comes first because "." sorts before "_".
    reported.sort();
    const QStringList expected{"clip_converted.mp4",   "clip_converted_1.mp4", "clip_converted_2.mp4",
                               "clip_converted_3.mp4", "clip_converted_4.mp4", "clip_converted_5.mp4"};
    QCOMPARE(reported, expected);
    // The folder holds exactly the reported files, so nothing used to reserve a name stays behind.
    QCOMPARE(listing(root.filePath("out")), expected);
    for (const QString& name : expected)
        QVERIFY2(test_support::probe_duration(root.filePath("out/" + name)) > 0.5, qPrintable(name));
}

void TestCli::gnu_parallel_recipe_data() {
    QTest::addColumn<QStringList>("hosts"); // parallel's host options
    QTest::newRow("one machine") << QStringList{};
    // ":" is this machine in --sshlogin's own notation; other hosts are "user@host".
    QTest::newRow("sshlogin form") << QStringList{"--sshlogin", ":"};
}

// The README's recipe: one marlinto-cli per file, run by GNU parallel.
void TestCli::gnu_parallel_recipe() {
    QFETCH(QStringList, hosts);
    const QString parallel = QStandardPaths::findExecutable("parallel");
    if (parallel.isEmpty())
        QSKIP("GNU parallel is not installed (dev.sh installs it: apt-get install parallel)");
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QStringList files;
    for (const char* name : {"p1.mp4", "p2.avi", "p3.mov"}) {
        QVERIFY(test_support::make_clip(folder.filePath(name)));
        files << folder.filePath(QString::fromLatin1(name));
    }
    QProcess process;
    process.setWorkingDirectory(folder.path());
    // --will-cite silences the citation notice, --halt never lets the other files go on when one
    // fails, and --jobs 2 runs two programs at a time. What follows ":::" is the list of inputs,
    // one program run per file, so these runs too write into one folder side by side.
    process.start(parallel, QStringList{"--will-cite", "--halt", "never", "--jobs", "2"} + hosts +
                                QStringList{CLI, "-q", "--format", "mkv", ":::"} + files);
    QVERIFY(process.waitForFinished(120000));
    // GNU parallel's exit status counts the jobs that failed, so 0 means that each program run
    // ended with 0.
    QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
    QCOMPARE(converted(folder.path()),
             (QStringList{"p1_converted.mkv", "p2_converted.mkv", "p3_converted.mkv"}));
    for (const QString& name : converted(folder.path()))
        QVERIFY(test_support::probe_duration(folder.filePath(name)) > 0.5);
}

void TestCli::follows_the_environment_language_data() {
    QTest::addColumn<QStringList>("variables"); // NAME=value
    QTest::addColumn<bool>("english");
    QTest::newRow("LANG=en_US.UTF-8") << QStringList{"LANG=en_US.UTF-8"} << true;
    // The rows fix the order in which the variables count: LC_ALL before LC_MESSAGES before LANG.
    // The C locale and an empty environment give Chinese, and LC_ALL=C wins over an English LANG.
    QTest::newRow("LC_ALL=en_GB before LANG=zh_CN")
        << QStringList{"LC_ALL=en_GB.UTF-8", "LANG=zh_CN.UTF-8"} << true;
    QTest::newRow("LC_MESSAGES=en_US before LANG=zh_CN")
        << QStringList{"LC_MESSAGES=en_US.UTF-8", "LANG=zh_CN.UTF-8"} << true;
    QTest::newRow("LANG=zh_CN.UTF-8") << QStringList{"LANG=zh_CN.UTF-8"} << false;
    QTest::newRow("LANG=C.UTF-8") << QStringList{"LANG=C.UTF-8"} << false;
    QTest::newRow("LC_ALL=C before LANG=en_US")
        << QStringList{"LC_ALL=C", "LANG=en_US.UTF-8"} << false;
    QTest::newRow("nothing set") << QStringList{} << false;
}

void TestCli::follows_the_environment_language() {
    QFETCH(QStringList, variables);
    QFETCH(bool, english);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The machine's own settings are taken out first. An inherited LC_ALL would otherwise override
    // the row's LANG and make the result depend on who runs the tests.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"})
        env.remove(QString::fromLatin1(name));
    for (const QString& variable : variables)
        env.insert(variable.section('=', 0, 0), variable.section('=', 1));
    const auto pick = [english](const char* chinese, const char* in_english) {
        return QString::fromUtf8(english ? in_english : chinese);
    };

    const Run help = run_cli({"--help"}, dir_.path(), env);
    QCOMPARE(help.exit_code, 0);
    QVERIFY2(help.out.contains(pick("显示本帮助并退出。", "Show this help and exit.")),
             qPrintable(help.out));
    QVERIFY2(help.out.contains(pick("倒放。", "Reverse.")), qPrintable(help.out));

    const Run bad = run_cli({"--volume", "300", "clip.mp4"}, dir_.path(), env);
    QCOMPARE(bad.exit_code, 2);
    QVERIFY2(bad.err.contains(pick("选项 --volume 的值无效: \"300\"",
                                   "Invalid value for option --volume: \"300\"")),
             qPrintable(bad.err));

    // A failed file: the terminal's line in the language, the JSON event in the defined text.
    const QString input = clip(QStringLiteral("language.mp4"));
    QVERIFY(!input.isEmpty());
    const Run failed = run_cli({"--format", "mkv", "gone.mp4", input}, dir_.path(), env);
    QCOMPARE(failed.exit_code, 1);
    QVERIFY2(failed.err.contains(pick("gone.mp4 失败: 输入文件不存在",
                                      "gone.mp4 failed: The input file does not exist")),
             qPrintable(failed.err));
    QVERIFY2(failed.err.contains(pick("成功 1，失败 1", "1 succeeded, 1 failed")),
             qPrintable(failed.err));
    // The event's message is Chinese in the English rows too: programs that read the JSON get the
    // same text whatever the locale, while the lines for people follow the language.
    const Run json = run_cli({"--json", "--format", "mkv", "gone.mp4"}, dir_.path(), env);
    QVERIFY2(json.out.contains(QStringLiteral("\"message\":\"输入文件不存在\"")),
             qPrintable(json.out));
}

// The user's presets are the window's: presets/ in its config folder, found through
// XDG_CONFIG_HOME as the window finds it.
// One batch file, three results of three modes from one clip; a bad entry stops the whole
// batch before anything runs.
void TestCli::batch_file_mixes_modes() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(QDir(folder.path()).mkpath("clips"));
    QVERIFY(test_support::make_clip(folder.filePath("clips/clip.mp4"), {1.0}));
    // Returns true when the file opened and took all the bytes. The file object goes out of scope
    // on return, which closes and flushes it before the program reads it.
    const auto write = [&folder](const QString& name, const QByteArray& bytes) {
        QFile file(folder.filePath(name));
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    // The first entry is good and the second asks for a bit rate that is not offered. The message
    // counts entries from 1, and the first must not have been converted by the time the second is
    // refused.
    QVERIFY(write("bad.json", R"([{"input": "clips/clip.mp4", "options": {"output_format": "gif"}},
                                 {"input": "clips/clip.mp4", "options": {"audio_bitrate": "999k"}}])"));
    const Run bad = run_cli({"--batch", "bad.json"}, folder.path());
    QCOMPARE(bad.exit_code, 2);
    QVERIFY2(bad.err.contains(QStringLiteral("批处理文件第 2 项")) && bad.err.contains("audio_bitrate"),
             qPrintable(bad.err));
    QVERIFY(converted(folder.path()).isEmpty());

    QVERIFY(write("batch.json", R"([
        {"input": "clips/clip.mp4", "options": {"output_format": "gif", "gif_width": 32}},
        {"input": "clips/clip.mp4", "options": {"output_format": "mp3"}},
        {"input": "clips/clip.mp4", "preset": "网页分享 H.264 720p 平衡"}
    ])"));
    // The outputs differ in their extension, so three results of one clip fit in one folder
    // without numbered names. The preset entry gives no format of its own; mp4 with H.264 and AAC
    // comes from the preset.
    const Run run = run_cli({"--batch", "batch.json", "--output-dir", "out"}, folder.path());
    QVERIFY2(run.exit_code == 0, qPrintable(run.err));
    const QString out = folder.filePath("out/");
    QCOMPARE(test_support::probe_streams(out + "clip_converted.gif"), QStringList{"video:gif"});
    QCOMPARE(test_support::probe_size(out + "clip_converted.gif").width(), 32);
    QCOMPARE(test_support::probe_streams(out + "clip_converted.mp3"), QStringList{"audio:mp3"});
    QCOMPARE(test_support::probe_streams(out + "clip_converted.mp4"),
             (QStringList{"video:h264", "audio:aac"}));
    QCOMPARE(test_support::probe_size(out + "clip_converted.mp4").height(), 720);
}

void TestCli::presets_from_the_config_folder() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(test_support::make_clip(folder.filePath("clip.mp4")));
    // The store writes to the folder the program will look in once XDG_CONFIG_HOME points at
    // "config", so the preset goes through the same save code the window uses.
    PresetStore store(folder.filePath("config/Ostrelin/Marlinto/presets"));
    Preset mine{"我的 H.265", mode::VIDEO_TO_VIDEO, window_opening_task(), false};
    mine.settings.output_format = "mkv";
    mine.settings.video_codec = "H.265";
    mine.settings.quality = QStringLiteral("低");
    mine.settings.effort = effort::BALANCED; // 平衡 keeps the quality's own number
    // save() returns an error text, and an empty one means success.
    QCOMPARE(store.save(mine), QString());
    // A file that does not parse must be named on standard error, without hiding the good preset
    // beside it and without changing the exit status of the list.
    QFile broken(QDir(store.folder()).filePath("broken.json"));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("{");
    broken.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", folder.filePath("config"));

    const Run list = run_cli({"--list-presets"}, folder.path(), env);
    QCOMPARE(list.exit_code, 0);
    const QStringList lines = list.out.split('\n', Qt::SkipEmptyParts);
    // The built-in presets come first in their own order, then the user's. A line holds name, mode
    // and output format with tabs between them, which a script can cut apart even though names
    // contain spaces.
    QCOMPARE(lines.size(), built_in_presets().size() + 1);
    for (int i = 0; i < built_in_presets().size(); ++i) {
        const Preset& preset = built_in_presets().at(i);
        QCOMPARE(lines.at(i), preset.name + '\t' + preset.mode + '\t' + preset.settings.output_format);
    }
    QCOMPARE(lines.last(), QStringLiteral("我的 H.265\t视频转视频\tmkv"));
    QVERIFY2(list.err.contains("broken.json"), qPrintable(list.err));

    const Run mine_run = run_cli({"--preset", "我的 H.265", "--dry-run", "clip.mp4"}, folder.path(), env);
    QVERIFY2(mine_run.exit_code == 0, qPrintable(mine_run.err));
    const QStringList words = shell_words(mine_run.out.trimmed());
    QVERIFY2(words.contains("libx265") && words.last().endsWith(".mkv"), qPrintable(mine_run.out));
    // The word after -crf is its value. If -crf were missing, indexOf would give -1 and the test
    // would compare the first word, the program's path, with "28" and fail. Low quality gives 28
    // here and medium gives 23 below, so the two runs show that the option replaced the preset's
    // value.
    QCOMPARE(words.at(words.indexOf("-crf") + 1), QString("28"));
    // An option given beside it wins.
    const Run medium = run_cli({"--preset", "我的 H.265", "--quality", "medium", "--dry-run", "clip.mp4"},
                               folder.path(), env);
    QVERIFY2(medium.exit_code == 0, qPrintable(medium.err));
    const QStringList medium_words = shell_words(medium.out.trimmed());
    QCOMPARE(medium_words.at(medium_words.indexOf("-crf") + 1), QString("23"));

    // Another config folder has no such preset: exit 2, naming the option and the list.
    env.insert("XDG_CONFIG_HOME", folder.filePath("elsewhere"));
    const Run missing = run_cli({"--preset", "我的 H.265", "clip.mp4"}, folder.path(), env);
    QCOMPARE(missing.exit_code, 2);
    QVERIFY2(missing.err.contains("--preset") && missing.err.contains("--list-presets"),
             qPrintable(missing.err));
    QVERIFY(missing.out.isEmpty());
    QCOMPARE(converted(folder.path()), QStringList());
}

// The guiless main creates a QCoreApplication, so the tests run without a display. The moc include
// after it is needed because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
