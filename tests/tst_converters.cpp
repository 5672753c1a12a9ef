// The four _convert_* methods: the probe feeds the video builder, the diagnostic lines go to
// the engine's channel in order, and the built vector is what the encoder receives. Fake tools
// record what they were given.

#include "core/commands/route.h"
#include "core/engine/conversion.h"
#include "core/engine/engine_parts.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QMutex>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Guards captured. Qt calls a message handler on whichever thread logs, so the handler and every
// reader take this lock first.
QMutex captured_mutex;
QStringList captured; // info lines of the engine's channel

// Stands in for Qt's message handler between initTestCase and cleanupTestCase. Qt takes a plain
// function pointer here, which is why the lines land in a global and not in a member of the test
// class. Messages of another type or category are dropped, not passed on to the previous handler,
// so a qWarning raised meanwhile does not show in the test output.
void capture(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtInfoMsg &&
        QLatin1String(context.category) == QLatin1String("core.converter_engine")) {
        QMutexLocker lock(&captured_mutex);
        captured << message;
    }
}

// Reads back what a fake tool recorded, one entry a line. A file that cannot be opened gives an
// empty list, the same as an empty file, so a tool that never ran shows up as a failed comparison.
QStringList read_lines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Each record ends in a newline, so "a\nb\n" splits into "a", "b" and an empty tail. Just that
    // one tail is removed: an empty last argument, "a\n\n", still comes back as "a" and "".
    QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The builders' own lines: everything but the encoder run's "[FFmpeg]" lines.
QStringList builder_lines() {
    // Held for the whole loop. The mutex is not recursive, so logging an info line on the engine's
    // channel from in here would deadlock in capture.
    QMutexLocker lock(&captured_mutex);
    QStringList lines;
    for (const QString& line : captured)
        if (!line.startsWith(QLatin1String("[FFmpeg]")))
            lines << line;
    return lines;
}

// What the fake probe reports: a one-second clip with AMR audio.
MediaFacts amr_clip() {
    // These values must match the JSON the fake ffprobe prints in initTestCase. The video test
    // builds its expected command from them, while the engine builds its own from the probe.
    MediaFacts facts;
    facts.probed = true;
    facts.duration = 1.0;
    facts.has_video = true;
    facts.video_codec = QStringLiteral("mpeg4");
    facts.has_audio = true;
    facts.audio_codec = QStringLiteral("amr_nb");
    return facts;
}

} // namespace

class TestConverters : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void video_uses_the_probe_and_logs_its_lines();
    void video_probe_gets_an_absolute_path();
    void unreadable_setting_reaches_the_caller();
    void other_conversions_run_their_vector_silently_data();
    void other_conversions_run_their_vector_silently();

private:
    QTemporaryDir dir_;
    QString ffmpeg_;
    QString ffprobe_;
    QString input_;
    QtMessageHandler previous_ = nullptr;
};

// Both fake scripts find their last argument with eval: with five arguments, $# is 5 and the line
// reads ${5}. For ffmpeg that is the output path, for ffprobe the media path, so the commands must
// keep those last.
void TestConverters::initTestCase() {
    QVERIFY(dir_.isValid());
    ffmpeg_ = dir_.filePath("ffmpeg");
    ffprobe_ = dir_.filePath("ffprobe");
    // The encoder writes its arguments, one a line, and a one-byte output file.
    QVERIFY(test_support::write_script(
        ffmpeg_, QStringLiteral("for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1'\n"
                                "eval out=\\${$#}\nprintf x > \"$out\"")
                     .arg(dir_.filePath("ffmpeg.args"))));
    // The probe reports AMR audio and a one-second duration, and keeps the path it was given.
    QVERIFY(test_support::write_script(
        ffprobe_, QStringLiteral("eval last=\\${$#}\nprintf '%s\\n' \"$last\" > '%1'\n"
                                 "echo '{\"format\": {\"duration\": \"1.0\"}, \"streams\": ["
                                 "{\"codec_type\": \"video\", \"codec_name\": \"mpeg4\"},"
                                 "{\"codec_type\": \"audio\", \"codec_name\": \"amr_nb\"}]}'")
                      .arg(dir_.filePath("ffprobe.path"))));
    // The content does not matter, since neither fake tool reads it.
    input_ = dir_.filePath("clip.avi");
    QFile input(input_);
    QVERIFY(input.open(QIODevice::WriteOnly));
    input.write("not really a video");
    input.close();

    // A disabled category drops its messages before a handler sees them, so the info level is
    // switched on explicitly.
    QLoggingCategory::setFilterRules(QStringLiteral("core.converter_engine.info=true"));
    previous_ = qInstallMessageHandler(capture);
}

// Runs before each test function and each data row. Without it, lines from an earlier run would
// add up, and an old ffmpeg.args could satisfy a comparison or break the check that nothing was
// run.
void TestConverters::init() {
    QMutexLocker lock(&captured_mutex);
    captured.clear();
    QFile::remove(dir_.filePath("ffmpeg.args"));
}

void TestConverters::cleanupTestCase() {
    // If initTestCase stopped before installing capture, previous_ is still null, and Qt then goes
    // back to its default handler.
    qInstallMessageHandler(previous_);
    QLoggingCategory::setFilterRules(QString());
}

void TestConverters::video_uses_the_probe_and_logs_its_lines() {
    EngineParts parts(ffmpeg_, ffprobe_);
    ConvertTask task;
    task.file_path = input_;
    task.video_codec = QStringLiteral("H.264");
    task.speed_change = QStringLiteral("2x");
    const QString output = dir_.filePath("clip_converted.mp4");

    const auto [success, message] =
        Conversion(parts, 3, {}).convert_route(Route::Video, task, input_, output);
    QVERIFY2(success, qPrintable(message));
    QCOMPARE(message, output);

    // The probe said amr_nb: the builder must have seen it (AAC audio and its log line).
    // What the route builds: the builder's command with the speed level's options.
    const VideoCommand expected =
        route_command(Route::Video, task, ffmpeg_, input_, output, amr_clip());
    // Checks the expected side itself: if the builder ignored the audio codec, both sides of the
    // comparisons below could agree and prove nothing.
    QVERIFY(
        expected.log_lines.contains(QStringLiteral("输入文件使用 amr_nb 编码，自动切换到 AAC")));
    // Element 0 of the command is the program, which the script's "$@" does not include, hence
    // mid(1).
    QCOMPARE(read_lines(dir_.filePath("ffmpeg.args")), expected.command.mid(1));
    QCOMPARE(builder_lines(),
             expected.log_lines + QStringList{QStringLiteral("[DEBUG] 生成的FFmpeg命令: ") +
                                              display_command(expected.command)});
}

void TestConverters::video_probe_gets_an_absolute_path() {
    EngineParts parts(ffmpeg_, ffprobe_);
    const QString previous = QDir::currentPath();
    // The working directory belongs to the whole process. It makes the relative "clip.avi" below
    // name the same file as input_.
    QVERIFY(QDir::setCurrent(dir_.path()));
    ConvertTask task;
    task.file_path = QStringLiteral("clip.avi");
    const auto outcome =
        Conversion(parts, 1, {})
            .convert_route(Route::Video, task, task.file_path, dir_.filePath("out.mkv"));
    // Restored before any check, because a failing QVERIFY2 returns from the function at once and
    // would leave later tests in the temporary directory.
    QDir::setCurrent(previous);
    QVERIFY2(outcome.first, qPrintable(outcome.second));
    QCOMPARE(read_lines(dir_.filePath("ffprobe.path")).value(0),
             QFileInfo(input_).absoluteFilePath());
}

void TestConverters::unreadable_setting_reaches_the_caller() {
    EngineParts parts(ffmpeg_, ffprobe_);
    ConvertTask task;
    task.file_path = input_;
    task.resolution = QStringLiteral("widex480");
    bool thrown = false;
    try {
        Conversion(parts, 1, {})
            .convert_route(Route::Video, task, input_, dir_.filePath("never.mp4"));
    } catch (const SettingError& error) {
        // The flag is set only when the error quotes the bad value, so both a missing exception
        // and an unhelpful text fail the check below.
        thrown = error.text.contains(QStringLiteral("widex480"));
    }
    QVERIFY(thrown);
    QVERIFY(!QFile::exists(dir_.filePath("ffmpeg.args"))); // nothing was run
    // The lines logged before the size is read still reach the channel, and nothing after.
    QCOMPARE(builder_lines(),
             (QStringList{QStringLiteral("[DEBUG] === 转换任务参数 ==="),
                          QStringLiteral("[DEBUG] speed_change='保持原速'"),
                          QStringLiteral("[DEBUG] video_codec='copy'"),
                          QStringLiteral("[DEBUG] output_format='mp4'"),
                          QStringLiteral("[DEBUG] ========================="),
                          QStringLiteral("输入文件使用 amr_nb 编码，自动切换到 AAC"),
                          QStringLiteral("[DEBUG] speed_change=保持原速")}));
}

// kind picks the route in the test body; format becomes both the task's output format and the
// output's extension. A kind other than "gif" or "audio" falls through to the GIF-to-video branch.
void TestConverters::other_conversions_run_their_vector_silently_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("format");
    QTest::newRow("to gif") << "gif"
                            << "gif";
    QTest::newRow("to audio") << "audio"
                              << "mp3";
    QTest::newRow("gif to video") << "gif_to_video"
                                  << "mp4";
}

void TestConverters::other_conversions_run_their_vector_silently() {
    QFETCH(QString, kind);
    QFETCH(QString, format);
    EngineParts parts(ffmpeg_, ffprobe_);
    ConvertTask task;
    task.file_path = input_;
    task.output_format = format;
    const QString output = dir_.filePath("clip_converted." + format);

    std::pair<bool, QString> outcome;
    QStringList expected;
    if (kind == QLatin1String("gif")) {
        outcome = Conversion(parts, 2, {}).convert_route(Route::ToGif, task, input_, output);
        expected = build_gif_command(task, ffmpeg_, input_, output);
    } else if (kind == QLatin1String("audio")) {
        outcome = Conversion(parts, 2, {}).convert_route(Route::ToAudio, task, input_, output);
        expected = build_audio_command(task, ffmpeg_, input_, output);
    } else {
        outcome = Conversion(parts, 2, {}).convert_route(Route::GifToVideo, task, input_, output);
        // This route's command depends on the probed facts, so the expected one is built from the
        // same prober. Probing again after the conversion rewrites ffprobe.path but leaves
        // ffmpeg.args as the encoder run wrote it.
        expected = route_command(Route::GifToVideo, task, ffmpeg_, input_, output,
                                 parts.prober.probe(input_))
                       .command;
    }
    QVERIFY2(outcome.first, qPrintable(outcome.second));
    QCOMPARE(read_lines(dir_.filePath("ffmpeg.args")), expected.mid(1));
    QCOMPARE(builder_lines(), QStringList()); // these builders log nothing of their own
}

QTEST_GUILESS_MAIN(TestConverters)
#include "tst_converters.moc"
