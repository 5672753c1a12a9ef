// 烧录字幕: which subtitle a choice takes, where the step stands in the command, the probe's
// subtitle streams, and real runs whose frames show the subtitle only where and while a cue
// is shown (after a range start and a speed change), with hostile file names.
#include "core/checks/task_check.h"
#include "core/choices/modes.h"
#include "core/choices/preset.h"
#include "core/commands/burn_subtitles.h"
#include "core/commands/command_builder.h"
#include "core/engine/converter_engine.h"
#include "core/probing/media_prober.h"
#include "core/task/choice_texts.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Checks subtitle burning at three depths. Table-driven tests call the parsing, track choice,
// preset and greying rules directly; others read the built command line without running it; the
// rest run ffmpeg and ffprobe on real clips and compare decoded frames. The clips come from
// initTestCase, which writes a text and a picture subtitle with the same cue times and wraps each
// around one generated picture, plus one clip with no subtitle. Later tests read those shared
// clips and put their output in temporary folders of their own, so they don't depend on each
// other's results.
Q_DECLARE_METATYPE(SubtitleStream)
Q_DECLARE_METATYPE(burn_subtitles::Choice::Kind)
Q_DECLARE_METATYPE(burn_subtitles::Source::Kind)

namespace {

// The generated picture, the PGS composition and the row arithmetic in difference() share this
// size. Changing it also moves where the bar sits relative to the bottom quarter that the frame
// test expects.
constexpr int WIDTH = 320;
constexpr int HEIGHT = 240;

// Two cues: at 1-2 s and at 4-5 s of the input.
const char SRT[] = "1\n00:00:01,000 --> 00:00:02,000\nHELLO 你好\n\n"
                   "2\n00:00:04,000 --> 00:00:05,000\nSECOND 字幕\n";

// A short write counts as failure as well as a failed open, so a truncated fixture stops the test
// at its QVERIFY rather than showing up later as a missing cue.
bool write_file(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The -y matters because nobody answers ffmpeg's overwrite question here. A run that can't start,
// takes over 60 seconds or exits non-zero gives false, with ffmpeg's own errors logged first.
bool run_ffmpeg(const QStringList& args) {
    QProcess process;
    process.start(test_support::ffmpeg(), QStringList{"-v", "error", "-y"} + args);
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        qWarning("%s", process.readAllStandardError().constData());
        return false;
    }
    return true;
}

// A PGS stream (.sup) whose white bar shows at the same times as the SRT's cues: ffmpeg
// decodes PGS but cannot encode it, so its segments are written here.
QByteArray pgs_stream() {
    // Appends the low bytes of value, highest first, as PGS stores its numbers: 320 in 2 bytes
    // becomes 01 40. Higher bits that don't fit are dropped, so the byte count must suit the
    // value.
    const auto be = [](QByteArray& out, quint32 value, int bytes) {
        for (int i = bytes - 1; i >= 0; --i)
            out.append(char((value >> (8 * i)) & 0xFF));
    };
    // Each segment is a 13-byte header, then its data: the letters PG, a 4-byte presentation time,
    // a 4-byte decoding time left at 0, a 1-byte kind and a 2-byte data length. The length is
    // taken from the data, so the parts below can change size freely.
    const auto segment = [&](quint32 pts, int kind, const QByteArray& data) {
        QByteArray out("PG");
        be(out, pts, 4);
        be(out, 0, 4);
        be(out, quint32(kind), 1);
        be(out, quint32(data.size()), 2);
        return out + data;
    };
    // The bar covers columns 110 to 209 and rows 200 to 219, centred across the 320-pixel picture
    // and inside its bottom quarter, which starts at row 180. W must also agree with the run
    // length written in the bitmap rows below.
    constexpr int X = 110, Y = 200, W = 100, H = 20;
    const auto window = [&] {
        QByteArray wds;
        be(wds, 1, 1), be(wds, 0, 1), be(wds, X, 2), be(wds, Y, 2), be(wds, W, 2), be(wds, H, 2);
        return wds;
    };
    // A shown composition names one object and its position, 8 bytes after the 11 common ones. A
    // cleared one has an object count of 0 and must leave those 8 bytes out, because the count
    // tells the decoder how many entries to read.
    const auto composition = [&](int number, bool shown) {
        QByteArray pcs;
        be(pcs, WIDTH, 2), be(pcs, HEIGHT, 2), be(pcs, 0x10, 1), be(pcs, quint32(number), 2);
        be(pcs, shown ? 0x80 : 0x00, 1), be(pcs, 0, 1), be(pcs, 0, 1), be(pcs, shown ? 1 : 0, 1);
        if (shown)
            be(pcs, 0, 2), be(pcs, 0, 1), be(pcs, 0, 1), be(pcs, X, 2), be(pcs, Y, 2);
        return pcs;
    };
    // A full display set in the order a decoder takes it: composition, window, palette, bitmap,
    // end. Palette entry 1 is opaque white, and the bitmap uses that entry for all its pixels.
    const auto show = [&](quint32 pts, int number) {
        QByteArray palette;
        be(palette, 0, 1), be(palette, 0, 1);
        be(palette, 1, 1), be(palette, 235, 1), be(palette, 128, 1), be(palette, 128, 1),
            be(palette, 255, 1);
        QByteArray rle;
        // One run per row, followed by two zero bytes that end the row, so a row takes 6 bytes.
        for (int line = 0; line < H; ++line)
            rle.append(QByteArray::fromHex("00c06401") + QByteArray(2, '\0')); // 100 px of colour 1
        QByteArray object;
        be(object, 0, 2), be(object, 0, 1), be(object, 0xC0, 1);
        // The 3-byte length also counts the 4 bytes of width and height that follow it. With 20
        // rows of 6 bytes the bitmap is 120 bytes, and 124 is written.
        be(object, quint32(rle.size() + 4), 3), be(object, W, 2), be(object, H, 2);
        return segment(pts, 0x16, composition(number, true)) + segment(pts, 0x17, window()) +
               segment(pts, 0x14, palette) + segment(pts, 0x15, object + rle) +
               segment(pts, 0x80, {});
    };
    // A PGS picture has no end time of its own and stays up until a later composition replaces it,
    // so each bar needs an empty composition after it. No palette or bitmap is needed to show
    // nothing.
    const auto clear = [&](quint32 pts, int number) {
        return segment(pts, 0x16, composition(number, false)) + segment(pts, 0x17, window()) +
               segment(pts, 0x80, {});
    };
    // Times count in a 90 kHz clock: 90000 to 180000 is 1 to 2 s, and 360000 to 450000 is 4 to 5
    // s. Keeping these equal to the SRT times lets one table of sample times serve both kinds of
    // subtitle.
    return clear(0, 0) + show(90000, 1) + clear(180000, 2) + show(360000, 3) + clear(450000, 4);
}

// One frame of a video at a time, as grey levels.
QByteArray grey_frame(const QString& path, double seconds) {
    // The seek stands before -i, so it applies to the input and the first frame decoded from there
    // is the one returned. The raw grey output has no header and one byte per pixel: a 320x240
    // frame is 76800 bytes, and a byte's offset gives its position.
    QProcess process;
    process.start(test_support::ffmpeg(),
                  {"-v", "error", "-ss", QString::number(seconds), "-i", path, "-frames:v", "1",
                   "-f", "rawvideo", "-pix_fmt", "gray", "-"});
    process.waitForFinished(60000);
    return process.readAllStandardOutput();
}

// top_row starts at HEIGHT, one past the last row, so the first differing pixel lowers it and a
// pair of equal frames reports no valid row.
struct Difference {
    int pixels = 0;
    int top_row = HEIGHT;
};
// Two separate lossy encodes differ slightly even where no subtitle is drawn, so a pixel counts
// only when its levels are more than 40 apart. The casts through uchar keep levels above 127 from
// turning negative. The row comes from i / WIDTH, which needs unscaled frames: byte 64000 is the
// start of row 200. Stopping at the shorter frame keeps reads in bounds.
Difference difference(const QByteArray& a, const QByteArray& b) {
    Difference d;
    for (int i = 0; i < std::min(a.size(), b.size()); ++i)
        if (std::abs(int(uchar(a.at(i))) - int(uchar(b.at(i)))) > 40) {
            ++d.pixels;
            d.top_row = std::min(d.top_row, i / WIDTH);
        }
    return d;
}

// Only the codec name tells the text streams from the picture ones here. The rows that expect a
// text or a picture track therefore also exercise how subtitle_stream_of sorts codecs.
SubtitleStream stream(const char* codec, const char* language, bool is_default) {
    return subtitle_stream_of(QString::fromLatin1(codec), QString::fromLatin1(language), {},
                              is_default);
}

} // namespace

class TestBurnSubtitles : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void choice_of_value_data();
    void choice_of_value();
    void subtitle_chosen_data();
    void subtitle_chosen();
    void step_stands_after_size_and_before_speed_data();
    void step_stands_after_size_and_before_speed();
    void nothing_burns_where_it_cannot();
    void probe_lists_subtitle_streams_data();
    void probe_lists_subtitle_streams();
    void burned_only_while_a_cue_shows_data();
    void burned_only_while_a_cue_shows();
    void missing_subtitle_fails_that_file_only();
    void long_reverse_does_not_burn();
    void preset_names_no_path_data();
    void preset_names_no_path();

private:
    // Holds the clips and each test's working folder, and removes them all when the test object
    // goes. The paths below stay empty until initTestCase has made their clips.
    QTemporaryDir dir_;
    QString text_clip_;    // an SRT track in chi, titled, default
    QString picture_clip_; // a PGS track
    QString plain_clip_;   // no subtitles
};

void TestBurnSubtitles::initTestCase() {
    // A skip here, in initTestCase, skips the whole class, including the tests that need no tool.
    if (test_support::ffmpeg().isEmpty() || test_support::ffprobe().isEmpty())
        QSKIP("ffmpeg and ffprobe are needed on PATH");
    QVERIFY(dir_.isValid());
    const QString srt = dir_.filePath("cues.srt");
    QVERIFY(write_file(srt, SRT));
    const QString sup = dir_.filePath("bars.sup");
    QVERIFY(write_file(sup, pgs_stream()));
    // Six seconds leave a second of picture after the last cue ends at 5 s. They also give exactly
    // 2 s of output when a test starts at 2 s and plays at double speed.
    const QStringList picture = {"-f", "lavfi", "-i",
                                 QStringLiteral("testsrc=s=%1x%2:r=25:d=6").arg(WIDTH).arg(HEIGHT)};
    text_clip_ = dir_.filePath("text.mkv");
    // A title with a line break and a control character: outside text the probe must tame.
    QVERIFY(run_ffmpeg(picture + QStringList{"-i", srt, "-map", "0", "-map", "1", "-c:v", "libx264",
                                             "-preset", "ultrafast", "-c:s", "srt",
                                             "-metadata:s:s:0", "language=chi", "-metadata:s:s:0",
                                             QStringLiteral("title=中文\n\x01字幕"),
                                             "-disposition:s:0", "default", text_clip_}));
    picture_clip_ = dir_.filePath("picture.mkv");
    QVERIFY(
        run_ffmpeg(picture + QStringList{"-i", sup, "-map", "0", "-map", "1", "-c:v", "libx264",
                                         "-preset", "ultrafast", "-c:s", "copy", picture_clip_}));
    plain_clip_ = dir_.filePath("plain.mp4");
    QVERIFY(
        run_ffmpeg(picture + QStringList{"-c:v", "libx264", "-preset", "ultrafast", plain_clip_}));
}

// Pins how the one text value is read. Track numbers count from 1, so 0 is unusable; language
// codes have three letters and come back in lower case; and a name such as abc.srt is a file even
// without a folder. Track and language stay at 0 and empty for the kinds that don't use them.
void TestBurnSubtitles::choice_of_value_data() {
    using Kind = burn_subtitles::Choice::Kind;
    QTest::addColumn<QString>("value");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("track");
    QTest::addColumn<QString>("language");
    QTest::newRow("opening") << "关闭" << Kind::Off << 0 << "";
    QTest::newRow("off") << "off" << Kind::Off << 0 << "";
    QTest::newRow("auto") << "自动" << Kind::Auto << 0 << "";
    QTest::newRow("auto, cli") << "AUTO" << Kind::Auto << 0 << "";
    QTest::newRow("second") << "2" << Kind::Track << 2 << "";
    QTest::newRow("zero") << "0" << Kind::Unusable << 0 << "";
    QTest::newRow("past any file") << "99999" << Kind::Unusable << 0 << "";
    QTest::newRow("language") << "chi" << Kind::Language << 0 << "chi";
    QTest::newRow("language, upper") << "ENG" << Kind::Language << 0 << "eng";
    QTest::newRow("two letters") << "zh" << Kind::Unusable << 0 << "";
    QTest::newRow("file") << "/a/b.srt" << Kind::File << 0 << "";
    QTest::newRow("file beside") << "abc.srt" << Kind::File << 0 << "";
    QTest::newRow("word") << "english" << Kind::Unusable << 0 << "";
}

void TestBurnSubtitles::choice_of_value() {
    QFETCH(QString, value);
    QFETCH(burn_subtitles::Choice::Kind, kind);
    QFETCH(int, track);
    QFETCH(QString, language);
    const burn_subtitles::Choice choice = burn_subtitles::parse(value);
    QCOMPARE(choice.kind, kind);
    QCOMPARE(choice.track, track);
    QCOMPARE(choice.language, language);
}

// The expected index counts from 0 within the subtitle streams, while the value a user gives
// counts from 1: choosing 3 expects index 2. It is -1 when a file or nothing is chosen.
void TestBurnSubtitles::subtitle_chosen_data() {
    using Kind = burn_subtitles::Source::Kind;
    QTest::addColumn<QList<SubtitleStream>>("streams");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("beside");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("file");
    // Holds two English streams, the picture one first, and a default text stream that isn't the
    // first text stream. Taking the first match would therefore give a wrong answer: eng must give
    // index 1 rather than 0, and 自动 index 2 rather than 1.
    const QList<SubtitleStream> mixed = {stream("hdmv_pgs_subtitle", "eng", false),
                                         stream("subrip", "eng", false), stream("ass", "chi", true),
                                         stream("dvd_subtitle", "jpn", false)};
    const QList<SubtitleStream> pictures = {stream("dvd_subtitle", "fre", false),
                                            stream("hdmv_pgs_subtitle", "ger", true)};
    const QStringList beside = {"/m/clip.srt", "/m/clip.ass"};
    QTest::newRow("auto: the file beside first")
        << mixed << "自动" << beside << Kind::File << -1 << "/m/clip.srt";
    QTest::newRow("auto: the default text")
        << mixed << "自动" << QStringList() << Kind::TextTrack << 2 << "";
    // Being text outweighs being the default: the unmarked text stream at index 1 wins over the
    // default picture stream at index 0.
    QTest::newRow("auto: a default picture after text")
        << QList<SubtitleStream>{stream("dvd_subtitle", "", true), stream("mov_text", "", false)}
        << "自动" << QStringList() << Kind::TextTrack << 1 << "";
    QTest::newRow("auto: pictures, the default")
        << pictures << "自动" << QStringList() << Kind::PictureTrack << 1 << "";
    QTest::newRow("auto: nothing")
        << QList<SubtitleStream>() << "自动" << QStringList() << Kind::None << -1 << "";
    QTest::newRow("number: a picture") << mixed << "1" << beside << Kind::PictureTrack << 0 << "";
    QTest::newRow("number: a text") << mixed << "3" << beside << Kind::TextTrack << 2 << "";
    // A number that matches no stream doesn't fall back on the files beside the input, though two
    // are on offer in this row.
    QTest::newRow("number: past the last") << mixed << "5" << beside << Kind::None << -1 << "";
    QTest::newRow("language: text before pictures")
        << mixed << "eng" << beside << Kind::TextTrack << 1 << "";
    QTest::newRow("language: a picture")
        << mixed << "jpn" << beside << Kind::PictureTrack << 3 << "";
    // ISO 639-2 has two codes for Chinese, chi and zho. The default English track makes sure that
    // the match comes from the language and not from the default mark.
    QTest::newRow("language: its other code")
        << QList<SubtitleStream>{stream("subrip", "eng", true), stream("ass", "zho", false)}
        << "chi" << beside << Kind::TextTrack << 1 << "";
    QTest::newRow("language: the file beside") << mixed << "kor" << QStringList{"/m/clip.kor.srt"}
                                               << Kind::File << -1 << "/m/clip.kor.srt";
    QTest::newRow("language: none") << mixed << "kor" << QStringList() << Kind::None << -1 << "";
    QTest::newRow("off") << mixed << "关闭" << beside << Kind::None << -1 << "";
}

void TestBurnSubtitles::subtitle_chosen() {
    QFETCH(QList<SubtitleStream>, streams);
    QFETCH(QString, value);
    QFETCH(QStringList, beside);
    QFETCH(burn_subtitles::Source::Kind, kind);
    QFETCH(int, index);
    QFETCH(QString, file);
    MediaFacts facts;
    facts.probed = true;
    facts.subtitle_streams = streams;
    const burn_subtitles::Source source =
        burn_subtitles::resolve(burn_subtitles::parse(value), facts, beside);
    QCOMPARE(source.kind, kind);
    QCOMPARE(source.stream, index);
    QCOMPARE(source.file, file);
    // A choice that finds nothing is refused with what is missing, 自动 never.
    const QString refusal =
        burn_subtitles::missing_refusal(value, QStringLiteral("/m/none.mkv"), facts);
    // The refusal is asked for without the list of files beside the input, so its text is only
    // checked in rows where that list is empty too. For 自动 and 关闭 it must be empty whatever was
    // found, since burning nothing is a valid outcome for both.
    const bool chosen = value != QStringLiteral("自动") && value != QStringLiteral("关闭");
    if (chosen && kind == burn_subtitles::Source::Kind::None && beside.isEmpty())
        QVERIFY2(refusal.contains(value), qPrintable(refusal));
    else if (!chosen)
        QVERIFY2(refusal.isEmpty(), qPrintable(refusal));
}

void TestBurnSubtitles::step_stands_after_size_and_before_speed_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("graph_option");
    QTest::addColumn<QString>("step");
    QTest::newRow("text track") << "1"
                                << "-filter_complex"
                                << "subtitles=filename=";
    QTest::newRow("picture track") << "2"
                                   << "-filter_complex"
                                   << "overlay=";
}

// Builds the command without running it and compares positions inside the filter graph. Size comes
// before the subtitle so that the burned text isn't rescaled, and speed comes after it because cue
// times follow the input's clock, not the output's.
void TestBurnSubtitles::step_stands_after_size_and_before_speed() {
    QFETCH(QString, value);
    QFETCH(QString, graph_option);
    QFETCH(QString, step);
    MediaFacts facts = test_support::facts_for(6.0, 1920, 1080, 25.0, 48000, 2);
    facts.subtitle_streams = {stream("subrip", "chi", true), stream("dvd_subtitle", "eng", false)};
    ConvertTask task = test_support::window_task("mp4", [&](ConvertTask& t) {
        t.resolution = QStringLiteral("1280x720");
        t.speed_change = QStringLiteral("2x");
        t.burn_subtitles = value;
        t.trim.start = 2.0;
    });
    const QStringList command =
        build_video_command(task, "ffmpeg", "/in/clip.mkv", "/out/clip.mp4", facts).command;
    // The graph is the argument right after its option, so the option has to be found before at +
    // 1 is read.
    const qsizetype at = command.indexOf(graph_option);
    QVERIFY2(at > 0, qPrintable(command.join(' ')));
    const QString graph = command.at(at + 1);
    const qsizetype scale = graph.indexOf(QLatin1String("scale=1280"));
    const qsizetype burn = graph.indexOf(step);
    const qsizetype speed = graph.indexOf(QLatin1String("setpts=0.5*PTS"));
    // A missing filter gives -1, so only scale needs its own test: burn > scale rules out a
    // missing subtitle step, and speed > burn a missing speed step.
    QVERIFY2(scale >= 0 && burn > scale && speed > burn, qPrintable(graph));
    // The range's start is read from the input itself: only a file read apart from it is
    // shifted.
    QCOMPARE(graph.contains(QLatin1String("setpts=PTS+2.0/TB")), value == QLatin1String("1"));
    // Positions in a text subtitle refer to the input's own picture.
    QCOMPARE(graph.contains(QLatin1String("original_size=1920x1080")), value == QLatin1String("1"));
}

// Covers the cases where the setting must have no effect. A greyed setting is one whose effect
// text isn't empty, and such a setting must not cause a refusal either, even when its value
// couldn't be met.
void TestBurnSubtitles::nothing_burns_where_it_cannot() {
    MediaFacts facts = test_support::facts_for(6.0, 320, 240, 25.0, 48000, 2);
    facts.subtitle_streams = {stream("subrip", "chi", true)};
    // Off (the opening choice): no trace of it in today's command.
    const ConvertTask opening = test_support::window_task("mp4");
    QCOMPARE(opening.burn_subtitles, QStringLiteral("关闭"));
    QVERIFY(!build_video_command(opening, "ffmpeg", "/in/a.mkv", "/out/a.mp4", facts)
                 .command.join(' ')
                 .contains(QLatin1String("subtitles")));
    // A stream copy of the picture and the audio routes: greyed with the reason, no refusal.
    const ConvertTask copy = test_support::window_task("mp4", [](ConvertTask& t) {
        t.video_codec = choice::STREAM_COPY;
        t.burn_subtitles = QStringLiteral("7");
    });
    QVERIFY(!setting_effects(Route::Video, copy).of(QStringLiteral("burn_subtitles")).isEmpty());
    QVERIFY(burn_refusal(Route::Video, copy, "/in/a.mkv", facts).isEmpty());
    QVERIFY(!build_video_command(copy, "ffmpeg", "/in/a.mkv", "/out/a.mp4", facts)
                 .command.join(' ')
                 .contains(QLatin1String("subtitles")));
    // The same task is judged on two routes. With the picture no longer copied, the video route
    // offers the setting and refuses track 7, while the audio route greys it and accepts the task.
    // The difference comes from the route alone.
    ConvertTask audio = copy;
    audio.video_codec = choice::KEEP_CODEC;
    QVERIFY(!setting_effects(Route::ToAudio, audio).of(QStringLiteral("burn_subtitles")).isEmpty());
    QVERIFY(burn_refusal(Route::ToAudio, audio, "/in/a.mkv", facts).isEmpty());
    QVERIFY(setting_effects(Route::Video, audio).of(QStringLiteral("burn_subtitles")).isEmpty());
    QVERIFY(!burn_refusal(Route::Video, audio, "/in/a.mkv", facts).isEmpty());
}

void TestBurnSubtitles::probe_lists_subtitle_streams_data() {
    QTest::addColumn<bool>("helper");
    QTest::newRow("probe helper") << true;
    QTest::newRow("ffprobe") << false;
}

// Runs once with the probe helper and once with an empty helper path, which leaves ffprobe. Both
// must report the same streams, because the choice of track rests on their order, codec and
// language.
void TestBurnSubtitles::probe_lists_subtitle_streams() {
    QFETCH(bool, helper);
    const MediaProber prober(test_support::ffprobe(),
                             helper ? test_support::probe_helper() : QString());
    const MediaFacts text = prober.probe(text_clip_);
    QCOMPARE(text.subtitle_streams.size(), 1);
    const SubtitleStream& srt = text.subtitle_streams.first();
    QCOMPARE(srt.codec, QStringLiteral("subrip"));
    QCOMPARE(srt.language, QStringLiteral("chi"));
    QCOMPARE(srt.title, QStringLiteral("中文字幕")); // the line break and control dropped
    QVERIFY(srt.is_default);
    QVERIFY(srt.is_text);
    const MediaFacts picture = prober.probe(picture_clip_);
    QCOMPARE(picture.subtitle_streams.size(), 1);
    QCOMPARE(picture.subtitle_streams.first().codec, QStringLiteral("hdmv_pgs_subtitle"));
    QVERIFY(!picture.subtitle_streams.first().is_text);
    QVERIFY(prober.probe(plain_clip_).subtitle_streams.isEmpty());
}

void TestBurnSubtitles::burned_only_while_a_cue_shows_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("beside"); // a subtitle file written beside the input, by name
    QTest::newRow("text track") << "text"
                                << "1"
                                << "";
    QTest::newRow("text track by language") << "text"
                                            << "chi"
                                            << "";
    // Every character the option and the graph parsers read, and a decoy named as the
    // unescaped text would be read.
    QTest::newRow("file beside, hostile name") << "plain"
                                               << "自动"
                                               << "x'a:b,c[d]e\\f;g %20";
    QTest::newRow("picture track") << "picture"
                                   << "1"
                                   << "";
}

// Converts the same input twice with the burn setting as the only difference, then compares frames
// at matching times. Any large pixel difference must therefore come from the subtitle.
void TestBurnSubtitles::burned_only_while_a_cue_shows() {
    QFETCH(QString, input);
    QFETCH(QString, choice);
    QFETCH(QString, beside);
    // The X's are replaced by a unique suffix, so each row gets a fresh folder inside dir_, and
    // files from one row can't be picked up as subtitles beside another row's input.
    QTemporaryDir work(dir_.filePath("run-XXXXXX"));
    QString path = input == QLatin1String("text")      ? text_clip_
                   : input == QLatin1String("picture") ? picture_clip_
                                                       : plain_clip_;
    if (!beside.isEmpty()) {
        const QString named = work.filePath(beside + QStringLiteral(".mp4"));
        QVERIFY(QFile::copy(path, named));
        QVERIFY(write_file(work.filePath(beside + QStringLiteral(".srt")), SRT));
        // The decoy's cue lasts the whole 6 s. If the name were cut at its quote, x.srt would be
        // burned and would show at the times where no subtitle may be seen.
        QVERIFY(write_file(work.filePath("x.srt"), "1\n00:00:00,000 --> 00:00:06,000\nDECOY\n"));
        path = named;
    }
    ConverterEngine engine(test_support::ffmpeg(), test_support::ffprobe());
    engine.set_probe_helper(test_support::probe_helper());
    // Separate folders keep the two results apart, since both runs take the same input name and
    // format.
    const auto convert = [&](const QString& burn, const QString& folder) {
        QDir(work.path()).mkpath(folder);
        const ConvertTask task = test_support::window_task("mp4", [&](ConvertTask& t) {
            t.file_path = path;
            t.output_dir = work.filePath(folder);
            t.video_codec = QStringLiteral("H.264");
            t.speed_change = QStringLiteral("2x");
            t.trim.start = 2.0;
            t.burn_subtitles = burn;
        });
        return engine.convert_single(1, task);
    };
    const ConvertResult burned = convert(choice, QStringLiteral("burned"));
    QVERIFY2(burned.success, qPrintable(burned.message));
    const ConvertResult plain = convert(QStringLiteral("关闭"), QStringLiteral("plain"));
    QVERIFY2(plain.success, qPrintable(plain.message));
    // From 2 s at twice the speed: the cue at 4-5 s of the input shows at 1-1.5 s, the one at
    // 1-2 s not at all.
    const struct {
        // Times are in output seconds. An input time t lands at (t - 2) / 2, so the cue from 4 to
        // 5 s covers 1 to 1.5 s. The samples keep about 0.1 s away from both edges, so rounding to
        // a frame can't change the expected answer.
        double at;
        bool shown;
    } times[] = {{0.1, false}, {0.5, false}, {0.9, false}, {1.1, true},
                 {1.25, true}, {1.4, true},  {1.6, false}, {1.9, false}};
    for (const auto& [at, shown] : times) {
        const Difference d =
            difference(grey_frame(burned.output_path, at), grey_frame(plain.output_path, at));
        const QString seen = QStringLiteral("at %1 s: %2 pixels differ from row %3")
                                 .arg(at)
                                 .arg(d.pixels)
                                 .arg(d.top_row);
        // A shown cue must change more than 100 pixels, none of them above row 180, which tells a
        // subtitle at the bottom from a change elsewhere in the picture. A hidden one must change
        // no pixel beyond the tolerance.
        if (shown)
            QVERIFY2(d.pixels > 100 && d.top_row >= HEIGHT * 3 / 4, qPrintable(seen));
        else
            QVERIFY2(d.pixels == 0, qPrintable(seen));
    }
}

void TestBurnSubtitles::missing_subtitle_fails_that_file_only() {
    ConverterEngine engine(test_support::ffmpeg(), test_support::ffprobe());
    QTemporaryDir out(dir_.filePath("out-XXXXXX"));
    const auto convert = [&](const QString& path, const QString& burn) {
        return engine.convert_single(1, test_support::window_task("mp4", [&](ConvertTask& t) {
                                         t.file_path = path;
                                         t.output_dir = out.path();
                                         t.video_codec = QStringLiteral("H.264");
                                         t.burn_subtitles = burn;
                                     }));
    };
    // One row for each way of naming a subtitle: a number past the single track, a language the
    // clip lacks and a file that doesn't exist. The second field is what the failure message must
    // mention, so the user can see which choice wasn't met.
    const struct {
        QString burn;
        QString named;
    } missing[] = {{"2", "第 2 条字幕"}, {"eng", "eng"}, {dir_.filePath("none.srt"), "none.srt"}};
    for (const auto& [burn, named] : missing) {
        const ConvertResult result = convert(text_clip_, burn);
        QVERIFY(!result.success);
        QVERIFY2(result.message.contains(named), qPrintable(result.message));
    }
    // Must come before the successful conversions below, which write into the same folder. Hidden
    // files are listed too, so a leftover partial output would also be caught.
    QVERIFY(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    // The file that has it goes on; 自动 on a file without subtitles burns nothing and goes on.
    QVERIFY(convert(text_clip_, QStringLiteral("1")).success);
    QVERIFY(convert(plain_clip_, QStringLiteral("自动")).success);
}

// Reversed in stretches, the joined picture's times are no longer the subtitle's: refused
// rather than burned at the wrong times. A clip reversed in one run burns.
void TestBurnSubtitles::long_reverse_does_not_burn() {
    // The same reversed task runs under two buffer limits, so the limit alone decides whether the
    // clip is reversed in stretches or in one run.
    QTemporaryDir out(dir_.filePath("reverse-XXXXXX"));
    const auto convert = [&](qint64 buffer) {
        ConverterEngine engine(test_support::ffmpeg(), test_support::ffprobe());
        engine.set_reverse_buffer_limit(buffer);
        return engine.convert_single(1, test_support::window_task("mp4", [&](ConvertTask& t) {
                                         t.file_path = text_clip_;
                                         t.output_dir = out.path();
                                         t.video_codec = QStringLiteral("H.264");
                                         t.reverse = true;
                                         t.burn_subtitles = QStringLiteral("1");
                                     }));
    };
    // 64 * 1024 is 65536, small enough that even this 6 s clip has to be reversed in stretches.
    const ConvertResult stretches = convert(64 * 1024);
    QVERIFY(!stretches.success);
    QVERIFY2(stretches.message.contains(QStringLiteral("烧录字幕")), qPrintable(stretches.message));
    // The cast comes before the shift because shifting a plain int by 32 would overflow; in 64
    // bits it gives 4294967296, ample for one run.
    const ConvertResult one_run = convert(qint64(1) << 32);
    QVERIFY2(one_run.success, qPrintable(one_run.message));
}

// The value 3 is taken and 40 is not, though both are plain numbers: a preset is held to the list
// the window offers, not to everything the parser can read.
void TestBurnSubtitles::preset_names_no_path_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("taken");
    QTest::newRow("off") << "关闭" << true;
    QTest::newRow("auto") << "自动" << true;
    QTest::newRow("offered number") << "3" << true;
    QTest::newRow("offered language") << "jpn" << true;
    QTest::newRow("absolute path") << "/etc/passwd" << false;
    QTest::newRow("path beside") << "../other/film.srt" << false;
    QTest::newRow("a name") << "film.srt" << false;
    QTest::newRow("a number the window lacks") << "40" << false;
    QTest::newRow("junk") << "x;y" << false;
}

// A preset is shared between users: it may name what the window offers, never a file.
void TestBurnSubtitles::preset_names_no_path() {
    QFETCH(QString, value);
    QFETCH(bool, taken);
    // Starts from settings that a preset may hold and changes one of them, so a refusal can only
    // be about the subtitle value. The refusal must name the burn_subtitles key.
    ConvertTask task = preset_settings(window_opening_task());
    task.burn_subtitles = value;
    const QString refusal = preset_refusal(mode::VIDEO_TO_VIDEO, task);
    QVERIFY2(refusal.isEmpty() == taken, qPrintable(refusal));
    if (!taken)
        QVERIFY2(refusal.contains(QLatin1String("burn_subtitles")), qPrintable(refusal));
}

// Makes a main function with a QCoreApplication, so the tests run without a display. The moc
// output is included after it because the Q_OBJECT class is defined in this source file and not in
// a header.
QTEST_GUILESS_MAIN(TestBurnSubtitles)
#include "tst_burn_subtitles.moc"
