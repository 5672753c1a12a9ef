// Target size and loudness through the engine with the real ffmpeg: the result's size within
// the band for each two-pass encoder and whatever the sound weighs, a target the chosen
// quality already meets kept at that quality, a target below the floor refused before any
// encoder runs, and the loudness the chosen target within 1 LU (measured with ebur128).

#include "core/choices/preset.h"
#include "core/commands/effort.h"
#include "core/commands/target_size.h"
#include "core/engine/converter_engine.h"
#include "test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A clip the encoders find hard enough to use their rate: a moving pattern with grain, and
// noise for sound (a plain tone would leave the sound encoder far below its rate).
bool make_grainy_clip(const QString& path, double seconds, double gain = 0.1) {
    QProcess ffmpeg;
    const QString length = QString::number(seconds);
    ffmpeg.start(test_support::ffmpeg(),
                 {"-y", "-v", "error", "-f", "lavfi", "-i",
                  "testsrc2=size=160x120:rate=25:duration=" + length, "-f", "lavfi", "-i",
                  QStringLiteral("anoisesrc=a=%1:d=%2").arg(gain).arg(length), "-vf",
                  "noise=alls=20:allf=t", "-c:v", "libx264", "-preset", "ultrafast", "-crf", "10",
                  "-c:a", "aac", "-b:a", "256k", "-shortest", path});
    return ffmpeg.waitForFinished(120000) && ffmpeg.exitCode() == 0;
}

// The integrated loudness ebur128 measures, in LUFS (nan when it cannot be read).
double integrated_loudness(const QString& path) {
    QProcess ffmpeg;
    ffmpeg.start(test_support::ffmpeg(),
                 {"-hide_banner", "-nostats", "-i", path, "-af", "ebur128", "-f", "null", "-"});
    if (!ffmpeg.waitForFinished(120000))
        return std::nan("");
    const QString text = QString::fromUtf8(ffmpeg.readAllStandardError());
    static const QRegularExpression integrated(
        QStringLiteral("Integrated loudness:\\s*\\n\\s*I:\\s*(-?[0-9.]+) LUFS"));
    const QRegularExpressionMatch match = integrated.match(text);
    return match.hasMatch() ? match.captured(1).toDouble() : std::nan("");
}

// Makes a clip at path from lavfi sources, the picture as H.264 and the sound as given.
bool make_clip_of(const QString& path, const QString& picture, const QString& sound,
                  const QStringList& sound_options) {
    QProcess ffmpeg;
    ffmpeg.start(test_support::ffmpeg(), QStringList{"-y", "-v", "error", "-f", "lavfi", "-i",
                                                     picture, "-f", "lavfi", "-i", sound, "-c:v",
                                                     "libx264", "-preset", "ultrafast", "-crf",
                                                     "10"} +
                                             sound_options + QStringList{"-shortest", path});
    return ffmpeg.waitForFinished(120000) && ffmpeg.exitCode() == 0;
}

struct Stages {
    QMutex mutex; // guards seen
    QList<TaskStage> seen;
    QStringList said; // progress and completion messages
    // The stages as they began: "quality", "pass 1", "pass 2".
    QStringList begun() {
        QMutexLocker lock(&mutex);
        QStringList names;
        for (const TaskStage& stage : std::as_const(seen))
            if (stage.percent < 0 && stage.kind == TaskStage::Kind::Quality)
                names << QStringLiteral("quality");
            else if (stage.percent < 0 && stage.kind == TaskStage::Kind::Pass)
                names << QStringLiteral("pass %1").arg(stage.step);
        return names;
    }
    void listen(ConverterEngine& engine) {
        engine.set_callback(QStringLiteral("stage"),
                            ConverterEngine::StageCallback([this](int, const TaskStage& stage) {
                                QMutexLocker lock(&mutex);
                                seen << stage;
                            }));
        engine.set_callback(QStringLiteral("progress"),
                            ConverterEngine::ProgressCallback(
                                [this](int, int, const QString& message) {
                                    QMutexLocker lock(&mutex);
                                    said << message;
                                }));
        engine.set_callback(QStringLiteral("complete"),
                            ConverterEngine::CompleteCallback(
                                [this](int, bool, const QString&, const QString& message) {
                                    QMutexLocker lock(&mutex);
                                    said << message;
                                }));
    }
};

} // namespace

class TestRealTargets : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void target_size_data();
    void target_size();
    void band_whatever_the_sound_weighs_data();
    void band_whatever_the_sound_weighs();
    void target_the_quality_already_meets_data();
    void target_the_quality_already_meets();
    void target_below_the_floor();
    void loudness_data();
    void loudness();
    void loudness_of_a_float_file_over_full_scale();
    void loudness_never_lowered_by_a_peak_data();
    void loudness_never_lowered_by_a_peak();

private:
    QTemporaryDir dir_;
    QString clip_;
};

void TestRealTargets::initTestCase() {
    QVERIFY(dir_.isValid());
    clip_ = dir_.filePath("grain.mp4");
    QVERIFY(make_grainy_clip(clip_, 4.0));
}

void TestRealTargets::target_size_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("codec");
    QTest::addColumn<bool>("first_pass"); // the quality run wrote no rate log
    QTest::newRow("H.264") << "mp4" << "H.264" << false;
    QTest::newRow("H.265") << "mp4" << "H.265" << false;
    QTest::newRow("VP9") << "webm" << "VP9" << true;
    QTest::newRow("AV1") << "mkv" << "AV1" << true;
}

void TestRealTargets::target_size() {
    QFETCH(QString, format);
    QFETCH(QString, codec);
    QFETCH(bool, first_pass);
    QTemporaryDir base;
    QVERIFY(base.isValid());
    // The encoders' log options take a path inside their own syntax: a folder's name must not
    // change what they read.
    QDir out(base.filePath(QStringLiteral("sizes: 'a\\b'=c")));
    QVERIFY(out.mkpath("."));
    ConvertTask task = test_support::window_task(format, [&](ConvertTask& t) {
        t.file_path = clip_;
        t.output_dir = out.path();
        t.video_codec = codec;
        t.effort = effort::FAST; // keeps libvpx off its slowest default
        t.target_size_mb = 0.25;
    });
    ConverterEngine engine(test_support::ffmpeg(), test_support::ffprobe());
    Stages stages;
    stages.listen(engine);
    const ConvertResult result = engine.convert_single(1, task);
    QVERIFY2(result.success, qPrintable(result.message));
    const double share = QFileInfo(result.output_path).size() / 250000.0;
    qInfo("%s: %lld bytes, %+.1f %% from the target", QTest::currentDataTag(),
          QFileInfo(result.output_path).size(), (share - 1.0) * 100.0);
    QVERIFY2(share >= 0.90 && share <= 1.02, qPrintable(QString::number(share)));
    // The quality run first; far too large for 0.25 MB, so the passes followed, shown as
    // stages in order: the others run both passes; x264 and x265 take the rate log of the
    // quality run, unless it was stopped early for passing the target, and then run their own
    // first pass. A second pass that missed the band runs again, at most twice.
    const QString begun = stages.begun().join(", ");
    const QRegularExpression expected(
        first_pass ? QStringLiteral("^quality, pass 1, pass 2(, pass 2){0,2}$")
                   : QStringLiteral("^quality(, pass 1)?, pass 2(, pass 2){0,2}$"));
    QVERIFY2(expected.match(begun).hasMatch(), qPrintable(begun));
    // The first pass's log went with the task's work folder.
    QCOMPARE(QDir(out.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QFileInfo(result.output_path).fileName()});
}

// The sound is budgeted from what it weighed in the quality run, not from its nominal rate:
// a quiet mono tone or silence takes far less of the target than 192k stereo noise, and the
// picture gets the rest. 3 s of grainy 320x180 against 0.3 MB, where 192 kbit/s of sound
// would be a quarter of the target.
void TestRealTargets::band_whatever_the_sound_weighs_data() {
    QTest::addColumn<QString>("codec");
    QTest::addColumn<QString>("sound");        // a lavfi source
    QTest::addColumn<QStringList>("channels"); // the input's sound options
    // A quiet tone, kept in floating point (in 16 bits AAC spends its rate on the rounding
    // noise): AAC gives it about 60 of its 192 kbit/s.
    const QString tone =
        QStringLiteral("sine=frequency=440:sample_rate=48000:duration=3,volume=0.05");
    const QString silence = QStringLiteral("anullsrc=channel_layout=stereo:sample_rate=48000");
    const QString noise = QStringLiteral(
        "aevalsrc=0.3*(2*random(0)-1)|0.3*(2*random(1)-1):sample_rate=48000:duration=3");
    const QStringList mono{"-ac", "1", "-c:a", "pcm_f32le"};
    const QStringList stereo{"-ac", "2", "-c:a", "pcm_s16le"};
    for (const QString codec : {"H.264", "H.265"}) {
        QTest::newRow(qPrintable(codec + " mono tone")) << codec << tone << mono;
        QTest::newRow(qPrintable(codec + " silence")) << codec << silence << stereo;
        QTest::newRow(qPrintable(codec + " stereo noise")) << codec << noise << stereo;
    }
    // libvpx's quality run is slow enough to be stopped early for passing the target: the
    // first pass weighs the sound.
    QTest::newRow("VP9 silence") << "VP9" << silence << stereo;
}

void TestRealTargets::band_whatever_the_sound_weighs() {
    QFETCH(QString, codec);
    QFETCH(QString, sound);
    QFETCH(QStringList, channels);
    QTemporaryDir out;
    QVERIFY(out.isValid());
    const QString input = out.filePath("in.mkv");
    QVERIFY(make_clip_of(input, "testsrc2=size=320x180:rate=25:duration=3,noise=alls=12:allf=t",
                         sound, channels));
    ConvertTask task = test_support::window_task("mp4", [&](ConvertTask& t) {
        t.file_path = input;
        t.output_dir = out.path();
        t.video_codec = codec;
        t.audio_codec = "AAC";
        t.audio_bitrate = "192k";
        t.target_size_mb = 0.3;
    });
    ConverterEngine engine(test_support::ffmpeg(), test_support::ffprobe());
    Stages stages;
    stages.listen(engine);
    const ConvertResult result = engine.convert_single(1, task);
    QVERIFY2(result.success, qPrintable(result.message));
    // The target was met by the passes, not by the quality run.
    QVERIFY2(stages.begun().contains("pass 2"), qPrintable(stages.begun().join(", ")));
    const qint64 bytes = QFileInfo(result.output_path).size();
    qInfo("%s: %lld bytes, %+.1f %% from the target (%s)", QTest::currentDataTag(), bytes,
          (bytes / 300000.0 - 1.0) * 100.0, qPrintable(stages.begun().join(", ")));
    QVERIFY2(target_size::within_band(bytes, 0.3), qPrintable(QString::number(bytes)));
}

// A target is a ceiling: when the chosen quality already fits under it, that one run is the
// result, the same as without a target, and the log and the completion say so. The chat
// preset on a short clip (which once asked x264 for 30,474 kbit/s and failed, or doubled the
// file), and a huge AV1 target on a short clip.
void TestRealTargets::target_the_quality_already_meets_data() {
    QTest::addColumn<QString>("picture"); // a lavfi source
    QTest::addColumn<QString>("codec");   // "" keeps the preset's
    QTest::addColumn<double>("target_mb");
    QTest::newRow("chat preset, 6 s of 640x360")
        << "testsrc=size=640x360:rate=30:duration=6" << "" << 24.0;
    QTest::newRow("AV1, 2000 GB over 1 s") << "testsrc=size=320x240:rate=25:duration=1"
                                           << "AV1" << 2e6;
}

void TestRealTargets::target_the_quality_already_meets() {
    QFETCH(QString, picture);
    QFETCH(QString, codec);
    QFETCH(double, target_mb);
    QTemporaryDir out;
    QVERIFY(out.isValid());
    const QString input = out.filePath("in.mp4");
    QVERIFY(make_clip_of(input, picture, "sine=frequency=440:duration=6", {"-c:a", "aac"}));
    const QList<Preset>& presets = built_in_presets();
    const auto chat = std::find_if(presets.begin(), presets.end(), [](const Preset& preset) {
        return preset.name == QStringLiteral("聊天软件 25 MB 以内");
    });
    QVERIFY(chat != presets.end());
    ConvertTask task = chat->settings;
    task.file_path = input;
    if (!codec.isEmpty())
        task.video_codec = codec;
    ConverterEngine engine(test_support::ffmpeg(), test_support::ffprobe());
    // The task without a target: one run at the quality.
    task.output_dir = out.filePath("quality");
    task.target_size_mb = 0.0;
    const ConvertResult plain = engine.convert_single(1, task);
    QVERIFY2(plain.success, qPrintable(plain.message));
    const qint64 plain_bytes = QFileInfo(plain.output_path).size();

    task.output_dir = out.filePath("target");
    task.target_size_mb = target_mb;
    Stages stages;
    stages.listen(engine);
    const ConvertResult result = engine.convert_single(2, task);
    QVERIFY2(result.success, qPrintable(result.message));
    const qint64 bytes = QFileInfo(result.output_path).size();
    qInfo("%s: %lld bytes with the target, %lld at the quality alone", QTest::currentDataTag(),
          bytes, plain_bytes);
    QVERIFY(bytes <= qint64(target_mb * 1e6));
    QVERIFY2(bytes <= plain_bytes, qPrintable(QStringLiteral("%1 > %2").arg(bytes).arg(plain_bytes)));
    QCOMPARE(stages.begun(), QStringList{"quality"});
    const QString target_text = QString::number(target_mb, 'g', 10) + " MB";
    QMutexLocker lock(&stages.mutex);
    QVERIFY2(stages.said.filter("已小于目标大小 " + target_text).size() == 1,
             qPrintable(stages.said.join('\n')));
    QVERIFY2(stages.said.last().contains("小于目标大小 " + target_text),
             qPrintable(stages.said.last()));
}

void TestRealTargets::target_below_the_floor() {
    QTemporaryDir out;
    QVERIFY(out.isValid());
    const QString big = dir_.filePath("big.mp4");
    QProcess ffmpeg;
    ffmpeg.start(test_support::ffmpeg(), {"-y", "-v", "error", "-f", "lavfi", "-i",
                                          "testsrc2=size=1280x720:rate=30:duration=2", "-c:v",
                                          "libx264", "-preset", "ultrafast", big});
    QVERIFY(ffmpeg.waitForFinished(120000) && ffmpeg.exitCode() == 0);
    ConvertTask task = test_support::window_task("mp4", [&](ConvertTask& t) {
        t.file_path = big;
        t.output_dir = out.path();
        t.video_codec = "H.264";
        t.target_size_mb = 0.1; // 2 s of 720p30 want at least 0.03 bit per pixel: ~0.2 MB
    });
    ConverterEngine engine(test_support::ffmpeg(), test_support::ffprobe());
    QStringList started;
    const ConvertResult result = engine.convert_single(1, task);
    QVERIFY(!result.success);
    const double least = 0.03 * 1280 * 720 * 30 / 1000.0 * 2 / 8000.0 / 0.96;
    QVERIFY2(result.message.contains(QString::number(std::ceil(least * 10) / 10, 'f', 1) + " MB"),
             qPrintable(result.message));
    QVERIFY2(result.message.contains("0.1"), qPrintable(result.message));
    // Refused before an encoder ran: nothing was written.
    QCOMPARE(QDir(out.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{});
}

void TestRealTargets::loudness_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("target");
    QTest::addColumn<double>("gain");
    QTest::newRow("video -16, quiet input") << "mp4" << -16 << 0.02;
    QTest::newRow("video -23, loud input") << "mkv" << -23 << 0.3;
    QTest::newRow("audio -16") << "mp3" << -16 << 0.3;
    QTest::newRow("audio -23") << "m4a" << -23 << 0.02;
}

void TestRealTargets::loudness() {
    QFETCH(QString, format);
    QFETCH(int, target);
    QFETCH(double, gain);
    QTemporaryDir out;
    QVERIFY(out.isValid());
    const QString input = out.filePath("in.mp4");
    QVERIFY(make_grainy_clip(input, 3.0, gain));
    const double before = integrated_loudness(input);
    QVERIFY2(std::abs(before - target) > 3.0, qPrintable(QString::number(before)));
    ConvertTask task = test_support::window_task(format, [&](ConvertTask& t) {
        t.file_path = input;
        t.loudness_lufs = target;
        if (format == "mp4" || format == "mkv")
            t.video_codec = "H.264";
    });
    ConverterEngine engine(test_support::ffmpeg(), test_support::ffprobe());
    const ConvertResult result = engine.convert_single(1, task);
    QVERIFY2(result.success, qPrintable(result.message));
    const double after = integrated_loudness(result.output_path);
    QVERIFY2(std::abs(after - target) <= 1.0,
             qPrintable(QStringLiteral("%1 LUFS for %2").arg(after).arg(target)));
}

// Float sound 20 dB over full scale (a sine at -18 dBFS, 40 dB up) measures above 0 LUFS, which loudnorm refuses as a
// measured value: it is brought down to the target all the same.
void TestRealTargets::loudness_of_a_float_file_over_full_scale() {
    QTemporaryDir out;
    QVERIFY(out.isValid());
    const QString input = out.filePath("hot.wav");
    QProcess make;
    make.start(test_support::ffmpeg(),
               {"-y", "-v", "error", "-f", "lavfi", "-i", "sine=f=440:duration=3:sample_rate=48000",
                "-af", "volume=40dB", "-c:a", "pcm_f32le", input});
    QVERIFY(make.waitForFinished(60000) && make.exitCode() == 0);
    QVERIFY2(integrated_loudness(input) > 0.0, qPrintable(QString::number(integrated_loudness(input))));
    ConvertTask task = test_support::window_task("mp3", [&](ConvertTask& t) {
        t.file_path = input;
        t.loudness_lufs = -16;
    });
    ConverterEngine engine(test_support::ffmpeg(), test_support::ffprobe());
    const ConvertResult result = engine.convert_single(1, task);
    QVERIFY2(result.success, qPrintable(result.message));
    const double after = integrated_loudness(result.output_path);
    QVERIFY2(std::abs(after + 16) <= 1.0, qPrintable(QStringLiteral("%1 LUFS").arg(after)));
}

void TestRealTargets::loudness_never_lowered_by_a_peak_data() {
    QTest::addColumn<QString>("sound"); // aevalsrc's expression
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("format");
    // A quiet tone with full-scale clicks: -27 LUFS with its peak at +1 dBTP. loudnorm's
    // dynamic mode took these to -38 and -25.2 LUFS for -16.
    QTest::newRow("clicks every 0.5 s, 2 s, to wav")
        << "0.035*sin(2*PI*440*t)+if(lt(mod(t,0.5),0.001),0.97,0)" << 2.0 << "wav";
    // Lossless both: a lossy encoder's low-pass takes some of the clicks' energy of its own.
    QTest::newRow("clicks every 0.1 s, 3 s, to flac")
        << "0.035*sin(2*PI*440*t)+if(lt(mod(t,0.1),0.0002),1,0)" << 3.0 << "flac";
}

// A target louder than the input whose peak leaves no room for the gain: the result is never
// quieter than the input, and the task's closing message says the peak held the gain back.
void TestRealTargets::loudness_never_lowered_by_a_peak() {
    QFETCH(QString, sound);
    QFETCH(double, seconds);
    QFETCH(QString, format);
    QTemporaryDir out;
    QVERIFY(out.isValid());
    const QString input = out.filePath("clicks.wav");
    QProcess make;
    make.start(test_support::ffmpeg(),
               {"-y", "-v", "error", "-f", "lavfi", "-i",
                QStringLiteral("aevalsrc='%1':s=48000:d=%2").arg(sound).arg(seconds), "-c:a",
                "pcm_s16le", input});
    QVERIFY(make.waitForFinished(60000) && make.exitCode() == 0);
    const double before = integrated_loudness(input);
    QVERIFY2(before < -20.0, qPrintable(QString::number(before)));
    ConvertTask task = test_support::window_task(format, [&](ConvertTask& t) {
        t.file_path = input;
        t.loudness_lufs = -16;
    });
    ConverterEngine engine(test_support::ffmpeg(), test_support::ffprobe());
    QString closing;
    engine.set_callback(QStringLiteral("complete"),
                        ConverterEngine::CompleteCallback(
                            [&closing](int, bool, const QString&, const QString& message) {
                                closing = message;
                            }));
    const ConvertResult result = engine.convert_single(1, task);
    QVERIFY2(result.success, qPrintable(result.message));
    const double after = integrated_loudness(result.output_path);
    qInfo("%s LUFS in, %s LUFS out", qPrintable(QString::number(before)),
          qPrintable(QString::number(after)));
    QVERIFY2(after >= before - 0.5,
             qPrintable(QStringLiteral("%1 LUFS in, %2 LUFS out").arg(before).arg(after)));
    QVERIFY2(closing.contains(QStringLiteral("峰值")), qPrintable(closing));
}

QTEST_GUILESS_MAIN(TestRealTargets)
#include "tst_real_targets.moc"
