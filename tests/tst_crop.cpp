// 裁剪: the typed rectangle's checks, the decision from cropdetect's findings, the filter's
// place in the commands, and the automatic crop measured on real clips made with ffmpeg.
#include "core/checks/task_check.h"
#include "core/commands/command_builder.h"
#include "core/commands/crop.h"
#include "core/commands/route.h"
#include "core/engine/converter_engine.h"
#include "core/engine/crop_detection.h"
#include "core/engine/planned_command.h"
#include "core/task/choice_texts.h"
#include "test_support.h"

#include <QTemporaryDir>
#include <QtTest>

using crop::Rect;
using OptionalRect = std::optional<Rect>;
// Follows a crop from typed text or measured boxes to the finished file. The early tests feed
// fixed texts and boxes to the parsing, frame, sampling and decision functions; the middle ones
// build command lines and look at where the crop lands in the -vf chain; the last two make clips
// with ffmpeg, measure them, and convert one. Rectangles are written width:height:x:y throughout.
// An empty OptionalRect means that no crop was found, and registering that type lets the data rows
// carry it.
Q_DECLARE_METATYPE(OptionalRect)

namespace {

// Size and pixel format are the facts these tests vary; everything else is fixed. Rotation is not
// a parameter, so a test that needs it sets it on the returned facts.
MediaFacts picture(int width, int height, const QString& pixel_format = "yuv420p") {
    MediaFacts facts = test_support::facts_for(10.0, width, height, 25.0, 48000, 2);
    facts.pixel_format = pixel_format;
    return facts;
}

// cropdetect's printout for one frame's box, as the sample command reads it.
QString printout(int x1, int x2, int y1, int y2) {
    // With w and h held at 0, the expected sizes can only come from the four edges.
    return QStringLiteral("frame:2    pts:2       pts_time:0.08\n"
                          "lavfi.cropdetect.x1=%1\nlavfi.cropdetect.x2=%2\n"
                          "lavfi.cropdetect.y1=%3\nlavfi.cropdetect.y2=%4\n"
                          "lavfi.cropdetect.w=0\nlavfi.cropdetect.h=0\n")
        .arg(x1)
        .arg(x2)
        .arg(y1)
        .arg(y2);
}

// The value after option in command, or "".
QString after(const QStringList& command, const QString& option) {
    // The first occurrence counts. The bounds check covers both a missing option, where indexOf
    // gives -1, and an option standing last with no value after it.
    const qsizetype at = command.indexOf(option);
    return at >= 0 && at + 1 < command.size() ? command.at(at + 1) : QString();
}

// Makes a clip with ffmpeg from a lavfi filter graph ending in [v]; the test fails otherwise.
bool make_graph_clip(const QString& path, const QString& graph, const QStringList& inputs) {
    // "-v error" keeps the log down to real errors, so the warning printed on failure shows the
    // cause and not the banner.
    QStringList args{"-v", "error", "-y"};
    for (const QString& input : inputs)
        args << QStringList{"-f", "lavfi", "-i", input};
    // A keyframe every 5 frames: the samples start at keyframes, so they find the scenes they
    // are taken in.
    args << QStringList{"-filter_complex", graph, "-map", "[v]", "-c:v", "libx264", "-preset",
                        "ultrafast", "-g", "5", "-pix_fmt", "yuv420p", path};
    QProcess process;
    // The arguments go as a list without a shell, so the brackets and semicolons of the graph need
    // no quoting.
    process.start(test_support::ffmpeg(), args);
    // waitForFinished is also false when ffmpeg could not be started, so a missing program fails
    // here as a 60 s timeout does.
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        qWarning() << process.readAllStandardError();
        return false;
    }
    return true;
}

} // namespace

// Qt Test runs a slot once for each row added by the slot of the same name ending in _data, and
// QFETCH reads the row's columns by name and type. A column renamed in one of the two must be
// renamed in the other.
class TestCrop : public QObject {
    Q_OBJECT

private slots:
    void typed_rectangles_data();
    void typed_rectangles();
    void rectangles_on_a_frame_data();
    void rectangles_on_a_frame();
    void sample_boxes();
    void decisions_data();
    void decisions();
    void samples_spread_past_the_start();
    void off_leaves_commands_unchanged();
    void crop_before_tone_map_and_size();
    void gif_keeps_the_crop();
    void copy_and_audio_routes_ignore_it();
    void automatic_crop_on_real_clips_data();
    void automatic_crop_on_real_clips();
    void dry_run_and_conversion_fit_the_cropped_picture();
};

// An empty "normal" marks a row that must be refused; "reason" is then looked for inside the
// message, so the rest of the wording may change.
void TestCrop::typed_rectangles_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("normal"); // as kept, "" when refused
    QTest::addColumn<QString>("reason"); // a part of the refusal
    QTest::newRow("plain") << "1920:800:0:140"
                           << "1920:800:0:140"
                           << "";
    // Spaces around the numbers are accepted but not kept: " 640 : 360 :2: 4 " becomes
    // "640:360:2:4".
    QTest::newRow("spaces") << " 640 : 360 :2: 4 "
                            << "640:360:2:4"
                            << "";
    // The height of 360 is even, so only the width of 641 can cause this refusal.
    QTest::newRow("odd width") << "641:360:0:0"
                               << ""
                               << "偶数";
    QTest::newRow("odd height") << "640:361:0:0"
                                << ""
                                << "偶数";
    // 8 is even, so the row passes the even-number rule and must be stopped by the minimum side,
    // which the message names as 16.
    QTest::newRow("too small") << "8:8:0:0"
                               << ""
                               << "16";
    QTest::newRow("three numbers") << "640:360:0"
                                   << ""
                                   << "宽:高:X:Y";
    // A minus sign counts as bad form, so the message shows the expected pattern and not one about
    // the frame.
    QTest::newRow("negative") << "640:360:-2:0"
                              << ""
                              << "宽:高:X:Y";
    // A comma separates filters in ffmpeg. Were the tail accepted after four good numbers, it
    // would enter the -vf chain as a second filter, so the whole text has to match.
    QTest::newRow("filter syntax") << "640:360:0:0,drawtext=x"
                                   << ""
                                   << "宽:高:X:Y";
    // With a custom crop chosen, empty text is an error and does not mean "no crop".
    QTest::newRow("empty") << ""
                           << ""
                           << "宽:高:X:Y";
}

void TestCrop::typed_rectangles() {
    QFETCH(QString, text);
    QFETCH(QString, normal);
    QFETCH(QString, reason);
    const QString refusal = crop::text_refusal(text);
    if (normal.isEmpty()) {
        QVERIFY2(refusal.contains(reason), qPrintable(refusal));
    } else {
        // A failed QVERIFY2 leaves the function, so the parse result below is dereferenced only
        // once the text is known to be accepted.
        QVERIFY2(refusal.isEmpty(), qPrintable(refusal));
        QCOMPARE(crop::parse(text)->text(), normal);
    }
    // The conversion refuses what the check refuses, before anything runs.
    ConvertTask task = test_support::window_task("mp4");
    task.file_path = "/in/a.mp4";
    task.crop = choice::CUSTOM;
    task.crop_area = text;
    // Only the presence of a refusal is compared. The other settings of the task must therefore be
    // valid, or the accepted rows would fail for an unrelated reason.
    QCOMPARE(task_refusal(task).isEmpty(), normal.isEmpty() ? false : true);
}

// All rows are held against a stored frame of 640x360; the rotation column decides which way up
// that frame is shown.
void TestCrop::rectangles_on_a_frame_data() {
    QTest::addColumn<QString>("area");
    QTest::addColumn<QString>("pixel_format");
    QTest::addColumn<int>("rotation");
    QTest::addColumn<QString>("reason"); // "" when it fits
    // 0 + 640 = 640 and 44 + 272 = 316, both within 640x360.
    QTest::newRow("inside") << "640:272:0:44"
                            << "yuv420p" << 0 << "";
    // The limits are inclusive: a rectangle that ends exactly on the frame's edges still fits.
    QTest::newRow("whole frame") << "640:360:0:0"
                                 << "yuv420p" << 0 << "";
    // 2 + 640 = 642, two pixels past the width of 640. The offset is even, so the evenness rule
    // cannot be what refuses it.
    QTest::newRow("past the right") << "640:272:2:44"
                                    << "yuv420p" << 0 << "超出了画面";
    // 90 + 272 = 362, two pixels past the height of 360.
    QTest::newRow("past the bottom") << "640:272:0:90"
                                     << "yuv420p" << 0 << "超出了画面";
    // In 4:2:0 one colour sample covers 2x2 pixels, so a crop cannot begin at an odd column or row
    // without splitting one.
    QTest::newRow("odd offset 4:2:0") << "320:200:1:0"
                                      << "yuv420p" << 0 << "X 和 Y 须为偶数";
    // 4:4:4 has a colour sample for every pixel, so odd offsets are allowed. The same X of 1 is
    // refused in the row above.
    QTest::newRow("odd offset 4:4:4") << "320:200:1:3"
                                      << "yuv444p" << 0 << "";
    // Turned by 90 degrees, 640x360 is shown as 360x640, and 20 + 600 = 620 fits its height. The
    // rectangle is given in the picture as shown.
    QTest::newRow("upright phone") << "360:600:0:20"
                                   << "yuv420p" << 90 << "";
    // This would fit the stored 640x360, but the upright picture is only 360 wide.
    QTest::newRow("upright phone, stored way") << "600:360:0:0"
                                               << "yuv420p" << 90 << "超出了画面";
}

void TestCrop::rectangles_on_a_frame() {
    QFETCH(QString, area);
    QFETCH(QString, pixel_format);
    QFETCH(int, rotation);
    QFETCH(QString, reason);
    MediaFacts facts = picture(640, 360, pixel_format);
    facts.rotation = rotation;
    // The parse result is dereferenced unchecked, so every area in the rows has to be well formed;
    // badly formed text belongs in typed_rectangles.
    const QString refusal = crop::frame_refusal(*crop::parse(area), facts);
    if (reason.isEmpty())
        QVERIFY2(refusal.isEmpty(), qPrintable(refusal));
    else
        QVERIFY2(refusal.contains(reason), qPrintable(refusal));
    ConvertTask task = test_support::window_task("mp4");
    task.crop = choice::CUSTOM;
    task.crop_area = area;
    // The check on a whole task must hand on the very same message as the check on the bare
    // rectangle, or an empty one where the rectangle fits.
    QCOMPARE(crop_refusal(Route::Video, task, facts), refusal);
}

// The edges are inclusive, so a side is last - first + 1: 639 - 0 + 1 = 640 wide and 315 - 44 + 1
// = 272 high.
void TestCrop::sample_boxes() {
    // The last frame's box counts: cropdetect gathers the frames' boxes without a reset.
    QCOMPARE(crop::sample_box(printout(10, 20, 10, 20) + printout(0, 639, 44, 315)),
             OptionalRect(Rect{640, 272, 0, 44}));
    // Here x1 lies past x2 and y1 past y2. Such a box encloses nothing, and the result is empty
    // instead of a rectangle with a negative size.
    QCOMPARE(crop::sample_box(printout(639, 0, 359, 0)), OptionalRect()); // all black
    QCOMPARE(crop::sample_box(QString()), OptionalRect());
}

// The rows are judged on a 1920x1080 frame. Each box is what one sample saw, and nullopt stands
// for a sample in which nothing was seen.
void TestCrop::decisions_data() {
    QTest::addColumn<QList<OptionalRect>>("boxes");
    QTest::addColumn<OptionalRect>("expected");
    // 140 + 800 + 140 = 1080: bars above and below, full width.
    const Rect film{1920, 800, 0, 140};
    const Rect dark{1200, 500, 360, 300}; // a dark scene: only its bright middle is seen
    QTest::newRow("bars everywhere") << QList<OptionalRect>{film, film, film} << OptionalRect(film);
    QTest::newRow("dark scene keeps the picture")
        << QList<OptionalRect>{film, dark, film} << OptionalRect(film);
    QTest::newRow("black samples ignored")
        << QList<OptionalRect>{std::nullopt, film, std::nullopt} << OptionalRect(film);
    QTest::newRow("all black") << QList<OptionalRect>{std::nullopt, std::nullopt} << OptionalRect();
    // Together the boxes span x 100 to 1800 and y 300 to 800, which reaches no side of the frame,
    // so there is no sign of real bars.
    QTest::newRow("only dark scenes that disagree")
        << QList<OptionalRect>{Rect{800, 400, 100, 300}, Rect{800, 400, 1000, 400}}
        << OptionalRect();
    // Agreement alone is not enough: the two boxes are equal, but they leave a margin on all four
    // sides.
    QTest::newRow("a bright thing in the dark")
        << QList<OptionalRect>{dark, dark, std::nullopt} << OptionalRect();
    // 240 + 1440 + 240 = 1920 at full height. A single sample is enough when its box spans the
    // frame one way.
    QTest::newRow("bars beside the picture")
        << QList<OptionalRect>{Rect{1440, 1080, 240, 0}} << OptionalRect(Rect{1440, 1080, 240, 0});
    // One sample that fills the frame outweighs the film box, since cropping to the bars would cut
    // into that scene.
    QTest::newRow("no bars") << QList<OptionalRect>{Rect{1920, 1080, 0, 0}, film} << OptionalRect();
    // The outermost edges win: top 39 and bottom 39 + 1002 = 1041. Grown to even numbers that is
    // 38 to 1042, a height of 1004.
    QTest::newRow("wider scene widens the crop")
        << QList<OptionalRect>{film, Rect{1920, 1000, 0, 40}, Rect{1920, 1002, 0, 39}}
        << OptionalRect(Rect{1920, 1004, 0, 38});
    // Odd edges grow outwards to even offsets and sides.
    QTest::newRow("odd edges") << QList<OptionalRect>{Rect{1915, 797, 3, 141}}
                               << OptionalRect(Rect{1916, 798, 2, 140});
    // The second box runs from 1 to 1919 and from 141 to 939, inside the film box, so the result
    // stays the film box.
    QTest::newRow("within a few pixels")
        << QList<OptionalRect>{film, Rect{1918, 798, 1, 141}} << OptionalRect(film);
}

void TestCrop::decisions() {
    QFETCH(QList<OptionalRect>, boxes);
    QFETCH(OptionalRect, expected);
    QCOMPARE(crop::decide(boxes, 1920, 1080), expected);
}

void TestCrop::samples_spread_past_the_start() {
    const QList<double> times = crop::sample_times(10.0, 60.0);
    QCOMPARE(times.size(), crop::SAMPLES);
    // The 60 s divide into SAMPLES equal shares, and the first sample must lie beyond a quarter of
    // the first share, clear of the range's opening moments.
    QVERIFY(times.first() > 10.0 + 60.0 / crop::SAMPLES / 4);
    // The range ends at 10 + 60 = 70 s, and no frame is left to read there, so the last sample
    // must come before it.
    QVERIFY(times.last() < 70.0);
    // With a length of 0 there is nothing to spread over: one sample at the start is expected, not
    // SAMPLES equal ones.
    QCOMPARE(crop::sample_times(0.0, 0.0), QList<double>{0.0});
    // A file name that looks like an option reaches ffmpeg as a path.
    QVERIFY(crop::sample_command("ffmpeg", "-x.mp4", 1.0)
                .contains(QFileInfo("-x.mp4").absoluteFilePath()));
}

void TestCrop::off_leaves_commands_unchanged() {
    const MediaFacts facts = picture(640, 360);
    for (const QString format : {"mp4", "gif", "mkv"}) {
        ConvertTask task = test_support::window_task(format);
        task.file_path = "/in/a.mp4";
        const QStringList before =
            build_command(task, "ffmpeg", task.file_path, "/out/b." + format, facts).built.command;
        task.crop = choice::CROP_AUTO; // undecided: the builder is handed no rectangle
        // An automatic crop that has not been measured must not alter a single argument.
        QCOMPARE(
            build_command(task, "ffmpeg", task.file_path, "/out/b." + format, facts).built.command,
            before);
        // Equality alone would also hold if both commands carried a crop, so its absence is
        // checked separately.
        QVERIFY(!before.join(' ').contains("crop="));
    }
}

void TestCrop::crop_before_tone_map_and_size() {
    MediaFacts facts = picture(1920, 1080, "yuv420p10le");
    // PQ transfer with BT.2020 colours marks the source as HDR, which brings the tone mapping into
    // the chain for an H.264 output.
    facts.color_transfer = "smpte2084";
    facts.color_primaries = "bt2020";
    facts.color_space = "bt2020nc";
    ConvertTask task = test_support::window_task("mp4");
    task.file_path = "/in/a.mkv";
    task.video_codec = "H.264";
    task.resolution = "1280x720";
    task.crop = choice::CUSTOM;
    task.crop_area = "1920:800:0:140";
    const QString vf = after(
        build_command(task, "ffmpeg", task.file_path, "/out/b.mp4", facts).built.command, "-vf");
    // The rectangle is measured in source pixels, so the crop has to come before anything that
    // changes the size.
    QVERIFY2(vf.startsWith("crop=1920:800:0:140,zscale"), qPrintable(vf));
    // 1280x720 holds the cropped 2.4:1 picture by its width.
    QVERIFY2(vf.contains("scale=1280:-2") || vf.contains("scale=1280:534"), qPrintable(vf));
    // "zscale=" contains "scale=" too, so the resize is looked for from the end of the chain; a
    // search from the front would stop at the zscale step.
    QVERIFY(vf.indexOf("crop=") < vf.indexOf("tonemap") &&
            vf.indexOf("tonemap") < vf.lastIndexOf("scale="));
}

void TestCrop::gif_keeps_the_crop() {
    ConvertTask task = test_support::window_task("gif");
    task.file_path = "/in/a.mp4";
    task.crop = choice::CUSTOM;
    task.crop_area = "640:272:0:44";
    const QString vf =
        after(build_command(task, "ffmpeg", task.file_path, "/out/b.gif", picture(640, 360))
                  .built.command,
              "-vf");
    // fps may precede the crop because it drops or repeats frames without moving pixels; the scale
    // may not.
    QVERIFY2(vf.startsWith("fps=10,crop=640:272:0:44,scale="), qPrintable(vf));
    // An empty text means there is nothing to report about the setting: the crop takes effect on
    // this route.
    QVERIFY(setting_effects(Route::ToGif, task).of("crop").isEmpty());
}

void TestCrop::copy_and_audio_routes_ignore_it() {
    ConvertTask task = test_support::window_task("mp4");
    task.file_path = "/in/a.mp4";
    task.video_codec = choice::STREAM_COPY;
    task.crop = choice::CUSTOM;
    task.crop_area = "640:272:0:44";
    // Copied streams are not decoded, so no filter can run on them. The typed rectangle is valid,
    // which leaves the copy as the reason it is left out.
    QVERIFY(!build_command(task, "ffmpeg", task.file_path, "/out/b.mp4", picture(640, 360))
                 .built.command.join(' ')
                 .contains("crop"));
    // The setting is dropped without failing the conversion, so an effect text has to be there to
    // tell the user.
    QVERIFY(!setting_effects(Route::Video, task).of("crop").isEmpty());
    QVERIFY(!crops(Route::Video, task));
    task.output_format = "mp3";
    QVERIFY(!setting_effects(Route::ToAudio, task).of("crop").isEmpty());
    QVERIFY(!crops(Route::ToAudio, task));
}

void TestCrop::automatic_crop_on_real_clips_data() {
    QTest::addColumn<QString>("graph");
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<OptionalRect>("picture"); // nullopt: the full frame kept
    // testsrc 320x136 padded to 320x180: bars of 22 px above and below.
    const QString bars = "pad=320:180:0:22";
    // Input 3, 1.5 s of full-frame black, plays first; then come 9 s of padded film whose middle
    // third is dark except for a white box. Neither the black nor the white box may decide the
    // crop, which must be the film's 320x136 at y 22.
    QTest::newRow("bars, dark scene in the middle, black title")
        << "[1]drawbox=x=110:y=40:w=100:h=50:color=white:t=fill[dark];"
           "[0][dark][2]concat=n=3[film];[film]" +
               bars + "[padded];[3][padded]concat=n=2[v]"
        << QStringList{"testsrc=size=320x136:rate=25:duration=3",
                       "color=c=0x080808:size=320x136:rate=25:duration=3",
                       "testsrc=size=320x136:rate=25:duration=3",
                       "color=black:size=320x180:rate=25:duration=1.5"}
        << OptionalRect(Rect{320, 136, 0, 22});
    // The null filter changes nothing; it is there to give the output the [v] label that
    // make_graph_clip maps.
    QTest::newRow("no bars") << "[0]null[v]"
                             << QStringList{"testsrc=size=320x180:rate=25:duration=4"}
                             << OptionalRect();
    // The 40x30 white box is the only bright part, and the frame must not be cropped down to it.
    QTest::newRow("dark only") << "[0]drawbox=x=60:y=50:w=40:h=30:color=white:t=fill[v]"
                               << QStringList{"color=c=0x080808:size=320x180:rate=25:duration=4"}
                               << OptionalRect();
}

void TestCrop::automatic_crop_on_real_clips() {
    QFETCH(QString, graph);
    QFETCH(QStringList, inputs);
    // Inside this function the name means the expected rectangle and hides the helper called
    // picture.
    QFETCH(OptionalRect, picture);
    QTemporaryDir dir;
    const QString clip = dir.filePath("clip.mp4");
    QVERIFY(make_graph_clip(clip, graph, inputs));
    ConverterEngine engine(test_support::ffmpeg(), test_support::ffprobe());
    const MediaFacts facts = engine._probe_media(clip);
    QVERIFY(facts.probed);
    // An empty TrimRange leaves the whole clip to be sampled.
    const CropDetection found = detect_crop(test_support::ffmpeg(), clip, facts, TrimRange{});
    // Checked before the rectangle, so that "no crop" cannot pass merely because samples could not
    // be read.
    QCOMPARE(found.samples, crop::SAMPLES);
    QCOMPARE(found.rect.has_value(), picture.has_value());
    if (!picture)
        return;
    // Within 2 px of the picture, and never into it.
    const Rect got = *found.rect;
    // The found rectangle must enclose the expected one: for the bars row its top is at most 22
    // and its bottom at least 158.
    QVERIFY2(got.x <= picture->x && got.y <= picture->y &&
                 got.x + got.width >= picture->x + picture->width &&
                 got.y + got.height >= picture->y + picture->height,
             qPrintable(got.text()));
    // The other bound: at most 2 px larger on each side length, and offsets no more than 2 px
    // away.
    QVERIFY2(picture->width - got.width >= -2 && picture->height - got.height >= -2 &&
                 std::abs(picture->x - got.x) <= 2 && std::abs(picture->y - got.y) <= 2,
             qPrintable(got.text()));
    QVERIFY(got.width % 2 == 0 && got.height % 2 == 0 && got.x % 2 == 0 && got.y % 2 == 0);
}

void TestCrop::dry_run_and_conversion_fit_the_cropped_picture() {
    QTemporaryDir dir;
    const QString clip = dir.filePath("bars.mp4");
    QVERIFY(make_graph_clip(clip, "[0]pad=320:180:0:22[v]",
                            {"testsrc=size=320x136:rate=25:duration=2"}));
    ConverterEngine engine(test_support::ffmpeg(), test_support::ffprobe());
    ConvertTask task = test_support::window_task("mp4", [](ConvertTask& t) {
        t.video_codec = "H.264";
        t.resolution = "160x120";
        t.crop = choice::CROP_AUTO;
    });
    task.file_path = clip;
    task.output_dir = dir.path();
    // The dry run measures as the conversion does.
    const PlannedCommand planned = plan_command(engine, task);
    // Unlike the test above, this allows no tolerance: 22 + 136 + 22 = 180, and the measured crop
    // has to be exact.
    QVERIFY2(after(planned.command, "-vf").startsWith("crop=320:136:0:22,scale="),
             qPrintable(planned.shell_line()));
    const ConvertResult result = engine.convert_single(1, task);
    QVERIFY2(result.success, qPrintable(result.message));
    // 160x120 holds the cropped 320x136 by its width: 160x68, not the padded frame's 160x90.
    QCOMPARE(test_support::probe_size(result.output_path), QSize(160, 68));
}

QTEST_GUILESS_MAIN(TestCrop)
#include "tst_crop.moc"
