// The container table against the real ffmpeg: every codec it lists for a container muxes and
// decodes again, and every codec it leaves out is refused by the muxer or does not decode from
// the result (VP9 in MPEG-TS muxes, but the result has no picture a player can find).

#include "core/commands/containers.h"
#include "test_support.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <vector>

namespace {

const QStringList VIDEO_CONTAINERS = {"mp4",  "asf", "avi", "f4v", "flv", "m2t",
                                      "m2ts", "m4v", "mkv", "mov", "mts", "mxf",
                                      "ogv",  "ts",  "vob", "wmv", "wtv", "webm"};
// The encoders behind the window's codec items, and those the engine falls back to. AV1 is
// measured with libaom, the encoder of pictures under SVT-AV1's 64 pixels (the source here).
const QStringList VIDEO_ENCODERS = {"libx264",    "libx265",   "libvpx",    "libvpx-vp9", "mpeg4",
                                    "mpeg2video", "libtheora", "libaom-av1"};
const QStringList AUDIO_ENCODERS = {"aac",       "libmp3lame", "libopus", "libvorbis", "flac",
                                    "pcm_s16le", "ac3",        "mp2",     "wmav2"};

struct Job {
    QString label;
    QStringList args; // the output path last
    QString stream;   // what the result must decode: "v" or "a"
    bool expected_ok;
};

// Whether the stream decodes from the result without a single error line.
bool decodes(const QString& path, const QString& stream) {
    QProcess decode;
    decode.start(test_support::ffmpeg(),
                 {"-v", "error", "-i", path, "-map", "0:" + stream, "-f", "null", "-"});
    if (!decode.waitForFinished(60000)) {
        decode.kill();
        decode.waitForFinished();
        return false;
    }
    return decode.exitStatus() == QProcess::NormalExit && decode.exitCode() == 0 &&
           decode.readAllStandardError().trimmed().isEmpty();
}

// Runs the encodes three at a time; returns the labels whose outcome differs from the table.
QStringList mismatches(const std::vector<Job>& jobs) {
    QStringList wrong;
    constexpr size_t AT_ONCE = 3;
    for (size_t start = 0; start < jobs.size(); start += AT_ONCE) {
        std::vector<std::unique_ptr<QProcess>> running;
        for (size_t i = start; i < std::min(jobs.size(), start + AT_ONCE); ++i) {
            running.push_back(std::make_unique<QProcess>());
            running.back()->start(test_support::ffmpeg(), jobs[i].args);
        }
        for (size_t i = 0; i < running.size(); ++i) {
            QProcess& p = *running[i];
            const bool finished = p.waitForFinished(60000);
            if (!finished) {
                p.kill();
                p.waitForFinished();
            }
            const Job& job = jobs[start + i];
            const bool muxed =
                finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
            const bool ok = muxed && decodes(job.args.last(), job.stream);
            if (ok != job.expected_ok)
                wrong << QStringLiteral("%1: ffmpeg %2, table %3")
                             .arg(job.label,
                                  ok      ? "muxes and decodes it"
                                  : muxed ? "muxes it, but it does not decode"
                                          : "refuses it",
                                  job.expected_ok ? "holds it" : "does not");
        }
    }
    return wrong;
}

} // namespace

class TestContainers : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void video_codecs_per_container();
    void audio_codecs_per_container();
    void mxf_rates();
    void wtv_sound_decodes_data();
    void wtv_sound_decodes();
    void nearest_accepted_rate_data();
    void nearest_accepted_rate();

private:
    QTemporaryDir dir_;
    QString source_;
    QString out(const QString& name) const { return dir_.filePath(name); }
};

void TestContainers::initTestCase() {
    if (test_support::ffmpeg().isEmpty())
        QSKIP("ffmpeg is needed on PATH");
    QVERIFY(dir_.isValid());
    // Raw frames and PCM at 25 fps and 48 kHz: nothing in the source limits the containers.
    source_ = dir_.filePath("source.nut");
    // A second of 160x120: enough frames and picture for an encoder's reordered (B-) frames,
    // which some containers mux but do not keep in order.
    QVERIFY(test_support::make_clip(source_, {1.0,
                                              true,
                                              "160x120",
                                              25,
                                              {"-c:v", "rawvideo", "-pix_fmt", "yuv420p", "-c:a",
                                               "pcm_s16le", "-ar", "48000"}}));
}

void TestContainers::video_codecs_per_container() {
    std::vector<Job> jobs;
    for (const QString& format : VIDEO_CONTAINERS)
        for (const QString& encoder : VIDEO_ENCODERS)
            jobs.push_back(
                {format + " " + encoder,
                 QStringList{"-y", "-v", "quiet", "-threads", "1", "-i", source_, "-an", "-c:v",
                             encoder} +
                     // The engine writes H.264 into MXF and VOB without B-frames (effort.cpp).
                     ((format == "mxf" || format == "vob") && encoder == "libx264"
                          ? QStringList{"-bf", "0"}
                          : QStringList{}) +
                     QStringList{"-frames:v", "25",
                                 out(QStringLiteral("v_%1.%2").arg(encoder, format))},
                 "v",
                 holds_video(format, codec_of_encoder(encoder))});
    const QStringList wrong = mismatches(jobs);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join('\n')));
}

void TestContainers::audio_codecs_per_container() {
    std::vector<Job> jobs;
    for (const QString& format : VIDEO_CONTAINERS) {
        const Container* container = container_of(format);
        QVERIFY2(container, qPrintable(format));
        // Audio alone, except where the muxer wants a picture first (mxf).
        const QStringList picture = format == QLatin1String("mxf")
                                        ? QStringList{"-c:v", container->video_encoder}
                                        : QStringList{"-vn"};
        for (const QString& encoder : AUDIO_ENCODERS)
            jobs.push_back({format + " " + encoder,
                            QStringList{"-y", "-v", "quiet", "-threads", "1", "-i", source_} +
                                picture +
                                QStringList{"-c:a", encoder, "-t", "1",
                                            out(QStringLiteral("a_%1.%2").arg(encoder, format))},
                            "a", holds_audio(format, codec_of_encoder(encoder))});
        // The fallback the engine uses when a kept stream does not fit must fit itself.
        QVERIFY2(holds_audio(format, codec_of_encoder(container->audio_options.value(1))),
                 qPrintable(format));
        QVERIFY2(holds_video(format, codec_of_encoder(container->video_encoder)),
                 qPrintable(format));
    }
    const QStringList wrong = mismatches(jobs);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join('\n')));
}

void TestContainers::mxf_rates() {
    const Container* mxf = container_of("mxf");
    QVERIFY(mxf && !mxf->frame_rates.isEmpty());
    std::vector<Job> jobs;
    for (const double rate : {10.0, 15.0, 20.0, 24000.0 / 1001, 24.0, 25.0, 30000.0 / 1001, 30.0,
                              50.0, 60000.0 / 1001, 60.0}) {
        const QString text = QString::number(rate, 'f', 6);
        jobs.push_back({"mxf at " + text + " fps",
                        {"-y", "-v", "quiet", "-i", source_, "-an", "-r", text, "-c:v",
                         "mpeg2video", "-frames:v", "3", out("rate.mxf")},
                        "v",
                        qAbs(fitting_frame_rate(*mxf, rate) - rate) < 0.001});
    }
    for (const int rate : {22050, 44100, 48000})
        jobs.push_back({QStringLiteral("mxf audio at %1 Hz").arg(rate),
                        {"-y", "-v", "quiet", "-i", source_, "-c:v", "mpeg2video", "-c:a",
                         "pcm_s16le", "-ar", QString::number(rate), out("audio.mxf")},
                        "a",
                        mxf->sample_rates.contains(rate)});
    // One at a time: they share an output name.
    for (const Job& job : jobs) {
        const QStringList wrong = mismatches({job});
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join('\n')));
    }
}

void TestContainers::wtv_sound_decodes_data() {
    QTest::addColumn<QString>("encoder");
    for (const char* encoder : {"aac", "ac3", "libmp3lame", "mp2", "pcm_s16le", "wmav2"})
        QTest::newRow(encoder) << QString::fromLatin1(encoder);
}

// AAC muxes into WTV, but a second of it no longer decodes (a fifth of a second still does):
// the table leaves it out for that. What the table holds decodes again.
void TestContainers::wtv_sound_decodes() {
    QFETCH(QString, encoder);
    const QString path = out(QStringLiteral("sound_%1.wtv").arg(encoder));
    QProcess make;
    make.start(test_support::ffmpeg(), {"-y", "-v", "error", "-f", "lavfi", "-i",
                                        "sine=sample_rate=48000:duration=1", "-c:a", encoder, path});
    QVERIFY(make.waitForFinished(60000));
    QCOMPARE(make.exitCode(), 0);
    QProcess decode;
    decode.start(test_support::ffmpeg(), {"-v", "error", "-i", path, "-f", "null", "-"});
    QVERIFY(decode.waitForFinished(60000));
    const QString errors = QString::fromUtf8(decode.readAllStandardError()).trimmed();
    const bool decodes = decode.exitCode() == 0 && errors.isEmpty();
    QVERIFY2(decodes == holds_audio("wtv", codec_of_encoder(encoder)), qPrintable(errors));
}

void TestContainers::nearest_accepted_rate_data() {
    QTest::addColumn<double>("wanted");
    QTest::addColumn<QString>("fitted");
    QTest::newRow("15 fps clip") << 15.0 << "24000/1001";
    QTest::newRow("10 fps GIF") << 10.0 << "24000/1001";
    QTest::newRow("NTSC film stays") << 24000.0 / 1001 << "24000/1001";
    QTest::newRow("25 stays") << 25.0 << "25";
    QTest::newRow("29.97 stays") << 29.97 << "30000/1001";
    QTest::newRow("45 to 50") << 45.0 << "50";
    QTest::newRow("120 to 60") << 120.0 << "60";
    QTest::newRow("59.94 stays") << 59.94 << "60000/1001";
}

void TestContainers::nearest_accepted_rate() {
    QFETCH(double, wanted);
    QFETCH(QString, fitted);
    QCOMPARE(frame_rate_text(fitting_frame_rate(*container_of("mxf"), wanted)), fitted);
}

QTEST_GUILESS_MAIN(TestContainers)
#include "tst_containers.moc"
