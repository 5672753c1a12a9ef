// Stream copy, every track, metadata and dates: real conversions through the engine on tiny
// made inputs, checked with ffprobe; the refusals of copies a container cannot hold; the
// commands the planner gives for them.

#include "core/checks/task_check.h"
#include "core/commands/command_builder.h"
#include "core/commands/route.h"
#include "core/commands/track_options.h"
#include "core/engine/converter_engine.h"
#include "core/probing/probe_protocol.h"
#include "test_support.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// ffmpeg or ffprobe's standard output, or "" when it fails.
QByteArray tool_output(const QString& tool, const QStringList& arguments) {
    // Failure is reported only as an empty array: the callers' JSON parsing and line splitting
    // turn that into an empty object or list, and their checks on content then fail the test.
    QProcess process;
    process.start(tool, arguments);
    // The wait lasts at most two minutes and also gives false when the tool could not be started.
    // The exit status is checked before the exit code because the code means something only after
    // a normal exit.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        // Matters after a timeout, when the tool is still running; on a process that has already
        // ended it does nothing. The last 600 characters of its error text go to the test log.
        process.kill();
        qWarning().noquote() << QString::fromUtf8(process.readAllStandardError()).right(600);
        return {};
    }
    return process.readAllStandardOutput();
}

// Runs ffmpeg to create or decode a test file. The -y lets a source be written again under the
// same name, as dates_and_metadata_kept does for each of its rows; without it ffmpeg would not
// overwrite the file. With -v error the text logged on failure holds errors only.
bool make(const QStringList& arguments) {
    const QStringList all = QStringList{"-v", "error", "-y"} + arguments;
    QProcess process;
    process.start(test_support::ffmpeg(), all);
    const bool ok = process.waitForFinished(120000) && process.exitCode() == 0;
    if (!ok)
        qWarning().noquote() << QString::fromUtf8(process.readAllStandardError()).right(600);
    return ok;
}

// The video packets of a file as their checksums, in order (no timing: a remux may shift it).
QStringList video_packet_sums(const QString& path) {
    // ffprobe prints one line per packet of the first video stream, holding just the checksum of
    // its data (csv=p=0 drops the section name). Empty parts are skipped so that the final line
    // break adds no entry; the size of the list is therefore the packet count, which the tests
    // rely on.
    const QByteArray out = tool_output(
        test_support::ffprobe(), {"-v", "error", "-select_streams", "v:0", "-show_packets",
                                  "-show_data_hash", "MD5", "-show_entries", "packet=data_hash",
                                  "-of", "csv=p=0", path});
    return QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// One stream as ffprobe names it, such as audio and aac. The language and title are empty when the
// stream has no such tag. streams_of fills the fields by position, so their order must match the
// order there.
struct Stream {
    QString type, codec, language, title;
};

// The list follows ffprobe's stream order, so a test can address a track by its index. When
// ffprobe fails, the empty output parses to an empty document and the list is empty.
QList<Stream> streams_of(const QString& path) {
    const QJsonObject root =
        QJsonDocument::fromJson(
            tool_output(test_support::ffprobe(),
                        {"-v", "error", "-show_entries",
                         "stream=codec_type,codec_name:stream_tags=language,title", "-of", "json",
                         path}))
            .object();
    QList<Stream> streams;
    for (const QJsonValue& value : root.value("streams").toArray()) {
        // A stream without tags gives an empty object here, and so empty strings below, with no
        // special case.
        const QJsonObject stream = value.toObject();
        const QJsonObject tags = stream.value("tags").toObject();
        streams.append({stream.value("codec_type").toString(), stream.value("codec_name").toString(),
                        tags.value("language").toString(), tags.value("title").toString()});
    }
    return streams;
}

// The tags of the container as a whole, not those of its streams. A missing step on the way down
// gives an empty object, so a caller's lookup then finds an empty string.
QJsonObject format_tags(const QString& path) {
    return QJsonDocument::fromJson(tool_output(test_support::ffprobe(),
                                               {"-v", "error", "-show_entries", "format_tags",
                                                "-of", "json", path}))
        .object()
        .value("format")
        .toObject()
        .value("tags")
        .toObject();
}

// Builds a new engine for each call, so nothing set on one engine, such as a probe helper, carries
// over to the next conversion.
ConvertResult convert(const ConvertTask& task) {
    ConverterEngine engine(test_support::ffmpeg(), test_support::ffprobe());
    return engine.convert_single(1, task);
}

} // namespace

// Qt Test runs initTestCase first, then the other slots in the order declared. A slot ending in
// _data fills the rows for the test of the same name, which then runs once per row and reads them
// with QFETCH. The tests share only the folder and the multi-track file made at the start.
class TestKeepCopy : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void remux_keeps_the_packets_data();
    void remux_keeps_the_packets();
    void copied_cut_starts_at_a_keyframe_data();
    void copied_cut_starts_at_a_keyframe();
    void impossible_copies_are_refused_data();
    void impossible_copies_are_refused();
    void copy_leaves_out_what_needs_decoding();
    void every_track_data();
    void every_track();
    void one_track_without_the_choice();
    void subtitles_per_container_data();
    void subtitles_per_container();
    void dates_and_metadata_kept_data();
    void dates_and_metadata_kept();
    void audio_copy_to_an_audio_output();
    void probe_reports_every_track();

private:
    // Holds the made sources and is deleted with the test object. Tests that inspect or repeat
    // outputs from one source use a QTemporaryDir of their own for the results.
    QTemporaryDir dir_;
    QString path(const QString& name) const { return dir_.filePath(name); }
    // Set by initTestCase and used only as an input afterwards; the track tests depend on its
    // exact stream order.
    QString tracks_mkv_;
};

void TestKeepCopy::initTestCase() {
    // A skip in initTestCase skips all the tests of the class, so a machine without the tools
    // reports no failures.
    if (test_support::ffmpeg().isEmpty() || test_support::ffprobe().isEmpty())
        QSKIP("ffmpeg / ffprobe not installed");
    QVERIFY(dir_.isValid());
    // H.264 with two AAC tracks (chi, eng; the second titled) and an SRT subtitle.
    QFile srt(path("sub.srt"));
    QVERIFY(srt.open(QIODevice::WriteOnly));
    // Both cues end by 1.5 s, inside the 2 s clip, so the -t limit below does not cut them.
    srt.write("1\n00:00:00,000 --> 00:00:00,800\nhello\n\n2\n00:00:01,000 --> 00:00:01,500\nbye\n");
    // Closing writes out QFile's buffer; ffmpeg reads this file next and must find it complete.
    srt.close();
    tracks_mkv_ = path("tracks.mkv");
    // Without the explicit maps ffmpeg would pick one stream of each type. Mapping inputs 0 to 3
    // in turn gives video, the chi audio, the eng audio and the subtitle, the order that
    // every_track indexes. The test sources have no end of their own, so -t sets the length. Only
    // the second audio track gets a title.
    QVERIFY(make({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10", "-f", "lavfi", "-i",
                  "sine=f=440", "-f", "lavfi", "-i", "sine=f=660", "-i", path("sub.srt"), "-t",
                  "2", "-map", "0", "-map", "1", "-map", "2", "-map", "3", "-c:v", "libx264",
                  "-g", "5", "-c:a", "aac", "-c:s", "srt", "-metadata:s:a:0", "language=chi",
                  "-metadata:s:a:1", "language=eng", "-metadata:s:a:1", "title=English",
                  tracks_mkv_}));
}

// Each row pairs codecs with a target container that can hold both of them, so a refusal in this
// test is an error. The input's extension decides the container that the copy starts from.
void TestKeepCopy::remux_keeps_the_packets_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QStringList>("encode");
    QTest::addColumn<QString>("format");
    QTest::newRow("h264 mkv to mp4") << "a.mkv" << QStringList{"-c:v", "libx264", "-c:a", "aac"} << "mp4";
    QTest::newRow("h264 mp4 to mkv") << "b.mp4" << QStringList{"-c:v", "libx264", "-c:a", "aac"} << "mkv";
    QTest::newRow("h264 mp4 to mov") << "c.mp4" << QStringList{"-c:v", "libx264", "-c:a", "aac"} << "mov";
    QTest::newRow("vp9 mkv to webm") << "d.mkv" << QStringList{"-c:v", "libvpx-vp9", "-c:a", "libopus"} << "webm";
    QTest::newRow("h264 mp4 to flv") << "e.mp4" << QStringList{"-c:v", "libx264", "-c:a", "aac"} << "flv";
}

// The output's video packets are the input's, byte for byte, and the audio too when copied.
void TestKeepCopy::remux_keeps_the_packets() {
    QFETCH(QString, input);
    QFETCH(QStringList, encode);
    QFETCH(QString, format);
    const QString source = path(input);
    QVERIFY(test_support::make_clip(source, {2.0, true, "64x48", 10, encode}));
    // Both codecs have to be set to copy: the stream comparison at the end covers the sound as
    // well as the picture.
    ConvertTask task = test_support::window_task(format, [&](ConvertTask& t) {
        t.video_codec = choice::STREAM_COPY;
        t.audio_codec = choice::STREAM_COPY;
    });
    task.file_path = source;
    const ConvertResult result = convert(task);
    QVERIFY2(result.success, qPrintable(result.message));
    const QStringList before = video_packet_sums(source);
    // Two seconds at 10 frames a second make about 20 packets. The lower bound also keeps the next
    // comparison from passing on two empty lists if ffprobe fails.
    QVERIFY(before.size() >= 19);
    QCOMPARE(video_packet_sums(result.output_path), before);
    // Compares the streams as type and codec, such as video:h264, so a track that was lost, added
    // or encoded to another codec shows up here.
    QCOMPARE(test_support::probe_streams(result.output_path), test_support::probe_streams(source));
}

void TestKeepCopy::copied_cut_starts_at_a_keyframe_data() {
    QTest::addColumn<QString>("format");
    QTest::newRow("mkv") << "mkv";
    QTest::newRow("mp4") << "mp4";
}

// A copied video cannot start between keyframes: with a range, its packets begin at the
// keyframe at or before the start (1.0 s for 1.5 s here) and run on unbroken to the end.
void TestKeepCopy::copied_cut_starts_at_a_keyframe() {
    QFETCH(QString, format);
    // The format is part of the name, so the two rows do not write the same source file.
    const QString source = path(QStringLiteral("gop_%1.mkv").arg(format));
    // Fixes the keyframes at exactly every 10 frames, which is 0, 1, 2 and 3 s at 10 frames a
    // second. Without -sc_threshold 0 the encoder could put in extra keyframes at scene changes,
    // and the packet index expected below would no longer hold.
    QVERIFY(test_support::make_clip(source, {4.0, true, "64x48", 10,
                                             {"-c:v", "libx264", "-g", "10", "-keyint_min", "10",
                                              "-sc_threshold", "0", "-c:a", "aac"}}));
    ConvertTask task = test_support::window_task(format, [&](ConvertTask& t) {
        t.video_codec = choice::STREAM_COPY;
        t.audio_codec = choice::STREAM_COPY;
        t.trim = TrimRange{1.5, 3.0};
    });
    task.file_path = source;
    const ConvertResult result = convert(task);
    QVERIFY2(result.success, qPrintable(result.message));

    const QStringList all = video_packet_sums(source);
    const QStringList cut = video_packet_sums(result.output_path);
    // From the keyframe at 1.0 s to the end at 3.0 s there are 2 s, or about 20 packets; the range
    // leaves room for how the end is cut. A copy from the very beginning would have about 30 and
    // fail. The lower bound also rules out an empty list, which would match in the next
    // comparison.
    QVERIFY2(cut.size() >= 15 && cut.size() <= 22, qPrintable(QString::number(cut.size())));
    QCOMPARE(cut, all.mid(10, cut.size())); // from the keyframe at 1.0 s, packet for packet
    // The interval %+#1 makes ffprobe read one packet only. Its flags begin with K when it is a
    // keyframe, which a decoder needs in order to start on this file.
    const QByteArray first_flags = tool_output(
        test_support::ffprobe(), {"-v", "error", "-select_streams", "v:0", "-read_intervals",
                                  "%+#1", "-show_entries", "packet=flags", "-of", "csv=p=0",
                                  result.output_path});
    QVERIFY2(first_flags.startsWith('K'), first_flags.constData());
    // Decodes the whole output and throws the result away. With -xerror a decoding error ends
    // ffmpeg with a failure, so a cut that has the right packets but cannot be played is caught
    // too.
    QVERIFY(make({"-xerror", "-i", result.output_path, "-f", "null", "-"}));
}

// A row with an empty named column is the opposite case: a copy that the container does hold and
// that must succeed. It shows that the check does not simply refuse everything.
void TestKeepCopy::impossible_copies_are_refused_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QStringList>("encode");
    QTest::addColumn<QString>("format");
    // True copies the audio and leaves the video codec as window_task set it; false does the
    // reverse. A refusal can then come from one stream only.
    QTest::addColumn<bool>("audio_copy");
    QTest::addColumn<QString>("named"); // the codec the reason names
    // x265 writes a log of its own that ffmpeg's -v does not silence, hence the extra parameter.
    QTest::newRow("H.265 into flv") << "h.mp4" << QStringList{"-c:v", "libx265", "-x265-params", "log-level=none", "-c:a", "aac"} << "flv" << false << "hevc";
    QTest::newRow("VP8 into mp4") << "v.webm" << QStringList{"-c:v", "libvpx", "-c:a", "libopus"} << "mp4" << false << "vp8";
    QTest::newRow("VP9 into mkv is held") << "v9.webm" << QStringList{"-c:v", "libvpx-vp9"} << "mkv" << false << "";
    QTest::newRow("PCM into mp4") << "p.mov" << QStringList{"-c:v", "libx264", "-c:a", "pcm_s16le"} << "mp4" << true << "pcm_s16le";
    QTest::newRow("Opus into mov") << "o.mkv" << QStringList{"-c:v", "libx264", "-c:a", "libopus"} << "mov" << true << "opus";
    QTest::newRow("AAC into webm") << "a.mp4" << QStringList{"-c:v", "libvpx-vp9", "-c:a", "aac"} << "webm" << true << "aac";
}

// Refused before any encoder starts, with the reason naming the format and the codec, and
// no output left; the same reason in the dry run's planner and the window's check.
void TestKeepCopy::impossible_copies_are_refused() {
    QFETCH(QString, input);
    QFETCH(QStringList, encode);
    QFETCH(QString, format);
    QFETCH(bool, audio_copy);
    QFETCH(QString, named);
    // A folder for this row alone, so the check that nothing was left behind sees the files of
    // this conversion and no others.
    QTemporaryDir out;
    const QString source = path(input);
    // The second value asks for sound, so the row that names no audio codec gets a clip without an
    // audio track.
    QVERIFY(test_support::make_clip(source, {1.0, encode.contains("-c:a"), "64x48", 10, encode}));
    // The conditional yields one of the two fields itself, not a copy of its value, so the
    // assignment writes straight into the task.
    ConvertTask task = test_support::window_task(format, [&](ConvertTask& t) {
        (audio_copy ? t.audio_codec : t.video_codec) = choice::STREAM_COPY;
        t.output_dir = out.path();
    });
    task.file_path = source;
    ConverterEngine engine(test_support::ffmpeg(), test_support::ffprobe());
    const MediaFacts facts = engine._probe_media(source);
    // Without this check an empty reason in the permitted row could come from a failed probe
    // instead of a copy that fits.
    QVERIFY(facts.probed);
    // Asks the planner's function directly; the comparison with the engine's message further down
    // then proves that both give the same text.
    const QString reason = copy_refusal(Route::Video, task, facts);
    const ConvertResult result = engine.convert_single(1, task);
    if (named.isEmpty()) {
        QCOMPARE(reason, QString());
        QVERIFY2(result.success, qPrintable(result.message));
        return;
    }
    QVERIFY2(reason.contains(format.toUpper()) && reason.contains(named), qPrintable(reason));
    QVERIFY(!result.success);
    QCOMPARE(result.message, reason);
    // Hidden files are listed as well, so a partial output under a dot name would also count as
    // left behind.
    QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// Copying the video leaves out every filter and encoder option; copied audio takes no audio
// setting; the settings that need decoding say why they are off.
void TestKeepCopy::copy_leaves_out_what_needs_decoding() {
    // Sets nearly everything that would need decoded frames, next to an audio track that is still
    // encoded. What is absent from the commands below matters as much as what is present.
    ConvertTask task = test_support::window_task("mp4", [](ConvertTask& t) {
        t.video_codec = choice::STREAM_COPY;
        t.resolution = "640x360";
        t.frame_rate = "30";
        t.speed_change = "2x";
        t.reverse = true;
        t.gpu_accel = true;
        t.audio_codec = "AAC";
        t.volume = 0.5;
    });
    // The odd size, 63 by 47, is deliberate input: H.264 in its usual pixel format needs even
    // sides, so an encode would have to adjust the picture. The expected commands have no such
    // filter, because a copy keeps the size.
    const MediaFacts facts = test_support::facts_for(2, 63, 47, 10, 44100, 2);
    const QStringList video =
        build_video_command(task, "ffmpeg", "/in/a.mkv", "/out/a.mp4", facts).command;
    // The volume filter stays because the sound is encoded to AAC. Speed and reverse leave no
    // trace even in the audio filter: applied to the sound alone, they would put it out of step
    // with the copied picture.
    QCOMPARE(video, QStringList({"ffmpeg", "-y", "-i", "/in/a.mkv", "-af", "volume=0.5", "-c:v",
                                 "copy", "-c:a", "aac", "-b:a", "128k", "/out/a.mp4"}));
    // The volume of 0.5 is still set from above, so the second command also shows that copied
    // audio drops the filter along with the channel, sample rate and bitrate options.
    task.audio_codec = choice::STREAM_COPY;
    task.audio_channels = choice::MONO;
    task.sample_rate = "48000";
    const QStringList both =
        build_video_command(task, "ffmpeg", "/in/a.mkv", "/out/a.mp4", facts).command;
    QCOMPARE(both, QStringList({"ffmpeg", "-y", "-i", "/in/a.mkv", "-c:v", "copy", "-c:a", "copy",
                                "/out/a.mp4"}));
    // For each setting the effects hold a text, empty when the setting applies. With both streams
    // copied, all ten keys in the loop must have one.
    const SettingEffects effects = setting_effects(Route::Video, task);
    for (const char* key :
         {"frame_rate", "quality", "resolution", "speed_change", "reverse", "gpu_accel",
          "audio_channels", "sample_rate", "audio_bitrate", "volume"})
        QVERIFY2(!effects.of(key).isEmpty(), key);
    // Only the audio copied: the video's settings stay, speed and reverse need the sound too.
    task.video_codec = "H.264";
    const SettingEffects audio_only = setting_effects(Route::Video, task);
    QVERIFY(audio_only.of("resolution").isEmpty());
    QVERIFY(audio_only.of("frame_rate").isEmpty());
    QVERIFY(!audio_only.of("speed_change").isEmpty());
    QVERIFY(!audio_only.of("volume").isEmpty());
    // No reversing in stretches for a copy.
    QVERIFY(!reverses(Route::Video, task));
    // A GIF's frames are always encoded.
    ConvertTask gif = task;
    // Only the task is passed on and no such file exists, so the refusal has to come from the task
    // alone, before any probing.
    gif.file_path = "/in/a.gif";
    gif.video_codec = choice::STREAM_COPY;
    QVERIFY(!task_refusal(gif).isEmpty());
}

// The audio column also decides the codec that the test expects, through the conditional in
// every_track; a row with an audio codec other than copy, MP3 or Opus needs a new branch there.
void TestKeepCopy::every_track_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("video_codec");
    QTest::addColumn<QString>("audio_codec");
    QTest::addColumn<QString>("subtitle"); // codec of the kept subtitle, "" for none
    QTest::newRow("mkv copy") << "mkv" << choice::STREAM_COPY << choice::STREAM_COPY << "subrip";
    QTest::newRow("mp4 copy") << "mp4" << choice::STREAM_COPY << choice::STREAM_COPY << "mov_text";
    QTest::newRow("mp4 re-encoded") << "mp4" << "H.264" << "MP3" << "mov_text";
    // This row keeps the codec without asking for a stream copy, so its packets are not compared
    // with the source.
    QTest::newRow("mkv re-encoded") << "mkv" << choice::KEEP_CODEC << "Opus" << "subrip";
    QTest::newRow("webm") << "webm" << "VP9" << "Opus" << "webvtt";
    QTest::newRow("avi drops subtitles") << "avi" << "H.264" << "MP3" << "";
}

// Both audio tracks (languages and title kept), the subtitle as the container holds it.
void TestKeepCopy::every_track() {
    QFETCH(QString, format);
    QFETCH(QString, video_codec);
    QFETCH(QString, audio_codec);
    QFETCH(QString, subtitle);
    // All rows convert the same source, so each gets its own output folder.
    QTemporaryDir out;
    ConvertTask task = test_support::window_task(format, [&](ConvertTask& t) {
        t.video_codec = video_codec;
        t.audio_codec = audio_codec;
        t.all_tracks = true;
        t.output_dir = out.path();
    });
    task.file_path = tracks_mkv_;
    const ConvertResult result = convert(task);
    QVERIFY2(result.success, qPrintable(result.message));
    const QList<Stream> streams = streams_of(result.output_path);
    QStringList types;
    for (const Stream& stream : streams)
        types << stream.type;
    // Comparing the whole list of types comes before any indexing: a failed QCOMPARE leaves the
    // test, so streams[1] to streams[3] are read only when they exist.
    QCOMPARE(types, subtitle.isEmpty() ? QStringList({"video", "audio", "audio"})
                                       : QStringList({"video", "audio", "audio", "subtitle"}));
    if (format != "avi") { // AVI stores no stream language
        QCOMPARE(streams[1].language, QString("chi"));
        QCOMPARE(streams[2].language, QString("eng"));
    }
    if (format == "mkv" || format == "webm")
        QCOMPARE(streams[2].title, QString("English"));
    // A copy keeps the source's aac, and MP3 gives mp3; the remaining rows all ask for Opus.
    const QString expected_audio = audio_codec == choice::STREAM_COPY ? "aac"
                                   : audio_codec == "MP3"             ? "mp3"
                                                                      : "opus";
    QCOMPARE(streams[1].codec, expected_audio);
    QCOMPARE(streams[2].codec, expected_audio);
    if (!subtitle.isEmpty())
        QCOMPARE(streams[3].codec, subtitle);
    if (video_codec == choice::STREAM_COPY)
        QCOMPARE(video_packet_sums(result.output_path), video_packet_sums(tracks_mkv_));
}

// Without the choice the commands stay as they were: one audio track.
void TestKeepCopy::one_track_without_the_choice() {
    QTemporaryDir out;
    // Leaves all_tracks at the value window_task gives, in contrast to every_track.
    ConvertTask task = test_support::window_task("mp4", [&](ConvertTask& t) {
        t.video_codec = choice::STREAM_COPY;
        t.output_dir = out.path();
    });
    task.file_path = tracks_mkv_;
    ConverterEngine engine(test_support::ffmpeg(), test_support::ffprobe());
    const MediaFacts facts = engine._probe_media(tracks_mkv_);
    // Only builds the argument list, so the output path need not exist.
    const QStringList command =
        build_video_command(task, "ffmpeg", tracks_mkv_, "/out/x.mp4", facts).command;
    // The list's contains compares whole arguments, so -map does not also find -map_metadata and
    // both need a check. With no map, ffmpeg chooses the streams itself, one audio track at most.
    QVERIFY(!command.contains("-map"));
    QVERIFY(!command.contains("-map_metadata"));
    const ConvertResult result = engine.convert_single(1, task);
    QVERIFY2(result.success, qPrintable(result.message));
    // The source has two audio tracks and a subtitle; the exact list proves that one audio track
    // came through and the subtitle did not.
    QCOMPARE(test_support::probe_streams(result.output_path),
             QStringList({"video:h264", "audio:aac"}));
}

// The codec column holds the name that probing reports, while becomes holds the value for ffmpeg's
// -c:s option: an encoder, copy, or an empty string when the subtitle is left out. That is why
// SubRip is subrip in one column and srt in the other.
void TestKeepCopy::subtitles_per_container_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("codec");
    QTest::addColumn<QString>("becomes");
    QTest::newRow("srt in mp4") << "mp4" << "subrip" << "mov_text";
    QTest::newRow("ass in mov") << "mov" << "ass" << "mov_text";
    // PGS subtitles are pictures and mov_text is text, so there is no plain conversion between
    // them; Matroska takes the pictures as they are.
    QTest::newRow("pgs in mp4") << "mp4" << "hdmv_pgs_subtitle" << "";
    QTest::newRow("ass in mkv") << "mkv" << "ass" << "copy";
    QTest::newRow("pgs in mkv") << "mkv" << "hdmv_pgs_subtitle" << "copy";
    QTest::newRow("mov_text in mkv") << "mkv" << "mov_text" << "srt";
    QTest::newRow("srt in webm") << "webm" << "subrip" << "webvtt";
    QTest::newRow("srt in avi") << "avi" << "subrip" << "";
    QTest::newRow("srt in flv") << "flv" << "subrip" << "";
}

// What each container keeps, and one INFO line for what it leaves out.
void TestKeepCopy::subtitles_per_container() {
    QFETCH(QString, format);
    QFETCH(QString, codec);
    QFETCH(QString, becomes);
    // The next checks must agree with this one answer: a subtitle is mapped exactly when it has a
    // codec. For srt in mp4 that means the map 0:s:0 and the options -c:s:0 mov_text; for srt in
    // avi neither, and one log line.
    QCOMPARE(subtitle_codec_for(format, codec), becomes);
    // The facts are made by hand, so formats such as PGS are covered without a sample file.
    MediaFacts facts = test_support::facts_for(2, 64, 48, 10, 44100, 2);
    facts.audio_codecs = QStringList{QStringLiteral("aac")};
    facts.subtitle_codecs = QStringList{codec};
    QStringList log;
    const QStringList maps = track_maps(format, facts);
    const QStringList options = subtitle_options(format, facts, log);
    QCOMPARE(maps.contains("0:s:0"), !becomes.isEmpty());
    QCOMPARE(options, becomes.isEmpty() ? QStringList() : QStringList({"-c:s:0", becomes}));
    QCOMPARE(log.size(), becomes.isEmpty() ? 1 : 0);
    if (!log.isEmpty())
        QVERIFY(log[0].startsWith("[INFO]"));
}

void TestKeepCopy::dates_and_metadata_kept_data() {
    QTest::addColumn<QDateTime>("then");
    // Given in UTC because the test converts the file dates to UTC before it compares them.
    QTest::newRow("2019") << QDateTime(QDate(2019, 5, 6), QTime(7, 8, 9), Qt::UTC);
    // Past 2262, where std::filesystem's clock ends: the date was left as today's.
    QTest::newRow("2300") << QDateTime(QDate(2300, 1, 2), QTime(3, 4, 5), Qt::UTC);
}

// Global metadata and the creation time stay; the output's file date is the input's.
void TestKeepCopy::dates_and_metadata_kept() {
    QFETCH(QDateTime, then);
    const QString source = path("dated.mp4");
    QVERIFY(make({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10", "-t", "1", "-c:v",
                  "libx264", "-metadata", "title=Holiday", "-metadata",
                  "creation_time=2020-01-02T03:04:05Z", source}));
    {
        // The file has to be open for setFileTime. The inner block closes it again before the date
        // is read back and the conversion starts.
        QFile file(source);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(then, QFileDevice::FileModificationTime));
    }
    // A file system with a smaller date range may store another value. Reading it back first turns
    // that into a skip, so a mismatch later on points to the conversion.
    if (QFileInfo(source).lastModified().toUTC() != then)
        QSKIP("the test folder's file system cannot hold this date");
    // Copying and encoding are each run with the dates kept and not kept, four conversions per
    // date.
    for (const QString& codec : {choice::STREAM_COPY, QString("H.264")}) {
        for (const bool keep : {true, false}) {
            QTemporaryDir out;
            ConvertTask task = test_support::window_task("mp4", [&](ConvertTask& t) {
                t.video_codec = codec;
                t.keep_dates = keep;
                t.output_dir = out.path();
            });
            task.file_path = source;
            const ConvertResult result = convert(task);
            QVERIFY2(result.success, qPrintable(result.message));
            const QJsonObject tags = format_tags(result.output_path);
            // Checked for both values of keep_dates: the choice governs the creation time and the
            // file date, not the other metadata.
            QCOMPARE(tags.value("title").toString(), QString("Holiday"));
            const QDateTime modified = QFileInfo(result.output_path).lastModified().toUTC();
            if (keep) {
                // Only the start is compared, since ffprobe prints fractions of a second after it.
                QVERIFY2(tags.value("creation_time").toString().startsWith("2020-01-02T03:04:05"),
                         qPrintable(QJsonDocument(tags).toJson()));
                QCOMPARE(modified, then);
            } else {
                QVERIFY(!tags.contains("creation_time"));
                QVERIFY(modified != then);
            }
        }
    }
}

// Video to audio: the input's sound copied where the format holds it, refused where not.
void TestKeepCopy::audio_copy_to_an_audio_output() {
    const QString source = path("sound.mp4");
    QVERIFY(test_support::make_clip(source, {1.0, true, "64x48", 10, {"-c:v", "libx264", "-c:a", "aac"}}));
    // The same AAC sound goes to a format that holds it and to one that does not, so one source
    // covers both the copy and the refusal.
    for (const QString& format : {QString("m4a"), QString("mp3")}) {
        QTemporaryDir out;
        ConvertTask task = test_support::window_task(format, [&](ConvertTask& t) {
            t.audio_codec = choice::STREAM_COPY;
            t.volume = 0.5; // copied audio takes no filter
            t.output_dir = out.path();
        });
        task.file_path = source;
        const ConvertResult result = convert(task);
        if (format == "mp3") {
            QVERIFY(!result.success);
            QVERIFY2(result.message.contains("MP3") && result.message.contains("aac"),
                     qPrintable(result.message));
            continue;
        }
        QVERIFY2(result.success, qPrintable(result.message));
        QCOMPARE(test_support::probe_streams(result.output_path), QStringList({"audio:aac"}));
        // Takes the first audio stream's packet checksums as one text, which is enough to compare
        // two files for equality.
        const auto audio_sums = [](const QString& file) {
            return QString::fromUtf8(tool_output(test_support::ffprobe(),
                                                 {"-v", "error", "-select_streams", "a:0",
                                                  "-show_packets", "-show_data_hash", "MD5",
                                                  "-show_entries", "packet=data_hash", "-of",
                                                  "csv=p=0", file}));
        };
        // Equal checksums also prove that the volume of 0.5 set above had no effect on the copied
        // sound.
        QCOMPARE(audio_sums(result.output_path), audio_sums(source));
    }
}

// ffprobe and the probe helper both list every audio and subtitle stream, and the helper's
// answer carries them.
void TestKeepCopy::probe_reports_every_track() {
    // The order matters: the first probe runs before a helper is set and so gives the reference
    // from ffprobe; the same engine then probes again with the helper.
    ConverterEngine engine(test_support::ffmpeg(), test_support::ffprobe());
    const MediaFacts by_ffprobe = engine._probe_media(tracks_mkv_);
    // One entry per track, with repeats kept. A list of distinct codecs would lose the number of
    // tracks.
    QCOMPARE(by_ffprobe.audio_codecs, QStringList({"aac", "aac"}));
    QCOMPARE(by_ffprobe.subtitle_codecs, QStringList({"subrip"}));
    engine.set_probe_helper(test_support::probe_helper());
    const MediaFacts by_helper = engine._probe_media(tracks_mkv_);
    QCOMPARE(by_helper.audio_codecs, by_ffprobe.audio_codecs);
    QCOMPARE(by_helper.subtitle_codecs, by_ffprobe.subtitle_codecs);
    // A round trip through the protocol's own text form, without starting the helper, so a list
    // lost in encoding or decoding is told apart from one the helper failed to read.
    const MediaFacts decoded =
        probe_protocol::decode_answer(probe_protocol::encode_facts(by_ffprobe));
    QCOMPARE(decoded.audio_codecs, by_ffprobe.audio_codecs);
    QCOMPARE(decoded.subtitle_codecs, by_ffprobe.subtitle_codecs);
    // A damaged answer gives no list.
    QVERIFY(probe_protocol::decode_answer(R"({"duration":1,"audio_codecs":[1,2]})")
                .audio_codecs.isEmpty());
}

// Needs no display. The moc file included after it supplies the code for Q_OBJECT, because the
// class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestKeepCopy)
#include "tst_keep_copy.moc"
