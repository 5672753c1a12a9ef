// A range cut by the real engine and ffmpeg, on every mode, with speed and reverse: the first
// and last frames of the output are found among the source's frames by their brightness
// (each source frame is a flat grey of its own level), and must be the frames at the cut.

#include "core/engine/converter_engine.h"
#include "test_support.h"

#include <QDir>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

namespace {

constexpr int RATE = 10;          // source frames per second
constexpr double SECONDS = 3.0;   // source length
constexpr int SIDE_W = 16, SIDE_H = 12; // frames are read scaled down: flat greys keep their level

QByteArray run_ffmpeg(const QStringList& arguments, bool* ok) {
    QProcess process;
    process.start(test_support::ffmpeg(), arguments);
    *ok = process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit &&
          process.exitCode() == 0;
    if (!*ok)
        qWarning().noquote() << process.readAllStandardError().right(600);
    return process.readAllStandardOutput();
}

// The mean luma of every video frame, in order.
QList<double> frame_levels(const QString& path) {
    bool ok = false;
    const QByteArray raw = run_ffmpeg(
        {"-v", "error", "-i", path, "-map", "0:v:0",
         "-vf", QStringLiteral("scale=%1:%2,format=yuv420p").arg(SIDE_W).arg(SIDE_H),
         "-f", "rawvideo", "-"},
        &ok);
    QList<double> levels;
    const int luma = SIDE_W * SIDE_H;
    const int frame = luma * 3 / 2;
    for (qsizetype at = 0; ok && at + frame <= raw.size(); at += frame) {
        double sum = 0.0;
        for (int i = 0; i < luma; ++i)
            sum += quint8(raw.at(at + i));
        levels << sum / luma;
    }
    return levels;
}

// The source frame whose level is nearest.
int frame_number(const QList<double>& source, double level) {
    int best = -1;
    for (int i = 0; i < source.size(); ++i)
        if (best < 0 || std::abs(source.at(i) - level) < std::abs(source.at(best) - level))
            best = i;
    return best;
}

} // namespace

class TestTrimRuns : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cut_data();
    void cut();
    void start_past_the_end_is_refused_data();
    void start_past_the_end_is_refused();
    void progress_follows_the_range_data();
    void progress_follows_the_range();

private:
    // The source by its row name: "mp4", "gif", and two of unknown length, "raw h264" (no
    // time stamps, no seeking) and "live mkv" (written as a live stream: no length).
    QString source(const QString& name) const { return sources_.value(name); }

    QTemporaryDir dir_;
    QString video_;
    QString gif_;
    QMap<QString, QString> sources_;
    int run_ = 0;
};

void TestTrimRuns::initTestCase() {
    if (test_support::ffmpeg().isEmpty() || test_support::ffprobe().isEmpty())
        QSKIP("ffmpeg and ffprobe are needed on PATH");
    QVERIFY(dir_.isValid());
    // Frame n is a flat grey of level 8n+4: 30 frames, each told apart by its level.
    const QString greys = QStringLiteral("color=c=gray:s=64x48:r=%1:d=%2,format=yuv420p,"
                                         "geq=lum='N*8+4':cb=128:cr=128")
                              .arg(RATE)
                              .arg(SECONDS);
    video_ = dir_.filePath("greys.mp4");
    bool ok = false;
    run_ffmpeg({"-v", "error", "-y", "-f", "lavfi", "-i", greys, "-f", "lavfi", "-i",
                QStringLiteral("sine=d=%1").arg(SECONDS), "-c:v", "libx264", "-g", "10", "-qp",
                "0", "-c:a", "aac", "-shortest", video_},
               &ok);
    QVERIFY(ok);
    gif_ = dir_.filePath("greys.gif");
    run_ffmpeg({"-v", "error", "-y", "-f", "lavfi", "-i", greys, "-vf",
                "split[a][b];[a]palettegen=stats_mode=full[p];[b][p]paletteuse=dither=none",
                gif_},
               &ok);
    QVERIFY(ok);
    const QString raw = dir_.filePath("greys.h264");
    run_ffmpeg({"-v", "error", "-y", "-i", video_, "-c:v", "copy", "-bsf:v", "h264_mp4toannexb",
                "-f", "h264", raw},
               &ok);
    QVERIFY(ok);
    const QString live = dir_.filePath("greys-live.mkv");
    run_ffmpeg({"-v", "error", "-y", "-i", video_, "-c", "copy", "-f", "matroska", "-live", "1",
                live},
               &ok);
    QVERIFY(ok);
    sources_ = {{"mp4", video_}, {"gif", gif_}, {"raw h264", raw}, {"live mkv", live}};
    for (const QString& name : sources_.keys())
        QCOMPARE(frame_levels(source(name)).size(), int(RATE * SECONDS));
    // Neither says its length: the ranges on them cannot lean on it.
    for (const QString& unknown : {raw, live})
        QVERIFY2(test_support::probe_duration(unknown) <= 0.0, qPrintable(unknown));
}

void TestTrimRuns::cut_data() {
    QTest::addColumn<QString>("from"); // the source's name
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("speed");
    QTest::addColumn<bool>("reverse");
    QTest::addColumn<qint64>("reverse_buffer"); // 0: the engine's own
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");

    QTest::newRow("video to video") << "mp4" << "mp4" << "1.0x" << false << qint64(0) << "1" << "2";
    QTest::newRow("video to video, clock times")
        << "mp4" << "mkv" << "1.0x" << false << qint64(0) << "00:00.5" << "0:00:02.5";
    QTest::newRow("video to video 2x") << "mp4" << "mp4" << "2x" << false << qint64(0) << "1" << "2";
    QTest::newRow("video to video reversed")
        << "mp4" << "mp4" << "1.0x" << true << qint64(0) << "1" << "2";
    // Stretches of about 0.3 s: the plan covers the range alone.
    QTest::newRow("video to video reversed in stretches")
        << "mp4" << "mp4" << "1.0x" << true << qint64(70000) << "1" << "2.5";
    QTest::newRow("video to video, start only")
        << "mp4" << "mp4" << "1.0x" << false << qint64(0) << "2" << "";
    QTest::newRow("video to video, end only")
        << "mp4" << "mp4" << "1.0x" << false << qint64(0) << "" << "1.5";
    QTest::newRow("video to GIF") << "mp4" << "gif" << "1.0x" << false << qint64(0) << "1" << "2";
    QTest::newRow("video to GIF 0.5x") << "mp4" << "gif" << "0.5x" << false << qint64(0) << "1" << "2";
    QTest::newRow("video to GIF reversed")
        << "mp4" << "gif" << "1.0x" << true << qint64(0) << "1" << "2";
    QTest::newRow("video to GIF reversed in stretches")
        << "mp4" << "gif" << "1.0x" << true << qint64(20000) << "0.5" << "2";
    QTest::newRow("GIF to video") << "gif" << "mp4" << "1.0x" << false << qint64(0) << "1" << "2";
    QTest::newRow("GIF to video 2x reversed")
        << "gif" << "mp4" << "2x" << true << qint64(0) << "1" << "2";
    QTest::newRow("video to audio") << "mp4" << "mp3" << "1.0x" << false << qint64(0) << "1" << "2";
    QTest::newRow("video to audio 2x reversed")
        << "mp4" << "wav" << "2x" << true << qint64(0) << "0.5" << "2.5";
    // Inputs of unknown length: a seek before the input found no frame in a raw stream, so
    // the range is cut while decoding, in the same places.
    QTest::newRow("raw H.264 to video")
        << "raw h264" << "mp4" << "1.0x" << false << qint64(0) << "1" << "2";
    QTest::newRow("raw H.264 to video, start only")
        << "raw h264" << "mkv" << "1.0x" << false << qint64(0) << "2" << "";
    QTest::newRow("raw H.264 to video 2x")
        << "raw h264" << "mp4" << "2x" << false << qint64(0) << "1" << "2";
    // A small buffer would ask for stretches, which seek: one run reverses the range.
    QTest::newRow("raw H.264 to video reversed, small buffer")
        << "raw h264" << "mp4" << "1.0x" << true << qint64(70000) << "1" << "2.5";
    QTest::newRow("raw H.264 to GIF") << "raw h264" << "gif" << "1.0x" << false << qint64(0)
                                      << "0.5" << "2";
    QTest::newRow("live mkv to video")
        << "live mkv" << "mkv" << "1.0x" << false << qint64(0) << "1" << "2";
    QTest::newRow("live mkv to video, end only")
        << "live mkv" << "mp4" << "1.0x" << false << qint64(0) << "" << "1.5";
    QTest::newRow("live mkv to GIF 0.5x reversed")
        << "live mkv" << "gif" << "0.5x" << true << qint64(0) << "1" << "2";
    QTest::newRow("live mkv to audio 2x reversed")
        << "live mkv" << "wav" << "2x" << true << qint64(0) << "0.5" << "2.5";
}

void TestTrimRuns::cut() {
    QFETCH(QString, from);
    QFETCH(QString, format);
    QFETCH(QString, speed);
    QFETCH(bool, reverse);
    QFETCH(qint64, reverse_buffer);
    QFETCH(QString, start);
    QFETCH(QString, end);

    QString why;
    const TrimRange range = trim::parse_range(start, end, &why);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    const QString out_dir = dir_.filePath(QStringLiteral("out%1").arg(++run_));
    const ConvertTask task = test_support::window_task(format, [&](ConvertTask& t) {
        t.file_path = source(from);
        t.output_dir = out_dir;
        t.speed_change = speed;
        t.reverse = reverse;
        t.trim = range;
    });
    ConverterEngine engine(test_support::ffmpeg(), test_support::ffprobe());
    if (reverse_buffer > 0)
        engine.set_reverse_buffer_limit(reverse_buffer);
    const ConvertResult result = engine.convert_single(1, task);
    QVERIFY2(result.success, qPrintable(result.message));

    const double factor = speed == QLatin1String("2x") ? 0.5 : speed == QLatin1String("0.5x") ? 2.0 : 1.0;
    const double range_end = range.end.value_or(SECONDS);
    const double expected_seconds = (range_end - range.start) * factor;
    if (format == QLatin1String("mp3") || format == QLatin1String("wav")) {
        // Audio has no frames to name: its length is the range's, within a few milliseconds of
        // encoder padding.
        const double seconds = test_support::probe_duration(result.output_path);
        QVERIFY2(std::abs(seconds - expected_seconds) < 0.06,
                 qPrintable(QStringLiteral("%1 s, expected %2 s").arg(seconds).arg(expected_seconds)));
        return;
    }

    const QList<double> source = frame_levels(this->source(from));
    const QList<double> output = frame_levels(result.output_path);
    QVERIFY(!output.isEmpty());
    const int first_cut = int(std::lround(range.start * RATE));
    const int last_cut = int(std::lround(range_end * RATE)) - 1;
    const int first = frame_number(source, output.first());
    const int last = frame_number(source, output.last());
    const int want_first = reverse ? last_cut : first_cut;
    const int want_last = reverse ? first_cut : last_cut;
    // One frame either way: a slower output may repeat the last one, a faster skip it.
    QVERIFY2(std::abs(first - want_first) <= 1,
             qPrintable(QStringLiteral("first frame %1, expected %2").arg(first).arg(want_first)));
    QVERIFY2(std::abs(last - want_last) <= 1,
             qPrintable(QStringLiteral("last frame %1, expected %2").arg(last).arg(want_last)));
    // Nothing from outside the range came in between.
    for (double level : output) {
        const int n = frame_number(source, level);
        QVERIFY2(n >= first_cut - 1 && n <= last_cut + 1,
                 qPrintable(QStringLiteral("frame %1 outside %2..%3").arg(n).arg(first_cut).arg(last_cut)));
    }
    double seconds = test_support::probe_stream_duration(result.output_path, "v:0");
    if (seconds < 0) // Matroska states no stream length
        seconds = test_support::probe_duration(result.output_path);
    // One frame; a changed speed two, the tail the speed route's constant-rate output gives a
    // whole file too (3 s at 2x lasts 1.7 s).
    const double frame = 1.0 / RATE * std::max(1.0, factor) * (factor == 1.0 ? 1.0 : 2.0);
    QVERIFY2(std::abs(seconds - expected_seconds) <= frame + 0.01,
             qPrintable(QStringLiteral("%1 s, expected %2 s").arg(seconds).arg(expected_seconds)));
}

void TestTrimRuns::start_past_the_end_is_refused_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<bool>("packets_readable"); // the packets ffprobe lists, for a length
    QTest::addColumn<QString>("expected");      // how the message starts
    const QString refused = QStringLiteral("剪辑的开始时间 00:04 不在文件内：文件只有 00:03");
    QTest::newRow("mp4") << "mp4" << true << refused;
    // Without a length in the container, the packets give it, before any encoder runs.
    QTest::newRow("raw H.264") << "raw h264" << true << refused;
    QTest::newRow("live mkv") << "live mkv" << true << refused;
    // When not even they can be read, the empty result says what most likely happened.
    QTest::newRow("live mkv, packets unreadable")
        << "live mkv" << false
        << QStringLiteral("结果里没有内容，已删除：剪辑的开始时间 00:04 可能在文件结尾之后");
}

void TestTrimRuns::start_past_the_end_is_refused() {
    QFETCH(QString, from);
    QFETCH(bool, packets_readable);
    QFETCH(QString, expected);
    QString ffprobe = test_support::ffprobe();
    if (!packets_readable) {
        ffprobe = dir_.filePath(QStringLiteral("ffprobe%1").arg(++run_));
        QVERIFY(test_support::write_script(
            ffprobe, QStringLiteral("case \"$*\" in *packet=*) exit 1 ;; esac\nexec '%1' \"$@\"")
                         .arg(test_support::ffprobe())));
    }
    ConverterEngine engine(test_support::ffmpeg(), ffprobe);
    const QString out = dir_.filePath(QStringLiteral("refused%1").arg(++run_));
    const ConvertTask task = test_support::window_task("mp4", [&](ConvertTask& t) {
        t.file_path = source(from);
        t.output_dir = out;
        t.trim.start = 4.0;
    });
    const ConvertResult result = engine.convert_single(1, task);
    QVERIFY(!result.success);
    QVERIFY2(result.message.startsWith(expected), qPrintable(result.message));
    // Nothing was written.
    QVERIFY(QDir(out).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

void TestTrimRuns::progress_follows_the_range_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("speed");
    QTest::addColumn<QString>("position"); // what the encoder reports having written
    // Each is half of the output: 50 %.
    QTest::newRow("whole file") << "" << "" << "1.0x" << "00:00:01.50";
    QTest::newRow("a second of it") << "1" << "2" << "1.0x" << "00:00:00.50";
    QTest::newRow("to the end") << "2" << "" << "1.0x" << "00:00:00.50";
    QTest::newRow("a second of it at 2x") << "1" << "2" << "2x" << "00:00:00.25";
}

// Percentages are of the range's length (over the speed), not of the file's.
void TestTrimRuns::progress_follows_the_range() {
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QString, speed);
    QFETCH(QString, position);
    // An encoder that reports one position, waits past the engine's poll and writes a real clip.
    const QString encoder = dir_.filePath(QStringLiteral("encoder%1").arg(++run_));
    QVERIFY(test_support::write_script(
        encoder, QStringLiteral("for a; do out=$a; done\n"
                                "echo 'frame=5 fps=5 q=1 size=1kB time=%1 bitrate=1' >&2\n"
                                "sleep 1\n%2\n")
                     .arg(position, test_support::write_playable())));
    ConverterEngine engine(encoder, test_support::ffprobe());
    QList<int> percents;
    QMutex mutex; // guards percents: events come from the conversion's thread
    engine.set_callback(QStringLiteral("progress"),
                        ConverterEngine::ProgressCallback([&](int, int percent, const QString&) {
                            QMutexLocker lock(&mutex);
                            percents << percent;
                        }));
    QString why;
    const ConvertTask task = test_support::window_task("mkv", [&](ConvertTask& t) {
        t.file_path = video_;
        t.output_dir = dir_.filePath(QStringLiteral("progress%1").arg(run_));
        t.speed_change = speed;
        t.trim = trim::parse_range(start, end, &why);
    });
    QVERIFY(why.isEmpty());
    const ConvertResult result = engine.convert_single(1, task);
    QVERIFY2(result.success, qPrintable(result.message));
    QMutexLocker lock(&mutex);
    QVERIFY2(percents.contains(50), qPrintable(QStringLiteral("%1").arg(
                                         [&] {
                                             QStringList all;
                                             for (int p : percents)
                                                 all << QString::number(p);
                                             return all.join(' ');
                                         }())));
    QCOMPARE(percents.last(), 100);
}

QTEST_GUILESS_MAIN(TestTrimRuns)
#include "tst_trim_runs.moc"
