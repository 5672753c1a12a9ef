// The pure pieces of effort, target size and loudness: what each changes in a command, the
// rate sum and its floor, and reading loudnorm's measurement.

#include "core/checks/task_check.h"
#include "core/commands/effort.h"
#include "core/commands/loudness.h"
#include "core/commands/pass_plan.h"
#include "core/commands/route.h"
#include "core/commands/target_size.h"
#include "test_support.h"

#include <QTest>
#include <cmath>
#include <vector>

namespace {

// The options that differ between two commands, as "option value" pairs in order of the second.
QStringList changed_options(const QStringList& before, const QStringList& after) {
    QStringList changed;
    for (qsizetype i = 0; i + 1 < after.size(); ++i) {
        if (!after.at(i).startsWith(QLatin1Char('-')) || after.at(i).size() < 2)
            continue;
        const qsizetype at = before.indexOf(after.at(i));
        if (at < 0 || before.value(at + 1) != after.at(i + 1))
            changed << after.at(i) + QLatin1Char(' ') + after.at(i + 1);
    }
    return changed;
}

QStringList without_options(QStringList command, const QStringList& names) {
    for (const QString& name : names)
        for (qsizetype at = command.indexOf(name); at >= 0; at = command.indexOf(name))
            command.erase(command.begin() + at, command.begin() + at + 2);
    return command;
}

const QString LOUDNORM_TAIL = QStringLiteral(
    "[Parsed_loudnorm_0 @ 0x55d0c8a4c1c0] \n"
    "{\n"
    "\t\"input_i\" : \"-27.61\",\n"
    "\t\"input_tp\" : \"-8.23\",\n"
    "\t\"input_lra\" : \"2.10\",\n"
    "\t\"input_thresh\" : \"-37.93\",\n"
    "\t\"output_i\" : \"-16.24\",\n"
    "\t\"output_tp\" : \"-1.50\",\n"
    "\t\"output_lra\" : \"1.80\",\n"
    "\t\"output_thresh\" : \"-26.50\",\n"
    "\t\"normalization_type\" : \"dynamic\",\n"
    "\t\"target_offset\" : \"0.24\"\n"
    "}\n");

} // namespace

class TestPasses : public QObject {
    Q_OBJECT

private slots:
    void effort_changes_only_speed_options_data();
    void effort_changes_only_speed_options();
    void unknown_effort_is_the_plain_command();
    void effort_ladder_data();
    void effort_ladder();
    void lossless_stays_lossless_at_every_effort();
    void loudnorm_measure_data();
    void loudnorm_measure();
    void loudness_filter_placement_data();
    void loudness_filter_placement();
    void loudness_outside_loudnorm_ranges_data();
    void loudness_outside_loudnorm_ranges();
    void megabytes_data();
    void megabytes();
    void budget_and_floor();
    void budget_ceiling_data();
    void budget_ceiling();
    void mxf_h264_keeps_no_b_frames();
    void two_pass_commands_data();
    void two_pass_commands();
    void quality_run_first_data();
    void quality_run_first();
    void rate_after_the_quality_run();
    void result_kept_after_a_miss_data();
    void result_kept_after_a_miss();
    void settings_that_do_not_apply();
    void plans_follow_the_range_tracks_and_copies();
};

// The options each encoder's speed is set with; "-crf" is the quality number a level steps.
const QHash<QString, QStringList> SPEED_OPTIONS = {
    {"libx264", {"-preset", "-psy"}},
    {"libx265", {"-preset"}},
    {"libvpx-vp9", {"-deadline", "-cpu-used", "-row-mt"}},
    {"libsvtav1", {"-preset"}},
    {"libaom-av1", {"-cpu-used", "-row-mt"}},
};

// Only the encoder's speed options and its quality number change; every other argument stays.
void TestPasses::effort_changes_only_speed_options_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("codec");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("encoder");
    for (const QString& effort : effort::choices()) {
        const QByteArray level = effort.toUtf8();
        QTest::newRow("x264 " + level) << "mp4" << "H.264" << 1280 << "libx264";
        QTest::newRow("x265 " + level) << "mkv" << "H.265" << 1280 << "libx265";
        QTest::newRow("vp9 " + level) << "webm" << "VP9" << 1280 << "libvpx-vp9";
        QTest::newRow("svt-av1 " + level) << "mp4" << "AV1" << 1280 << "libsvtav1";
        QTest::newRow("aom-av1 " + level) << "mkv" << "AV1" << 48 << "libaom-av1";
        QTest::newRow("keep: x264 lossless " + level)
            << "mp4" << choice::KEEP_CODEC << 1280 << "libx264";
    }
}

void TestPasses::effort_changes_only_speed_options() {
    QFETCH(QString, format);
    QFETCH(QString, codec);
    QFETCH(int, width);
    QFETCH(QString, encoder);
    const QString effort = QString::fromUtf8(QTest::currentDataTag()).section(' ', -1);
    const MediaFacts facts = test_support::facts_for(10.0, width, 720, 30.0, 48000, 2);
    ConvertTask task = test_support::window_task(format, [&](ConvertTask& t) {
        t.video_codec = codec;
        t.file_path = QStringLiteral("/in/clip.mov");
    });
    const QString out = QStringLiteral("/out/clip.") + format;
    const RouteCommand plain = build_command(task, "ffmpeg", task.file_path, out, facts);
    task.effort = effort;
    const RouteCommand chosen = build_command(task, "ffmpeg", task.file_path, out, facts);
    QCOMPARE(chosen.built.command.value(chosen.built.command.indexOf("-c:v") + 1), encoder);
    const QStringList speed = SPEED_OPTIONS.value(encoder) + QStringList{"-crf"};
    for (const QString& changed : changed_options(plain.built.command, chosen.built.command))
        QVERIFY2(speed.contains(changed.section(' ', 0, 0)), qPrintable(changed));
    // Everything else stays: the same arguments once the speed options are taken out, the
    // same route, log lines and speed scale.
    QCOMPARE(without_options(chosen.built.command, speed),
             without_options(plain.built.command, speed));
    QCOMPARE(chosen.route, plain.route);
    QCOMPARE(chosen.built.log_lines, plain.built.log_lines);
    QCOMPARE(chosen.built.duration_scale, plain.built.duration_scale);
}

void TestPasses::unknown_effort_is_the_plain_command() {
    const MediaFacts facts = test_support::facts_for(10.0, 640, 360, 25.0, 44100, 2);
    for (const char* codec : {"H.264", "H.265", "VP9", "AV1"}) {
        ConvertTask task = test_support::window_task("mkv", [&](ConvertTask& t) {
            t.video_codec = codec;
        });
        QCOMPARE(task.effort, effort::FASTEST); // the struct's own default
        const QStringList plain =
            build_video_command(task, "ffmpeg", "/in/a.mov", "/out/a.mkv", facts).command;
        QCOMPARE(build_command(task, "ffmpeg", "/in/a.mov", "/out/a.mkv", facts).built.command,
                 effort::with_effort(plain, effort::FASTEST));
        task.effort = QStringLiteral("不存在");
        QCOMPARE(effort::with_effort(plain, task.effort), plain);
        QCOMPARE(build_command(task, "ffmpeg", "/in/a.mov", "/out/a.mkv", facts).built.command,
                 plain);
    }
}

namespace {

// How much time an encoder's speed options ask for, larger for slower: x264's and x265's
// presets in their own order, SVT-AV1's preset and libvpx's and libaom's cpu-used counting
// down; x264 without its psychovisual options spends the same time.
int slowness(const QString& encoder, const QStringList& command) {
    static const QStringList presets = {"ultrafast", "superfast", "veryfast", "faster", "fast",
                                        "medium",    "slow",      "slower",   "veryslow", "placebo"};
    const auto after = [&](const char* option) {
        const qsizetype at = command.lastIndexOf(option);
        return at >= 0 ? command.value(at + 1) : QString();
    };
    if (encoder == "libx264" || encoder == "libx265")
        return int(presets.indexOf(after("-preset")));
    if (encoder == "libsvtav1")
        return after("-preset").isEmpty() ? -1 : 13 - after("-preset").toInt();
    return after("-cpu-used").isEmpty() ? -1 : 9 - after("-cpu-used").toInt();
}

double crf_of(const QStringList& command) {
    const qsizetype at = command.lastIndexOf("-crf");
    bool number = false;
    const double crf = at >= 0 ? command.value(at + 1).toDouble(&number) : -1.0;
    return number ? crf : -1.0;
}

} // namespace

// Over every encoder, quality and level: each level is slower than the one before; 平衡 keeps
// the quality setting's own number, every other level moves it by a step of its own that is
// the same at every quality (until the encoder's scale ends), so the quality setting keeps its
// order at every speed; and an encoder that takes whole numbers only gets whole numbers.
void TestPasses::effort_ladder_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("codec");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("encoder");
    QTest::addColumn<bool>("whole_numbers");
    QTest::newRow("x264") << "mp4" << "H.264" << 1280 << "libx264" << false;
    QTest::newRow("x265") << "mkv" << "H.265" << 1280 << "libx265" << false;
    QTest::newRow("vp9") << "webm" << "VP9" << 1280 << "libvpx-vp9" << true;
    QTest::newRow("svt-av1") << "mp4" << "AV1" << 1280 << "libsvtav1" << true;
    QTest::newRow("aom-av1") << "mkv" << "AV1" << 60 << "libaom-av1" << true;
}

void TestPasses::effort_ladder() {
    QFETCH(QString, format);
    QFETCH(QString, codec);
    QFETCH(int, width);
    QFETCH(QString, encoder);
    QFETCH(bool, whole_numbers);
    const MediaFacts facts = test_support::facts_for(10.0, width, 360, 25.0, 44100, 2);
    const QStringList qualities = {choice::QUALITY_LOW, choice::QUALITY_MEDIUM,
                                   choice::QUALITY_HIGH, choice::QUALITY_HIGHEST};
    std::vector<double> steps(size_t(effort::choices().size()), 0.0);
    for (const QString& quality : qualities) {
        ConvertTask task = test_support::window_task(format, [&](ConvertTask& t) {
            t.video_codec = codec;
            t.quality = quality;
        });
        const QString out = "/out/a." + format;
        const double own = crf_of(build_video_command(task, "ffmpeg", "/in/a.mov", out, facts).command);
        QVERIFY(own > 0.0);
        int slower_than = -1;
        for (qsizetype level = 0; level < effort::choices().size(); ++level) {
            task.effort = effort::choices().at(level);
            const QStringList command =
                build_command(task, "ffmpeg", "/in/a.mov", out, facts).built.command;
            const QByteArray where = (quality + ' ' + task.effort + ": " + command.join(' ')).toUtf8();
            QCOMPARE(command.value(command.lastIndexOf("-c:v") + 1), encoder);
            const int slow = slowness(encoder, command);
            QVERIFY2(slow > slower_than, where.constData());
            slower_than = slow;
            const double crf = crf_of(command);
            QVERIFY2(crf >= 1.0 && crf <= 63.0, where.constData());
            if (whole_numbers)
                QVERIFY2(crf == std::floor(crf), where.constData());
            if (task.effort == effort::BALANCED)
                QCOMPARE(crf, own);
            // The same step at every quality: compared with the first quality's.
            if (quality == qualities.first())
                steps[size_t(level)] = crf - own;
            else
                QVERIFY2(std::abs((crf - own) - steps.at(size_t(level))) < 1e-9, where.constData());
        }
    }
}

// x264's lossless copy (quality number 0) stays lossless at every level: a step would make it
// lossy without a word.
void TestPasses::lossless_stays_lossless_at_every_effort() {
    const MediaFacts facts = test_support::facts_for(10.0, 1280, 720, 30.0, 48000, 2);
    for (const QString& effort : effort::choices()) {
        ConvertTask task = test_support::window_task("mp4", [&](ConvertTask& t) {
            t.video_codec = choice::KEEP_CODEC;
            t.speed_change = "1.0"; // no filter: the copy is lossless
            t.effort = effort;
        });
        const QStringList command =
            build_command(task, "ffmpeg", "/in/a.mov", "/out/a.mp4", facts).built.command;
        QCOMPARE(command.value(command.indexOf("-c:v") + 1), QString("libx264"));
        QCOMPARE(command.value(command.indexOf("-crf") + 1), QString("0"));
    }
}

void TestPasses::loudnorm_measure_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("found");
    QTest::addColumn<double>("input_i");
    QTest::addColumn<double>("offset");
    const QString banner = QStringLiteral("ffmpeg version 5.1\nInput #0, mov, from 'a.mp4':\n"
                                          "  Stream #0:1: Audio: aac {weird} 48000 Hz\n"
                                          "size=N/A time=00:00:03.00 bitrate=N/A speed= 300x\n");
    QTest::newRow("good") << banner + LOUDNORM_TAIL << true << -27.61 << 0.24;
    QTest::newRow("good, then a line") << banner + LOUDNORM_TAIL + "[out] done\n" << true << -27.61 << 0.24;
    QTest::newRow("cut off") << banner + LOUDNORM_TAIL.left(LOUDNORM_TAIL.size() / 2) << false << 0.0 << 0.0;
    QTest::newRow("cut before offset")
        << banner + LOUDNORM_TAIL.left(LOUDNORM_TAIL.indexOf("\t\"target_offset\"")) + "}\n"
        << false << 0.0 << 0.0;
    QTest::newRow("silence") << QString(LOUDNORM_TAIL).replace("-27.61", "-inf") << false << 0.0 << 0.0;
    QTest::newRow("garbage") << QStringLiteral("}{ not json {\"input_i\": [1,2]} }}") << false << 0.0 << 0.0;
    QTest::newRow("empty") << QString() << false << 0.0 << 0.0;
    QTest::newRow("numbers as numbers")
        << QStringLiteral("{\"input_i\": -20.5, \"input_tp\": -3, \"input_lra\": 4, "
                          "\"input_thresh\": -31, \"target_offset\": -0.5}")
        << true << -20.5 << -0.5;
}

void TestPasses::loudnorm_measure() {
    QFETCH(QString, text);
    QFETCH(bool, found);
    const auto measure = loudness::parse_measure(text);
    QCOMPARE(measure.has_value(), found);
    if (found) {
        QFETCH(double, input_i);
        QFETCH(double, offset);
        QCOMPARE(measure->input_i, input_i);
        QCOMPARE(measure->target_offset, offset);
    }
}

void TestPasses::loudness_filter_placement_data() {
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("no filter") << QStringList{"ffmpeg", "-i", "a", "-c:a", "aac", "o.mp4"}
                               << QStringList{"ffmpeg", "-i", "a", "-c:a", "aac", "-af", "F", "o.mp4"};
    QTest::newRow("after -af") << QStringList{"ffmpeg", "-i", "a", "-af", "volume=2", "o.mp4"}
                               << QStringList{"ffmpeg", "-i", "a", "-af", "volume=2,F", "o.mp4"};
    QTest::newRow("graph") << QStringList{"ffmpeg", "-filter_complex", "[0:v]reverse[vout];[0:a]areverse[aout]", "o.mp4"}
                           << QStringList{"ffmpeg", "-filter_complex", "[0:v]reverse[vout];[0:a]areverse,F[aout]", "o.mp4"};
}

void TestPasses::loudness_filter_placement() {
    QFETCH(QStringList, command);
    QFETCH(QStringList, expected);
    QCOMPARE(loudness::with_filter(command, "F"), expected);
}

// loudnorm refuses measured values outside its ranges and the run would fail with its raw
// English, and it leaves its linear mode when the gain would push the peak over the ceiling or
// the loudness range is wide (its dynamic mode then made a short file quieter): such a measure
// gets a plain gain, lowering as far as wanted and raising no further than the peak allows;
// a measure loudnorm takes linearly keeps loudnorm.
void TestPasses::loudness_outside_loudnorm_ranges_data() {
    QTest::addColumn<double>("input_i");
    QTest::addColumn<double>("input_tp");
    QTest::addColumn<double>("input_lra");
    QTest::addColumn<QString>("filter"); // the second run's filter before aformat
    QTest::newRow("float file over 0 dBFS") << 18.95 << 20.4 << 5.0 << "volume=-34.95dB";
    QTest::newRow("below loudnorm's floor, peak allows all")
        << -105.0 << -100.0 << 5.0 << "volume=89.00dB";
    QTest::newRow("below loudnorm's floor, peak allows part")
        << -105.0 << -60.0 << 5.0 << "volume=58.50dB";
    QTest::newRow("full-scale clicks in a quiet tone: no headroom, no gain")
        << -27.0 << 0.95 << 0.0 << "volume=0.00dB";
    QTest::newRow("a peak that allows part of the gain") << -27.0 << -10.0 << 5.0
                                                         << "volume=8.50dB";
    QTest::newRow("lowering a file whose peak is over the ceiling")
        << -10.0 << 5.0 << 5.0 << "volume=-6.00dB";
    QTest::newRow("a loudness range wider than loudnorm's") << -27.0 << -20.0 << 15.0
                                                            << "volume=11.00dB";
    QTest::newRow("in range with headroom: loudnorm, linear") << -27.0 << -15.0 << 5.0
                                                              << "loudnorm=";
}

void TestPasses::loudness_outside_loudnorm_ranges() {
    QFETCH(double, input_i);
    QFETCH(double, input_tp);
    QFETCH(double, input_lra);
    QFETCH(QString, filter);
    const loudness::Measure measure{input_i, input_tp, input_lra, -37.0, 0.3};
    const QString applied = loudness::apply_filter(-16, measure, 48000);
    QVERIFY2(applied.startsWith(filter) && applied.endsWith(",aformat=sample_rates=48000"),
             qPrintable(applied));
    const auto gain = loudness::plain_gain(-16, measure);
    QCOMPARE(gain.has_value(), !filter.startsWith("loudnorm"));
    if (gain)
        QVERIFY(gain->gain_db <= gain->wanted_db && (gain->wanted_db < 0 || gain->gain_db >= 0));
}

void TestPasses::megabytes_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("megabytes"); // 0: refused
    QTest::newRow("M") << "25M" << 25.0;
    QTest::newRow("MB, spaces") << " 25 MB " << 25.0;
    QTest::newRow("plain") << "8" << 8.0;
    QTest::newRow("fraction G") << "1.5G" << 1500.0;
    QTest::newRow("K") << "700k" << 0.7;
    QTest::newRow("zero") << "0M" << 0.0;
    QTest::newRow("negative") << "-5M" << 0.0;
    QTest::newRow("word") << "big" << 0.0;
    QTest::newRow("unit only") << "M" << 0.0;
}

void TestPasses::megabytes() {
    QFETCH(QString, text);
    QFETCH(double, megabytes);
    const auto parsed = target_size::parse_megabytes(text);
    QCOMPARE(parsed.value_or(0.0), megabytes);
}

void TestPasses::budget_and_floor() {
    target_size::Output clip{60.0, 1280, 720, 30.0, 128};
    // 25 MB over a minute: 25 * 8000 * AIM / 60 kbit/s in all, less the sound.
    const auto fits = target_size::budget(25.0, clip, "libx264");
    QVERIFY(fits.refusal.isEmpty());
    QCOMPARE(fits.video_kbps, int(25.0 * 8000.0 * target_size::AIM / 60.0 - 128));
    // H.264 needs 0.03 bits per pixel per frame: 829 kbit/s for 720p30.
    const auto small = target_size::budget(5.0, clip, "libx264");
    QVERIFY(!small.refusal.isEmpty());
    QCOMPARE(small.video_kbps, 0);
    const double least = (0.03 * 1280 * 720 * 30 / 1000.0 + 128) * 60 / 8000.0 / target_size::AIM;
    QCOMPARE(small.smallest_mb, std::ceil(least * 10.0) / 10.0);
    QVERIFY(small.refusal.contains(QString::number(small.smallest_mb, 'f', 1) + " MB"));
    // The smallest size it names is itself accepted; a hair below it is not.
    QVERIFY(target_size::budget(small.smallest_mb, clip, "libx264").refusal.isEmpty());
    QVERIFY(!target_size::budget(small.smallest_mb - 0.2, clip, "libx264").refusal.isEmpty());
    // H.265 compresses better: the same 5 MB... still too small, but with a lower floor.
    QVERIFY(target_size::budget(5.0, clip, "libx265").smallest_mb < small.smallest_mb);
    // Nothing left for the picture once the sound is paid for.
    QVERIFY(!target_size::budget(0.5, {60.0, 0, 0, 0.0, 128}, "libx264").refusal.isEmpty());
    // Unknown length: no rate can be worked out.
    QVERIFY(!target_size::budget(25.0, {0.0, 1280, 720, 30.0, 128}, "libx264").refusal.isEmpty());
    QVERIFY(!fits.capped);
}

// A target is a ceiling: the rate never passes what the picture can use or the encoder takes,
// and a huge target never wraps into a negative rate (which ran one pass at the quality).
void TestPasses::budget_ceiling_data() {
    QTest::addColumn<double>("megabytes");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("encoder");
    QTest::addColumn<int>("most");
    const int picture_most = int(1.0 * 640 * 360 * 30 / 1000.0); // 1 bit per pixel per frame
    QTest::newRow("25 MB over 6 s of 640x360") << 25.0 << 6.0 << "libx264" << picture_most;
    QTest::newRow("2000 GB over 1 s") << 2e6 << 1.0 << "libx265" << picture_most;
    QTest::newRow("AV1 within its 100,000 kbps")
        << 2e6 << 1.0 << "libsvtav1" << picture_most;
}

void TestPasses::budget_ceiling() {
    QFETCH(double, megabytes);
    QFETCH(double, seconds);
    QFETCH(QString, encoder);
    QFETCH(int, most);
    const target_size::Budget budget =
        target_size::budget(megabytes, {seconds, 640, 360, 30.0, 128}, encoder);
    QVERIFY(budget.refusal.isEmpty());
    QVERIFY(budget.capped);
    QCOMPARE(budget.video_kbps, most);
    // A picture the probe could not size: the encoder's own limit.
    const target_size::Budget unsized =
        target_size::budget(megabytes, {seconds, 0, 0, 0.0, 128}, encoder);
    const double asked = megabytes * 8000.0 * target_size::AIM / seconds - 128;
    QCOMPARE(unsized.video_kbps,
             int(std::min(asked, encoder == "libsvtav1" ? 100000.0 : 800000.0)));
}

// MXF and VOB keep no reordered frames: the slower x264 presets are given none there, and only
// there.
void TestPasses::mxf_h264_keeps_no_b_frames() {
    const QStringList mxf{"ffmpeg", "-y", "-i", "in.mp4", "-c:v", "libx264", "-preset",
                          "ultrafast", "-crf", "23", "out.mxf"};
    QStringList mp4 = mxf;
    mp4.last() = "out.mp4";
    for (const QString& choice : {effort::FAST, effort::BALANCED, effort::SMALLEST}) {
        const QStringList slower = effort::with_effort(mxf, choice);
        QVERIFY2(slower.join(' ').contains("-bf 0"), qPrintable(slower.join(' ')));
        QCOMPARE(slower.last(), QString("out.mxf"));
        QVERIFY(!effort::with_effort(mp4, choice).contains("-bf"));
    }
    QVERIFY(!effort::with_effort(mxf, effort::FASTEST).contains("-bf")); // ultrafast has none
    QStringList vob = mxf;
    vob.last() = "out.vob";
    QVERIFY(effort::with_effort(vob, effort::SMALLEST).join(' ').contains("-bf 0"));
}

void TestPasses::two_pass_commands_data() {
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<QStringList>("first_options");
    QTest::addColumn<QStringList>("second_options");
    const QStringList x264 = {"ffmpeg", "-y", "-i", "in", "-c:v", "libx264", "-preset", "veryfast",
                              "-crf", "23", "-c:a", "aac", "-b:a", "128k", "out.mp4"};
    QTest::newRow("x264") << x264 << QStringList{"-pass", "1", "-passlogfile", "/w/pass"}
                          << QStringList{"-pass", "2", "-passlogfile", "/w/pass"};
    QStringList vp9 = {"ffmpeg", "-y", "-i", "in", "-c:v", "libvpx-vp9", "-crf", "30", "-b:v", "0",
                       "-c:a", "libopus", "-b:a", "128k", "out.webm"};
    QTest::newRow("vp9") << vp9 << QStringList{"-pass", "1", "-passlogfile", "/w/pass"}
                         << QStringList{"-pass", "2", "-passlogfile", "/w/pass"};
    QStringList x265 = x264;
    x265[5] = "libx265";
    QTest::newRow("x265") << x265 << QStringList{"-x265-params", "pass=1:stats=/w/pass.log"}
                          << QStringList{"-x265-params", "pass=2:stats=/w/pass.log"};
    QStringList svt = x264;
    svt[5] = "libsvtav1";
    QTest::newRow("svt-av1") << svt << QStringList{} << QStringList{};
}

void TestPasses::two_pass_commands() {
    QFETCH(QStringList, command);
    QFETCH(QStringList, first_options);
    QFETCH(QStringList, second_options);
    const target_size::TwoPass runs = target_size::two_pass(command, 900, "/w/pass");
    for (const QStringList* run : {&runs.first, &runs.second}) {
        QVERIFY(!run->contains("-crf"));
        QCOMPARE(run->count("-b:v"), 1);
        QCOMPARE(run->at(run->indexOf("-b:v") + 1), QStringLiteral("900k"));
        QCOMPARE(run->value(run->indexOf("-c:a") + 1), command.at(command.indexOf("-c:a") + 1));
    }
    QCOMPARE(runs.second.last(), command.last());
    QCOMPARE(runs.first.mid(runs.first.size() - 3), (QStringList{"-f", "null", "-"}));
    for (qsizetype i = 0; i < first_options.size(); ++i) {
        QVERIFY2(runs.first.contains(first_options.at(i)), qPrintable(first_options.at(i)));
        QVERIFY2(runs.second.contains(second_options.at(i)), qPrintable(second_options.at(i)));
    }
    // The first run's log (or size) feeds the second: same options otherwise.
    QStringList first = runs.first.mid(0, runs.first.size() - 3);
    QStringList second = runs.second.mid(0, runs.second.size() - 1);
    for (const QString& option : first_options)
        first.removeOne(option);
    for (const QString& option : second_options)
        second.removeOne(option);
    QCOMPARE(first, second);
    QCOMPARE(target_size::video_bytes_reported("frame=  75\nvideo:123kB audio:45kB subtitle:0kB"),
             qint64(123 * 1024));
    QCOMPARE(target_size::corrected_kbps(1000, 10.0, 1000 * 1000 * 10 / 8 * 2), 500);
    // A run at 1000 kbit/s that made twice that halves another rate too.
    QCOMPARE(target_size::scaled_by_miss(800, 1000, 10.0, 1000 * 1000 * 10 / 8 * 2), 400);
    // What is not the picture: sound, subtitles and other streams.
    QCOMPARE(target_size::other_bytes_reported(
                 "video:123kB audio:45kB subtitle:2kB other streams:1kB global headers:0kB "
                 "muxing overhead: 0.5%"),
             qint64(48 * 1024));
    QCOMPARE(target_size::other_bytes_reported("video:0kB audio:0kB subtitle:0kB other "
                                               "streams:0kB global headers:0kB"),
             qint64(0));
    QCOMPARE(target_size::other_bytes_reported("frame=  75 size=N/A"), qint64(-1));
}

// A target tries the chosen quality first, writing the output: x264 and x265 write their rate
// log in that run (x264 with its full analysis, so that the result kept is the quality's
// own), and only the second pass follows; the others run both passes after it.
void TestPasses::quality_run_first_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("codec");
    QTest::addColumn<QStringList>("log_options"); // added to the route's command
    QTest::addColumn<int>("passes");              // runs after the quality run
    QTest::newRow("x264") << "mp4" << "H.264"
                          << QStringList{"-pass", "1", "-fastfirstpass", "0", "-passlogfile",
                                         "/w/pass"}
                          << 1;
    QTest::newRow("x265") << "mkv" << "H.265"
                          << QStringList{"-x265-params", "pass=1:stats=/w/pass.log"} << 1;
    QTest::newRow("vp9") << "webm" << "VP9" << QStringList{} << 2;
    QTest::newRow("svt-av1") << "mkv" << "AV1" << QStringList{} << 2;
}

void TestPasses::quality_run_first() {
    QFETCH(QString, format);
    QFETCH(QString, codec);
    QFETCH(QStringList, log_options);
    QFETCH(int, passes);
    const MediaFacts facts = test_support::facts_for(10.0, 640, 360, 25.0, 48000, 2);
    const ConvertTask task = test_support::window_task(format, [&](ConvertTask& t) {
        t.video_codec = codec;
        t.effort = effort::BALANCED;
        t.target_size_mb = 2.0;
    });
    const RouteCommand built = build_command(task, "ffmpeg", "/in/a.mov", "/out/a." + format, facts);
    const QStringList command = built.built.command;
    const PassPlan plan = plan_passes(task, built.route, command, 1.0, "ffmpeg", "/in/a.mov", facts);
    QVERIFY2(plan.refusal.isEmpty(), qPrintable(plan.refusal));
    QVERIFY(plan.video_kbps > 0);
    QCOMPARE(plan.target_bytes(), qint64(2000000));
    const QList<QStringList> runs = encoder_runs(plan, task, command, std::nullopt, facts, "/w/pass");
    QCOMPARE(runs.size(), 1 + passes);
    // The quality run: the route's command, its quality and output kept, the log options added
    // after the encoder's name.
    const QStringList quality = runs.first();
    QCOMPARE(quality.size(), command.size() + log_options.size());
    QStringList without_log = quality;
    for (const QString& option : log_options)
        without_log.removeOne(option);
    QCOMPARE(without_log, command);
    if (!log_options.isEmpty())
        QCOMPARE(quality.mid(quality.indexOf("-c:v") + 2, log_options.size()), log_options);
    QCOMPARE(quality.last(), command.last());
    // The runs after it: at the plan's rate, the output last.
    const target_size::TwoPass two = target_size::two_pass(command, plan.video_kbps, "/w/pass");
    QCOMPARE(runs.last(), two.second);
    if (passes == 2)
        QCOMPARE(runs.at(1), two.first);
    // A quality run stopped early for passing the target leaves no rate log: both passes
    // follow it.
    PassPlan cut = plan;
    cut.quality_log = false;
    QCOMPARE(encoder_runs(cut, task, command, std::nullopt, facts, "/w/pass"),
             (QList<QStringList>{quality, two.first, two.second}));
}

// Once the quality run is too large, the passes' rate comes from what the rest of its file
// really weighed: a sound far below its nominal rate leaves the picture more, other tracks
// less, and a rest the target cannot hold is refused with the smallest size that can.
void TestPasses::rate_after_the_quality_run() {
    const MediaFacts facts = test_support::facts_for(20.0, 1280, 720, 25.0, 48000, 1);
    const ConvertTask task = test_support::window_task("mp4", [&](ConvertTask& t) {
        t.video_codec = "H.265";
        t.target_size_mb = 3.0;
        t.audio_codec = "AAC";
        t.audio_bitrate = "192k";
    });
    const RouteCommand built = build_command(task, "ffmpeg", "/in/a.mov", "/out/a.mp4", facts);
    const PassPlan plan =
        plan_passes(task, built.route, built.built.command, 1.0, "ffmpeg", "/in/a.mov", facts);
    QVERIFY2(plan.refusal.isEmpty(), qPrintable(plan.refusal));
    const int aimed_kbps = int(3.0 * 8000.0 * target_size::AIM / 20.0); // 1152 in all
    QCOMPARE(plan.video_kbps, aimed_kbps - 192);

    // The sound took 80 kbit/s and the container 8 (220,000 bytes over 20 s).
    const PassPlan quiet = plan_with_rest(plan, 220000);
    QVERIFY(quiet.refusal.isEmpty());
    QCOMPARE(quiet.video_kbps, aimed_kbps - 88);
    QVERIFY(!quiet.capped);
    // Silence: the container alone.
    QCOMPARE(plan_with_rest(plan, 0).video_kbps, aimed_kbps);
    // More than the nominal rate (other tracks): the picture gets less.
    QCOMPARE(plan_with_rest(plan, 750000).video_kbps, aimed_kbps - 300);
    // Nothing near enough for the picture: refused, naming a size that holds the rest.
    const PassPlan full = plan_with_rest(plan, 2900000);
    QVERIFY(!full.refusal.isEmpty());
    QCOMPARE(full.video_kbps, 0);
    QVERIFY2(full.refusal.contains(" MB"), qPrintable(full.refusal));
    // The ceiling still holds: a target far beyond what the picture can use.
    PassPlan huge = plan;
    huge.target_mb = 2e6;
    const PassPlan capped = plan_with_rest(huge, 220000);
    QVERIFY(capped.capped);
    QCOMPARE(capped.video_kbps, int(1.0 * 1280 * 720 * 25 / 1000.0));
}

// A pass run again after a miss replaces the first result only when it is better: within the
// band, else not over it; never one over the target for one under it.
void TestPasses::result_kept_after_a_miss_data() {
    QTest::addColumn<qint64>("first");
    QTest::addColumn<qint64>("second");
    QTest::addColumn<bool>("second_kept");
    // Against 1 MB: the band is 900,000 .. 1,020,000 bytes, the aim 960,000.
    QTest::newRow("under, then within") << qint64(850000) << qint64(950000) << true;
    QTest::newRow("under, then far over") << qint64(460000) << qint64(1790000) << false;
    QTest::newRow("under, then a little over") << qint64(850000) << qint64(1030000) << false;
    QTest::newRow("under, then less under") << qint64(500000) << qint64(800000) << true;
    QTest::newRow("under, then more under") << qint64(800000) << qint64(500000) << false;
    QTest::newRow("over, then under") << qint64(1100000) << qint64(700000) << true;
    QTest::newRow("over, then less over") << qint64(1300000) << qint64(1100000) << true;
    QTest::newRow("over, then more over") << qint64(1100000) << qint64(1300000) << false;
    QTest::newRow("within, then nearer the aim") << qint64(1010000) << qint64(965000) << true;
    QTest::newRow("within, then under") << qint64(1010000) << qint64(880000) << false;
}

void TestPasses::result_kept_after_a_miss() {
    QFETCH(qint64, first);
    QFETCH(qint64, second);
    QFETCH(bool, second_kept);
    QCOMPARE(target_size::second_is_better(first, second, 1.0), second_kept);
}

void TestPasses::settings_that_do_not_apply() {
    const MediaFacts facts = test_support::facts_for(10.0, 640, 360, 25.0, 44100, 2);
    const auto command = [&](const QString& format, const QString& codec, const QString& audio) {
        ConvertTask task = test_support::window_task(format, [&](ConvertTask& t) {
            t.video_codec = codec;
            t.audio_codec = audio;
        });
        return build_command(task, "ffmpeg", "/in/a.mov", "/out/a." + format, facts).built.command;
    };
    QVERIFY(effort_effect(command("mp4", "H.264", choice::KEEP_CODEC)).isEmpty());
    QVERIFY(!effort_effect(command("mp4", "MPEG4", choice::KEEP_CODEC)).isEmpty());
    QVERIFY(target_size_effect(Route::Video, command("webm", "VP9", choice::KEEP_CODEC)).isEmpty());
    QVERIFY(!target_size_effect(Route::Video, command("webm", "VP8", choice::KEEP_CODEC)).isEmpty());
    QVERIFY(!target_size_effect(Route::ToAudio, command("mp4", "H.264", choice::KEEP_CODEC)).isEmpty());
    QVERIFY(!loudness_effect(Route::ToGif, command("mp4", "H.264", choice::KEEP_CODEC)).isEmpty());
    QVERIFY(!loudness_effect(Route::Video, {"ffmpeg", "-i", "a", "-c:a", "copy", "o.mkv"}).isEmpty());
    // Loudness makes kept sound a filtered one, which is encoded rather than copied.
    ConvertTask task = test_support::window_task("mkv", [](ConvertTask& t) {
        t.video_codec = "H.264";
        t.loudness_lufs = -16;
    });
    const QStringList loud = build_command(task, "ffmpeg", "/in/a.mov", "/out/a.mkv", facts).built.command;
    QVERIFY(loudness_effect(Route::Video, loud).isEmpty());
    const PassPlan plan = plan_passes(task, Route::Video, loud, 1.0, "ffmpeg", "/in/a.mov", facts);
    QVERIFY(plan.refusal.isEmpty());
    QVERIFY(plan.measure_command.join(' ').contains("loudnorm=I=-16"));
    QCOMPARE(plan.video_kbps, 0);
    // Without sound there is nothing to measure.
    const MediaFacts silent = test_support::facts_for(10.0, 640, 360, 25.0, 0, 0);
    QVERIFY(plan_passes(task, Route::Video, loud, 1.0, "ffmpeg", "/in/a.mov", silent)
                .measure_command.isEmpty());
}

// The runs around the command see what the other settings change: the range's length and
// sound, every kept track's bit rate, and copied streams that no filter or rate can touch.
void TestPasses::plans_follow_the_range_tracks_and_copies() {
    MediaFacts facts = test_support::facts_for(10.0, 640, 360, 25.0, 44100, 2);
    facts.audio_codecs = QStringList{"aac"};
    ConvertTask task = test_support::window_task("mkv", [](ConvertTask& t) {
        t.video_codec = "H.264";
        t.target_size_mb = 2.0; // under the picture's ceiling over the whole file and the range
        t.loudness_lufs = -23;
    });
    const auto plan_of = [](const ConvertTask& task, const MediaFacts& facts) {
        const RouteCommand built = build_command(task, "ffmpeg", "/in/a.mov", "/out/a.mkv", facts);
        return plan_passes(task, built.route, built.built.command, built.built.duration_scale,
                           "ffmpeg", "/in/a.mov", facts);
    };
    const PassPlan whole = plan_of(task, facts);
    QVERIFY2(whole.refusal.isEmpty(), qPrintable(whole.refusal));
    QCOMPARE(whole.seconds, 10.0);

    // 4 s of the 10: the same size over 4 s, and the loudness of those 4 s.
    ConvertTask cut = task;
    cut.trim = TrimRange{2.0, 6.0};
    const PassPlan part = plan_of(cut, facts);
    QVERIFY2(part.refusal.isEmpty(), qPrintable(part.refusal));
    QCOMPARE(part.seconds, 4.0);
    QVERIFY(part.video_kbps > 2 * whole.video_kbps);
    const QStringList measure = part.measure_command;
    const qsizetype input_at = measure.indexOf("-i");
    QVERIFY(input_at > 0);
    QCOMPARE(measure.mid(input_at - 4, 4), (QStringList{"-ss", "2", "-t", "4"}));

    // Every track kept: two tracks of sound leave the picture less; loudness cannot follow two.
    MediaFacts two = facts;
    two.audio_codecs = QStringList{"aac", "aac"};
    ConvertTask tracks = task;
    tracks.all_tracks = true;
    tracks.loudness_lufs = 0;
    const PassPlan sized = plan_of(tracks, two);
    QVERIFY2(sized.refusal.isEmpty(), qPrintable(sized.refusal));
    QCOMPARE(whole.video_kbps - sized.video_kbps, 192);
    tracks.loudness_lufs = -16;
    QVERIFY(plan_of(tracks, two).refusal.contains(QStringLiteral("2 条音轨")));
    QVERIFY2(plan_of(tracks, facts).refusal.isEmpty(), "one track is fine");

    // Copied streams: the window greys what cannot apply, and a run refuses it.
    ConvertTask copy = task;
    copy.video_codec = choice::STREAM_COPY;
    copy.audio_codec = choice::STREAM_COPY;
    const SettingEffects effects = setting_effects(Route::Video, copy);
    QVERIFY(!effects.of("effort").isEmpty());
    QVERIFY(!effects.of("target_size_mb").isEmpty());
    QVERIFY(!effects.of("loudness_lufs").isEmpty());
    QVERIFY(!plan_of(copy, facts).refusal.isEmpty());
    copy.target_size_mb = 0.0;
    QVERIFY(!plan_of(copy, facts).refusal.isEmpty()); // loudness on copied sound
    copy.loudness_lufs = 0;
    QVERIFY(plan_of(copy, facts).refusal.isEmpty());
}

QTEST_GUILESS_MAIN(TestPasses)
#include "tst_passes.moc"
