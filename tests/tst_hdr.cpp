// HDR inputs (10-bit H.265 tagged PQ or HLG) converted through the engine: tone-mapped to
// 8-bit BT.709 by default, kept 10-bit with their tags where chosen and carried; ffprobe says
// what came out.

#include "core/engine/converter_engine.h"
#include "core/task/choice_texts.h"
#include "test_support.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The first video stream's pixel format and colour tags: "yuv420p bt709/bt709/bt709".
QString picture_of(const QString& path) {
    QProcess probe;
    probe.start(test_support::ffprobe(),
                {"-v", "error", "-select_streams", "v:0", "-show_entries",
                 "stream=pix_fmt,color_transfer,color_primaries,color_space", "-of", "json", path});
    // waitForFinished also returns false when ffprobe could not start or ran past 60 seconds. The
    // text returned then matches no expected value, so the caller's comparison fails and shows it.
    if (!probe.waitForFinished(60000) || probe.exitCode() != 0)
        return QStringLiteral("ffprobe failed");
    // The v:0 selector leaves at most one stream, so the first array entry is the picture. Missing
    // JSON levels turn into empty values instead of errors: a file without video ends as " -/-/-".
    const QJsonObject stream = QJsonDocument::fromJson(probe.readAllStandardOutput())
                                   .object()
                                   .value("streams")
                                   .toArray()
                                   .first()
                                   .toObject();
    // A tag that is absent and one reported as "unknown" both become "-", so an untagged stream
    // has a single spelling in the expected texts.
    const auto tag = [&stream](const char* key) {
        const QString value = stream.value(QLatin1String(key)).toString();
        return value.isEmpty() || value == QLatin1String("unknown") ? QStringLiteral("-") : value;
    };
    // The order is transfer, primaries, matrix, which matters when adding rows: PQ reads
    // "smpte2084/bt2020/bt2020nc".
    return QStringLiteral("%1 %2/%3/%4")
        .arg(stream.value("pix_fmt").toString(), tag("color_transfer"), tag("color_primaries"),
             tag("color_space"));
}

} // namespace

// Makes three small inputs once, then runs a full conversion per row and judges the output file by
// what ffprobe reads from it, not by the command that was built.
class TestHdr : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

private slots:
    // A skip or failure here keeps the conversion rows from running, since they need these clips.
    void initTestCase() {
        if (test_support::ffmpeg().isEmpty() || test_support::ffprobe().isEmpty())
            QSKIP("ffmpeg and ffprobe are needed on PATH");
        QVERIFY(dir_.isValid());
        // PQ and HLG inputs differ in the transfer tag alone; primaries, matrix and the 10-bit
        // pixel format are the same, so a difference in the results comes from the transfer or the
        // container.
        const auto hevc_10_bit = [](const char* transfer) {
            return QStringList{"-c:v", "libx265", "-x265-params", "log-level=none", "-pix_fmt",
                               "yuv420p10le", "-color_primaries", "bt2020", "-color_trc",
                               transfer, "-colorspace", "bt2020nc", "-c:a", "aac"};
        };
        QVERIFY(test_support::make_clip(dir_.filePath("pq.mkv"),
                                        {.extra_output_args = hevc_10_bit("smpte2084")}));
        QVERIFY(test_support::make_clip(dir_.filePath("hlg.mp4"),
                                        {.extra_output_args = hevc_10_bit("arib-std-b67")}));
        // This clip is 10-bit as well but has no colour tags, so bit depth by itself must not
        // cause a file to be treated as HDR.
        QVERIFY(test_support::make_clip(
            dir_.filePath("sdr.mkv"),
            {.extra_output_args = {"-c:v", "libx264", "-pix_fmt", "yuv420p10le", "-c:a", "aac"}}));
        // Proves that the tags reached the file. Without them the PQ rows would be testing an
        // ordinary 10-bit clip.
        QCOMPARE(picture_of(dir_.filePath("pq.mkv")),
                 QStringLiteral("yuv420p10le smpte2084/bt2020/bt2020nc"));
    }

    void conversion_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("codec");
        QTest::addColumn<QString>("hdr");
        QTest::addColumn<QString>("expected");
        const QString to_sdr = choice::HDR_TO_SDR;
        const QString keep = choice::HDR_KEEP;
        const QString sdr = QStringLiteral("yuv420p bt709/bt709/bt709");
        QTest::newRow("PQ to H.264 mp4") << "pq.mkv" << "mp4" << "H.264" << to_sdr << sdr;
        // The codec choice is to keep the source's, but 8-bit BT.709 is expected: copying the
        // 10-bit stream would leave the HLG picture as it was, so the conversion has to encode.
        QTest::newRow("HLG, window defaults") << "hlg.mp4" << "mp4" << choice::KEEP_CODEC << to_sdr
                                              << sdr;
        QTest::newRow("PQ kept in H.265 mkv")
            << "pq.mkv" << "mkv" << "H.265" << keep << "yuv420p10le smpte2084/bt2020/bt2020nc";
        QTest::newRow("HLG kept in H.265 mp4")
            << "hlg.mp4" << "mp4" << "H.265" << keep << "yuv420p10le arib-std-b67/bt2020/bt2020nc";
        // The keep choice yields to the codec here: with H.264 the result is the same as if SDR
        // had been chosen.
        QTest::newRow("keep on H.264: tone-mapped") << "pq.mkv" << "mp4" << "H.264" << keep << sdr;
        // Tone mapping is chosen but the input is not HDR, so the result becomes 8-bit and gains
        // no BT.709 tags.
        QTest::newRow("SDR stays untagged") << "sdr.mkv" << "mp4" << "H.264" << to_sdr
                                            << "yuv420p -/-/-";
        // GIF frames carry no tags: the tone-mapping chain must run in the GIF's filters.
        QTest::newRow("PQ to GIF") << "pq.mkv" << "gif" << choice::KEEP_CODEC << keep
                                   << "bgra -/-/-";
    }

    void conversion() {
        QFETCH(QString, input);
        QFETCH(QString, format);
        QFETCH(QString, codec);
        QFETCH(QString, hdr);
        QFETCH(QString, expected);
        ConvertTask task = test_support::window_task(format, [&](ConvertTask& t) {
            t.video_codec = codec;
            t.hdr = hdr;
        });
        task.file_path = dir_.filePath(input);
        // A folder per row keeps results apart: two rows turn pq.mkv into mp4 and would otherwise
        // aim at the same output folder.
        task.output_dir = dir_.filePath(QStringLiteral("out_%1").arg(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(task.output_dir));
        ConverterEngine engine(test_support::ffmpeg(), test_support::ffprobe());
        // The helper is set before the conversion starts, so that its probing can use it.
        engine.set_probe_helper(test_support::probe_helper());
        const ConvertResult result = engine.convert_single(1, task);
        // On failure the engine's own message is printed, which tells more than a later comparison
        // of an absent file would.
        QVERIFY2(result.success, qPrintable(result.message));
        QCOMPARE(picture_of(result.output_path), expected);
    }
};

QTEST_GUILESS_MAIN(TestHdr)
#include "tst_hdr.moc"
