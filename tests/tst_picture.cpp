// 画面 settings through the pure builders: where each filter stands in the chain, the pixel
// format of 色深, what the interlace check decides from idet's report, and what the window
// greys on each route.

#include "core/checks/task_check.h"
#include "core/commands/command_builder.h"
#include "core/commands/picture_filters.h"
#include "core/task/choice_texts.h"
#include "test_support.h"

#include <QTest>

namespace {

// The baseline input for these tests: a probed 8-bit yuv420p H.264 clip, 25 fps, 10 s, with sound.
// Field order, rotation and the colour fields keep their defaults, so a test sets just the fact it
// is about and compares against an otherwise equal input.
MediaFacts facts_of(int width, int height) {
    MediaFacts facts;
    facts.probed = true;
    facts.has_video = true;
    facts.has_audio = true;
    facts.video_codec = QStringLiteral("h264");
    facts.audio_codec = QStringLiteral("aac");
    facts.width = width;
    facts.height = height;
    facts.frame_rate = 25.0;
    facts.base_frame_rate = 25.0;
    facts.duration = 10.0;
    facts.pixel_format = QStringLiteral("yuv420p");
    facts.bit_depth = 8;
    facts.sample_rate = 48000;
    facts.channels = 2;
    return facts;
}

// The output path takes its extension from the task's own format, so path and format cannot
// disagree. Just the argument list is kept from what the builder returns.
QStringList video_command(const ConvertTask& task, const MediaFacts& facts) {
    return build_video_command(task, "ffmpeg", "/in/a.mp4", "/out/a." + task.output_format, facts)
        .command;
}

// The video filters of a command, in order (-vf, or the video part of -filter_complex).
QStringList video_filters(const QStringList& command) {
    // Splitting at every comma holds as long as no filter has a comma inside its own arguments;
    // such a filter would come back in pieces and upset both the exact comparisons and the
    // positions.
    if (const qsizetype at = command.indexOf(QStringLiteral("-vf")); at >= 0)
        return command.value(at + 1).split(QLatin1Char(','));
    // With a filter graph, the part before the first semicolon is taken as the video chain. The
    // stream labels are stripped because position() matches from the start of an entry:
    // "[0:v]bwdif=..." would not be found as "bwdif=".
    if (const qsizetype at = command.indexOf(QStringLiteral("-filter_complex")); at >= 0) {
        QString video = command.value(at + 1).section(QLatin1Char(';'), 0, 0);
        video.remove(QStringLiteral("[0:v]")).remove(QStringLiteral("[vout]"));
        return video.split(QLatin1Char(','));
    }
    // A command without filters gives an empty list, on which value(0) is an empty string and
    // position() is -1, so callers need no special case.
    return {};
}

// Where the first filter starting with name stands; -1 when none does.
qsizetype position(const QStringList& filters, const QString& name) {
    // The match is a prefix of the whole entry, not a search inside it, which keeps "scale=" from
    // finding "zscale=".
    for (qsizetype i = 0; i < filters.size(); ++i)
        if (filters.at(i).startsWith(name))
            return i;
    return -1;
}

// Gives the value after -pix_fmt, or a word for the two other cases: "none" when the option is
// absent and "twice" when it is repeated. A doubled option therefore fails a comparison even if
// both values are the expected one.
QString pixel_format_of(const QStringList& command) {
    return command.count(QStringLiteral("-pix_fmt")) == 1
               ? command.value(command.indexOf(QStringLiteral("-pix_fmt")) + 1)
           : command.contains(QStringLiteral("-pix_fmt")) ? QStringLiteral("twice")
                                                          : QStringLiteral("none");
}

} // namespace

// Qt Test runs each private slot as a test, and one with a _data partner once per row of that
// table. QFETCH finds a column by its name and type, so renaming or retyping a column means
// changing both slots, and each row must stream its values in column order.
class TestPicture : public QObject {
    Q_OBJECT

private slots:
    // 自动 leaves a progressive or unknown input's command as 关闭 has it; an input probed
    // (or checked) interlaced gets bwdif first, in its field order.
    void deinterlace_follows_the_field_order_data() {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("field_order");
        QTest::addColumn<QString>("expected"); // the first filter; "" when as with 关闭
        QTest::newRow("auto progressive") << choice::AUTO << "progressive"
                                          << "";
        QTest::newRow("auto unknown") << choice::AUTO << ""
                                      << "";
        QTest::newRow("auto top first") << choice::AUTO << "tt"
                                        << "bwdif=mode=send_frame:parity=tff:deint=all";
        QTest::newRow("auto bottom first") << choice::AUTO << "bb"
                                           << "bwdif=mode=send_frame:parity=bff:deint=all";
        // The two letters can differ: the first is the field coded first, the second the field
        // shown first. Parity follows the second, so "tb" gives bff just as "bb" does.
        QTest::newRow("auto top coded, bottom shown")
            << choice::AUTO << "tb"
            << "bwdif=mode=send_frame:parity=bff:deint=all";
        // When forced on without a known interlaced order, parity is left to bwdif. With deint=all
        // it works on every frame, including those not flagged as interlaced, and send_frame gives
        // one frame out per frame in.
        QTest::newRow("on unknown") << choice::ON << ""
                                    << "bwdif=mode=send_frame:parity=auto:deint=all";
        QTest::newRow("on progressive") << choice::ON << "progressive"
                                        << "bwdif=mode=send_frame:parity=auto:deint=all";
        // 关闭 wins even over an input the probe calls interlaced.
        QTest::newRow("off interlaced") << choice::OFF << "tt"
                                        << "";
    }
    void deinterlace_follows_the_field_order() {
        // This local shares its name with the choice:: qualifier used below. That compiles because
        // lookup of a name before :: ignores variables.
        QFETCH(QString, choice);
        QFETCH(QString, field_order);
        QFETCH(QString, expected);
        // Each row must hold both for a codec named outright and for KEEP_CODEC.
        for (const QString& codec : {QStringLiteral("H.264"), choice::KEEP_CODEC}) {
            // Deinterlace is not set here, so the reference is whatever window_task gives by
            // default; the rows with an empty expectation require the same command as that
            // default.
            const ConvertTask off =
                test_support::window_task("mp4", [&](ConvertTask& t) { t.video_codec = codec; });
            ConvertTask task = off;
            task.deinterlace = choice;
            MediaFacts facts = facts_of(720, 576);
            facts.field_order = field_order;
            const QStringList command = video_command(task, facts);
            if (expected.isEmpty()) {
                // The whole command is compared, not just its filters, so a stray option elsewhere
                // would fail too.
                QCOMPARE(command, video_command(off, facts));
            } else {
                // Entry 0 is checked rather than mere presence: bwdif has to see the fields before
                // another filter mixes their lines.
                QCOMPARE(video_filters(command).value(0), expected);
                // The frame rate stays: no rate filter and no -r came with it.
                QCOMPARE(position(video_filters(command), "fps="), -1);
                QVERIFY(!command.contains(QStringLiteral("-r")));
            }
        }
    }

    // Every step in its place: deinterlace, tone map, denoise, turn, mirror, size, rate; the
    // same with a speed change, whose filter graph carries them.
    void filters_keep_their_order_data() {
        QTest::addColumn<QString>("speed");
        QTest::newRow("plain") << "1.0x";
        // A speed change moves the video chain from -vf into -filter_complex, so this row also
        // goes through the second branch of video_filters().
        QTest::newRow("sped up") << "2x";
    }
    void filters_keep_their_order() {
        QFETCH(QString, speed);
        // Every value here differs from the input, so that each step is really needed: 1920x1080
        // against 1280x720, and 25 fps against 30.
        const ConvertTask task = test_support::window_task("mp4", [&](ConvertTask& t) {
            t.video_codec = QStringLiteral("H.264");
            t.deinterlace = choice::ON;
            t.denoise = choice::DENOISE_MEDIUM;
            t.rotate = choice::ROTATE_90;
            t.flip = choice::FLIP_V;
            t.resolution = QStringLiteral("1280x720");
            t.frame_rate = QStringLiteral("30");
            t.speed_change = speed;
        });
        MediaFacts facts = facts_of(1920, 1080);
        // The PQ transfer is what calls for the tone map and with it the zscale step; the task's
        // own hdr setting is left as window_task made it.
        facts.color_transfer = QStringLiteral("smpte2084");
        const QStringList filters = video_filters(video_command(task, facts));
        const QStringList steps = {"bwdif=", "zscale=", "hqdn3d=", "transpose=clock",
                                   "vflip",  "scale=",  "fps="};
        // Starting at -1 makes one test cover both faults: a missing step has position -1, which
        // is not greater than last, and a misplaced one lies at or before the step found
        // previously.
        qsizetype last = -1;
        for (const QString& step : steps) {
            const qsizetype at = position(filters, step);
            QVERIFY2(at > last, qPrintable(step + QStringLiteral(" misplaced in ") +
                                           filters.join(QLatin1Char(','))));
            last = at;
        }
    }

    // A quarter turn stands the picture on its end before the size step: a landscape input
    // turned fits the box upright, as the result will be shown.
    void turned_pictures_fit_the_box_upright_data() {
        QTest::addColumn<QString>("rotate");
        QTest::addColumn<int>("input_rotation");
        QTest::addColumn<QString>("scale");
        QTest::newRow("none") << choice::ROTATE_NONE << 0 << "scale=1280:-2";
        // Turned, 1920x1080 becomes 1080x1920 and the 1280x720 box becomes 720x1280. Width 720
        // then gives height 1280; -2 lets ffmpeg work out the height from the aspect ratio and
        // keep it even.
        QTest::newRow("90") << choice::ROTATE_90 << 0 << "scale=720:-2";
        QTest::newRow("180") << choice::ROTATE_180 << 0 << "scale=1280:-2";
        QTest::newRow("270") << choice::ROTATE_270 << 0 << "scale=720:-2";
        // Stored 1920x1080 with a rotation of 90, the input is shown as 1080x1920. A further
        // quarter turn lays it flat again, so the box stays 1280 wide: the input's rotation and
        // the chosen one count together.
        QTest::newRow("phone upright, turned back") << choice::ROTATE_90 << 90 << "scale=1280:-2";
    }
    void turned_pictures_fit_the_box_upright() {
        QFETCH(QString, rotate);
        QFETCH(int, input_rotation);
        QFETCH(QString, scale);
        MediaFacts facts = facts_of(1920, 1080);
        facts.rotation = input_rotation;
        // The GIF input goes through a builder of its own, which must reach the same size as the
        // video one.
        for (const bool gif_input : {false, true}) {
            ConvertTask task = test_support::window_task("mp4", [&](ConvertTask& t) {
                t.video_codec = QStringLiteral("H.264");
                t.resolution = QStringLiteral("1280x720");
                t.rotate = rotate;
            });
            const QStringList command =
                gif_input
                    ? build_gif_to_video_command(task, "ffmpeg", "/in/a.gif", "/out/a.mp4", facts)
                    : video_command(task, facts);
            const QStringList filters = video_filters(command);
            QVERIFY2(filters.contains(scale), qPrintable(filters.join(QLatin1Char(','))));
            // A half turn has no transpose but is made of hflip and vflip, hence the two accepted
            // names.
            if (rotate != choice::ROTATE_NONE)
                QVERIFY(position(filters, "transpose") >= 0 || position(filters, "hflip") >= 0);
        }
    }

    // The turn and mirror filters of each choice, the mirror after the turn.
    void turn_filters_data() {
        QTest::addColumn<QString>("rotate");
        QTest::addColumn<QString>("flip");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("none") << choice::ROTATE_NONE << choice::FLIP_NONE << QStringList{};
        QTest::newRow("90") << choice::ROTATE_90 << choice::FLIP_NONE
                            << QStringList{"transpose=clock"};
        // Mirroring both ways equals turning by 180 degrees, so no transpose is needed.
        QTest::newRow("180") << choice::ROTATE_180 << choice::FLIP_NONE
                             << QStringList{"hflip", "vflip"};
        QTest::newRow("270") << choice::ROTATE_270 << choice::FLIP_NONE
                             << QStringList{"transpose=cclock"};
        QTest::newRow("h") << choice::ROTATE_NONE << choice::FLIP_H << QStringList{"hflip"};
        QTest::newRow("90 then v")
            << choice::ROTATE_90 << choice::FLIP_V << QStringList{"transpose=clock", "vflip"};
        // Texts that match no choice add no filter, so they do not reach the filter string.
        QTest::newRow("unknown texts") << "45"
                                       << "both" << QStringList{};
    }
    void turn_filters() {
        QFETCH(QString, rotate);
        QFETCH(QString, flip);
        QFETCH(QStringList, expected);
        ConvertTask task;
        task.rotate = rotate;
        task.flip = flip;
        QCOMPARE(picture::turn_filters(task), expected);
    }

    // 色深: 10 bits where the encoder and container hold them, 同输入 following the input, and
    // the HDR setting's own 10 bits never doubled or undone.
    void bit_depth_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("codec");
        QTest::addColumn<QString>("depth");
        QTest::addColumn<QString>("input_format");
        QTest::addColumn<QString>("hdr");
        QTest::addColumn<QString>("expected");
        const QString p8 = "yuv420p", p10 = "yuv420p10le";
        QTest::newRow("h265 mp4 10") << "mp4"
                                     << "H.265" << choice::DEPTH_10 << p8 << "" << p10;
        // "none" means that no -pix_fmt is written: the input already has the 8 bits asked for.
        QTest::newRow("h265 mp4 8") << "mp4"
                                    << "H.265" << choice::DEPTH_8 << p8 << ""
                                    << "none";
        // Here 8 bits must be written out, since the input would otherwise bring its 10 bits
        // along.
        QTest::newRow("h265 8 of a 10-bit input") << "mp4"
                                                  << "H.265" << choice::DEPTH_8 << p10 << "" << p8;
        QTest::newRow("vp9 webm same of 10-bit")
            << "webm"
            << "VP9" << choice::DEPTH_SOURCE << p10 << "" << p10;
        QTest::newRow("vp9 webm same of 8-bit") << "webm"
                                                << "VP9" << choice::DEPTH_SOURCE << p8 << ""
                                                << "none";
        QTest::newRow("av1 mkv 10") << "mkv"
                                    << "AV1" << choice::DEPTH_10 << p8 << "" << p10;
        QTest::newRow("h264 refuses 10") << "mp4"
                                         << "H.264" << choice::DEPTH_10 << p8 << ""
                                         << "none";
        // The container counts as well as the encoder: H.265 gets 10 bits in mp4 but not in avi.
        QTest::newRow("h265 avi refuses 10") << "avi"
                                             << "H.265" << choice::DEPTH_10 << p8 << ""
                                             << "none";
        // Keeping HDR outranks the 8-bit choice.
        QTest::newRow("kept HDR stays 10 with 8")
            << "mkv"
            << "H.265" << choice::DEPTH_8 << p10 << choice::HDR_KEEP << p10;
        // Both settings ask for 10 bits here; pixel_format_of() would answer "twice" if each added
        // its own option.
        QTest::newRow("kept HDR with 10 once")
            << "mkv"
            << "H.265" << choice::DEPTH_10 << p10 << choice::HDR_KEEP << p10;
        QTest::newRow("tone-mapped HDR at 10")
            << "mkv"
            << "H.265" << choice::DEPTH_10 << p10 << choice::HDR_TO_SDR << p10;
    }
    void bit_depth() {
        QFETCH(QString, format);
        QFETCH(QString, codec);
        QFETCH(QString, depth);
        QFETCH(QString, input_format);
        QFETCH(QString, hdr);
        QFETCH(QString, expected);
        const ConvertTask task = test_support::window_task(format, [&](ConvertTask& t) {
            t.video_codec = codec;
            t.bit_depth = depth;
            // Rows with an empty hdr keep window_task's setting and, further down, get no HDR
            // colour facts, so a 10-bit input alone is not taken for HDR.
            if (!hdr.isEmpty())
                t.hdr = hdr;
        });
        MediaFacts facts = facts_of(640, 360);
        facts.pixel_format = input_format;
        // Derived from the same text as the pixel format, so the two facts cannot contradict each
        // other within a row.
        facts.bit_depth = depth_of_pixel_format(input_format);
        if (!hdr.isEmpty()) {
            facts.color_transfer = QStringLiteral("smpte2084");
            facts.color_primaries = QStringLiteral("bt2020");
            facts.color_space = QStringLiteral("bt2020nc");
        }
        QCOMPARE(pixel_format_of(video_command(task, facts)), expected);
    }

    // The GIF: the deinterlace before the rate drops fields, denoise and turn after the tone
    // map and before the width, the palette last.
    void gif_chain() {
        // Unlike the video chain, where fps= comes last, the GIF chain has it second, so the later
        // and costlier filters see fewer frames. It must still follow bwdif, which needs the
        // frames with both their fields.
        ConvertTask task = test_support::window_task("gif", [](ConvertTask& t) {
            t.deinterlace = choice::AUTO;
            t.denoise = choice::DENOISE_LIGHT;
            t.rotate = choice::ROTATE_270;
            t.flip = choice::FLIP_H;
        });
        MediaFacts facts = facts_of(720, 576);
        facts.field_order = QStringLiteral("bb");
        facts.color_transfer = QStringLiteral("arib-std-b67");
        const QStringList command =
            build_gif_command(task, "ffmpeg", "/in/a.mp4", "/out/a.gif", facts);
        const QStringList filters = video_filters(command);
        qsizetype last = -1;
        // The first entry is spelled out as far as the parity, so this also proves that "bb"
        // reached the GIF builder as bff.
        for (const QString step : {"bwdif=mode=send_frame:parity=bff", "fps=", "zscale=", "hqdn3d=",
                                   "transpose=cclock", "hflip", "scale=", "split[frames]"}) {
            const qsizetype at = position(filters, step);
            QVERIFY2(at > last, qPrintable(step + QStringLiteral(" misplaced in ") +
                                           filters.join(QLatin1Char(','))));
            last = at;
        }
        // Nothing chosen: the GIF command of a progressive input as it was.
        ConvertTask plain = test_support::window_task("gif");
        ConvertTask automatic = plain;
        automatic.deinterlace = choice::AUTO;
        // The HLG transfer set above stays, so both commands are built for the same HDR input and
        // differ in the deinterlace setting alone.
        facts.field_order = QStringLiteral("progressive");
        QCOMPARE(build_gif_command(automatic, "ffmpeg", "/in/a.mp4", "/out/a.gif", facts),
                 build_gif_command(plain, "ffmpeg", "/in/a.mp4", "/out/a.gif", facts));
    }

    // Each denoise choice one fixed filter in the chain; 关闭 none.
    void denoise_filters_data() {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("filter");
        QTest::newRow("off") << choice::OFF << "";
        QTest::newRow("light") << choice::DENOISE_LIGHT << "hqdn3d=4:3:6:4.5";
        QTest::newRow("medium") << choice::DENOISE_MEDIUM << "hqdn3d=8:6:12:9";
        // The strongest choice is a different filter, not a higher hqdn3d setting, which is why
        // the 关闭 case below looks for both names.
        QTest::newRow("strong") << choice::DENOISE_STRONG << "nlmeans=s=3:p=5:r=9";
    }
    void denoise_filters() {
        QFETCH(QString, choice);
        QFETCH(QString, filter);
        const ConvertTask task = test_support::window_task("mkv", [&](ConvertTask& t) {
            t.video_codec = QStringLiteral("VP9");
            t.denoise = choice;
        });
        // The small SDR input brings no deinterlace or tone map, so the denoise filter can be
        // expected as entry 0.
        const QStringList filters = video_filters(video_command(task, facts_of(640, 360)));
        if (filter.isEmpty())
            QVERIFY(position(filters, "hqdn3d") < 0 && position(filters, "nlmeans") < 0);
        else
            QCOMPARE(filters.value(0), filter);
    }

    // What idet's closing report says about the sample.
    void field_order_from_check_data() {
        QTest::addColumn<QString>("report");
        QTest::addColumn<QString>("expected");
        // The single-frame line always carries 1 for every count, as a decoy: a parser reading it
        // instead of the multi-frame line would see a tie and miss the expected order.
        const auto line = [](int tff, int bff, int progressive, int undetermined) {
            return QStringLiteral("[Parsed_idet_0 @ 0x1] Single frame detection: TFF: 1 BFF: 1 "
                                  "Progressive: 1 Undetermined: 1\n"
                                  "[Parsed_idet_0 @ 0x1] Multi frame detection: TFF: %1 BFF: %2 "
                                  "Progressive: %3 Undetermined: %4\n")
                .arg(tff)
                .arg(bff)
                .arg(progressive)
                .arg(undetermined);
        };
        QTest::newRow("top first") << line(100, 2, 5, 13) << "tt";
        QTest::newRow("bottom first") << line(3, 90, 20, 7) << "bb";
        QTest::newRow("progressive") << line(4, 1, 110, 5) << "progressive";
        // TFF leads progressive by 6 to 0, yet just 8 of the 120 frames were called interlaced and
        // 112 stayed undecided. That is too little to deinterlace on.
        QTest::newRow("too few decided") << line(6, 2, 0, 112) << "progressive";
        // The + binds tighter than <<, so the two reports are joined into one text first. The
        // earlier one says top first and must be overruled.
        QTest::newRow("the last report counts")
            << line(100, 0, 0, 0) + line(0, 0, 120, 0) << "progressive";
        // An empty result means that nothing was learnt, which is kept apart from a finding of
        // "progressive".
        QTest::newRow("no report") << "Conversion failed!\n"
                                   << "";
    }
    void field_order_from_check() {
        QFETCH(QString, report);
        QFETCH(QString, expected);
        QCOMPARE(picture::field_order_from_check(report), expected);
    }

    // When the engine runs the check: 自动 on a decoded picture the probe does not call
    // interlaced; and what the check decodes.
    void interlace_check() {
        ConvertTask task = test_support::window_task("mp4", [](ConvertTask& t) {
            t.video_codec = QStringLiteral("H.264");
            t.deinterlace = choice::AUTO;
        });
        MediaFacts facts = facts_of(720, 576);
        QVERIFY(picture::needs_interlace_check(Route::Video, task, facts));
        QVERIFY(picture::needs_interlace_check(Route::ToGif, task, facts));
        facts.field_order = QStringLiteral("progressive");
        // A "progressive" from the probe does not settle the matter, and the check still runs; an
        // interlaced order such as "tt" below does settle it.
        QVERIFY(picture::needs_interlace_check(Route::Video, task, facts));
        facts.field_order = QStringLiteral("tt");
        QVERIFY(!picture::needs_interlace_check(Route::Video, task, facts));
        // Cleared again so that the refusals that follow come from the route, codec or setting and
        // not from a known field order.
        facts.field_order.clear();
        QVERIFY(!picture::needs_interlace_check(Route::ToAudio, task, facts));
        QVERIFY(!picture::needs_interlace_check(Route::GifToVideo, task, facts));
        ConvertTask copied = task;
        copied.video_codec = choice::STREAM_COPY;
        // A copied stream is not decoded, so no filter could act on what the check finds.
        QVERIFY(!picture::needs_interlace_check(Route::Video, copied, facts));
        ConvertTask on = task;
        on.deinterlace = choice::ON;
        // 开启 deinterlaces whatever the check would say.
        QVERIFY(!picture::needs_interlace_check(Route::Video, on, facts));
        MediaFacts unread;
        QVERIFY(!picture::needs_interlace_check(Route::Video, task, unread));

        // A quarter into the range, 120 frames of the first picture, nothing written.
        task.trim.start = 2.0;
        // The range is 2 to 6, so 4 seconds long; a quarter of that is 1 second, which puts the
        // start of the sample at 3.0.
        task.trim.end = 6.0;
        const QStringList command =
            picture::interlace_check_command("ffmpeg", "/in/-odd name.mp4", task, facts);
        // If an option were missing, indexOf would give -1 and value(0) the program name, so the
        // comparison fails instead of reading out of range.
        QCOMPARE(command.value(command.indexOf("-ss") + 1), QStringLiteral("3.0"));
        // Space and dash stay within one argument, with no quoting added.
        QCOMPARE(command.value(command.indexOf("-i") + 1), QStringLiteral("/in/-odd name.mp4"));
        QCOMPARE(command.value(command.indexOf("-frames:v") + 1), QStringLiteral("120"));
        QCOMPARE(command.value(command.indexOf("-vf") + 1), QStringLiteral("idet"));
        QCOMPARE(command.mid(command.size() - 3), (QStringList{"-f", "null", "-"}));
    }

    // The window greys each setting with the reason where it changes nothing.
    void greyed_where_nothing_changes_data() {
        // The route travels as an int, a type Qt Test already knows how to store in a column, and
        // is cast back to Route before use.
        QTest::addColumn<int>("route");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("codec");
        QTest::addColumn<QStringList>("greyed");
        const QStringList all = {"rotate", "flip", "deinterlace", "denoise", "bit_depth"};
        QTest::newRow("audio") << int(Route::ToAudio) << "mp3" << choice::KEEP_CODEC << all;
        QTest::newRow("stream copy") << int(Route::Video) << "mkv" << choice::STREAM_COPY << all;
        QTest::newRow("swf") << int(Route::Video) << "swf"
                             << "H.264" << all;
        QTest::newRow("gif") << int(Route::ToGif) << "gif" << choice::KEEP_CODEC
                             << QStringList{"bit_depth"};
        // A GIF input has no deinterlacing to offer, in line with needs_interlace_check() refusing
        // that route.
        QTest::newRow("gif input") << int(Route::GifToVideo) << "mp4"
                                   << "H.265" << QStringList{"deinterlace", "bit_depth"};
        QTest::newRow("h264") << int(Route::Video) << "mp4"
                              << "H.264" << QStringList{"bit_depth"};
        QTest::newRow("h265 mp4") << int(Route::Video) << "mp4"
                                  << "H.265" << QStringList{};
        QTest::newRow("vp9 webm") << int(Route::Video) << "webm"
                                  << "VP9" << QStringList{};
        // Matches the bit_depth rows: where 10 bits are refused, the setting is greyed.
        QTest::newRow("h265 avi") << int(Route::Video) << "avi"
                                  << "H.265" << QStringList{"bit_depth"};
    }
    void greyed_where_nothing_changes() {
        QFETCH(int, route);
        QFETCH(QString, format);
        QFETCH(QString, codec);
        QFETCH(QStringList, greyed);
        const ConvertTask task =
            test_support::window_task(format, [&](ConvertTask& t) { t.video_codec = codec; });
        const SettingEffects effects = setting_effects(Route(route), task);
        // effects.of() gives the reason, empty when the setting is active. Comparing with !=
        // checks both directions: a greyed key must have a reason, and any other key must have
        // none.
        for (const QString key : {"rotate", "flip", "deinterlace", "denoise", "bit_depth"})
            QVERIFY2(effects.of(key).isEmpty() != greyed.contains(key),
                     qPrintable(key + QStringLiteral(": ") + effects.of(key)));
    }

    // A field order from outside reaches a filter only as one of ffprobe's names.
    void field_order_tag_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kept");
        QTest::newRow("tt") << "tt"
                            << "tt";
        QTest::newRow("progressive") << "progressive"
                                     << "progressive";
        QTest::newRow("unknown") << "unknown"
                                 << "";
        // The text begins with a valid name but carries filter syntax after it. The whole text
        // must match, so the result is empty and not "tt".
        QTest::newRow("injection") << "tt:deint=0,drawtext"
                                   << "";
        QTest::newRow("upper") << "TT"
                               << "";
    }
    void field_order_tag() {
        QFETCH(QString, name);
        QFETCH(QString, kept);
        // The leading :: is needed because the plain name would find this test slot instead of the
        // free function.
        QCOMPARE(::field_order_tag(name), kept);
    }
};

// The guiless main creates a QCoreApplication, so the tests need no display. The .moc include
// after it is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestPicture)
#include "tst_picture.moc"
