// The media probe helper: its facts against ffprobe's on real media, paths that must stay
// file names, a helper that hangs or crashes (restarted for the next file), cancellation,
// probes from three threads at once, and no helper left after the engine.
#include "core/engine/converter_engine.h"
#include "core/probing/media_prober.h"
#include "core/probing/probe_client.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <thread>
#include <vector>

namespace {

QString describe(const MediaFacts& f) {
    return QStringLiteral("probed=%1 duration=%2 video=%3:%4 %5x%6 @%7 audio=%8:%9 %10 Hz %11 ch")
        .arg(f.probed)
        .arg(f.duration, 0, 'f', 3)
        .arg(f.has_video)
        .arg(f.video_codec)
        .arg(f.width)
        .arg(f.height)
        .arg(f.frame_rate, 0, 'f', 4)
        .arg(f.has_audio)
        .arg(f.audio_codec)
        .arg(f.sample_rate)
        .arg(f.channels) +
           QStringLiteral(" colour=%1/%2/%3 %4-bit")
               .arg(f.color_transfer, f.color_primaries, f.color_space)
               .arg(f.bit_depth);
}

// Both probes give the same facts; durations may differ in the printed digits only.
bool same_facts(const MediaFacts& a, const MediaFacts& b) {
    return a.probed == b.probed && qAbs(a.duration - b.duration) < 1e-5 &&
           a.has_video == b.has_video && a.has_audio == b.has_audio &&
           a.video_codec == b.video_codec && a.audio_codec == b.audio_codec &&
           qAbs(a.frame_rate - b.frame_rate) < 1e-6 && a.width == b.width && a.height == b.height &&
           a.sample_rate == b.sample_rate && a.channels == b.channels &&
           a.color_transfer == b.color_transfer && a.color_primaries == b.color_primaries &&
           a.color_space == b.color_space && a.bit_depth == b.bit_depth;
}

// Run by the test's own executable in a child process: probes through a helper that hangs, so
// that the parent can kill this process and see whether the helper goes with it.
int run_killed_child() {
    ConverterEngine engine(test_support::ffmpeg(), test_support::ffprobe());
    engine.set_probe_helper(qEnvironmentVariable("TST_PROBE_HELPER_FAKE"));
    engine._probe_media(qEnvironmentVariable("TST_PROBE_HELPER_FILE"));
    return 0;
}

// A Matroska file whose one track carries codec_private_bytes of private data, written sparse
// (a hole, read as zeros), so the test costs no disk: the demuxer allocates and reads all of
// it, and copies it once more for the decoder, while the file holds next to nothing.
bool write_big_header(const QString& path, quint64 codec_private_bytes) {
    const auto sized = [](quint64 size) { // an 8-byte EBML size
        QByteArray bytes(1, '\x01');
        for (int shift = 48; shift >= 0; shift -= 8)
            bytes += char((size >> shift) & 0xff);
        return bytes;
    };
    const auto element = [&sized](const QByteArray& id, const QByteArray& data) {
        return id + sized(quint64(data.size())) + data;
    };
    const auto tiny = [](const QByteArray& id, const QByteArray& data) { // data below 127 bytes
        return id + char(0x80 | data.size()) + data;
    };
    const QByteArray header = element(QByteArray::fromHex("1a45dfa3"),
                                      tiny(QByteArray::fromHex("4286"), "\x01") +
                                          tiny(QByteArray::fromHex("42f7"), "\x01") +
                                          tiny(QByteArray::fromHex("42f2"), "\x04") +
                                          tiny(QByteArray::fromHex("42f3"), "\x08") +
                                          tiny(QByteArray::fromHex("4282"), "matroska") +
                                          tiny(QByteArray::fromHex("4287"), "\x04") +
                                          tiny(QByteArray::fromHex("4285"), "\x02"));
    const QByteArray segment = QByteArray::fromHex("18538067 01ffffffffffffff"); // size unknown
    const QByteArray info = element(QByteArray::fromHex("1549a966"),
                                    tiny(QByteArray::fromHex("2ad7b1"), QByteArray::fromHex("0f4240")));
    // 48 kHz mono 16-bit PCM: the sampling frequency is a big-endian double.
    const QByteArray audio = tiny(QByteArray::fromHex("e1"),
                                  tiny(QByteArray::fromHex("b5"), QByteArray::fromHex("40e7700000000000")) +
                                      tiny(QByteArray::fromHex("9f"), "\x01") +
                                      tiny(QByteArray::fromHex("6264"), "\x10"));
    const QByteArray track = tiny(QByteArray::fromHex("d7"), "\x01") +
                             tiny(QByteArray::fromHex("73c5"), "\x01") +
                             tiny(QByteArray::fromHex("83"), "\x02") +
                             tiny(QByteArray::fromHex("86"), "A_PCM/INT/LIT") + audio +
                             QByteArray::fromHex("63a2") + sized(codec_private_bytes);
    const quint64 entry_size = quint64(track.size()) + codec_private_bytes;
    const QByteArray entry = QByteArray::fromHex("ae") + sized(entry_size);
    const QByteArray tracks =
        QByteArray::fromHex("1654ae6b") + sized(quint64(entry.size()) + entry_size);
    const QByteArray block = QByteArray::fromHex("81000080") + QByteArray(96, '\0');
    const QByteArray cluster =
        element(QByteArray::fromHex("1f43b675"),
                tiny(QByteArray::fromHex("e7"), QByteArray(1, '\0')) + QByteArray::fromHex("a3") +
                    sized(quint64(block.size())) + block);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray start = header + segment + info + tracks + entry + track;
    return file.write(start) == start.size() && file.seek(start.size() + qint64(codec_private_bytes)) &&
           file.write(cluster) == cluster.size();
}

QMutex warnings_mutex;
QStringList warnings; // warning lines of the engine's channel

void catch_warning(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg &&
        QLatin1String(context.category) == QLatin1String("core.converter_engine")) {
        QMutexLocker lock(&warnings_mutex);
        warnings << message;
    }
}

} // namespace

class TestProbeHelper : public QObject {
    Q_OBJECT

    QTemporaryDir media_;
    QMap<QString, QString> files_; // row name -> path

    QString file(const QString& name) const { return files_.value(name); }

    std::unique_ptr<ConverterEngine> helper_engine() const {
        auto engine =
            std::make_unique<ConverterEngine>(test_support::ffmpeg(), test_support::ffprobe());
        engine->set_probe_helper(test_support::probe_helper());
        return engine;
    }

    // A helper that hangs on a path holding "hang", dies on one holding "crash", and hands
    // every other path to the real helper; it writes its pid to pid_file when it starts.
    QString write_flaky_helper(const QString& dir, const QString& pid_file) const {
        const QString path = QDir(dir).filePath("flaky-probe");
        const bool ok = test_support::write_script(
            path, QStringLiteral("echo $$ >> '%1'\n"
                                 "while IFS= read -r p; do\n"
                                 "  case \"$p\" in\n"
                                 "    *hang*) exec sleep 60 ;;\n"
                                 "    *crash*) kill -SEGV $$ ;;\n"
                                 "    *) printf '%s\\n' \"$p\" | '%2' ;;\n"
                                 "  esac\n"
                                 "done\n")
                      .arg(pid_file, test_support::probe_helper()));
        return ok ? path : QString();
    }

    static QList<qint64> pids_in(const QString& pid_file) {
        QFile f(pid_file);
        QList<qint64> pids;
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray& line : f.readAll().split('\n'))
                if (!line.trimmed().isEmpty())
                    pids << line.trimmed().toLongLong();
        return pids;
    }

private slots:
    void initTestCase() {
        if (test_support::ffmpeg().isEmpty() || test_support::ffprobe().isEmpty())
            QSKIP("ffmpeg and ffprobe are needed on PATH");
        QVERIFY(QFileInfo(test_support::probe_helper()).isExecutable());
        QVERIFY(media_.isValid());
        const QDir dir(media_.path());
        QVERIFY(dir.mkpath("带 空格 的 文件夹"));
        struct Clip {
            const char* row;
            const char* name;
            test_support::ClipOptions options;
        };
        const std::vector<Clip> clips = {
            {"mp4 h264 aac",
             "clip.mp4",
             {.seconds = 2.0,
              .size = "320x240",
              .rate = 15,
              .extra_output_args = {"-c:v", "libx264", "-c:a", "aac"}}},
            {"mkv mpeg4 vorbis",
             "clip.mkv",
             {.seconds = 1.5, .extra_output_args = {"-c:v", "mpeg4", "-c:a", "libvorbis"}}},
            {"avi mpeg4 mp3",
             "clip.avi",
             {.seconds = 1.0,
              .rate = 25,
              .extra_output_args = {"-c:v", "mpeg4", "-c:a", "libmp3lame"}}},
            {"ts mpeg2 mp2", "clip.ts", {.seconds = 1.0}},
            {"mov h264 pcm",
             "clip.mov",
             {.seconds = 1.0,
              .rate = 30,
              .extra_output_args = {"-c:v", "libx264", "-c:a", "pcm_s16le"}}},
            {"gif", "clip.gif", {.seconds = 1.0, .audio = false}},
            {"raw m2v, no duration",
             "raw.m2v",
             {.audio = false, .extra_output_args = {"-c:v", "mpeg2video"}}},
            {"mp4 without audio",
             "silent.mp4",
             {.audio = false, .rate = 24, .extra_output_args = {"-c:v", "libx264"}}},
            {"wav only audio", "tone.wav", {.extra_output_args = {"-map", "1"}}},
            {"30000/1001 frame rate",
             "ntsc.mkv",
             {.extra_output_args = {"-c:v", "mpeg4", "-r", "30000/1001"}}},
            {"leading dash", "-lead.mp4", {.extra_output_args = {"-c:v", "mpeg4"}}},
            // HDR as cameras and phones record it: 10-bit H.265 tagged PQ or HLG.
            {"mkv hevc 10-bit PQ",
             "pq.mkv",
             {.extra_output_args = {"-c:v", "libx265", "-x265-params", "log-level=none",
                                    "-pix_fmt", "yuv420p10le", "-color_primaries", "bt2020",
                                    "-color_trc", "smpte2084", "-colorspace", "bt2020nc"}}},
            {"mp4 hevc 10-bit HLG",
             "hlg.mp4",
             {.extra_output_args = {"-c:v", "libx265", "-x265-params", "log-level=none",
                                    "-pix_fmt", "yuv420p10le", "-color_primaries", "bt2020",
                                    "-color_trc", "arib-std-b67", "-colorspace", "bt2020nc",
                                    "-c:a", "aac"}}},
            {"spaces and CJK",
             "带 空格 的 文件夹/视频 片段 #1.mkv",
             {.extra_output_args = {"-c:v", "mpeg4"}}},
        };
        for (const Clip& clip : clips) {
            const QString path = dir.filePath(QString::fromUtf8(clip.name));
            // ffmpeg itself must be given "./-lead.mp4" style paths: they are absolute here.
            QVERIFY2(test_support::make_clip(path, clip.options), clip.row);
            files_.insert(clip.row, path);
        }
        // An mp3 with a cover picture: the picture is no video.
        const QString cover = dir.filePath("cover.png");
        const QString tone = dir.filePath("tone.mp3");
        QProcess make;
        make.start(test_support::ffmpeg(),
                   {"-y", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=32x32:duration=1",
                    "-frames:v", "1", cover});
        QVERIFY(make.waitForFinished(60000) && make.exitCode() == 0);
        make.start(test_support::ffmpeg(), {"-y",
                                            "-v",
                                            "error",
                                            "-f",
                                            "lavfi",
                                            "-i",
                                            "sine=duration=1",
                                            "-i",
                                            cover,
                                            "-map",
                                            "0",
                                            "-map",
                                            "1",
                                            "-c:a",
                                            "libmp3lame",
                                            "-c:v",
                                            "png",
                                            "-disposition:v",
                                            "attached_pic",
                                            tone});
        QVERIFY(make.waitForFinished(60000) && make.exitCode() == 0);
        files_.insert("mp3 with cover picture", tone);

        const QString text = dir.filePath("notes.mp4");
        QFile notes(text);
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("not a video\n");
        files_.insert("text named .mp4", text);
        files_.insert("missing file", dir.filePath("missing.mkv"));
        files_.insert("a folder", dir.filePath("带 空格 的 文件夹"));
    }

    // The helper against ffprobe on the same file; expected_video makes sure the row really
    // read something (or really read nothing), so two empty answers cannot pass for a match.
    void same_facts_as_ffprobe_data() {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("expected_video");
        QTest::addColumn<QString>("expected_audio");
        QTest::newRow("mp4 h264 aac") << "mp4 h264 aac"
                                      << "h264"
                                      << "aac";
        QTest::newRow("mkv mpeg4 vorbis") << "mkv mpeg4 vorbis"
                                          << "mpeg4"
                                          << "vorbis";
        QTest::newRow("avi mpeg4 mp3") << "avi mpeg4 mp3"
                                       << "mpeg4"
                                       << "mp3";
        QTest::newRow("mov h264 pcm") << "mov h264 pcm"
                                      << "h264"
                                      << "pcm_s16le";
        QTest::newRow("ts mpeg2 mp2") << "ts mpeg2 mp2"
                                      << "mpeg2video"
                                      << "mp2";
        QTest::newRow("gif") << "gif"
                             << "gif"
                             << "";
        QTest::newRow("raw m2v, no duration") << "raw m2v, no duration"
                                              << "mpeg2video"
                                              << "";
        QTest::newRow("mp4 without audio") << "mp4 without audio"
                                           << "h264"
                                           << "";
        QTest::newRow("wav only audio") << "wav only audio"
                                        << ""
                                        << "pcm_s16le";
        QTest::newRow("mp3 with cover picture") << "mp3 with cover picture"
                                                << ""
                                                << "mp3";
        QTest::newRow("30000/1001 frame rate") << "30000/1001 frame rate"
                                               << "mpeg4"
                                               << "vorbis";
        QTest::newRow("leading dash") << "leading dash"
                                      << "mpeg4"
                                      << "aac";
        QTest::newRow("spaces and CJK") << "spaces and CJK"
                                        << "mpeg4"
                                        << "vorbis";
        QTest::newRow("mkv hevc 10-bit PQ") << "mkv hevc 10-bit PQ"
                                            << "hevc"
                                            << "vorbis";
        QTest::newRow("mp4 hevc 10-bit HLG") << "mp4 hevc 10-bit HLG"
                                             << "hevc"
                                             << "aac";
        QTest::newRow("text named .mp4") << "text named .mp4"
                                         << ""
                                         << "";
        QTest::newRow("missing file") << "missing file"
                                      << ""
                                      << "";
        QTest::newRow("a folder") << "a folder"
                                  << ""
                                  << "";
    }

    void same_facts_as_ffprobe() {
        QFETCH(QString, row);
        QFETCH(QString, expected_video);
        QFETCH(QString, expected_audio);
        const auto helper = helper_engine();
        const ConverterEngine ffprobe(test_support::ffmpeg(), test_support::ffprobe());
        const MediaFacts mine = helper->_probe_media(file(row));
        const MediaFacts theirs = ffprobe._probe_media(file(row));
        QVERIFY2(same_facts(mine, theirs),
                 qPrintable(describe(mine) + QStringLiteral("\nffprobe: ") + describe(theirs)));
        QCOMPARE(mine.video_codec, expected_video);
        QCOMPARE(mine.audio_codec, expected_audio);
        // The two short probes take the same route and keep ffprobe's results.
        QVERIFY(qAbs(helper->_get_video_duration(file(row)) -
                     ffprobe._get_video_duration(file(row))) < 1e-5);
        // ffprobe lists an MPEG-TS stream again under its program ("mp2\nmp2"); the first
        // line is the stream's codec.
        QCOMPARE(helper->_get_input_audio_codec(file(row)),
                 ffprobe._get_input_audio_codec(file(row)).section(QLatin1Char('\n'), 0, 0));
        // The audio probe itself is the prober's.
        QCOMPARE(MediaProber(test_support::ffprobe(), test_support::probe_helper())
                     .audio(file(row))
                     .probed,
                 MediaProber(test_support::ffprobe()).audio(file(row)).probed);
    }

    // The picture's colour tags and depth, read alike by the helper and by ffprobe.
    void colour_facts_data() {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("transfer");
        QTest::addColumn<QString>("primaries");
        QTest::addColumn<QString>("matrix");
        QTest::addColumn<int>("depth");
        QTest::newRow("PQ") << "mkv hevc 10-bit PQ" << "smpte2084" << "bt2020" << "bt2020nc" << 10;
        QTest::newRow("HLG") << "mp4 hevc 10-bit HLG" << "arib-std-b67" << "bt2020" << "bt2020nc"
                             << 10;
        QTest::newRow("untagged 8-bit") << "mp4 h264 aac" << "" << "" << "" << 8;
    }

    void colour_facts() {
        QFETCH(QString, row);
        QFETCH(QString, transfer);
        QFETCH(QString, primaries);
        QFETCH(QString, matrix);
        QFETCH(int, depth);
        const auto helper = helper_engine();
        const ConverterEngine ffprobe(test_support::ffmpeg(), test_support::ffprobe());
        for (const MediaFacts& facts :
             {helper->_probe_media(file(row)), ffprobe._probe_media(file(row))}) {
            QCOMPARE(facts.color_transfer, transfer);
            QCOMPARE(facts.color_primaries, primaries);
            QCOMPARE(facts.color_space, matrix);
            QCOMPARE(facts.bit_depth, depth);
        }
    }

    // A finished stream copy is read as far as its header and first packets, not decoded:
    // whatever the file, the result check sees what it needs (media or not, a picture, a
    // sound, a length) as the full probe shows it.
    void stream_copy_results_read_to_their_packets_data() { same_facts_as_ffprobe_data(); }

    void stream_copy_results_read_to_their_packets() {
        QFETCH(QString, row);
        QFETCH(QString, expected_video);
        QFETCH(QString, expected_audio);
        const MediaProber prober(test_support::ffprobe(), test_support::probe_helper());
        const MediaProber::Verdict packets = prober.result_facts(file(row), {}, true);
        const MediaProber::Verdict decoded = prober.result_facts(file(row), {}, false);
        const MediaFacts& mine = packets.facts;
        const MediaFacts& full = decoded.facts;
        const QString seen = describe(mine) + QStringLiteral("\ndecoded: ") + describe(full);
        QCOMPARE(packets.known, decoded.known);
        QVERIFY2(mine.probed == full.probed && mine.has_video == full.has_video &&
                     mine.has_audio == full.has_audio && qAbs(mine.duration - full.duration) < 1e-5,
                 qPrintable(seen));
        QCOMPARE(mine.video_codec, expected_video);
        QCOMPARE(mine.audio_codec, expected_audio);
    }

    // An mp4 with its index first, cut where its data begins: the header names a picture, a
    // sound and a length, but no packet follows. The stream analysis takes the header's word
    // for it; read to its packets, by the helper or by ffprobe, it is no media.
    void packets_only_needs_packets_data() {
        QTest::addColumn<bool>("helper");
        QTest::newRow("probe helper") << true;
        QTest::newRow("ffprobe") << false;
    }

    void packets_only_needs_packets() {
        QFETCH(bool, helper);
        const QString whole = QDir(media_.path()).filePath("index first.mp4");
        QVERIFY(test_support::make_clip(
            whole, {.seconds = 1.0, .extra_output_args = {"-c:v", "mpeg4", "-movflags", "+faststart"}}));
        QFile source(whole);
        QVERIFY(source.open(QIODevice::ReadOnly));
        const QByteArray bytes = source.readAll();
        const qsizetype data = bytes.indexOf("mdat");
        QVERIFY(data > bytes.indexOf("moov"));
        const QString cut = QDir(media_.path()).filePath("index only.mp4");
        QFile index_only(cut);
        QVERIFY(index_only.open(QIODevice::WriteOnly));
        QCOMPARE(index_only.write(bytes.left(data + 4)), data + 4);
        index_only.close();

        const MediaProber prober(test_support::ffprobe(),
                                 helper ? test_support::probe_helper() : QString());
        const MediaFacts analysed = prober.probe(cut);
        QVERIFY2(analysed.probed && analysed.has_video && analysed.duration > 0.0,
                 qPrintable(describe(analysed)));
        const MediaProber::Verdict read = prober.result_facts(cut, {}, true);
        QVERIFY(read.known);
        QVERIFY2(!read.facts.probed, qPrintable(describe(read.facts)));
        const MediaProber::Verdict good = prober.result_facts(whole, {}, true);
        QVERIFY(good.known && good.facts.probed && good.facts.has_video && good.facts.has_audio);
        if (helper) // the helper's own answer, before any second opinion
            QVERIFY(!ProbeClient(test_support::probe_helper()).probe(cut, 10000, {}, true).probed);
    }

    // What the helper makes of lines that are not plain absolute file names.
    void paths_stay_file_names_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("probed");
        QTest::newRow("absolute path") << "<clip>" << true;
        QTest::newRow("relative name") << "clip.mp4" << false;
        QTest::newRow("leading dash, relative") << "-lead.mp4" << false;
        QTest::newRow("protocol") << "pipe:0" << false;
        QTest::newRow("file protocol spelled out") << "file:<clip>" << false;
        QTest::newRow("lavfi as a name") << "testsrc" << false;
        QTest::newRow("empty line") << "" << false;
    }

    void paths_stay_file_names() {
        QFETCH(QString, line);
        QFETCH(bool, probed);
        line.replace(QStringLiteral("<clip>"), file("mp4 h264 aac"));
        QProcess helper;
        helper.setWorkingDirectory(media_.path()); // where clip.mp4 would be found
        helper.start(test_support::probe_helper(), QStringList());
        QVERIFY(helper.waitForStarted());
        helper.write(line.toUtf8() + "\n");
        helper.closeWriteChannel();
        QVERIFY(helper.waitForFinished(10000));
        const QList<QByteArray> answers = helper.readAllStandardOutput().split('\n');
        QCOMPARE(answers.size(), 2); // one line and the final line feed
        const bool is_error = answers.first().startsWith("{\"error\"");
        QCOMPARE(!is_error, probed);
    }

    // Found by fuzzing: an AVI header that claims a width of -1774609619 and a height of
    // 847791660. Sizes nobody can encode are reported as unknown, never passed on.
    void damaged_header_sizes_are_unknown_data() {
        QTest::addColumn<bool>("helper");
        QTest::newRow("probe helper") << true;
        QTest::newRow("ffprobe") << false;
    }

    // The header claims a width of -1774609619 and a height of 847791660.
    void damaged_header_sizes_are_unknown() {
        QFETCH(bool, helper);
        const QString damaged = QStringLiteral(MARLINTO_TEST_DATA "/broken_header_size.avi");
        QVERIFY(QFileInfo::exists(damaged));
        ConverterEngine engine(test_support::ffmpeg(), test_support::ffprobe());
        if (helper)
            engine.set_probe_helper(test_support::probe_helper());
        const MediaFacts facts = engine._probe_media(damaged);
        QVERIFY(facts.probed);
        QVERIFY(facts.has_video);
        QCOMPARE(facts.width, 0);
        QCOMPARE(facts.height, 0);
        QVERIFY(facts.frame_rate >= 0.0 && facts.sample_rate >= 0 && facts.channels >= 0);
    }

    void hang_and_crash_restart_the_helper() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString pid_file = dir.filePath("pids");
        const QString flaky = write_flaky_helper(dir.path(), pid_file);
        QVERIFY(!flaky.isEmpty());
        QFile::copy(file("gif"), dir.filePath("hang.gif"));
        QFile::copy(file("gif"), dir.filePath("crash.gif"));
        ConverterEngine engine(test_support::ffmpeg(), test_support::ffprobe());
        engine.set_probe_helper(flaky);
        // Short enough that the hang ends soon, long enough for a fresh helper under a sanitizer
        // on a loaded machine.
        engine.set_probe_time_limits(2000, 4000);
        const ConverterEngine ffprobe(test_support::ffmpeg(), test_support::ffprobe());
        const MediaFacts expected = ffprobe._probe_media(file("mkv mpeg4 vorbis"));

        // Reused: two files, one helper.
        QVERIFY(same_facts(engine._probe_media(file("mkv mpeg4 vorbis")), expected));
        QVERIFY(same_facts(engine._probe_media(file("mkv mpeg4 vorbis")), expected));
        QCOMPARE(pids_in(pid_file).size(), 1);

        struct Step {
            const char* name;
            QString path;
        };
        for (const Step& step :
             {Step{"hang", dir.filePath("hang.gif")}, Step{"crash", dir.filePath("crash.gif")}}) {
            const qint64 before = engine.probe_helper_pid();
            QVERIFY(before > 0);
            const MediaFacts failed = engine._probe_media(step.path);
            QVERIFY2(!failed.probed && failed.video_codec.isEmpty(), step.name);
            QVERIFY2(test_support::process_gone(before), step.name);
            // The next file gets a new helper and its real facts.
            QVERIFY2(same_facts(engine._probe_media(file("mkv mpeg4 vorbis")), expected),
                     step.name);
            QVERIFY(engine.probe_helper_pid() != before);
        }
        // One helper at first, one after the hang; the crashing file is tried once more with a
        // fresh helper (the old one might have died before it was asked), then one for the
        // next file.
        QCOMPARE(pids_in(pid_file).size(), 4);
    }

    void memory_cap_data() {
        QTest::addColumn<int>("cap_mib"); // given to the helper; 0: its own
        QTest::addColumn<bool>("readable");
        // The largest element a Matroska header may hold (256 MiB), read and copied: about
        // 1.3 GB while the header is read.
        QTest::newRow("its own cap reads the largest header element") << 0 << true;
        // Enough to start and to read the element once, not for the copy.
        QTest::newRow("a lower cap: the header does not fit") << 600 << false;
    }

    // The helper runs under a cap on its memory: a header whose tables pass it makes an
    // allocation fail, and the file is answered as unreadable by the same helper, which goes
    // on with the next file; it neither takes the machine's memory nor hangs or dies.
    void memory_cap() {
        QFETCH(int, cap_mib);
        QFETCH(bool, readable);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        if (!readable)
            QSKIP("a sanitizer build's helper runs without the cap (its shadow memory needs more)");
#endif
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString big = dir.filePath("big header.mkv");
        QVERIFY(write_big_header(big, 268000000));
        QVERIFY(QFileInfo(big).size() > 268000000);
        const QString helper = dir.filePath("capped-probe");
        QVERIFY(test_support::write_script(
            helper, QStringLiteral("exec '%1'%2")
                        .arg(test_support::probe_helper(),
                             cap_mib > 0 ? QStringLiteral(" --memory-limit-mib %1").arg(cap_mib)
                                         : QString())));
        ConverterEngine engine(test_support::ffmpeg(), test_support::ffprobe());
        engine.set_probe_helper(helper);
        // A helper past this limit would be killed and replaced: the pid would change.
        engine.set_probe_time_limits(5000, 120000);
        QVERIFY(engine._probe_media(file("wav only audio")).probed);
        const qint64 pid = engine.probe_helper_pid();
        QVERIFY(pid > 0);

        const MediaFacts facts = engine._probe_media(big);
        QCOMPARE(facts.probed, readable);
        if (readable) {
            QCOMPARE(facts.audio_codec, QStringLiteral("pcm_s16le"));
            QCOMPARE(facts.sample_rate, 48000);
        }
        QCOMPARE(engine.probe_helper_pid(), pid);
        QCOMPARE(engine._probe_media(file("mp4 h264 aac")).audio_codec, QStringLiteral("aac"));
        QCOMPARE(engine.probe_helper_pid(), pid);
    }

    // An option the helper cannot read stops it before any probe: the engine falls back to
    // ffprobe rather than probing without the cap.
    void helper_with_an_unreadable_cap() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString helper = dir.filePath("odd-probe");
        QVERIFY(test_support::write_script(
            helper, QStringLiteral("exec '%1' --memory-limit-mib lots").arg(test_support::probe_helper())));
        QProcess run;
        run.start(helper, QStringList());
        QVERIFY(run.waitForFinished(30000));
        QCOMPARE(run.exitCode(), 2);
        ConverterEngine engine(test_support::ffmpeg(), test_support::ffprobe());
        engine.set_probe_helper(helper);
        QCOMPARE(engine._probe_media(file("mp4 h264 aac")).audio_codec, QStringLiteral("aac"));
    }

    // A helper killed from outside between two files is replaced without failing the next.
    void helper_killed_between_files() {
        auto engine = helper_engine();
        QVERIFY(engine->_probe_media(file("gif")).probed);
        const qint64 pid = engine->probe_helper_pid();
        QVERIFY(pid > 0);
        QProcess::execute(QStringLiteral("kill"), {QStringLiteral("-KILL"), QString::number(pid)});
        QTRY_VERIFY(test_support::process_gone(pid));
        QCOMPARE(engine->_probe_media(file("mp4 h264 aac")).audio_codec, QStringLiteral("aac"));
        QVERIFY(engine->probe_helper_pid() != pid);
    }

    void cancel_ends_a_hanging_probe() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString pid_file = dir.filePath("pids");
        const QString flaky = write_flaky_helper(dir.path(), pid_file);
        QFile::copy(file("gif"), dir.filePath("hang.gif"));
        ConverterEngine engine(test_support::ffmpeg(), test_support::ffprobe());
        engine.set_probe_helper(flaky);
        engine.set_probe_time_limits(60000, 60000); // only the cancel can end it in time

        std::atomic<bool> done{false};
        MediaFacts facts;
        facts.probed = true;
        std::thread prober([&] {
            facts = engine._probe_media(dir.filePath("hang.gif"));
            done = true;
        });
        QTRY_VERIFY(engine.probe_helper_pid() > 0);
        const qint64 pid = engine.probe_helper_pid();
        QTest::qWait(200); // the helper has the path and hangs
        engine.cancel();
        QTRY_VERIFY_WITH_TIMEOUT(done.load(), 10000);
        prober.join();
        QVERIFY(!facts.probed);
        QVERIFY(test_support::process_gone(pid));
    }

    // Three threads probe at once through the one helper; each gets its own file's facts.
    void three_threads_at_once() {
        const QStringList rows = {"mp4 h264 aac",  "mkv mpeg4 vorbis",
                                  "avi mpeg4 mp3", "ts mpeg2 mp2",
                                  "gif",           "text named .mp4"};
        const ConverterEngine ffprobe(test_support::ffmpeg(), test_support::ffprobe());
        QMap<QString, MediaFacts> expected;
        for (const QString& row : rows)
            expected.insert(row, ffprobe._probe_media(file(row)));
        const auto engine = helper_engine();
        std::atomic<int> mismatches{0};
        std::atomic<int> probes{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 3; ++t)
            threads.emplace_back([&, t] {
                for (int round = 0; round < 4; ++round)
                    for (int i = 0; i < rows.size(); ++i) {
                        const QString& row = rows.at((i + t * 2) % rows.size());
                        if (!same_facts(engine->_probe_media(file(row)), expected.value(row)))
                            ++mismatches;
                        ++probes;
                    }
            });
        for (std::thread& thread : threads)
            thread.join();
        QCOMPARE(probes.load(), 3 * 4 * int(rows.size()));
        QCOMPARE(mismatches.load(), 0);
    }

    void helper_ends_with_the_engine() {
        auto engine = helper_engine();
        QVERIFY(engine->_probe_media(file("gif")).probed);
        const qint64 pid = engine->probe_helper_pid();
        QVERIFY(pid > 0);
        engine.reset();
        QVERIFY(test_support::process_gone(pid));
    }

    void helper_dies_with_the_program() {
#if !defined(Q_OS_LINUX) || QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
        QSKIP("needs Linux and Qt 6");
#else
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString pid_file = dir.filePath("pids");
        const QString flaky = write_flaky_helper(dir.path(), pid_file);
        QVERIFY(QFile::copy(file("gif"), dir.filePath("hang.gif")));
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TST_PROBE_HELPER_FAKE", flaky);
        environment.insert("TST_PROBE_HELPER_FILE", dir.filePath("hang.gif"));
        program.setProcessEnvironment(environment);
        program.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY(program.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(!pids_in(pid_file).isEmpty(), 10000);
        const qint64 pid = pids_in(pid_file).first();

        program.kill(); // no destructor runs: only the kernel can end the helper now
        QVERIFY(program.waitForFinished());
        QTRY_VERIFY_WITH_TIMEOUT(test_support::process_gone(pid), 3000);
#endif
    }

    // A configured helper that cannot run at all: the engine probes with ffprobe instead, and
    // says so once.
    void helper_that_cannot_start_falls_back_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing") << "missing";
        QTest::newRow("not executable") << "not executable";
        QTest::newRow("exits at once") << "exits at once";
        QTest::newRow("missing library") << "missing library"; // the loader's status 127
    }

    void helper_that_cannot_start_falls_back() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString helper = dir.filePath("marlinto-probe");
        if (kind == "not executable") {
            QFile file(helper);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("#!/bin/sh\nexit 0\n");
        } else if (kind == "exits at once") {
            QVERIFY(test_support::write_script(helper, "exit 0\n"));
        } else if (kind == "missing library") {
            QVERIFY(test_support::write_script(
                helper, "echo 'error while loading shared libraries: libx.so' >&2\nexit 127\n"));
        }
        const ConverterEngine ffprobe(test_support::ffmpeg(), test_support::ffprobe());
        const MediaFacts expected = ffprobe._probe_media(file("mp4 h264 aac"));
        QVERIFY(expected.probed);

        ConverterEngine engine(test_support::ffmpeg(), test_support::ffprobe());
        engine.set_probe_helper(helper);
        {
            QMutexLocker lock(&warnings_mutex);
            warnings.clear();
        }
        const QtMessageHandler previous = qInstallMessageHandler(catch_warning);
        const MediaFacts first = engine._probe_media(file("mp4 h264 aac"));
        const MediaFacts second = engine._probe_media(file("mkv mpeg4 vorbis"));
        const double duration = engine._get_video_duration(file("mp4 h264 aac"));
        qInstallMessageHandler(previous);

        QVERIFY2(same_facts(first, expected), qPrintable(describe(first)));
        QVERIFY(same_facts(second, ffprobe._probe_media(file("mkv mpeg4 vorbis"))));
        QVERIFY(qAbs(duration - expected.duration) < 1e-5);
        QMutexLocker lock(&warnings_mutex);
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings.first().contains(helper) && warnings.first().contains("ffprobe"),
                 qPrintable(warnings.first()));
    }

    // No helper configured: the probe is ffprobe's, as before.
    void without_helper_ffprobe_answers() {
        ConverterEngine engine(test_support::ffmpeg(), test_support::ffprobe());
        QVERIFY(engine.probe_helper().isEmpty());
        QCOMPARE(engine._probe_media(file("mp4 h264 aac")).video_codec, QStringLiteral("h264"));
        QCOMPARE(engine.probe_helper_pid(), 0);
    }

    // Where the engine looks for the helper: beside the program, then ../libexec/marlinto.
    void helper_location_data() {
        QTest::addColumn<QStringList>("helpers"); // relative to a temporary root
        QTest::addColumn<QString>("program_dir");
        QTest::addColumn<QString>("found");
        QTest::newRow("beside the program (build tree)")
            << QStringList{"build/marlinto-probe"} << "build"
            << "build/marlinto-probe";
        QTest::newRow("installed under libexec")
            << QStringList{"usr/libexec/marlinto/marlinto-probe"} << "usr/bin"
            << "usr/libexec/marlinto/marlinto-probe";
        QTest::newRow("beside wins over libexec")
            << QStringList{"usr/bin/marlinto-probe", "usr/libexec/marlinto/marlinto-probe"}
            << "usr/bin"
            << "usr/bin/marlinto-probe";
        QTest::newRow("a folder of that name is no helper")
            << QStringList{"usr/bin/marlinto-probe/"} << "usr/bin"
            << "";
        QTest::newRow("nowhere") << QStringList{} << "usr/bin"
                                 << "";
    }

    void helper_location() {
        QFETCH(QStringList, helpers);
        QFETCH(QString, program_dir);
        QFETCH(QString, found);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QDir dir(root.path());
        QVERIFY(dir.mkpath(program_dir));
        for (const QString& helper : helpers) {
            if (helper.endsWith('/')) {
                QVERIFY(dir.mkpath(helper));
                continue;
            }
            QVERIFY(dir.mkpath(QFileInfo(dir.filePath(helper)).path()));
            QVERIFY(test_support::write_script(dir.filePath(helper), "true"));
        }
        QCOMPARE(ConverterEngine::_find_probe_helper(dir.filePath(program_dir)),
                 found.isEmpty() ? QString() : dir.filePath(found));
    }
};

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsSet("TST_PROBE_HELPER_FAKE"))
        return run_killed_child();
    QCoreApplication app(argc, argv);
    TestProbeHelper test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_probe_helper.moc"
