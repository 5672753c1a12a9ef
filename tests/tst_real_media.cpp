// Real-shaped inputs made with ffmpeg (odd shapes, RGB and 10-bit pixels, GIF timing, missing
// streams and timestamps, 24-bit sound, WebM/AV1, Opus rates) converted by
// the engine, the results checked as a player would: they decode without error and have the
// length, size, pixels and streams asked for; a refused input names its reason and leaves no
// file behind.

#include "core/engine/converter_engine.h"
#include "core/files/folder_scan.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

namespace {

// What a result must be; a field left at its default is not checked.
struct Expect {
    // When this is set, convert_and_check returns after the refusal checks, so the other fields of
    // such a row are never looked at.
    QString refusal;          // part of the error of a task that must fail, and leave no file
    QStringList streams;      // "type:codec" in stream order
    // A width above 0 switches on the check of both sides; a height given without a width is not
    // compared.
    int width = 0;
    int height = 0;
    QString pixel_format;
    double seconds = -1.0;    // container length
    // Allowed difference in seconds to either side of the expected length, the limit itself
    // included.
    double tolerance = 0.12;
    // Unchecked is -1 here rather than 0, so the check runs for any value from 0 up. The rows
    // below fill this struct by position, so a field added in the middle would shift their values.
    int frames = -1;          // video frames, counted by decoding
    int min_frames = -1;
    int sample_rate = 0;
    int sample_bits = 0;      // bits per stored sample of the first audio stream
    int theora_packets = -1;  // pictures in an Ogg file's Theora stream, empty ones too
};

// Runs args[0] with the rest as its arguments and returns an error text; empty means exit code 0
// and nothing on stderr. A program that exits with 0 but printed messages still returns them,
// which lets callers treat a complaint as a failure. args must not be empty.
QString run(const QStringList& args, QByteArray* output = nullptr) {
    QProcess process;
    process.start(args.first(), args.mid(1));
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return QStringLiteral("timed out");
    }
    // Filled before the exit code is looked at, so after a failed run it holds whatever the
    // program had printed by then.
    if (output)
        *output = process.readAllStandardOutput();
    // Trimming makes output of bare line breaks count as empty, which the callers' comparisons
    // with an empty string rely on.
    const QString errors = QString::fromUtf8(process.readAllStandardError()).trimmed();
    // The tail is kept because the last messages usually name the cause. The "exit" prefix is what
    // probe_result looks for to tell a failed run from one that merely printed something.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QStringLiteral("exit %1: %2").arg(process.exitCode()).arg(errors.right(400));
    return errors.right(400);
}

// Runs ffmpeg for a fixture; empty means it worked. "-v error" keeps the usual banner and progress
// off stderr, without which a good run would also return text, and "-y" stops it from asking
// before it overwrites a file.
QString make(const QStringList& args) {
    return run(QStringList{test_support::ffmpeg(), "-y", "-v", "error"} + args);
}

// Appends a "cue " chunk with one point at sample to a WAV file and fixes its RIFF size.
bool append_cue_point(const QString& path, quint32 sample) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray data = file.readAll();
    // RIFF stores its numbers with the lowest byte first: 44100 is 0xAC44 and becomes the bytes 44
    // AC 00 00.
    const auto le32 = [](quint32 value) {
        QByteArray bytes(4, '\0');
        for (int i = 0; i < 4; ++i)
            bytes[i] = char((value >> (8 * i)) & 0xff);
        return bytes;
    };
    // One cue point is six 4-byte fields, 24 bytes: its id, its play position, the chunk it points
    // into, two offsets left at 0, and the sample.
    const QByteArray point = le32(1) + le32(0) + QByteArray("data") + le32(0) + le32(0) + le32(sample);
    // The count of points comes first, so the chunk body is 4 + 24 = 28 bytes. That is even, so
    // RIFF asks for no padding byte after it.
    const QByteArray cue = le32(1) + point;
    data += QByteArray("cue ") + le32(quint32(cue.size())) + cue;
    // The RIFF size leaves out the 8 bytes of its own tag and size field. It is computed after the
    // append, so it covers the 36 new bytes.
    data.replace(4, 4, le32(quint32(data.size() - 8)));
    // readAll left the position at the end, so the write has to go back to the start. The new
    // content is longer than the old, so nothing of the old file remains behind it.
    return file.seek(0) && file.write(data) == data.size();
}

// An MPEG-1 program stream whose packets carry no timestamps: each PTS/DTS field becomes
// stuffing ending in the "no timestamps" byte 0x0F, so the packet sizes stay as they were.
bool strip_timestamps(const QString& from, const QString& to) {
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QByteArray data = in.readAll();
    // A file in which nothing was replaced makes the function return false, so a fixture that
    // still has its timestamps cannot pass for one without.
    int stripped = 0;
    // The pattern is given its length because it starts with zero bytes, which would otherwise end
    // the string. Positions found stay valid through the loop since each replacement has the size
    // of what it replaces.
    for (qsizetype at = data.indexOf(QByteArray("\x00\x00\x01", 3)); at >= 0 && at + 6 < data.size();
         at = data.indexOf(QByteArray("\x00\x00\x01", 3), at + 3)) {
        // 0xE0 is the first video stream and 0xC0 the first audio stream. Start codes inside
        // MPEG-1 video data, such as those of slices and pictures, have lower ids and are passed
        // over here.
        const auto id = quint8(data.at(at + 3));
        if (id != 0xE0 && id != 0xC0)
            continue;
        // The start code takes 4 bytes and the packet length 2, so the header fields begin at
        // offset 6, after any 0xFF stuffing.
        qsizetype field = at + 6;
        while (field < data.size() && quint8(data.at(field)) == 0xFF)
            ++field;
        // Top bits 01 mark the optional two-byte buffer size, which comes before the timestamps
        // and has to be stepped over to reach them.
        if (field < data.size() && (quint8(data.at(field)) & 0xC0) == 0x40)
            field += 2; // the buffer size
        if (field >= data.size())
            break;
        // The upper four bits tell which timestamps follow: 2 means a PTS alone in 5 bytes, 3 a
        // PTS and a DTS in 10. A byte of 0x31 gives 0x30 and so 10. A packet already marked 0x0F
        // gives 0 and is left alone.
        const int flags = quint8(data.at(field)) & 0xF0;
        const int length = flags == 0x20 ? 5 : flags == 0x30 ? 10 : 0;
        if (length == 0 || field + length > data.size())
            continue;
        // A lone PTS becomes four 0xFF bytes and 0x0F, a PTS with DTS nine and 0x0F. Equal length
        // keeps the packet length field and the offsets of the packets that follow correct.
        data.replace(field, length, QByteArray(length - 1, char(0xFF)) + char(0x0F));
        ++stripped;
    }
    QFile out(to);
    return stripped > 0 && out.open(QIODevice::WriteOnly) && out.write(data) == data.size();
}

// The Theora packets of an Ogg file, its three headers left out, -1 when it has none. ffmpeg's
// reader drops the empty ones (a picture that repeats the one before), which a count of decoded
// frames then misses.
int theora_packets(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray data = file.readAll();
    // Reads four bytes without a range check; its one caller has already made sure that a full
    // 27-byte page header is there.
    const auto le32 = [&data](qsizetype at) {
        quint32 value = 0;
        for (int i = 3; i >= 0; --i)
            value = (value << 8) | quint8(data.at(at + i));
        return value;
    };
    // Wider than the 32-bit serial numbers, so that -1 for "not found yet" cannot equal a real
    // one.
    qint64 theora = -1;
    int packets = 0;
    // Walks page by page; a page header is 27 fixed bytes, then the segment table, then the body.
    // The step to the next page is at the end of the loop, as its length is known only once the
    // table has been summed.
    for (qsizetype at = 0; at + 27 <= data.size();) {
        // Pages must follow each other without a gap; anything else at this position means the
        // walk has lost its place, and the file is reported as having no count.
        if (!data.mid(at, 4).startsWith("OggS"))
            return -1;
        const int segments = quint8(data.at(at + 26));
        const qsizetype table = at + 27;
        const qsizetype body = table + segments;
        if (body > data.size())
            return -1;
        const qint64 serial = le32(at + 14);
        // Flag 0x02 marks the first page of a logical stream, and a Theora stream opens with the
        // byte 0x80 and the word "theora", 7 bytes in all. The serial found here picks out this
        // stream's pages from those of an interleaved sound stream.
        if ((data.at(at + 5) & 0x02) && data.mid(body, 7) == QByteArray("\x80theora"))
            theora = serial;
        qsizetype size = 0;
        // A packet is cut into segments of 255 bytes and ends with one shorter than that: 600
        // bytes are 255, 255, 90 and count once, 510 bytes are 255, 255, 0. An empty packet is a
        // single 0 and also counts once. A packet that runs over to the next page is counted on
        // the page where it ends.
        for (int i = 0; i < segments; ++i) {
            const int lacing = quint8(data.at(table + i));
            size += lacing;
            if (lacing < 255 && serial == theora) // a packet ends here
                ++packets;
        }
        // size sums the segments of every stream's page, not just Theora's, because the walk has
        // to step over the others as well.
        at = body + size;
    }
    // The three header packets end like any other and were counted too: 24 pictures give 27
    // packets, and 27 - 3 = 24.
    return theora < 0 ? -1 : packets - 3;
}

// What ffprobe saw in a result. Length and frame count start at -1, so a value the file does not
// give fails a check that asks for one.
struct Probed {
    QStringList streams;
    int width = 0;
    int height = 0;
    QString pixel_format;
    double seconds = -1.0;
    int frames = -1;
    int sample_rate = 0;
    int sample_bits = 0;
};

// Reads a file's properties through ffprobe's JSON. "-count_frames" makes it decode the streams,
// so the frame count is of pictures really read and not a number from the header. Width, height,
// pixel format and frames come from the video stream, rate and bits from the first audio stream
// with a rate.
Probed probe_result(const QString& path) {
    QByteArray json;
    const QString failed = run({test_support::ffprobe(), "-v", "error", "-count_frames",
                                "-show_entries",
                                "format=duration:stream=codec_type,codec_name,width,height,"
                                "pix_fmt,nb_read_frames,sample_rate,bits_per_sample,"
                                "bits_per_raw_sample:stream_side_data=rotation",
                                "-of", "json", path},
                               &json);
    Probed probed;
    const QJsonObject root = QJsonDocument::fromJson(json).object();
    probed.seconds = root.value("format").toObject().value("duration").toString("-1").toDouble();
    for (const QJsonValue& value : root.value("streams").toArray()) {
        const QJsonObject stream = value.toObject();
        const QString type = stream.value("codec_type").toString();
        probed.streams << type + ':' + stream.value("codec_name").toString();
        // frames below 0 means no video stream has filled in the picture values yet, so a second
        // one does not overwrite those of the first.
        if (type == QLatin1String("video") && probed.frames < 0) {
            probed.width = stream.value("width").toInt();
            probed.height = stream.value("height").toInt();
            // The picture as a player shows it: a quarter turn swaps the sides.
            for (const QJsonValue& side : stream.value("side_data_list").toArray())
                if (std::abs(int(side.toObject().value("rotation").toDouble())) % 180 == 90)
                    std::swap(probed.width, probed.height);
            probed.pixel_format = stream.value("pix_fmt").toString();
            probed.frames = stream.value("nb_read_frames").toString("-1").toInt();
        } else if (type == QLatin1String("audio") && probed.sample_rate == 0) {
            // The rate and the raw bits arrive as strings, while bits_per_sample is a JSON number;
            // reading one in the other's way would yield 0.
            probed.sample_rate = stream.value("sample_rate").toString().toInt();
            // The raw figure comes first because FLAC gives its depth there and leaves
            // bits_per_sample at 0. Where the raw figure is absent, the fallback below supplies
            // the size.
            probed.sample_bits = stream.value("bits_per_raw_sample").toString().toInt();
            if (probed.sample_bits == 0)
                probed.sample_bits = stream.value("bits_per_sample").toInt();
        }
    }
    // A failed probe adds an entry to the stream list, so the comparison with the expected streams
    // fails and prints the reason. Messages from a run that exited with 0 are not added;
    // convert_and_check has by then decoded the file and judged such messages.
    if (!failed.isEmpty() && failed.startsWith(QLatin1String("exit")))
        probed.streams << QStringLiteral("unreadable: ") + failed;
    return probed;
}

using T = ConvertTask;
// Lets a row of the tables name a format and, if needed, a callback that changes single settings
// of the task.
ConvertTask task_for(const QString& format, const test_support::TaskChange& change = {}) {
    return test_support::window_task(format, change);
}

} // namespace

// Needed for using these types as test data columns. The macro specialises a Qt template, so it
// has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(ConvertTask)
Q_DECLARE_METATYPE(Expect)

class TestRealMedia : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this once before the other slots. A failed check or a skip in it keeps all the
    // tests from running, so they can count on every entry of inputs_ being there.
    void initTestCase();
    // Qt Test pairs a slot with the one of the same name ending in _data: that one fills the
    // table, then the test runs once for each row.
    void conversion_data();
    void conversion();
    void ten_bit_to_every_container_data();
    void ten_bit_to_every_container();
    void folder_scan_for_the_output_data();
    void folder_scan_for_the_output();

private:
    void convert_and_check(const QString& input, const ConvertTask& task, const Expect& expect);

    // Holds the fixtures and all results, and removes them when the test object is destroyed.
    QTemporaryDir dir_;
    // Path of each fixture under the short key that the rows of conversion_data use.
    QMap<QString, QString> inputs_;
    // Goes up with each conversion and names its output folder, so a file left by one row cannot
    // be blamed on another.
    int run_number_ = 0;
};

void TestRealMedia::initTestCase() {
    // The fixtures themselves are made with ffmpeg, so without the tools there is nothing to test
    // and the whole run is skipped instead of failed.
    if (test_support::ffmpeg().isEmpty() || test_support::ffprobe().isEmpty())
        QSKIP("ffmpeg and ffprobe are needed on PATH");
    QVERIFY(dir_.isValid());
    // Returns the outcome instead of checking it, because a QVERIFY in here would leave only the
    // lambda and let initTestCase go on.
    const auto clip = [this](const QString& key, const QString& name,
                             const test_support::ClipOptions& options) {
        inputs_[key] = dir_.filePath(name);
        return test_support::make_clip(inputs_[key], options);
    };
    // 44.1 kHz sound: AAC's frames then add little to a clip's length.
    const QStringList x264 = {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-ar", "44100"};
    // These three shapes serve the size rows: 320x180 is exactly 16:9, 320x240 is 4:3, and 180x320
    // is the first one standing up.
    QVERIFY(clip("landscape", "landscape.mp4", {1.0, true, "320x180", 10, x264}));
    QVERIFY(clip("four_three", "four_three.mp4", {1.0, true, "320x240", 10, x264}));
    QVERIFY(clip("portrait", "portrait.mp4", {1.0, true, "180x320", 10, x264}));
    // Cinepak keeps RGB pictures: what old AVI files hold.
    QVERIFY(clip("rgb", "rgb.avi", {1.0, true, "160x120", 10, {"-c:v", "cinepak", "-c:a", "pcm_s16le", "-ar", "44100"}}));
    // One second at 10 fps gives the 10 frames that the GIF rows count.
    QVERIFY(clip("gif", "anim.gif", {1.0, false, "160x120", 10, {}}));
    QVERIFY(clip("gif_1fps", "slow.gif", {2.0, false, "160x120", 1, {}}));
    QVERIFY(clip("ten_bit", "ten_bit.mkv",
                 {1.0, true, "160x120", 10, {"-c:v", "libx265", "-preset", "ultrafast",
                                             "-pix_fmt", "yuv420p10le", "-c:a", "aac",
                                             "-ar", "44100"}}));

    // A phone clip: stored landscape, shown portrait.
    const QString stored = dir_.filePath("stored.mp4");
    // The stream copy below leaves the stored 320x180 pictures as they are; only the rotation note
    // is added, so upright output has to come from the conversion.
    QVERIFY(test_support::make_clip(stored, {1.0, true, "320x180", 10, x264}));
    inputs_["rotated"] = dir_.filePath("rotated.mp4");
    QCOMPARE(make({"-i", stored, "-c", "copy", "-metadata:s:v:0", "rotate=90", inputs_["rotated"]}),
             QString());

    // A GIF of three colours, the last held 1.5 s (two frames of 0.72 s): 1.96 s in all, as
    // GIF delays count hundredths.
    QStringList list;
    // Builds a list for ffmpeg's concat reader, in which a duration line applies to the file line
    // just above it.
    for (const auto& [colour, seconds] : {std::pair{"red", "0.25"}, {"green", "0.25"}, {"blue", "0.75"}}) {
        const QString frame = dir_.filePath(QStringLiteral("%1.png").arg(colour));
        QCOMPARE(make({"-f", "lavfi", "-i", QStringLiteral("color=c=%1:s=160x120").arg(colour),
                       "-frames:v", "1", frame}),
                 QString());
        list << QStringLiteral("file '%1'\nduration %2").arg(frame, seconds);
    }
    // Blue is named once more, without a duration, because a duration in such a list sets the
    // distance to the next entry and the last picture has none. The GIF so ends in two blue
    // frames.
    list << QStringLiteral("file '%1'").arg(dir_.filePath("blue.png"));
    QFile concat(dir_.filePath("hold.txt"));
    QVERIFY(concat.open(QIODevice::WriteOnly));
    concat.write(list.join('\n').toUtf8() + '\n');
    // Closing writes out the buffered text before ffmpeg opens the list.
    concat.close();
    inputs_["gif_hold"] = dir_.filePath("hold.gif");
    // "-safe 0" lets the list use absolute paths. "-vsync vfr" keeps the uneven spacing; a
    // constant rate would fill the holds with repeated frames, and the rows would no longer test a
    // held one.
    QCOMPARE(make({"-f", "concat", "-safe", "0", "-i", concat.fileName(), "-vsync", "vfr",
                   inputs_["gif_hold"]}),
             QString());
    // Checks the fixture itself, to within one hundredth, since several rows below take 1.96 s as
    // the source length.
    QVERIFY(std::abs(test_support::probe_duration(inputs_["gif_hold"]) - 1.96) < 0.01);

    // Variable frame rate: 20 fps for the first second, 5 fps for the second.
    inputs_["vfr"] = dir_.filePath("vfr.mkv");
    // Of the 40 frames numbered 0 to 39, the first second keeps 0 to 19, and after that every
    // fourth stays: 20, 24, 28, 32 and 36. That makes 25, the least number of frames the VFR row
    // accepts.
    QCOMPARE(make({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=20:duration=2", "-f", "lavfi",
                   "-i", "sine=duration=2", "-vf", "select='lt(t\\,1)+not(mod(n\\,4))'",
                   "-vsync", "vfr", "-c:v", "libx264", "-c:a", "aac", inputs_["vfr"]}),
             QString());

    // Sound without any picture, for the rows that must be refused when the output needs one.
    for (const auto& [key, name, codec] :
         {std::tuple{"audio_webm", "voice.webm", "libopus"}, {"audio_m4a", "voice.m4a", "aac"}}) {
        inputs_[key] = dir_.filePath(name);
        QCOMPARE(make({"-f", "lavfi", "-i", "sine=duration=1", "-c:a", codec, inputs_[key]}),
                 QString());
    }
    inputs_["wav24"] = dir_.filePath("deep.wav");
    QCOMPARE(make({"-f", "lavfi", "-i", "sine=duration=1", "-c:a", "pcm_s24le", inputs_["wav24"]}),
             QString());
    // Made from the WAV above, which therefore has to exist first; FLAC is lossless and keeps the
    // 24 bits.
    inputs_["flac24"] = dir_.filePath("deep.flac");
    QCOMPARE(make({"-i", inputs_["wav24"], "-c:a", "flac", inputs_["flac24"]}), QString());

    // Low frame rates, where a sped-up clip's extra frames once ran it long.
    inputs_["one_fps"] = dir_.filePath("one_fps.mp4");
    // Four frames in four seconds, so one frame lost or added shows up as a large error in length.
    QVERIFY(test_support::make_clip(inputs_["one_fps"], {4.0, false, "160x120", 1, x264}));
    // 8 kHz sound, which MP2 does not take.
    inputs_["sound_8k"] = dir_.filePath("sound_8k.mp4");
    QVERIFY(test_support::make_clip(inputs_["sound_8k"], {1.0, true, "160x120", 25, {}}));
    // 10 ms of sound: too little for the tempo filter to stretch.
    inputs_["blip"] = dir_.filePath("blip.wav");
    QCOMPARE(make({"-f", "lavfi", "-i", "sine=duration=0.01", inputs_["blip"]}), QString());

    // A WAV with one cue point, which ffmpeg reads as an untitled chapter.
    inputs_["cue_wav"] = dir_.filePath("cue.wav");
    QCOMPARE(make({"-f", "lavfi", "-i", "sine=duration=2:sample_rate=44100", inputs_["cue_wav"]}),
             QString());
    // At 44100 Hz sample 44100 is the 1 s mark, the middle of this 2 s sound.
    QVERIFY(append_cue_point(inputs_["cue_wav"], 44100));

    const QString program = dir_.filePath("program.mpg");
    // 0.8 s at 30 fps is 24 frames, the number the Theora rows ask for. This file is only the
    // source for the stripped one and gets no key in inputs_.
    QCOMPARE(make({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=30:duration=0.8", "-c:v",
                   "mpeg1video", "-f", "mpeg", program}),
             QString());
    inputs_["no_timestamps"] = dir_.filePath("no_timestamps.mpg");
    QVERIFY(strip_timestamps(program, inputs_["no_timestamps"]));
    // A still picture, every frame coded on its own picture (no B-frames), with timestamps and
    // without.
    inputs_["still"] = dir_.filePath("still.mpg");
    QCOMPARE(make({"-f", "lavfi", "-i", "color=c=blue:s=320x240:r=30", "-t", "0.8", "-c:v",
                   "mpeg1video", "-bf", "0", "-f", "mpeg", inputs_["still"]}),
             QString());
    inputs_["still_no_timestamps"] = dir_.filePath("still_no_timestamps.mpg");
    // Both stills hold the same coded pictures and differ only in their timestamps, so one
    // expectation can serve both.
    QVERIFY(strip_timestamps(inputs_["still"], inputs_["still_no_timestamps"]));
}

// Column names and types must match the QFETCH calls in conversion. An Expect with a single text
// is a refusal; otherwise it begins with {} for "no refusal", and further {} or -1 entries skip a
// check to reach a later field.
void TestRealMedia::conversion_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<ConvertTask>("task");
    QTest::addColumn<Expect>("expect");

    // The inner lambda takes its text by value, because it is called after this helper has
    // returned.
    const auto sized = [](const QString& resolution) {
        return [resolution](T& t) { t.resolution = resolution; };
    };
    const auto speed = [](const QString& value) { return [value](T& t) { t.speed_change = value; }; };
    const QStringList h264_aac = {"video:h264", "audio:aac"};

    // 1. Named sizes fit the box in the picture's own orientation.
    QTest::newRow("16:9 at 720p fills the box") << "landscape" << task_for("mp4", sized("1280x720"))
        << Expect{{}, h264_aac, 1280, 720, "yuv420p", 1.0};
    // The scale is the smaller of 1280/320 = 4 and 720/240 = 3, so 320x240 becomes 960x720 and is
    // neither stretched nor padded.
    QTest::newRow("4:3 at 720p is 960x720") << "four_three" << task_for("mp4", sized("1280x720"))
        << Expect{{}, h264_aac, 960, 720, "yuv420p", 1.0};
    // The box is turned to 480x854 for an upright picture. 480/180 = 2.667 makes the height 853.3,
    // and the expected 854 is the even number next to it, as yuv420p needs even sides.
    QTest::newRow("portrait at 480p stands in the box") << "portrait" << task_for("mp4", sized("854x480"))
        << Expect{{}, h264_aac, 480, 854, "yuv420p", 1.0};
    // Here the height limits as well: 360/240 = 1.5 against 640/320 = 2, so the width is 320 x 1.5
    // = 480.
    QTest::newRow("4:3 at 360p is 480x360") << "four_three" << task_for("mkv", sized("640x360"))
        << Expect{{}, h264_aac, 480, 360, "yuv420p", 1.0};
    // The picture is shown as 180x320, and a scale of 4 fills the upright box. probe_result swaps
    // the sides of a file that carries a quarter turn, so the row judges what is shown, however
    // the result stores it.
    QTest::newRow("rotated phone clip at 720p is upright 720x1280")
        << "rotated" << task_for("mkv", sized("1280x720"))
        << Expect{{}, h264_aac, 720, 1280, "yuv420p", 1.0};
    QTest::newRow("rotated phone clip kept is upright") << "rotated" << task_for("mp4")
        << Expect{{}, h264_aac, 180, 320, "yuv420p", 1.0};
    // The height follows from the shape: 320 x 90/180 = 160.
    QTest::newRow("custom width stays a width") << "portrait"
        << task_for("mp4", [](T& t) { t.resolution = "自定义"; t.custom_width = 90; })
        << Expect{{}, h264_aac, 90, 160, "yuv420p", 1.0};
    // A GIF takes its own width; the video size is not a GIF setting.
    QTest::newRow("GIF of a portrait 90 wide") << "portrait"
        << task_for("gif", [](T& t) { t.gif_width = 90; t.resolution = "1280x720"; })
        << Expect{{}, {"video:gif"}, 90, 160, {}, 1.0, 0.15};

    // 2. Playable pixels.
    QTest::newRow("RGB to H.265 mkv is yuv420p") << "rgb"
        << task_for("mkv", [](T& t) { t.video_codec = "H.265"; })
        << Expect{{}, {"video:hevc", "audio:pcm_s16le"}, 160, 120, "yuv420p", 1.0};
    QTest::newRow("RGB to Theora ogv is yuv420p") << "rgb" << task_for("ogv")
        << Expect{{}, {"video:theora", "audio:vorbis"}, 160, 120, "yuv420p", 1.0};
    // The source's PCM sound is expected as AAC here, while the mkv row above keeps it as PCM.
    QTest::newRow("RGB to H.264 mp4 is yuv420p") << "rgb"
        << task_for("mp4", [](T& t) { t.video_codec = "H.264"; })
        << Expect{{}, h264_aac, 160, 120, "yuv420p", 1.0};
    QTest::newRow("10-bit H.265 to H.265 is 8-bit") << "ten_bit"
        << task_for("mkv", [](T& t) { t.video_codec = "H.265"; })
        << Expect{{}, {"video:hevc", "audio:aac"}, 160, 120, "yuv420p", 1.0};

    // 3. GIF timing: length / speed, every frame kept or repeated.
    QTest::newRow("GIF to mp4 keeps 10 frames") << "gif" << task_for("mp4")
        << Expect{{}, {"video:h264"}, 160, 120, "yuv420p", 1.0, 0.12, 10};
    // Two frames over 2 s become 1.0 s. The count is a minimum, as frames may be repeated but not
    // lost.
    QTest::newRow("1 fps GIF at 2x keeps both frames, half the length") << "gif_1fps"
        << task_for("mp4", speed("2x")) << Expect{{}, {"video:h264"}, 160, 120, "yuv420p", 1.0, 0.12, -1, 2};
    // 2 s / 0.5 = 4 s. The margin is wider because a single frame now lasts about 2 s.
    QTest::newRow("1 fps GIF at 0.5x lasts twice as long") << "gif_1fps"
        << task_for("mkv", speed("0.5x")) << Expect{{}, {"video:h264"}, 160, 120, "yuv420p", 4.0, 0.6, -1, 2};
    QTest::newRow("held last GIF frame stays held in mp4") << "gif_hold" << task_for("mp4")
        << Expect{{}, {"video:h264"}, 160, 120, "yuv420p", 1.96, 0.1, -1, 4};
    // No frame count is asked for: repeated pictures may be empty Theora packets, which a count of
    // decoded frames misses.
    QTest::newRow("held last GIF frame stays held in ogv") << "gif_hold" << task_for("ogv")
        << Expect{{}, {"video:theora"}, 160, 120, "yuv420p", 1.96, 0.1};
    QTest::newRow("held last GIF frame stays held in webm") << "gif_hold" << task_for("webm")
        << Expect{{}, {"video:vp9"}, 160, 120, "yuv420p", 1.96, 0.1, -1, 4};
    // 1.96 / 2 = 0.98 s, with the minimum of four frames still in force at double speed.
    QTest::newRow("held GIF at 2x to avi") << "gif_hold" << task_for("avi", speed("2x"))
        << Expect{{}, {"video:h264"}, 160, 120, "yuv420p", 0.98, 0.1, -1, 4};
    QTest::newRow("video to GIF at 2x is half as long") << "landscape" << task_for("gif", speed("2x"))
        << Expect{{}, {"video:gif"}, 320, 180, {}, 0.5, 0.12};
    QTest::newRow("held GIF to GIF keeps the hold") << "gif_hold" << task_for("gif")
        << Expect{{}, {"video:gif"}, 160, 120, {}, 1.96, 0.12};

    // Speed on low frame rates: length / speed within one frame, no frame dropped at 0.5x.
    QTest::newRow("10 fps clip at 2x to mp4 keeps every frame in half the time") << "landscape"
        << task_for("mp4", speed("2x")) << Expect{{}, h264_aac, 320, 180, "yuv420p", 0.5, 0.06, 10};
    // The empty stream list leaves the codecs of this container open; length and frames are what
    // matters here.
    QTest::newRow("10 fps clip at 2x to avi") << "landscape" << task_for("avi", speed("2x"))
        << Expect{{}, {}, 320, 180, "yuv420p", 0.5, 0.06, 10};
    // A chosen rate decides the count: 0.5 s at 30 fps is 15 frames, so some of the 10 source
    // frames must be shown twice.
    QTest::newRow("10 fps clip at 2x at a chosen 30 fps") << "landscape"
        << task_for("mp4", [](T& t) { t.speed_change = "2x"; t.frame_rate = "30"; })
        << Expect{{}, h264_aac, 320, 180, "yuv420p", 0.5, 0.05, 15};
    // The four frames fall in 2 s, so each lasts 0.5 s and the margin is one frame.
    QTest::newRow("1 fps clip at 2x to mp4 is half as long") << "one_fps"
        << task_for("mp4", speed("2x")) << Expect{{}, {"video:h264"}, 160, 120, "yuv420p", 2.0, 0.5, 4};
    QTest::newRow("1 fps clip at 2x to mkv") << "one_fps"
        << task_for("mkv", speed("2x")) << Expect{{}, {"video:h264"}, 160, 120, "yuv420p", 2.0, 0.5, 4};
    QTest::newRow("1 fps clip at 2x to mxf") << "one_fps" << task_for("mxf", speed("2x"))
        << Expect{{}, {}, 160, 120, {}, 2.0, 0.1};
    QTest::newRow("1 fps clip at 2x to vob") << "one_fps" << task_for("vob", speed("2x"))
        << Expect{{}, {}, 160, 120, {}, 2.0, 0.1};
    // 4 s / 0.5 = 8 s, each frame then lasting 2 s, which is again the margin.
    QTest::newRow("1 fps clip at 0.5x keeps every frame") << "one_fps"
        << task_for("mp4", speed("0.5x")) << Expect{{}, {"video:h264"}, 160, 120, "yuv420p", 8.0, 2.0, -1, 4};
    QTest::newRow("1 fps clip at 2x to GIF is half as long") << "one_fps"
        << task_for("gif", speed("2x")) << Expect{{}, {"video:gif"}, 160, 120, {}, 2.0, 0.1};
    // 1 s / 1.5 = 0.667 s.
    QTest::newRow("10 fps clip at 1.5x to GIF") << "landscape"
        << task_for("gif", speed("1.5x")) << Expect{{}, {"video:gif"}, 320, 180, {}, 0.67, 0.1};
    // The reverse of the 30 fps row: 0.5 s at 10 fps has room for 5 frames, so half of the GIF's
    // 10 have to go.
    QTest::newRow("10 fps GIF at 2x at a chosen 10 fps") << "gif"
        << task_for("mp4", [](T& t) { t.speed_change = "2x"; t.frame_rate = "10"; })
        << Expect{{}, {"video:h264"}, 160, 120, "yuv420p", 0.5, 0.1, 5};
    QTest::newRow("10 fps GIF at 2x to mxf") << "gif" << task_for("mxf", speed("2x"))
        << Expect{{}, {}, 160, 120, {}, 0.5, 0.1};

    // 8. A result that cannot be read fails, and leaves no file.
    QTest::newRow("10 ms WAV at 2x to mp3 is refused") << "blip" << task_for("mp3", speed("2x"))
        << Expect{QStringLiteral("太短，无法改变速度")};
    QTest::newRow("10 ms WAV at 2x to wav is refused") << "blip" << task_for("wav", speed("2x"))
        << Expect{QStringLiteral("太短，无法改变速度")};
    QTest::newRow("WAV with a cue chapter to m4a decodes") << "cue_wav" << task_for("m4a")
        << Expect{{}, {"audio:aac"}, 0, 0, {}, 2.0, 0.1};
    // The same clip without a speed change must work, which ties the two refusals above to the
    // speed and not to the short length alone.
    QTest::newRow("10 ms WAV to wav converts") << "blip" << task_for("wav")
        << Expect{{}, {"audio:pcm_s16le"}, 0, 0, {}, 0.01, 0.005};

    // Sound the container or its encoder cannot take is written in a form they do.
    QTest::newRow("AAC sound into wtv becomes AC-3") << "landscape" << task_for("wtv")
        << Expect{{}, {"video:h264", "audio:ac3"}, 320, 180, "yuv420p", 1.0};
    QTest::newRow("AAC sound into wtv at 2x becomes AC-3") << "landscape" << task_for("wtv", speed("2x"))
        << Expect{{}, {"video:h264", "audio:ac3"}, 320, 180, "yuv420p", 0.5, 0.06};
    // The two rows above let the engine pick a codec the container takes; a codec the user named
    // is refused and not quietly replaced.
    QTest::newRow("AAC chosen for wtv is refused") << "landscape"
        << task_for("wtv", [](T& t) { t.audio_codec = "AAC"; })
        << Expect{QStringLiteral("WTV 格式不支持 AAC 编码")};
    QTest::newRow("8 kHz sound into vob is MP2 at 32 kHz") << "sound_8k" << task_for("vob")
        << Expect{{}, {"video:h264", "audio:mp2"}, 160, 120, "yuv420p", 1.0, 0.12, -1, -1, 32000};
    // 32000 is neither the chosen 22050 nor the source's 44100, so the row shows the choice itself
    // being raised.
    QTest::newRow("22050 Hz chosen for vob is MP2 at 32 kHz") << "landscape"
        << task_for("vob", [](T& t) { t.sample_rate = "22050"; })
        << Expect{{}, {"video:h264", "audio:mp2"}, 320, 180, "yuv420p", 1.0, 0.12, -1, -1, 32000};

    // 4. Inputs without the streams the mode needs are refused before start.
    const QString no_picture = QStringLiteral("输入文件没有视频画面");
    QTest::newRow("audio-only webm to mp4") << "audio_webm" << task_for("mp4") << Expect{no_picture};
    // The speed change and the reversal below are tried too, so that the refusal holds with these
    // settings as well as for a plain conversion.
    QTest::newRow("audio-only webm to mp4 at 2x") << "audio_webm" << task_for("mp4", speed("2x"))
        << Expect{no_picture};
    QTest::newRow("audio-only m4a reversed to mkv") << "audio_m4a"
        << task_for("mkv", [](T& t) { t.reverse = true; }) << Expect{no_picture};
    QTest::newRow("audio-only m4a to GIF") << "audio_m4a" << task_for("gif") << Expect{no_picture};
    // The opposite case: sound is wanted and the input has only a picture.
    QTest::newRow("silent GIF to mp3") << "gif" << task_for("mp3")
        << Expect{QStringLiteral("输入文件没有音频流")};
    QTest::newRow("audio-only m4a to mp3 converts") << "audio_m4a" << task_for("mp3")
        << Expect{{}, {"audio:mp3"}, 0, 0, {}, 1.0, 0.1};

    // 6. Missing timestamps: no frame dropped.
    QTest::newRow("program stream without timestamps to ogv") << "no_timestamps" << task_for("ogv")
        << Expect{{}, {"video:theora"}, 160, 120, "yuv420p", 0.8, 0.1, 24};

    // Theora writes a repeated picture as an empty packet: a still keeps its whole length.
    Expect whole_still{{}, {"video:theora"}, 320, 240, "yuv420p", 0.8, 0.04};
    // Set by name because it is the last field. 0.8 s at 30 fps is 24 pictures, counted as Ogg
    // packets so that the empty ones are included.
    whole_still.theora_packets = 24;
    QTest::newRow("still program stream without timestamps to ogv") << "still_no_timestamps"
        << task_for("ogv") << whole_still;
    QTest::newRow("still program stream to ogv") << "still" << task_for("ogv") << whole_still;

    // 7. Kept sample sizes.
    QTest::newRow("24-bit WAV to WAV stays 24-bit") << "wav24" << task_for("wav")
        << Expect{{}, {"audio:pcm_s24le"}, 0, 0, {}, 1.0, 0.05, -1, -1, 44100, 24};
    QTest::newRow("24-bit FLAC to WAV stays 24-bit") << "flac24" << task_for("wav")
        << Expect{{}, {"audio:pcm_s24le"}, 0, 0, {}, 1.0, 0.05, -1, -1, 44100, 24};
    // The codec name "flac" does not tell the depth, as pcm_s24le does, so here the bits field
    // alone carries the check.
    QTest::newRow("24-bit WAV to FLAC stays 24-bit") << "wav24" << task_for("flac")
        << Expect{{}, {"audio:flac"}, 0, 0, {}, 1.0, 0.05, -1, -1, 44100, 24};

    // 10. WebM and AV1.
    QTest::newRow("webm by default is VP9 and Opus") << "landscape" << task_for("webm")
        << Expect{{}, {"video:vp9", "audio:opus"}, 320, 180, "yuv420p", 1.0};
    QTest::newRow("webm with VP8") << "landscape" << task_for("webm", [](T& t) { t.video_codec = "VP8"; })
        << Expect{{}, {"video:vp8", "audio:opus"}, 320, 180, "yuv420p", 1.0};
    QTest::newRow("webm with AV1 at 0.5x") << "landscape"
        << task_for("webm", [](T& t) { t.video_codec = "AV1"; t.speed_change = "0.5x"; })
        << Expect{{}, {"video:av1", "audio:opus"}, 320, 180, "yuv420p", 2.0, 0.15, 10};
    QTest::newRow("mp4 with AV1") << "four_three" << task_for("mp4", [](T& t) { t.video_codec = "AV1"; })
        << Expect{{}, {"video:av1", "audio:aac"}, 320, 240, "yuv420p", 1.0};
    // The GIF has no sound, so the list must hold the video stream and nothing else.
    QTest::newRow("mkv with AV1 from a small GIF") << "gif" << task_for("mkv", [](T& t) { t.video_codec = "AV1"; })
        << Expect{{}, {"video:av1"}, 160, 120, "yuv420p", 1.0, 0.12, 10};
    QTest::newRow("webm from 10-bit H.265") << "ten_bit" << task_for("webm")
        << Expect{{}, {"video:vp9", "audio:opus"}, 160, 120, "yuv420p", 1.0};
    QTest::newRow("H.264 into webm is refused") << "landscape"
        << task_for("webm", [](T& t) { t.video_codec = "H.264"; })
        << Expect{QStringLiteral("WEBM 格式不支持 H.264 编码")};

    // 11. Opus gets a rate it takes.
    QTest::newRow("Opus at 44100 Hz in mkv becomes 48000") << "landscape"
        << task_for("mkv", [](T& t) { t.audio_codec = "Opus"; t.sample_rate = "44100"; })
        << Expect{{}, {"video:h264", "audio:opus"}, 320, 180, "yuv420p", 1.0, 0.12, -1, -1, 48000};
    // Opus streams decode at 48 kHz whatever rate they were made from.
    QTest::newRow("webm at 22050 Hz converts") << "landscape"
        << task_for("webm", [](T& t) { t.sample_rate = "22050"; })
        << Expect{{}, {"video:vp9", "audio:opus"}, 320, 180, "yuv420p", 1.0, 0.12, -1, -1, 48000};
    // The contrast to Opus: AAC takes 22050 Hz, so the chosen rate has to survive.
    QTest::newRow("AAC at 22050 Hz stays 22050") << "landscape"
        << task_for("mp4", [](T& t) { t.audio_codec = "AAC"; t.sample_rate = "22050"; })
        << Expect{{}, h264_aac, 320, 180, "yuv420p", 1.0, 0.12, -1, -1, 22050};

    // Also: a variable-rate clip keeps its length.
    QTest::newRow("VFR clip keeps its length") << "vfr" << task_for("mp4")
        << Expect{{}, h264_aac, 160, 120, "yuv420p", 2.0, 0.15, -1, 25};
    // 2 s / 2 = 1 s; the number of frames is left open at this speed.
    QTest::newRow("VFR clip to mkv at 2x") << "vfr" << task_for("mkv", speed("2x"))
        << Expect{{}, h264_aac, 160, 120, "yuv420p", 1.0, 0.15};
}

void TestRealMedia::conversion() {
    QFETCH(QString, input);
    QFETCH(ConvertTask, task);
    QFETCH(Expect, expect);
    // Has to stay the last statement: a failed check inside the helper returns from the helper
    // only, and code after it would still run.
    convert_and_check(input, task, expect);
}

// Converts one fixture and compares the result with expect. A row that must be refused is checked
// for its message and an empty folder; any other has to decode without a message before its
// properties are probed.
void TestRealMedia::convert_and_check(const QString& input, const ConvertTask& given,
                                      const Expect& expect) {
    // A copy, since the row's task knows neither the fixture's path nor the output folder until
    // now.
    ConvertTask task = given;
    task.file_path = inputs_.value(input);
    // An unknown key gives an empty path, so a mistyped name in a row stops here with that name
    // and not as a puzzling conversion error.
    QVERIFY2(!task.file_path.isEmpty(), qPrintable(input));
    task.output_dir = dir_.filePath(QStringLiteral("out%1").arg(++run_number_));
    ConverterEngine engine(test_support::ffmpeg(), test_support::ffprobe());
    engine.set_probe_helper(test_support::probe_helper());
    const ConvertResult result = engine.convert_single(1, task);

    if (!expect.refusal.isEmpty()) {
        QVERIFY2(!result.success, qPrintable(result.output_path));
        QVERIFY2(result.message.contains(expect.refusal), qPrintable(result.message));
        // Hidden files are listed too, so a leftover with a dot name is noticed. A folder that was
        // never created lists as empty and passes.
        const QStringList left = QDir(task.output_dir).entryList(QDir::Files | QDir::Hidden);
        QVERIFY2(left.isEmpty(), qPrintable(left.join(", ")));
        return;
    }
    QVERIFY2(result.success, qPrintable(result.message));
    // Decodes the whole file and throws the pictures and sound away. ffmpeg can exit with 0
    // despite damaged data, so any message at error level counts as a failure.
    const QString decoded =
        run({test_support::ffmpeg(), "-v", "error", "-i", result.output_path, "-f", "null", "-"});
    QVERIFY2(decoded.isEmpty(), qPrintable(decoded));

    const Probed out = probe_result(result.output_path);
    // Printed by the failing check, so one line shows everything that was found and not just the
    // value that differs.
    const QString seen = QStringLiteral("%1 %2x%3 %4 %5 s, %6 frames, %7 Hz, %8 bits")
                             .arg(out.streams.join(','))
                             .arg(out.width)
                             .arg(out.height)
                             .arg(out.pixel_format)
                             .arg(out.seconds)
                             .arg(out.frames)
                             .arg(out.sample_rate)
                             .arg(out.sample_bits);
    // The order counts: a result with sound before video does not match.
    if (!expect.streams.isEmpty())
        QVERIFY2(out.streams == expect.streams, qPrintable(seen));
    if (expect.width > 0)
        QVERIFY2(out.width == expect.width && out.height == expect.height, qPrintable(seen));
    if (!expect.pixel_format.isEmpty())
        QVERIFY2(out.pixel_format == expect.pixel_format, qPrintable(seen));
    // A result without a length has -1 here, which is further from each expected length than its
    // margin.
    if (expect.seconds >= 0.0)
        QVERIFY2(std::abs(out.seconds - expect.seconds) <= expect.tolerance, qPrintable(seen));
    if (expect.frames >= 0)
        QVERIFY2(out.frames == expect.frames, qPrintable(seen));
    if (expect.min_frames >= 0)
        QVERIFY2(out.frames >= expect.min_frames, qPrintable(seen));
    if (expect.sample_rate > 0)
        QVERIFY2(out.sample_rate == expect.sample_rate, qPrintable(seen));
    if (expect.sample_bits > 0)
        QVERIFY2(out.sample_bits == expect.sample_bits, qPrintable(seen));
    // Reads the Ogg pages directly; a result without a Theora stream returns -1 and cannot match.
    if (expect.theora_packets >= 0)
        QCOMPARE(theora_packets(result.output_path), expect.theora_packets);
}

void TestRealMedia::ten_bit_to_every_container_data() {
    QTest::addColumn<QString>("format");
    // The format serves as the row's name too, so a failure names the container.
    for (const char* format : {"mp4", "avi", "mkv", "wmv", "flv", "f4v", "ogv", "mov", "m4v", "asf",
                               "vob", "mxf", "webm", "wtv", "ts", "mts", "m2t", "m2ts"})
        QTest::newRow(format) << QString::fromLatin1(format);
}

// Also: a 10-bit H.265 clip converts to every container with the window's choices, in pixels
// a player decodes.
void TestRealMedia::ten_bit_to_every_container() {
    QFETCH(QString, format);
    // Streams and size stay unset because the codecs differ between the containers; the margin on
    // the length is wider for the same reason.
    Expect expect;
    expect.pixel_format = QStringLiteral("yuv420p");
    expect.seconds = 1.0;
    expect.tolerance = 0.25;
    convert_and_check(QStringLiteral("ten_bit"), task_for(format), expect);
}

void TestRealMedia::folder_scan_for_the_output_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QStringList>("found");
    QTest::addColumn<QString>("looked_for");
    // In name order, because the test compares the lists entry by entry. The video is among them,
    // as its sound can be taken out for an audio output, and notes.txt must be missing.
    const QStringList sound = {"a.flac", "b.ogg", "c.mp3", "clip.mp4"};
    QTest::newRow("audio output finds sound files") << "mp3" << sound << "视频和音频文件";
    QTest::newRow("wav output too") << "wav" << sound << "视频和音频文件";
    QTest::newRow("video output finds videos only") << "mp4" << QStringList{"clip.mp4"}
                                                    << "视频和GIF文件";
}

// 5. A folder of sound files in the audio mode is found; the hint says what was looked for.
void TestRealMedia::folder_scan_for_the_output() {
    QFETCH(QString, format);
    QFETCH(QStringList, found);
    QFETCH(QString, looked_for);
    // The format is part of the folder's name, so the rows do not see each other's files.
    const QString folder = dir_.filePath("scan_" + format);
    QVERIFY(QDir().mkpath(folder));
    for (const char* name : {"a.flac", "b.ogg", "c.mp3", "clip.mp4", "notes.txt"}) {
        QFile file(QDir(folder).filePath(name));
        // Opening for writing creates the file with nothing in it, so the scan has to go by the
        // names and not by the content.
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QStringList names;
    for (const QString& path : media_files_in_folder(folder, false, nullptr, format))
        names << QFileInfo(path).fileName();
    QCOMPARE(names, found);

    // A second folder with no files at all, to get the text shown when a scan finds nothing.
    const QString empty = dir_.filePath("empty_" + format);
    QVERIFY(QDir().mkpath(empty));
    QVERIFY(media_files_in_folder(empty, false, nullptr, format).isEmpty());
    const QString hint = nothing_found_text(empty, format);
    QVERIFY2(hint.contains(empty) && hint.contains(looked_for), qPrintable(hint));
    // Each kind of file the scan accepts must also be named in the hint, so the two cannot drift
    // apart.
    for (const QString& name : found)
        QVERIFY2(hint.contains(QFileInfo(name).suffix()), qPrintable(hint));
    // The leading space looks for txt as an entry in the list of endings, not as letters inside
    // the folder's path.
    QVERIFY2(!hint.contains(QLatin1String(" txt")), qPrintable(hint));
}

// Starts the tests with a QCoreApplication, so no display is needed. The moc include that follows
// is required because the Q_OBJECT class is defined in this source file, and it has to come after
// the class.
QTEST_GUILESS_MAIN(TestRealMedia)
#include "tst_real_media.moc"
