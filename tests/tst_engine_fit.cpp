// Whole conversions through the engine and the real ffmpeg where the container, the input's
// shape or a setting used to break or be ignored; ffprobe and ffmpeg's own measuring filters
// say what came out.

#include "core/engine/converter_engine.h"
#include "event_recorder.h"
#include "test_support.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

// Runs real conversions and measures the files they produce. The first slot makes a small set of
// clips in one temporary folder, and the later tests pick them by key, set up a task, convert it,
// and check the result with ffprobe or ffmpeg. The helpers turn a failed or unfinished measurement
// into values that fail the comparison, so a broken tool does not look like a pass. Refused tasks
// are tested too: they must end with one error and leave no file. The registered type lets data
// rows carry whole tasks.
Q_DECLARE_METATYPE(ConvertTask)
using Facts = QMap<QString, QString>;

namespace {

// The defaults describe a program that did not finish, so a result returned early cannot be taken
// for exit code 0.
struct Output {
    QProcess::ExitStatus status = QProcess::CrashExit;
    int code = -1;
    QByteArray out;
    QString err;
};

Output run(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    Output result;
    // False after 120 s, and also when the program could not be started.
    if (!process.waitForFinished(120000)) {
        process.kill();
        // Waits for the killed process to be gone, because a QProcess must not be destroyed while
        // its program still runs.
        process.waitForFinished();
        return result;
    }
    // The values follow the order of the struct's fields. Standard output stays as raw bytes
    // because frame() reads pixels from it; standard error is decoded because it is searched as
    // text.
    result = {process.exitStatus(), process.exitCode(), process.readAllStandardOutput(),
              QString::fromUtf8(process.readAllStandardError())};
    return result;
}

// What ffprobe says of a file: "video", "audio" (codec names), "size" (WxH), "pix_fmt",
// "rate" (r_frame_rate), "sample_rate", "duration".
QMap<QString, QString> probe(const QString& path) {
    const Output o =
        run(test_support::ffprobe(),
            {"-v", "error", "-show_entries",
             "stream=codec_type,codec_name,width,height,pix_fmt,r_frame_rate,sample_rate:"
             "format=duration",
             "-of", "json", path});
    QMap<QString, QString> facts;
    // Empty or broken JSON gives an empty object. The map then holds little more than an empty
    // duration, and the callers' comparisons fail.
    const QJsonObject root = QJsonDocument::fromJson(o.out).object();
    for (const QJsonValue& value : root.value("streams").toArray()) {
        const QJsonObject s = value.toObject();
        const QString type = s.value("codec_type").toString();
        // The first stream of each type counts; a second audio or video stream must not overwrite
        // its facts.
        if (facts.contains(type))
            continue;
        facts[type] = s.value("codec_name").toString();
        if (type == QLatin1String("video")) {
            // ffprobe writes width and height as JSON numbers but rates as strings, hence toInt
            // here and toString below.
            facts["size"] = QStringLiteral("%1x%2")
                                .arg(s.value("width").toInt())
                                .arg(s.value("height").toInt());
            facts["pix_fmt"] = s.value("pix_fmt").toString();
            facts["rate"] = s.value("r_frame_rate").toString();
        } else if (type == QLatin1String("audio")) {
            facts["sample_rate"] = s.value("sample_rate").toString();
        }
    }
    // The duration comes from the container, so it is there for audio-only files as well.
    facts["duration"] = root.value("format").toObject().value("duration").toString();
    return facts;
}

// One frame as 32x24 grey bytes; last picks the final frame instead of the first.
QByteArray frame(const QString& path, bool last) {
    // With last set, the clip is reversed before its first frame is taken, which yields the final
    // frame without knowing the length. The reverse filter holds all frames in memory, so this
    // suits short clips only. The result is 32 * 24 = 768 bytes, or nothing if ffmpeg failed.
    QStringList args = {
        "-v",        "error", "-i",
        path,        "-vf",   QString(last ? "reverse," : "") + "scale=32:24,format=gray",
        "-frames:v", "1",     "-f",
        "rawvideo",  "-"};
    return run(test_support::ffmpeg(), args).out;
}

double mean_difference(const QByteArray& a, const QByteArray& b) {
    // 255 is the largest difference two bytes can have. Two empty arrays get it as well, so frames
    // that could not be read do not count as equal.
    if (a.size() != b.size() || a.isEmpty())
        return 255.0;
    double sum = 0;
    // The cast to uchar matters where char is signed: a grey of 200 would read as -56, and its
    // distance to 100 would come out as 156 instead of 100.
    for (int i = 0; i < int(a.size()); ++i)
        sum += std::abs(int(uchar(a.at(i))) - int(uchar(b.at(i))));
    return sum / double(a.size());
}

double mean_volume(const QString& path) {
    // volumedetect reports through ffmpeg's log at info level, so the log level is not lowered
    // here as it is elsewhere. The null output decodes everything and writes no file.
    const Output o = run(test_support::ffmpeg(),
                         {"-hide_banner", "-i", path, "-af", "volumedetect", "-f", "null", "-"});
    static const QRegularExpression pattern(QStringLiteral("mean_volume: (-?[0-9.]+) dB"));
    const QRegularExpressionMatch match = pattern.match(o.err);
    // 1000 dB stands for "not measured". If one file fails, the difference is huge; if both fail,
    // it is 0, and the volume test rejects that too.
    return match.hasMatch() ? match.captured(1).toDouble() : 1000.0;
}

} // namespace

// The tests share the clips but not an engine, and each slot can run alone once initTestCase has
// made the inputs.
class TestEngineFit : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void conversion_data();
    void conversion();
    void refused_before_start_data();
    void refused_before_start();
    void gif_speed_and_reverse();
    void audio_volume();
    void palette_gif_quality();

private:
    ConvertResult convert(const ConvertTask& task);
    // Holds the inputs under "in" and most outputs beside it; the folder is deleted together with
    // the test object.
    QTemporaryDir dir_;
    // Clip key to file path. Filled by initTestCase and only read afterwards.
    QMap<QString, QString> inputs_;
    int next_id_ = 0;
};

void TestEngineFit::initTestCase() {
    // A skip inside initTestCase skips every test of the class, so a machine without the tools
    // reports no failures.
    if (test_support::ffmpeg().isEmpty() || test_support::ffprobe().isEmpty())
        QSKIP("ffmpeg and ffprobe are needed on PATH");
    QVERIFY(dir_.isValid());
    QVERIFY(QDir(dir_.path()).mkpath("in"));
    // Returns the outcome instead of checking it, because QVERIFY leaves the enclosing function
    // with a plain return and so cannot be used in a lambda that returns bool.
    const auto make = [this](const QString& key, const QString& file,
                             const test_support::ClipOptions& options) {
        inputs_[key] = dir_.filePath("in/" + file);
        return test_support::make_clip(inputs_[key], options);
    };
    QVERIFY(
        make("h264", "h264.mp4",
             {1.0, true, "64x48", 25, {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac"}}));
    QVERIFY(make("fifteen", "fifteen.mp4",
                 {1.0, true, "320x240", 15, {"-c:v", "libx264", "-c:a", "aac"}}));
    QVERIFY(
        make("opus", "opus.mkv", {1.0, true, "64x48", 25, {"-c:v", "libx264", "-c:a", "libopus"}}));
    QVERIFY(make("qvga", "qvga.mp4", {1.0, false, "320x240", 10, {}}));
    QVERIFY(make("vga", "vga.mp4", {1.0, false, "640x480", 10, {}}));
    QVERIFY(make("cif", "cif.mp4", {1.0, false, "352x288", 10, {}}));
    // Both sides are odd on purpose of the rows below: 4:2:0 video needs even sides, so 201x151
    // has to become 200x150.
    QVERIFY(make("gif", "odd.gif", {1.0, false, "201x151", 10, {}}));
    // "-vn" leaves the picture out; 2 s of sound is the base for the durations expected in the
    // speed rows.
    QVERIFY(make("sine", "sine.wav", {2.0, true, "64x48", 10, {"-vn"}}));
}

// Each call gets a fresh engine, so nothing carries over from an earlier conversion, while the ids
// keep counting up from 1.
ConvertResult TestEngineFit::convert(const ConvertTask& task) {
    ConverterEngine engine(test_support::ffmpeg(), test_support::ffprobe());
    return engine.convert_single(++next_id_, task);
}

void TestEngineFit::conversion_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<ConvertTask>("task");
    // Exact facts, except "size~" (each side even and within 1 px of the given size) and
    // "duration~" (within 0.25 s).
    QTest::addColumn<Facts>("expected");
    using T = ConvertTask;
    using M = QMap<QString, QString>;
    // Shortens the rows; without a change the task keeps window_task's settings.
    const auto w = [](const char* format, const test_support::TaskChange& change = {}) {
        return test_support::window_task(format, change);
    };
    // The clip holds H.264 and AAC, and both are expected to be replaced by Theora and Vorbis.
    QTest::newRow("H.264 clip, keep codecs, into ogv")
        << "h264" << w("ogv")
        << M{{"video", "theora"}, {"audio", "vorbis"}, {"pix_fmt", "yuv420p"}};
    // Even an explicit copy gives way to an encoder that suits the container.
    QTest::newRow("H.264 clip, 'copy' for both, into ogv") << "h264" << w("ogv", [](T& t) {
        t.video_codec = "copy";
        t.audio_codec = "copy";
    }) << M{{"video", "theora"}, {"audio", "vorbis"}};
    // The rate goes from 15 to 24000/1001 while the duration stays at 1 s: frames must be
    // repeated, not played faster.
    QTest::newRow("15 fps clip into mxf") << "fifteen" << w("mxf")
                                          << M{{"video", "h264"},
                                               {"rate", "24000/1001"},
                                               {"audio", "pcm_s16le"},
                                               {"sample_rate", "48000"},
                                               {"duration~", "1.0"}};
    // Both explicit choices are overridden here: H.265 becomes MPEG-2 and 44100 Hz becomes 48000
    // Hz.
    QTest::newRow("15 fps clip into mxf, H.265, 44100 Hz chosen") << "fifteen"
                                                                  << w("mxf",
                                                                       [](T& t) {
                                                                           t.video_codec = "H.265";
                                                                           t.sample_rate = "44100";
                                                                       })
                                                                  << M{{"video", "mpeg2video"},
                                                                       {"rate", "24000/1001"},
                                                                       {"audio", "pcm_s16le"},
                                                                       {"sample_rate", "48000"}};
    // The video codec is set, the audio codec is not, so only the kept Opus track has to be
    // replaced.
    QTest::newRow("kept Opus audio does not fit mov")
        << "opus" << w("mov", [](T& t) { t.video_codec = "H.264"; })
        << M{{"video", "h264"}, {"audio", "aac"}};
    QTest::newRow("wma holds wmav2") << "h264" << w("wma") << M{{"audio", "wmav2"}};
    QTest::newRow("GIF into ogv") << "gif" << w("ogv")
                                  << M{{"video", "theora"},
                                       {"pix_fmt", "yuv420p"},
                                       {"size", "200x150"}};
    QTest::newRow("GIF into mxf") << "gif" << w("mxf")
                                  << M{{"video", "mpeg2video"},
                                       {"pix_fmt", "yuv420p"},
                                       {"size", "200x150"},
                                       {"rate", "24000/1001"}};
    QTest::newRow("GIF into mp4, keep codec")
        << "gif" << w("mp4") << M{{"video", "h264"}, {"pix_fmt", "yuv420p"}, {"size", "200x150"}};
    QTest::newRow("GIF into mp4, H.265")
        << "gif" << w("mp4", [](T& t) { t.video_codec = "H.265"; })
        << M{{"video", "hevc"}, {"pix_fmt", "yuv420p"}, {"size", "200x150"}};
    // 201x151 is slightly narrower than 4:3, so the height limits it: 240 * 201 / 151 = 319.5, and
    // 320 is the even width within 1 px. At 2x, 1 s lasts 0.5 s.
    QTest::newRow("GIF with a size and 2x") << "gif" << w("mkv", [](T& t) {
        t.resolution = "320x240";
        t.speed_change = "2x";
    }) << M{{"video", "h264"}, {"size~", "320x240"}, {"duration~", "0.5"}};
    // 500 * 240 / 320 = 375 is odd, so 374 and 376 are both accepted for the height.
    QTest::newRow("320x240 at custom width 500") << "qvga" << w("mp4", [](T& t) {
        t.resolution = "自定义";
        t.custom_width = 500;
        t.video_codec = "H.264";
    }) << M{{"size~", "500x375"}};
    // The chosen size is a box to fit into, not a shape to stretch to: 480 * 352 / 288 = 586.7,
    // which leaves 586 as the even width in tolerance.
    QTest::newRow("CIF at 854x480")
        << "cif" << w("mp4", [](T& t) { t.resolution = "854x480"; }) << M{{"size~", "586x480"}};
    // 720 * 352 / 288 = 880 exactly, well inside the 1280 of the box.
    QTest::newRow("CIF at 1280x720, H.265") << "cif" << w("mkv", [](T& t) {
        t.resolution = "1280x720";
        t.video_codec = "H.265";
    }) << M{{"video", "hevc"}, {"size~", "880x720"}};
    // 4:3 at a height of 480 is 640 wide, so the clip keeps its own size.
    QTest::newRow("854x480 from 4:3")
        << "vga" << w("mov", [](T& t) { t.resolution = "854x480"; }) << M{{"size~", "640x480"}};
    QTest::newRow("GIF output keeps a small clip's size")
        << "qvga" << w("gif") << M{{"video", "gif"}, {"size", "320x240"}};
    // 640 is brought down to 480, and the height follows: 480 * 480 / 640 = 360. The 320 wide clip
    // above is not enlarged.
    QTest::newRow("GIF output at most 480 wide") << "vga" << w("gif") << M{{"size", "480x360"}};
    QTest::newRow("audio at 2x") << "sine" << w("mp3", [](T& t) { t.speed_change = "2x"; })
                                 << M{{"audio", "mp3"}, {"duration~", "1.0"}};
    // 2 s at half speed last 4 s, and reversing must not change that.
    QTest::newRow("audio reversed at 0.5x") << "sine" << w("ogg", [](T& t) {
        t.speed_change = "0.5x";
        t.reverse = true;
    }) << M{{"audio", "vorbis"}, {"duration~", "4.0"}};
}

void TestEngineFit::conversion() {
    QFETCH(QString, input);
    QFETCH(ConvertTask, task);
    QFETCH(Facts, expected);
    // Rows name their input by key, and the path is filled in here along with the output folder.
    task.file_path = inputs_.value(input);
    task.output_dir = dir_.filePath("out");
    // Several rows convert the same input to the same format in one folder, so the file to check
    // is taken from the result and not from a name built here.
    const ConvertResult result = convert(task);
    QVERIFY2(result.success, qPrintable(result.message));
    const QMap<QString, QString> got = probe(result.output_path);
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const QString key = it.key();
        // The trailing "~" is cut off for the lookup, since probe() stores plain names: "size~"
        // reads "size".
        const QString note =
            QStringLiteral("%1: got %2, expected %3")
                .arg(key, got.value(key.chopped(key.endsWith('~') ? 1 : 0)), it.value());
        if (key == QLatin1String("size~")) {
            const QStringList want = it.value().split('x');
            const QStringList have = got.value("size").split('x');
            // Checked before indexing: a file without video has no size, and splitting an empty
            // text gives one part, not two.
            QCOMPARE(have.size(), 2);
            for (int i = 0; i < 2; ++i) {
                const int side = have[i].toInt();
                // Evenness and distance work together: for a wanted 375, 375 itself fails while
                // 374 and 376 pass.
                QVERIFY2(side % 2 == 0 && std::abs(side - want[i].toInt()) <= 1, qPrintable(note));
            }
        } else if (key == QLatin1String("duration~")) {
            QVERIFY2(std::abs(got.value("duration").toDouble() - it.value().toDouble()) <= 0.25,
                     qPrintable(note));
        } else {
            // A missing fact reads as an empty text, so a file that lacks the expected stream
            // fails here.
            QVERIFY2(got.value(key) == it.value(), qPrintable(note));
        }
    }
}

// Only the beginning of the message is fixed, so advice may follow it.
void TestEngineFit::refused_before_start_data() {
    QTest::addColumn<ConvertTask>("task");
    QTest::addColumn<QString>("message_start");
    using T = ConvertTask;
    QTest::newRow("VP8 into mp4") << test_support::window_task("mp4", [](T& t) {
        t.video_codec = "VP8";
    }) << "MP4 格式不支持 VP8 编码";
    QTest::newRow("FLAC into mov")
        << test_support::window_task("mov", [](T& t) { t.audio_codec = "FLAC"; })
        << "MOV 格式不支持 FLAC 编码";
    QTest::newRow("speed typed as abc")
        << test_support::window_task("mp4", [](T& t) { t.speed_change = "abc"; })
        << "无法识别的速度: abc";
}

void TestEngineFit::refused_before_start() {
    QFETCH(ConvertTask, task);
    QFETCH(QString, message_start);
    QTemporaryDir out;
    // A clip that converts well in other rows, so the settings are what gets refused.
    task.file_path = inputs_.value("h264");
    task.output_dir = out.path();
    ConverterEngine engine(test_support::ffmpeg(), test_support::ffprobe());
    // Attached before the conversion, since events sent earlier would not be recorded.
    EventRecorder events(engine);
    const ConvertResult result = engine.convert_single(7, task);
    QVERIFY(!result.success);
    QVERIFY2(result.message.startsWith(message_start), qPrintable(result.message));
    const QList<EventRecorder::Event> endings = events.endings(7);
    // Exactly one ending: none would leave a listener waiting, and two would report the task
    // twice.
    QCOMPARE(endings.size(), 1);
    QCOMPARE(endings.first().kind, QStringLiteral("error"));
    QCOMPARE(endings.first().message, result.message);
    // The folder belongs to this test alone, so anything found in it, hidden files included, was
    // left by the refused task.
    QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList()); // no partial
    // The refused task held no name: the next one gets the first.
    QCOMPARE(engine._generate_output_path(task),
             QDir(out.path()).filePath("h264_converted." + task.output_format));
}

// testsrc draws a moving pattern, so the first and last frames differ.
void TestEngineFit::gif_speed_and_reverse() {
    const QString clip = dir_.filePath("in/moving.mp4");
    QVERIFY(test_support::make_clip(clip, {2.0, false, "160x120", 10, {}}));
    ConvertTask forward =
        test_support::window_task("gif", [](ConvertTask& t) { t.speed_change = "2x"; });
    forward.file_path = clip;
    forward.output_dir = dir_.filePath("gif_forward");
    // Copied from the forward task, so that only the direction and the folder differ.
    ConvertTask backward = forward;
    backward.reverse = true;
    backward.output_dir = dir_.filePath("gif_backward");
    const ConvertResult f = convert(forward);
    const ConvertResult b = convert(backward);
    QVERIFY2(f.success && b.success, qPrintable(f.message + " / " + b.message));
    for (const QString& path : {f.output_path, b.output_path}) {
        const double seconds = probe(path).value("duration").toDouble();
        // 2 s at double speed should last 1 s in either direction.
        QVERIFY2(std::abs(seconds - 1.0) <= 0.2, qPrintable(QString::number(seconds)));
    }
    const double same_end =
        mean_difference(frame(b.output_path, false), frame(f.output_path, true));
    // The control: the first frames of the two files must differ, or a clip that hardly moved
    // would pass the other two comparisons.
    const double other_end =
        mean_difference(frame(b.output_path, false), frame(f.output_path, false));
    const double mirrored =
        mean_difference(frame(b.output_path, true), frame(f.output_path, false));
    // Matching ends may differ by less than 3 grey levels. The control must exceed three times
    // same_end, taken as at least 1: for 0.5 the limit is 3, for 2 it is 6.
    QVERIFY2(same_end < 3.0 && mirrored < 3.0 && other_end > 3.0 * std::max(same_end, 1.0),
             qPrintable(QStringLiteral(
                            "reversed first vs forward last %1, reversed last vs forward first %2, "
                            "first vs first %3")
                            .arg(same_end)
                            .arg(mirrored)
                            .arg(other_end)));
}

void TestEngineFit::audio_volume() {
    ConvertTask full = test_support::window_task("mp3");
    full.file_path = inputs_.value("sine");
    full.output_dir = dir_.filePath("volume_full");
    ConvertTask half = full;
    half.volume = 0.5;
    half.output_dir = dir_.filePath("volume_half");
    const ConvertResult a = convert(full);
    const ConvertResult b = convert(half);
    QVERIFY2(a.success && b.success, qPrintable(a.message + " / " + b.message));
    // Decibels are logarithmic, so the ratio of the two volumes appears as a difference, positive
    // when the halved file is quieter.
    const double drop = mean_volume(a.output_path) - mean_volume(b.output_path);
    // Half the amplitude is 20 * log10(0.5) = -6.02 dB; the 0.5 dB leaves room for the lossy MP3
    // encoding.
    QVERIFY2(std::abs(drop - 6.02) <= 0.5, qPrintable(QStringLiteral("dropped %1 dB").arg(drop)));
}

// A colour gradient is what a fixed palette renders worst.
void TestEngineFit::palette_gif_quality() {
    const QString clip = dir_.filePath("in/gradient.mp4");
    const Output made = run(test_support::ffmpeg(), {"-y", "-v", "error", "-f", "lavfi", "-i",
                                                     "mandelbrot=size=320x180:rate=10", "-t", "1",
                                                     "-c:v", "libx264", "-crf", "12", clip});
    QVERIFY2(made.code == 0, qPrintable(made.err));
    ConvertTask task = test_support::window_task("gif");
    task.file_path = clip;
    task.output_dir = dir_.filePath("palette");
    const ConvertResult result = convert(task);
    QVERIFY2(result.success, qPrintable(result.message));
    // At 320 wide the clip is below the GIF limit of 480 and keeps its size. The comparison below
    // depends on this, since ssim needs two pictures of equal size.
    QCOMPARE(probe(result.output_path).value("size"), QStringLiteral("320x180"));
    // Both sides are brought to the same pixel format, and the source to 10 frames a second, so
    // that ssim compares like frames. Its summary is written to standard error.
    const Output measured =
        run(test_support::ffmpeg(),
            {"-hide_banner", "-i", result.output_path, "-i", clip, "-lavfi",
             "[0:v]format=yuv444p[g];[1:v]fps=10,format=yuv444p[s];[g][s]ssim", "-f", "null", "-"});
    static const QRegularExpression all(QStringLiteral("All:([0-9.]+)"));
    const QRegularExpressionMatch match = all.match(measured.err);
    // On a failure the end of the log is shown, where ffmpeg puts its final messages.
    QVERIFY2(match.hasMatch(), qPrintable(measured.err.right(400)));
    // "All" is the score over all planes, with 1 meaning identical pictures. Colour is included,
    // so a poor palette lowers it even where brightness is right.
    QVERIFY2(match.captured(1).toDouble() >= 0.93, qPrintable("SSIM " + match.captured(1)));
}

// Creates a core application without a GUI, so the test needs no display.
QTEST_GUILESS_MAIN(TestEngineFit)
#include "tst_engine_fit.moc"
