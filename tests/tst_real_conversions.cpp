// The built commands run through the real ffmpeg on tiny generated clips; ffprobe then says
// what came out (codecs, stream count, duration).

#include "core/commands/command_builder.h"
#include "test_support.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <functional>

// Lets a whole ConvertTask be a column of the test table and be read back by QFETCH. The macro has
// to stand outside any namespace, ahead of those uses.
Q_DECLARE_METATYPE(ConvertTask)

namespace {



// Runs a command vector directly; on failure returns the tail of ffmpeg's diagnostics.
QString run(const QStringList& command) {
    // The first element is the program and the rest its arguments, so the list must not be empty.
    // No shell is involved and nothing needs quoting.
    QProcess process;
    process.start(command.first(), command.mid(1));
    if (!process.waitForFinished(120000)) {
        process.kill();
        // kill() only requests the end; this second wait lets the process go before the QProcess
        // object is destroyed.
        process.waitForFinished();
        return QStringLiteral("timed out");
    }
    // The exit code means something only after a normal exit, so both are checked. Success is an
    // empty string, which is why callers test isEmpty().
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return {};
    // Keeps the last four non-empty lines. With fewer, the start index turns negative and mid()
    // returns them all: two lines give mid(-2), which is both.
    const QStringList lines =
        QString::fromUtf8(process.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
    return QStringLiteral("exit %1: ").arg(process.exitCode()) + lines.mid(lines.size() - 4).join('\n');
}

// Gathers the facts build_video_command() needs from the real streams of a file, so each command
// is built for the input it will get. probed is set without a check, as the inputs are clips that
// initTestCase() has just made.
MediaFacts probe_audio(const QString& path) {
    MediaFacts facts;
    facts.probed = true;
    for (const QString& stream : test_support::probe_streams(path)) {
        // Only the first audio stream counts; later ones leave the codec alone. The prefix
        // "audio:" is six characters long, so "audio:aac" gives "aac".
        if (stream.startsWith(QLatin1String("audio:")) && !facts.has_audio) {
            facts.has_audio = true;
            facts.audio_codec = stream.mid(6);
        }
        facts.has_video = facts.has_video || stream.startsWith(QLatin1String("video:"));
    }
    return facts;
}

} // namespace

// initTestCase() makes the inputs, conversion_data() refers to them by kind, and conversion()
// builds, runs and probes one command per row. Adding a case normally takes just a row, unless it
// needs a new kind of input.
class TestRealConversions : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void conversion_data();
    void conversion();

private:
    // Holds inputs and outputs alike and removes them all when the test object goes.
    QTemporaryDir dir_;
    QMap<QString, QString> inputs_; // kind -> path
    // Counts up for each row, so rows with the same format do not write to the same file.
    int run_number_ = 0;
};

void TestRealConversions::initTestCase() {
    if (test_support::ffmpeg().isEmpty() || test_support::ffprobe().isEmpty())
        QSKIP("ffmpeg and ffprobe are needed on PATH");
    QVERIFY(dir_.isValid());
    // 25 fps and 44.1 kHz: rates that every container here (vob, mxf, mp2 audio) accepts.
    const QStringList resample = {"-ar", "44100"};
    inputs_["clip"] = dir_.filePath("clip.mp4");
    // The values are positional: seconds, audio, size, frame rate, extra output arguments. A
    // change to the order of those fields would have to be followed here.
    QVERIFY(test_support::make_clip(inputs_["clip"], {1.0, true, "64x48", 25, resample}));
    // Three seconds, so that the 3x row still ends with a full second to measure.
    inputs_["long"] = dir_.filePath("long.mp4");
    QVERIFY(test_support::make_clip(inputs_["long"], {3.0, true, "64x48", 25, resample}));
    // Has no audio stream, so a command that filters or maps audio regardless would fail on it.
    inputs_["silent"] = dir_.filePath("silent.mp4");
    QVERIFY(test_support::make_clip(inputs_["silent"], {1.0, false, "64x48", 25, {}}));
    inputs_["gif"] = dir_.filePath("anim.gif");
    QVERIFY(test_support::make_clip(inputs_["gif"], {1.0, false, "64x48", 10, {}}));

    // Raw AMR-NB: the magic line, then 20 ms frames whose header byte 0x3C marks mode 7.
    const QString amr = dir_.filePath("voice.amr");
    QFile file(amr);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // 50 frames of 20 ms make one second. Each frame is the header byte plus 31 bytes of filler,
    // 32 in all, so the file is 6 + 50 * 32 = 1606 bytes long.
    QByteArray bytes("#!AMR\n");
    for (int frame = 0; frame < 50; ++frame)
        bytes += char(0x3C) + QByteArray(31, char(0x55));
    file.write(bytes);
    // Closing flushes the bytes, which must be on disk before ffmpeg opens the file.
    file.close();
    inputs_["amr"] = dir_.filePath("amr.mkv");
    // The audio is copied, not encoded, so making this input needs no AMR encoder. The generated
    // picture lasts one second, like the audio.
    const QString failure =
        run({test_support::ffmpeg(), "-y", "-v", "error", "-f", "lavfi", "-i",
             "testsrc=size=64x48:rate=25:duration=1", "-i", amr, "-c:v", "libx264", "-c:a",
             "copy", inputs_["amr"]});
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // Without this check, an input with some other audio codec would let the AMR row pass without
    // testing AMR.
    QCOMPARE(probe_audio(inputs_["amr"]).audio_codec, QStringLiteral("amr_nb"));
}

// Each row states what ffprobe must find, not what the command looks like, so a builder may change
// its options as long as the result holds.
void TestRealConversions::conversion_data() {
    QTest::addColumn<QString>("input");     // key of inputs_
    QTest::addColumn<QString>("builder");   // video, gif, audio, gif_to_video
    QTest::addColumn<ConvertTask>("task");
    QTest::addColumn<QStringList>("streams"); // "type:codec" in stream order
    QTest::addColumn<double>("duration");    // expected container duration, seconds

    using T = ConvertTask;
    const QStringList h264_aac = {"video:h264", "audio:aac"};
    QTest::newRow("mp4, window defaults") << "clip" << "video" << test_support::window_task("mp4")
        << h264_aac << 1.0;
    QTest::newRow("mkv, H.265") << "clip" << "video"
        << test_support::window_task("mkv", [](T& t) { t.video_codec = "H.265"; })
        << QStringList{"video:hevc", "audio:aac"} << 1.0;
    QTest::newRow("avi, MPEG4") << "clip" << "video"
        << test_support::window_task("avi", [](T& t) { t.video_codec = "MPEG4"; })
        << QStringList{"video:mpeg4", "audio:aac"} << 1.0;
    QTest::newRow("mkv, VP9 with Opus") << "clip" << "video"
        << test_support::window_task("mkv", [](T& t) { t.video_codec = "VP9"; t.audio_codec = "Opus"; })
        << QStringList{"video:vp9", "audio:opus"} << 1.0;
    // The task asks for H.264, but the expected streams are MPEG-2 and PCM: for this container the
    // builder's choice overrides the task.
    QTest::newRow("mxf, H.264") << "clip" << "video"
        << test_support::window_task("mxf", [](T& t) { t.video_codec = "H.264"; })
        << QStringList{"video:mpeg2video", "audio:pcm_s16le"} << 1.0;
    QTest::newRow("ogv, window defaults") << "clip" << "video" << test_support::window_task("ogv")
        << QStringList{"video:theora", "audio:vorbis"} << 1.0;
    // H.265 is replaced by MPEG-2 in a vob, while the next row shows that H.264 is kept. The audio
    // becomes mp2 in both.
    QTest::newRow("vob, H.265") << "clip" << "video"
        << test_support::window_task("vob", [](T& t) { t.video_codec = "H.265"; })
        << QStringList{"video:mpeg2video", "audio:mp2"} << 1.0;
    QTest::newRow("vob, H.264") << "clip" << "video"
        << test_support::window_task("vob", [](T& t) { t.video_codec = "H.264"; })
        << QStringList{"video:h264", "audio:mp2"} << 1.0;
    QTest::newRow("flv, window defaults") << "clip" << "video" << test_support::window_task("flv")
        << h264_aac << 1.0;
    QTest::newRow("ts, window defaults") << "clip" << "video" << test_support::window_task("ts")
        << h264_aac << 1.0;
    QTest::newRow("wmv, MPEG4 with MP3") << "clip" << "video"
        << test_support::window_task("wmv", [](T& t) { t.video_codec = "MPEG4"; t.audio_codec = "MP3"; })
        << QStringList{"video:mpeg4", "audio:mp3"} << 1.0;
    // Only codecs and duration are compared, so this row shows that the scaling, frame rate and
    // audio options work together, not the resulting size or rate.
    QTest::newRow("mov, 720p at 30 fps, mono 22050 Hz") << "clip" << "video"
        << test_support::window_task("mov", [](T& t) { t.resolution = "720p"; t.frame_rate = "30";
                                         t.audio_channels = "单声道"; t.sample_rate = "22050"; })
        << h264_aac << 1.0;

    // Speed, reverse and volume.
    QTest::newRow("reverse and 2x with audio") << "clip" << "video"
        << test_support::window_task("mp4", [](T& t) { t.reverse = true; t.speed_change = "2x"; })
        << h264_aac << 0.5;
    // Speed and reverse also touch audio when there is some. Here the command must leave that out
    // and still halve one second to 0.5.
    QTest::newRow("reverse and 2x on a silent clip") << "silent" << "video"
        << test_support::window_task("mp4", [](T& t) { t.reverse = true; t.speed_change = "2x"; })
        << QStringList{"video:h264"} << 0.5;
    QTest::newRow("volume 150% on a silent clip") << "silent" << "video"
        << test_support::window_task("mkv", [](T& t) { t.volume = 1.5; t.video_codec = "H.264"; })
        << QStringList{"video:h264"} << 1.0;
    // The 3 s input at three times the speed gives 1.0 s.
    QTest::newRow("3x with audio") << "long" << "video"
        << test_support::window_task("mp4", [](T& t) { t.speed_change = "3x"; }) << h264_aac << 1.0;
    // One second at a quarter of the speed gives 1 / 0.25 = 4.0 s.
    QTest::newRow("0.25x with audio") << "clip" << "video"
        << test_support::window_task("mp4", [](T& t) { t.speed_change = "0.25x"; }) << h264_aac << 4.0;
    QTest::newRow("H.264, keep audio, reverse") << "clip" << "video"
        << test_support::window_task("mp4", [](T& t) { t.video_codec = "H.264"; t.reverse = true; })
        << h264_aac << 1.0;
    QTest::newRow("H.264, keep audio, volume 150%") << "clip" << "video"
        << test_support::window_task("mkv", [](T& t) { t.video_codec = "H.264"; t.volume = 1.5; })
        << h264_aac << 1.0;
    // The input holds amr_nb and the row expects aac, so simply copying the audio stream would
    // fail here.
    QTest::newRow("AMR audio into mp4") << "amr" << "video"
        << test_support::window_task("mp4", [](T& t) { t.video_codec = "H.264"; }) << h264_aac << 1.0;

    // The other three builders.
    QTest::newRow("gif") << "clip" << "gif" << test_support::window_task("gif") << QStringList{"video:gif"} << 1.0;
    // The audio rows expect a single stream, so the picture of the input must not end up in the
    // output.
    QTest::newRow("mp3") << "clip" << "audio" << test_support::window_task("mp3") << QStringList{"audio:mp3"} << 1.0;
    QTest::newRow("wav") << "clip" << "audio" << test_support::window_task("wav")
        << QStringList{"audio:pcm_s16le"} << 1.0;
    QTest::newRow("flac") << "clip" << "audio" << test_support::window_task("flac") << QStringList{"audio:flac"} << 1.0;
    QTest::newRow("m4a") << "clip" << "audio" << test_support::window_task("m4a") << QStringList{"audio:aac"} << 1.0;
    QTest::newRow("ogg") << "clip" << "audio" << test_support::window_task("ogg") << QStringList{"audio:vorbis"} << 1.0;
    QTest::newRow("wma holds WMA audio") << "clip" << "audio" << test_support::window_task("wma")
        << QStringList{"audio:wmav2"} << 1.0;
    // The input is the 10 fps GIF without sound, so one video stream is all that may come out.
    QTest::newRow("GIF to mp4") << "gif" << "gif_to_video" << test_support::window_task("mp4")
        << QStringList{"video:h264"} << 1.0;
    QTest::newRow("GIF to mkv, H.265 at 25 fps") << "gif" << "gif_to_video"
        << test_support::window_task("mkv", [](T& t) { t.video_codec = "H.265"; t.frame_rate = "25"; })
        << QStringList{"video:hevc"} << 1.0;
}

void TestRealConversions::conversion() {
    QFETCH(QString, input);
    QFETCH(QString, builder);
    QFETCH(ConvertTask, task);
    QFETCH(QStringList, streams);
    QFETCH(double, duration);

    const QString in = inputs_.value(input);
    // The format doubles as the file extension: the first row to run, if its format is mp4, writes
    // out1.mp4.
    const QString out = dir_.filePath(QStringLiteral("out%1.%2").arg(++run_number_).arg(task.output_format));
    // The row's task knows nothing of the temporary folder, so its path is set here to agree with
    // the input given to the builder.
    task.file_path = in;
    const QString ffmpeg = test_support::ffmpeg();
    QStringList command;
    // Only this builder takes media facts, and it returns a structure from which the test uses the
    // command. The last branch catches every other name, "gif_to_video" among them.
    if (builder == QLatin1String("video"))
        command = build_video_command(task, ffmpeg, in, out, probe_audio(in)).command;
    else if (builder == QLatin1String("gif"))
        command = build_gif_command(task, ffmpeg, in, out);
    else if (builder == QLatin1String("audio"))
        command = build_audio_command(task, ffmpeg, in, out);
    else
        command = build_gif_to_video_command(task, ffmpeg, in, out);

    const QString failure = run(command);
    QVERIFY2(failure.isEmpty(), qPrintable(display_command(command) + "\n" + failure));
    // The whole list is compared, so a missing, extra or reordered stream fails as well as a wrong
    // codec.
    QCOMPARE(test_support::probe_streams(out), streams);
    const double seconds = test_support::probe_duration(out);
    // Audio frames of up to ~100 ms and one video frame make short clips a little longer.
    QVERIFY2(std::abs(seconds - duration) <= 0.25,
             qPrintable(QStringLiteral("duration %1, expected %2").arg(seconds).arg(duration)));
    // Container duration follows the longest stream and cannot show which one is off. If 2x
    // reached only the picture of a 1 s clip, video would be 0.5 s and audio 1.0 s, a gap well
    // over the 0.2 allowed.
    if (streams.size() == 2 && task.output_format == QLatin1String("mp4")) {
        // A tempo that lags the picture shows as audio longer than the video.
        const double video = test_support::probe_stream_duration(out, "v:0");
        const double audio = test_support::probe_stream_duration(out, "a:0");
        QVERIFY2(std::abs(video - audio) <= 0.2,
                 qPrintable(QStringLiteral("video %1 s, audio %2 s").arg(video).arg(audio)));
    }
}

QTEST_GUILESS_MAIN(TestRealConversions)
#include "tst_real_conversions.moc"
