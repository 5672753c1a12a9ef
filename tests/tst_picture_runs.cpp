// 画面 settings through the engine on real tiny clips: an interlaced clip deinterlaced by 自动
// (the check finds it, idet finds the result progressive), a progressive clip's command left
// as it was, a phone clip turned and mirrored after its own rotation (sizes and where a marked
// corner ends up), a denoised and a 10-bit result.

#include "core/engine/converter_engine.h"
#include "core/engine/planned_command.h"
#include "core/task/choice_texts.h"
#include "test_support.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString run_error_text(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    process.waitForFinished(120000);
    return QString::fromUtf8(process.readAllStandardError());
}

// idet's multi-frame counts over a whole file: {interlaced (TFF + BFF), progressive}.
std::pair<int, int> idet_counts(const QString& path) {
    const QString said =
        run_error_text(test_support::ffmpeg(), {"-hide_banner", "-nostdin", "-i", path, "-vf",
                                                "idet", "-an", "-f", "null", "-"});
    static const QRegularExpression counts(QStringLiteral(
        "Multi frame detection: TFF:\\s*(\\d+)\\s+BFF:\\s*(\\d+)\\s+Progressive:\\s*(\\d+)"));
    const QRegularExpressionMatch m = counts.match(said);
    if (!m.hasMatch())
        return {-1, -1};
    return {m.captured(1).toInt() + m.captured(2).toInt(), m.captured(3).toInt()};
}

QString stream_value(const QString& path, const QString& entry) {
    QProcess probe;
    probe.start(test_support::ffprobe(), {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                          "stream=" + entry, "-of", "csv=p=0", path});
    probe.waitForFinished(60000);
    return QString::fromUtf8(probe.readAllStandardOutput()).trimmed();
}

// Which corner of the first frame (as a player shows it) holds the red mark: "tl", "tr", "bl",
// "br", or "" when none or more than one does.
QString red_corner(const QString& path, QSize size) {
    QProcess decode;
    decode.start(test_support::ffmpeg(), {"-v", "error", "-i", path, "-frames:v", "1", "-f",
                                          "rawvideo", "-pix_fmt", "rgb24", "-"});
    decode.waitForFinished(60000);
    const QByteArray rgb = decode.readAllStandardOutput();
    if (rgb.size() != qsizetype(size.width()) * size.height() * 3)
        return QStringLiteral("bad frame");
    const auto red_at = [&](int x, int y) {
        const qsizetype at = (qsizetype(y) * size.width() + x) * 3;
        return uchar(rgb.at(at)) > 160 && uchar(rgb.at(at + 2)) < 100;
    };
    const int inset = 4;
    const QList<std::pair<QString, QPoint>> corners = {
        {"tl", {inset, inset}},
        {"tr", {size.width() - 1 - inset, inset}},
        {"bl", {inset, size.height() - 1 - inset}},
        {"br", {size.width() - 1 - inset, size.height() - 1 - inset}}};
    QStringList found;
    for (const auto& [name, point] : corners)
        if (red_at(point.x(), point.y()))
            found << name;
    return found.size() == 1 ? found.first() : QString();
}

// Where a corner goes when the picture turns a quarter clockwise, and when it is mirrored.
QString turned_clockwise(const QString& corner) {
    static const QHash<QString, QString> to = {
        {"tl", "tr"}, {"tr", "br"}, {"br", "bl"}, {"bl", "tl"}};
    return to.value(corner);
}
QString mirrored(const QString& corner, bool horizontal) {
    QString c = corner;
    if (horizontal)
        c[1] = c.at(1) == QLatin1Char('l') ? QLatin1Char('r') : QLatin1Char('l');
    else
        c[0] = c.at(0) == QLatin1Char('t') ? QLatin1Char('b') : QLatin1Char('t');
    return c;
}

} // namespace

class TestPictureRuns : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    ConvertResult convert(const QString& input, const QString& format,
                          const test_support::TaskChange& change) {
        ConvertTask task = test_support::window_task(format, change);
        task.file_path = dir_.filePath(input);
        task.output_dir = dir_.filePath(QStringLiteral("out_%1_%2")
                                            .arg(QString::fromLatin1(QTest::currentTestFunction()),
                                                 QString::fromLatin1(QTest::currentDataTag())));
        QDir().mkpath(task.output_dir);
        ConverterEngine engine(test_support::ffmpeg(), test_support::ffprobe());
        engine.set_probe_helper(test_support::probe_helper());
        return engine.convert_single(1, task);
    }

private slots:
    void initTestCase() {
        if (test_support::ffmpeg().isEmpty() || test_support::ffprobe().isEmpty())
            QSKIP("ffmpeg and ffprobe are needed on PATH");
        QVERIFY(dir_.isValid());
        // Interlaced: 50 pictures a second woven into 25 frames of two fields, stored in MPEG-4
        // Part 2, whose stream does not say it is interlaced. testsrc2's moving shapes, as
        // testsrc's one-pixel pattern combs again in any deinterlacer that looks across frames.
        QProcess make;
        make.start(test_support::ffmpeg(),
                   {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=320x240:rate=50", "-t",
                    "2", "-vf", "tinterlace=interleave_top", "-c:v", "mpeg4", "-q:v", "2",
                    dir_.filePath("woven.mp4")});
        QVERIFY(make.waitForFinished(60000) && make.exitCode() == 0);
        QVERIFY(test_support::make_clip(dir_.filePath("progressive.mp4"),
                                        {.seconds = 2.0,
                                         .audio = false,
                                         .size = "160x120",
                                         .rate = 25,
                                         .extra_output_args = {"-c:v", "mpeg4", "-q:v", "2"}}));
        // A phone clip: a blue picture stored 96x64 with a red top-left corner, and a display
        // rotation a player applies.
        make.start(test_support::ffmpeg(),
                   {"-v", "error", "-y", "-f", "lavfi", "-i", "color=c=blue:size=96x64:rate=10",
                    "-t", "1", "-vf", "drawbox=x=0:y=0:w=24:h=24:color=red:t=fill", "-c:v",
                    "libx264", "-pix_fmt", "yuv420p", dir_.filePath("stored.mp4")});
        QVERIFY(make.waitForFinished(60000) && make.exitCode() == 0);
        make.start(test_support::ffmpeg(),
                   {"-v", "error", "-y", "-i", dir_.filePath("stored.mp4"), "-c", "copy",
                    "-metadata:s:v:0", "rotate=90", dir_.filePath("phone.mp4")});
        QVERIFY(make.waitForFinished(60000) && make.exitCode() == 0);
    }

    // 自动: the probe says nothing of the woven clip, the check finds it interlaced and the
    // result is progressive, at the same frame rate; the combing idet counts falls.
    void automatic_deinterlace() {
        const std::pair<int, int> before = idet_counts(dir_.filePath("woven.mp4"));
        QVERIFY2(before.first > before.second, "the made clip is not interlaced");
        for (const QString& format : {QStringLiteral("mp4"), QStringLiteral("gif")}) {
            const ConvertResult result = convert("woven.mp4", format, [](ConvertTask& t) {
                t.video_codec = QStringLiteral("H.264");
                t.deinterlace = choice::AUTO;
                t.gif_width = 0;
                t.gif_fps = QStringLiteral("20");
            });
            QVERIFY2(result.success, qPrintable(result.message));
            if (format == QLatin1String("gif"))
                continue; // the GIF's rate halves the frames; it only has to convert
            const std::pair<int, int> after = idet_counts(result.output_path);
            QVERIFY2(after.second > 3 * after.first,
                     qPrintable(QStringLiteral("interlaced %1, progressive %2")
                                    .arg(after.first)
                                    .arg(after.second)));
            QCOMPARE(stream_value(result.output_path, "avg_frame_rate"), QStringLiteral("25/1"));
        }
    }

    // 自动 on a progressive clip: the check runs and finds it progressive, and the command is
    // the one 关闭 gives; 开启 deinterlaces it anyway.
    void progressive_left_alone() {
        ConverterEngine engine(test_support::ffmpeg(), test_support::ffprobe());
        engine.set_probe_helper(test_support::probe_helper());
        ConvertTask off = test_support::window_task(
            "mp4", [](ConvertTask& t) { t.video_codec = QStringLiteral("H.264"); });
        off.file_path = dir_.filePath("progressive.mp4");
        ConvertTask automatic = off;
        automatic.deinterlace = choice::AUTO;
        ConvertTask on = off;
        on.deinterlace = choice::ON;
        const PlannedCommand plain = plan_command(engine, off);
        QCOMPARE(plan_command(engine, automatic).shell_line(), plain.shell_line());
        QVERIFY(plan_command(engine, on).shell_line().contains(QStringLiteral("bwdif")));
        // The woven clip's dry run deinterlaces it, in the field order the check found.
        automatic.file_path = dir_.filePath("woven.mp4");
        QVERIFY(plan_command(engine, automatic)
                    .shell_line()
                    .contains(QStringLiteral("bwdif=mode=send_frame:parity=tff")));
        // Facts without the check (the window's copy): the check is shown first.
        const PlannedCommand shown =
            plan_command(engine, automatic, engine._probe_media(automatic.file_path));
        QVERIFY(shown.interlace_checked_first);
        QVERIFY(shown.before.value(0).contains(QStringLiteral("idet")));
    }

    // The phone clip shown upright as before, then turned and mirrored: its size and where
    // the red corner went, against the result without a turn.
    void turned_phone_clip_data() {
        QTest::addColumn<QString>("rotate");
        QTest::addColumn<QString>("flip");
        QTest::addColumn<int>("quarters");   // clockwise quarter turns
        QTest::addColumn<QString>("mirror"); // "", "h", "v"
        QTest::newRow("90") << choice::ROTATE_90 << choice::FLIP_NONE << 1 << "";
        QTest::newRow("180") << choice::ROTATE_180 << choice::FLIP_NONE << 2 << "";
        QTest::newRow("270") << choice::ROTATE_270 << choice::FLIP_NONE << 3 << "";
        QTest::newRow("h") << choice::ROTATE_NONE << choice::FLIP_H << 0 << "h";
        QTest::newRow("v") << choice::ROTATE_NONE << choice::FLIP_V << 0 << "v";
        QTest::newRow("90 h") << choice::ROTATE_90 << choice::FLIP_H << 1 << "h";
    }
    void turned_phone_clip() {
        QFETCH(QString, rotate);
        QFETCH(QString, flip);
        QFETCH(int, quarters);
        QFETCH(QString, mirror);
        const ConvertResult upright = convert(
            "phone.mp4", "mp4", [](ConvertTask& t) { t.video_codec = QStringLiteral("H.264"); });
        QVERIFY2(upright.success, qPrintable(upright.message));
        const QSize shown = test_support::probe_size(upright.output_path);
        QCOMPARE(shown, QSize(64, 96)); // stood upright by the input's own rotation, as today
        const QString corner = red_corner(upright.output_path, shown);
        QVERIFY(!corner.isEmpty());

        const ConvertResult result = convert("phone.mp4", "mp4", [&](ConvertTask& t) {
            t.video_codec = QStringLiteral("H.264");
            t.rotate = rotate;
            t.flip = flip;
        });
        QVERIFY2(result.success, qPrintable(result.message));
        const QSize size = test_support::probe_size(result.output_path);
        QCOMPARE(size, quarters % 2 ? shown.transposed() : shown);
        QString expected = corner;
        for (int i = 0; i < quarters; ++i)
            expected = turned_clockwise(expected);
        if (!mirror.isEmpty())
            expected = mirrored(expected, mirror == QLatin1String("h"));
        QCOMPARE(red_corner(result.output_path, size), expected);
    }

    // A denoised result and the bit depth of each 色深 choice, as ffprobe reads them.
    void denoise_and_depth_data() {
        QTest::addColumn<QString>("codec");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("depth");
        QTest::addColumn<QString>("denoise");
        QTest::addColumn<QString>("pixel_format");
        QTest::newRow("h264 denoised")
            << "H.264"
            << "mp4" << choice::DEPTH_8 << choice::DENOISE_STRONG << "yuv420p";
        QTest::newRow("h265 10") << "H.265"
                                 << "mp4" << choice::DEPTH_10 << choice::OFF << "yuv420p10le";
        QTest::newRow("vp9 same of 8")
            << "VP9"
            << "webm" << choice::DEPTH_SOURCE << choice::OFF << "yuv420p";
        QTest::newRow("av1 10 denoised")
            << "AV1"
            << "mkv" << choice::DEPTH_10 << choice::DENOISE_LIGHT << "yuv420p10le";
    }
    void denoise_and_depth() {
        QFETCH(QString, codec);
        QFETCH(QString, format);
        QFETCH(QString, depth);
        QFETCH(QString, denoise);
        QFETCH(QString, pixel_format);
        const ConvertResult result = convert("progressive.mp4", format, [&](ConvertTask& t) {
            t.video_codec = codec;
            t.bit_depth = depth;
            t.denoise = denoise;
        });
        QVERIFY2(result.success, qPrintable(result.message));
        QCOMPARE(stream_value(result.output_path, "pix_fmt"), pixel_format);
        QCOMPARE(test_support::probe_size(result.output_path), QSize(160, 120));
    }
};

QTEST_GUILESS_MAIN(TestPictureRuns)
#include "tst_picture_runs.moc"
