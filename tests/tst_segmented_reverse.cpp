// Reversing in stretches: the plan's stretches tile the input within the memory budget, and
// real conversions on every route come out in exact reverse order, equal to what the
// single-filter reverse gives, with progress, cancellation and failures handled like any task.

#include "core/checks/failure_text.h"
#include "core/commands/segmented_reverse.h"
#include "core/engine/converter_engine.h"
#include "event_recorder.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <thread>

Q_DECLARE_METATYPE(MediaFacts)
Q_DECLARE_METATYPE(ReverseStreams)
Q_DECLARE_METATYPE(ConvertTask)

using test_support::facts_for;

namespace {

// Small enough that a 3 s 64x48 clip spans several stretches.
constexpr qint64 TINY_BUFFER = 60000;
constexpr int PROBE_EDGE = 16; // frames are compared at 16x12 in grey
constexpr int PROBE_PIXELS = PROBE_EDGE * 12;

QByteArray run_output(const QStringList& args) {
    QProcess process;
    process.start(test_support::ffmpeg(), QStringList{"-v", "error"} + args);
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return process.exitCode() == 0 ? process.readAllStandardOutput() : QByteArray();
}

// Mean grey level of every frame, in display order.
QList<double> frame_levels(const QString& path) {
    const QByteArray grey = run_output({"-i", path, "-map", "0:v:0", "-vf",
                                        QStringLiteral("scale=%1:12").arg(PROBE_EDGE), "-pix_fmt",
                                        "gray", "-f", "rawvideo", "-"});
    QList<double> levels;
    for (qsizetype at = 0; at + PROBE_PIXELS <= grey.size(); at += PROBE_PIXELS) {
        double sum = 0.0;
        for (int i = 0; i < PROBE_PIXELS; ++i)
            sum += quint8(grey.at(at + i));
        levels << sum / PROBE_PIXELS;
    }
    return levels;
}

// Every audio sample, mono 16-bit.
QByteArray audio_samples(const QString& path) {
    return run_output(
        {"-i", path, "-map", "0:a:0", "-ac", "1", "-f", "s16le", "-c:a", "pcm_s16le", "-"});
}

QByteArray reversed_samples(const QByteArray& samples) {
    QByteArray reversed(samples.size(), Qt::Uninitialized);
    const auto* from = reinterpret_cast<const qint16*>(samples.constData());
    auto* to = reinterpret_cast<qint16*>(reversed.data());
    std::reverse_copy(from, from + samples.size() / 2, to);
    return reversed;
}

// The source clips' frames grow brighter by one step per frame, so a reversed output must fall
// by one step per frame: a repeated frame shows as a flat step, a lost one as a double step.
// A picture that starts after the sound (its source ended before the sound did) may hold its
// first frame until it starts: such leading repeats are dropped when hold_first is set.
QString reverse_order_fault(QList<double> levels, qsizetype expected_frames, bool hold_first) {
    while (hold_first && levels.size() > 1 && std::abs(levels.at(1) - levels.at(0)) < 1.0)
        levels.removeFirst();
    if (levels.size() != expected_frames)
        return QStringLiteral("%1 frames, expected %2").arg(levels.size()).arg(expected_frames);
    QList<double> steps;
    for (qsizetype i = 1; i < levels.size(); ++i)
        steps << levels.at(i - 1) - levels.at(i);
    QList<double> sorted = steps;
    std::sort(sorted.begin(), sorted.end());
    const double typical = sorted.at(sorted.size() / 2);
    if (typical < 2.0)
        return QStringLiteral("levels do not fall: typical step %1").arg(typical);
    for (qsizetype i = 0; i < steps.size(); ++i)
        if (steps.at(i) < 0.5 * typical || steps.at(i) > 1.5 * typical)
            return QStringLiteral("step %1 between frames %2 and %3 (typical %4)")
                .arg(steps.at(i))
                .arg(i)
                .arg(i + 1)
                .arg(typical);
    return {};
}

// Files and folders left in dir besides the expected ones (hidden ones included).
QStringList leftovers(const QString& dir, const QStringList& expected) {
    QStringList left;
    const auto entries =
        QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& entry : entries)
        if (!expected.contains(entry))
            left << entry;
    return left;
}

} // namespace

class TestSegmentedReverse : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void plan_data();
    void plan();
    void single_stretch_data();
    void single_stretch();
    void without_reverse_filters_data();
    void without_reverse_filters();
    void content_end();

    void reversed_conversion_data();
    void reversed_conversion();
    void broken_stretch_data();
    void broken_stretch();

private:
    QString convert(const QString& input, const ConvertTask& task, ReverseStreams streams,
                    qint64 buffer);
    QString source(const QString& name) const { return inputs_.value(name); }
    QTemporaryDir dir_;
    QMap<QString, QString> inputs_;
    int run_number_ = 0;
};

void TestSegmentedReverse::initTestCase() {
    if (test_support::ffmpeg().isEmpty() || test_support::ffprobe().isEmpty())
        QSKIP("ffmpeg and ffprobe are needed on PATH");
    QVERIFY(dir_.isValid());
    // 30 frames whose brightness rises by one step each, and a rising chirp.
    const QString ramp = QStringLiteral(
        "color=c=black:s=64x48:r=10:d=3,format=yuv420p,geq=lum='40+5*N':cb=128:cr=128");
    const QString chirp = QStringLiteral("aevalsrc='0.8*sin(2*PI*(200+300*t)*t)':s=8000:d=3");
    const struct {
        const char* name;
        QStringList args;
    } clips[] = {
        {"pcm.mkv",
         {"-f", "lavfi", "-i", ramp, "-f", "lavfi", "-i", chirp, "-c:v", "libx264", "-c:a",
          "pcm_s16le"}},
        {"aac.mp4",
         {"-f", "lavfi", "-i", ramp, "-f", "lavfi", "-i", chirp, "-c:v", "libx264", "-c:a", "aac"}},
        // AAC frames overlap their neighbours, and without video a seek lands on the frame
        // that holds the stretch's start: the stretch must decode from before it.
        {"chirp.m4a", {"-f", "lavfi", "-i", chirp, "-c:a", "aac"}},
        {"silent.mp4", {"-f", "lavfi", "-i", ramp, "-c:v", "libx264"}},
        // The last stretches hold sound only.
        {"short_video.mkv",
         {"-f", "lavfi", "-i", QString(ramp).replace("d=3", "d=1.6"), "-f", "lavfi", "-i", chirp,
          "-c:v", "libx264", "-c:a", "pcm_s16le"}},
        {"ramp.gif", {"-f", "lavfi", "-i", ramp}},
    };
    for (const auto& clip : clips) {
        const QString path = dir_.filePath(QString::fromLatin1(clip.name));
        QProcess process;
        process.start(test_support::ffmpeg(),
                      QStringList{"-v", "error", "-y"} + clip.args + QStringList{path});
        QVERIFY(process.waitForFinished(60000));
        QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
        inputs_.insert(QString::fromLatin1(clip.name), path);
    }
}

// ---- the plan ----

void TestSegmentedReverse::plan_data() {
    QTest::addColumn<MediaFacts>("facts");
    QTest::addColumn<ReverseStreams>("streams");
    QTest::addColumn<qint64>("buffer");

    const ReverseStreams both{true, true};
    QTest::newRow("640x360 30fps 10 min")
        << facts_for(600, 640, 360, 30, 48000, 2) << both << DEFAULT_REVERSE_BUFFER_BYTES;
    QTest::newRow("720p 29.97fps 2 min") << facts_for(120, 1280, 720, 30000.0 / 1001, 48000, 2)
                                         << both << DEFAULT_REVERSE_BUFFER_BYTES;
    QTest::newRow("4K 60fps 30 s, video only")
        << facts_for(30, 3840, 2160, 60, 0, 0) << ReverseStreams{true, false}
        << DEFAULT_REVERSE_BUFFER_BYTES;
    QTest::newRow("audio only, 1 hour")
        << facts_for(3600, 0, 0, 0, 48000, 2) << ReverseStreams{false, true}
        << DEFAULT_REVERSE_BUFFER_BYTES;
    QTest::newRow("video stream unused by an audio task")
        << facts_for(3600, 1920, 1080, 25, 44100, 2) << ReverseStreams{false, true}
        << DEFAULT_REVERSE_BUFFER_BYTES;
    QTest::newRow("unknown frame rate")
        << facts_for(95.5, 1920, 1080, 0, 48000, 2) << both << DEFAULT_REVERSE_BUFFER_BYTES;
    QTest::newRow("tiny buffer: one frame a stretch")
        << facts_for(2, 64, 48, 10, 0, 0) << ReverseStreams{true, false} << qint64(100);
    QTest::newRow("duration just past a boundary")
        << facts_for(3.01, 64, 48, 10, 8000, 1) << both << TINY_BUFFER;
}

// Stretches follow each other without gap or overlap, open at both ends, hold at most the
// buffer's worth of decoded data, and never cut through a frame's time.
void TestSegmentedReverse::plan() {
    QFETCH(MediaFacts, facts);
    QFETCH(ReverseStreams, streams);
    QFETCH(qint64, buffer);

    const QList<ReverseSegment> segments = plan_reverse_segments(facts, streams, buffer);
    QVERIFY(segments.size() >= 2);
    QCOMPARE(segments.first().start_us, qint64(-1));
    QCOMPARE(segments.last().end_us, qint64(-1));
    const bool video = streams.video && facts.has_video;
    const double rate = video && facts.frame_rate > 0 ? facts.frame_rate : 30.0;
    const double frame_bytes = video ? (facts.width * facts.height * 1.5) : 0.0;
    const double audio_bytes_per_second =
        streams.audio && facts.has_audio ? facts.sample_rate * facts.channels * 4.0 : 0.0;
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const ReverseSegment& s = segments.at(i);
        if (i > 0)
            QCOMPARE(s.start_us, segments.at(i - 1).end_us);
        if (s.end_us >= 0)
            QVERIFY(s.end_us < qint64(facts.duration * 1e6));
        if (s.start_us < 0 || s.end_us < 0)
            continue;
        const double seconds = (s.end_us - s.start_us) / 1e6;
        const double held = seconds * (frame_bytes * rate + audio_bytes_per_second);
        // One frame of rounding: a stretch holds whole frames.
        QVERIFY2(held <= double(buffer) + frame_bytes + 1.0,
                 qPrintable(QStringLiteral("stretch %1 holds %2 bytes").arg(i).arg(held)));
        if (video && facts.frame_rate > 0) {
            const double frames_before = s.end_us / 1e6 * facts.frame_rate;
            const double fraction = frames_before - std::floor(frames_before);
            QVERIFY2(
                std::abs(fraction - 0.5) < 0.01,
                qPrintable(QStringLiteral("boundary %1 us is not between frames").arg(s.end_us)));
        }
    }
    // The last stretch is not empty: it starts before the input ends.
    QVERIFY(segments.last().start_us / 1e6 < facts.duration);
    // The memory does not grow with the length: a longer input only gets more stretches.
    MediaFacts longer = facts;
    longer.duration *= 2;
    const QList<ReverseSegment> more = plan_reverse_segments(longer, streams, buffer);
    QVERIFY(more.size() > segments.size());
    QCOMPARE(more.at(1), segments.at(1));
}

void TestSegmentedReverse::single_stretch_data() {
    QTest::addColumn<MediaFacts>("facts");
    QTest::addColumn<ReverseStreams>("streams");
    const ReverseStreams both{true, true};
    QTest::newRow("short clip") << facts_for(20, 640, 360, 30, 48000, 2) << both;
    QTest::newRow("unknown duration") << facts_for(0, 640, 360, 30, 48000, 2) << both;
    MediaFacts unread = facts_for(600, 640, 360, 30, 48000, 2);
    unread.probed = false;
    QTest::newRow("input not probed") << unread << both;
    QTest::newRow("no stream the task uses")
        << facts_for(600, 640, 360, 30, 0, 0) << ReverseStreams{false, true};
    MediaFacts nan = facts_for(600, 640, 360, 30, 48000, 2);
    nan.duration = std::nan("");
    QTest::newRow("duration not a number") << nan << both;
}

// Such inputs keep today's single-filter command.
void TestSegmentedReverse::single_stretch() {
    QFETCH(MediaFacts, facts);
    QFETCH(ReverseStreams, streams);
    QVERIFY(plan_reverse_segments(facts, streams).isEmpty());
}

void TestSegmentedReverse::without_reverse_filters_data() {
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("filter graph with speed and volume")
        << QStringList{"ffmpeg",
                       "-y",
                       "-i",
                       "/in/reverse.mp4",
                       "-filter_complex",
                       "[0:v]scale=1280:-2,setpts=0.5*PTS,reverse[vout];[0:a]areverse,atempo=2.0,"
                       "volume=0.5[aout]",
                       "-map",
                       "[vout]",
                       "-map",
                       "[aout]",
                       "/out/reverse.mp4"}
        << QStringList{"ffmpeg",
                       "-y",
                       "-i",
                       "/in/reverse.mp4",
                       "-filter_complex",
                       "[0:v]scale=1280:-2,setpts=0.5*PTS,null[vout];[0:a]anull,atempo=2.0,"
                       "volume=0.5[aout]",
                       "-map",
                       "[vout]",
                       "-map",
                       "[aout]",
                       "/out/reverse.mp4"};
    QTest::newRow("simple filters")
        << QStringList{"ffmpeg", "-i", "in", "-vf", "reverse", "-af", "areverse,volume=2.0", "out"}
        << QStringList{"ffmpeg", "-i", "in", "-vf", "null", "-af", "anull,volume=2.0", "out"};
    QTest::newRow("palette graph")
        << QStringList{"ffmpeg",
                       "-i",
                       "in",
                       "-lavfi",
                       "fps=10,reverse,split[a][b];[a]palettegen[p];[b][p]paletteuse",
                       "o.gif"}
        << QStringList{"ffmpeg",
                       "-i",
                       "in",
                       "-lavfi",
                       "fps=10,null,split[a][b];[a]palettegen[p];[b][p]paletteuse",
                       "o.gif"};
    QTest::newRow("labelled input of the filter")
        << QStringList{"ffmpeg", "-filter_complex", "[0:v]reverse[v]"}
        << QStringList{"ffmpeg", "-filter_complex", "[0:v]null[v]"};
    const QStringList untouched{
        "ffmpeg", "-i", "reverse", "-metadata", "title=reverse", "-vf", "myreverse,reverser",
        "reverse"};
    QTest::newRow("names that only contain the word") << untouched << untouched;
}

void TestSegmentedReverse::without_reverse_filters() {
    QFETCH(QStringList, command);
    QFETCH(QStringList, expected);
    QCOMPARE(::without_reverse_filters(command), expected);
}

void TestSegmentedReverse::content_end() {
    QCOMPARE(content_end_seconds(QStringLiteral("0.000000,0.100000\n0.100000,0.100000\n")), 0.2);
    // Packets need not come in time order; a missing duration counts as 0.
    QCOMPARE(content_end_seconds(QStringLiteral("0.5,0.25\n1.0,N/A\n0.2,0.1\n")), 1.0);
    QCOMPARE(content_end_seconds(QStringLiteral("N/A,N/A\n")), 0.0);
    QCOMPARE(content_end_seconds(QString()), 0.0);
}

// ---- real conversions ----

void TestSegmentedReverse::reversed_conversion_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<ConvertTask>("task");
    QTest::addColumn<ReverseStreams>("streams"); // the streams the output holds
    QTest::addColumn<bool>("pcm_audio");         // the output's audio is lossless
    // Where the truth comes from: the source itself (frames one step darker each, samples in
    // reverse order), or, when speed changes the frames and samples, the same task run
    // through the single reverse filter.
    QTest::addColumn<bool>("against_single_filter");
    // The source's picture ends before its sound: the reversed picture starts late and may
    // hold its first frame until then.
    QTest::addColumn<bool>("picture_starts_late");

    using test_support::window_task;
    const auto reversed = [](const QString& format, const test_support::TaskChange& more = {}) {
        return window_task(format, [more](ConvertTask& t) {
            t.reverse = true;
            if (more)
                more(t);
        });
    };
    QTest::newRow("video to mkv, PCM audio")
        << "pcm.mkv" << reversed("mkv", [](ConvertTask& t) { t.audio_codec = "wav"; })
        << ReverseStreams{true, true} << true << false << false;
    QTest::newRow("video to mkv at 2x and half volume")
        << "pcm.mkv"
        << reversed("mkv",
                    [](ConvertTask& t) {
                        t.audio_codec = "wav";
                        t.speed_change = "2x";
                        t.volume = 0.5;
                    })
        << ReverseStreams{true, true} << true << true << false;
    QTest::newRow("sound longer than the picture")
        << "short_video.mkv" << reversed("mkv", [](ConvertTask& t) { t.audio_codec = "wav"; })
        << ReverseStreams{true, true} << true << false << true;
    QTest::newRow("video to mp4 at 0.5x, AAC audio")
        << "aac.mp4" << reversed("mp4", [](ConvertTask& t) { t.speed_change = "0.5x"; })
        << ReverseStreams{true, true} << false << true << false;
    QTest::newRow("video to mp4, AAC audio")
        << "aac.mp4" << reversed("mp4") << ReverseStreams{true, true} << false << false << false;
    QTest::newRow("video without audio") << "silent.mp4" << reversed("mp4")
                                         << ReverseStreams{true, false} << false << false << false;
    QTest::newRow("video to GIF") << "aac.mp4" << reversed("gif") << ReverseStreams{true, false}
                                  << false << false << false;
    QTest::newRow("AAC video to WAV audio")
        << "aac.mp4" << reversed("wav") << ReverseStreams{false, true} << true << false << false;
    QTest::newRow("AAC audio to WAV")
        << "chirp.m4a" << reversed("wav") << ReverseStreams{false, true} << true << false << false;
    QTest::newRow("GIF to video") << "ramp.gif" << reversed("mp4") << ReverseStreams{true, false}
                                  << false << false << false;
}

// Runs the task; in stretches when buffer > 0. Checks what every reversed task must show:
// success, one rising progress that ends at 100 once, and no intermediate left behind.
QString TestSegmentedReverse::convert(const QString& input, const ConvertTask& task,
                                      ReverseStreams streams, qint64 buffer) {
    const QString folder = dir_.filePath(QStringLiteral("run%1").arg(++run_number_));
    if (!QDir().mkpath(folder))
        return {};
    ConvertTask job = task;
    job.file_path = source(input);
    job.output_dir = folder;
    ConverterEngine engine(test_support::ffmpeg(), test_support::ffprobe());
    if (buffer > 0) {
        engine.set_reverse_buffer_limit(buffer);
        const MediaFacts facts = engine._probe_media(job.file_path);
        if (plan_reverse_segments(facts, streams, buffer).size() < 2) {
            qWarning("the clip must span several stretches");
            return {};
        }
    }
    EventRecorder events(engine);
    const ConvertResult result = engine.convert_single(1, job);
    if (!result.success) {
        qWarning().noquote() << "conversion failed:" << result.message;
        return {};
    }
    const QStringList left = leftovers(folder, {QFileInfo(result.output_path).fileName()});
    if (!left.isEmpty()) {
        qWarning().noquote() << "left behind:" << left;
        return {};
    }
    const QList<int> percents = events.percents(1);
    const QList<EventRecorder::Event> all = events.of(1);
    const bool closes_with_done = all.size() >= 2 && all.at(all.size() - 2).percent == 100 &&
                                  all.at(all.size() - 2).message == QStringLiteral("转换完成");
    if (!closes_with_done || percents.last() != 100 || percents.count(100) != 1 ||
        !std::is_sorted(percents.begin(), percents.end()) || (buffer > 0 && percents.size() < 4)) {
        qWarning() << "progress:" << percents;
        return {};
    }
    return result.output_path;
}

void TestSegmentedReverse::reversed_conversion() {
    QFETCH(QString, input);
    QFETCH(ConvertTask, task);
    QFETCH(ReverseStreams, streams);
    QFETCH(bool, pcm_audio);
    QFETCH(bool, against_single_filter);
    QFETCH(bool, picture_starts_late);

    const QString stretched = convert(input, task, streams, TINY_BUFFER);
    QVERIFY(!stretched.isEmpty());
    const QString single = against_single_filter ? convert(input, task, streams, 0) : QString();
    if (against_single_filter)
        QVERIFY(!single.isEmpty());

    QStringList kinds;
    for (const QString& stream : test_support::probe_streams(stretched))
        kinds << stream.section(':', 0, 0);
    QCOMPARE(kinds.contains("video"), streams.video);
    QCOMPARE(kinds.contains("audio"), streams.audio);

    if (streams.video) {
        const QList<double> levels = frame_levels(stretched);
        if (against_single_filter) {
            const QList<double> expected = frame_levels(single);
            QCOMPARE(levels.size(), expected.size());
            for (qsizetype i = 0; i < levels.size(); ++i)
                QVERIFY2(std::abs(levels.at(i) - expected.at(i)) < 2.0,
                         qPrintable(QStringLiteral("frame %1: %2 against %3")
                                        .arg(i)
                                        .arg(levels.at(i))
                                        .arg(expected.at(i))));
        } else {
            const QString fault = reverse_order_fault(levels, frame_levels(source(input)).size(),
                                                      picture_starts_late);
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
        }
    }
    if (streams.audio) {
        const QByteArray samples = audio_samples(stretched);
        const QByteArray expected = against_single_filter
                                        ? audio_samples(single)
                                        : reversed_samples(audio_samples(source(input)));
        QVERIFY(!samples.isEmpty());
        if (pcm_audio && !against_single_filter) {
            QVERIFY2(samples == expected, "samples are not the source's in reverse order");
        } else if (pcm_audio) {
            // The filters may work in another sample format: one step of rounding.
            QCOMPARE(samples.size(), expected.size());
            const auto* a = reinterpret_cast<const qint16*>(samples.constData());
            const auto* b = reinterpret_cast<const qint16*>(expected.constData());
            for (qsizetype i = 0; i < samples.size() / 2; ++i)
                QVERIFY2(
                    std::abs(a[i] - b[i]) <= 1,
                    qPrintable(
                        QStringLiteral("sample %1: %2 against %3").arg(i).arg(a[i]).arg(b[i])));
        } else {
            QVERIFY(std::abs(samples.size() - expected.size()) <= expected.size() / 50);
        }
    }
}

// ---- failures ----

void TestSegmentedReverse::broken_stretch_data() {
    QTest::addColumn<QString>("second_run"); // what the fake encoder does on its second run
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QString>("message"); // what the task's failure says, among other lines
    QTest::newRow("second stretch hangs, task cancelled")
        << "exec sleep 60" << true << "转换已取消";
    QTest::newRow("second stretch fails")
        << "echo 'Error writing trailer: No space left on device' >&2; exit 1" << false
        << failure_text::advice(failure_text::Cause::DiskFull);
}

// A stretch that hangs is stopped by cancel() at once, one that fails ends the task with its
// message; either way no further run starts, and neither output nor intermediates remain.
void TestSegmentedReverse::broken_stretch() {
    QFETCH(QString, second_run);
    QFETCH(bool, cancel);
    QFETCH(QString, message);

    const QString folder = dir_.filePath(QStringLiteral("broken%1").arg(++run_number_));
    QVERIFY(QDir().mkpath(folder));
    const QString tools = dir_.filePath(QStringLiteral("tools%1").arg(run_number_));
    QVERIFY(QDir().mkpath(tools));
    const QString runs = tools + "/runs";
    // The real encoder, except on its second run.
    QVERIFY(test_support::write_script(
        tools + "/ffmpeg", QStringLiteral("echo run >> '%1'\n"
                                          "if [ \"$(wc -l < '%1')\" -eq 2 ]; then %2; fi\n"
                                          "exec '%3' \"$@\"")
                               .arg(runs, second_run, test_support::ffmpeg())));

    ConverterEngine engine(tools + "/ffmpeg", test_support::ffprobe());
    engine.set_reverse_buffer_limit(TINY_BUFFER);
    EventRecorder events(engine);
    ConvertTask task = test_support::window_task("mkv", [&](ConvertTask& t) {
        t.reverse = true;
        t.file_path = source("pcm.mkv");
        t.output_dir = folder;
    });
    QVERIFY(plan_reverse_segments(engine._probe_media(task.file_path), {true, true}, TINY_BUFFER)
                .size() >= 3);

    ConvertResult result;
    std::thread worker([&] { result = engine.convert_single(1, task); });
    // Whatever a check below does, the task ends before the test goes on.
    const auto finish = qScopeGuard([&] {
        if (worker.joinable()) {
            engine.cancel();
            worker.join();
        }
    });
    if (cancel) {
        // Cancel once the hanging run has started.
        QTRY_VERIFY_WITH_TIMEOUT(QFile(runs).size() >= 8, 30000);
        QTest::qWait(300);
        // Meanwhile the intermediates sit beside the output, not in the system's folder.
        QCOMPARE(QDir(folder).entryList({".marlinto-reverse-*"}, QDir::Dirs | QDir::Hidden).size(),
                 1);
        engine.cancel();
    }
    worker.join();

    QVERIFY(!result.success);
    QVERIFY2(result.message.contains(message), qPrintable(result.message));
    QCOMPARE(events.endings(1).size(), 1);
    QCOMPARE(events.endings(1).first().message, result.message);
    QVERIFY(!events.percents(1).contains(100));
    QFile log(runs);
    QVERIFY(log.open(QIODevice::ReadOnly));
    QCOMPARE(log.readAll().count('\n'), 2); // no run after the broken one
    QCOMPARE(leftovers(folder, {}), QStringList());
}

QTEST_GUILESS_MAIN(TestSegmentedReverse)
#include "tst_segmented_reverse.moc"
