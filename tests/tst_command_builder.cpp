// Exact argument vectors and diagnostic lines of the four command builders.

#include "core/commands/command_builder.h"
#include "core/task/choice_texts.h"
#include "test_support.h"

#include <QDir>
#include <QTest>
#include <functional>

// Checks the ffmpeg command lines made for video, GIF, sound and GIF-to-video conversions by
// comparing complete argument lists, so a changed order fails as surely as a changed value. Rows
// start from the settings window's defaults, and a small lambda changes just the settings under
// test, which means a changed default shows up in many rows at once. The expected lists are put
// together from shared option runs, wrapped by full with the program, input and output. No encoder
// is started and the media paths need not exist. The two declarations let tasks and probe results
// travel through the QTest data columns.
Q_DECLARE_METATYPE(ConvertTask)
Q_DECLARE_METATYPE(MediaFacts)

namespace {

// The three paths are absolute because the builders turn relative ones into absolute ones, which
// would make the expected lists depend on the current directory.
const QString FFMPEG = QStringLiteral("/opt/tools/ffmpeg");
const QString IN = QStringLiteral("/media/in/clip.avi");
const QString OUT = QStringLiteral("/media/out/clip_converted.mkv");

// The settings panel as it opens, reading the test's input.
ConvertTask window_task(const QString& format = QStringLiteral("mp4"),
                        const test_support::TaskChange& change = {}) {
    // The input path is set after the row's change has run, so a row cannot replace it through
    // that change.
    ConvertTask task = test_support::window_task(format, change);
    task.file_path = IN;
    return task;
}

// An empty codec name means a probe that worked and found no sound, which differs from
// PROBE_FAILED, where nothing is known. Size and frame rate are not filled in here; rows that
// depend on them copy the result and set them.
MediaFacts audio(const char* codec) {
    MediaFacts facts;
    facts.probed = true;
    facts.has_video = true;
    facts.audio_codec = QString::fromUtf8(codec);
    facts.has_audio = !facts.audio_codec.isEmpty();
    return facts;
}
// These constants are initialised in the order they are written, and later ones such as
// fifteen_fps copy AAC_AUDIO.
const MediaFacts AAC_AUDIO = audio("aac");
const MediaFacts NO_AUDIO = audio("");
const MediaFacts PROBE_FAILED = {};

// ffmpeg applies options to the next file named, so what stands between the input and the output
// belongs to the output. -y overwrites an existing output without asking, as nobody could answer
// the question.
QStringList full(const QStringList& middle) {
    return QStringList{FFMPEG, "-y", "-i", IN} + middle + QStringList{OUT};
}

// The speed text is logged twice, first in quotes inside the block and then bare after the closing
// rule. That makes six lines, and the AMR row below counts on this when it inserts at index 5.
QStringList header(const QString& speed, const QString& codec, const QString& format) {
    return {QStringLiteral("[DEBUG] === 转换任务参数 ==="),
            QStringLiteral("[DEBUG] speed_change='%1'").arg(speed),
            QStringLiteral("[DEBUG] video_codec='%1'").arg(codec),
            QStringLiteral("[DEBUG] output_format='%1'").arg(format),
            QStringLiteral("[DEBUG] ========================="),
            QStringLiteral("[DEBUG] speed_change=%1").arg(speed)};
}

// Recurring option runs.
const QStringList KEEP_X264_18 = {"-c:v", "libx264", "-preset", "ultrafast", "-crf", "18",
                                  "-pix_fmt", "yuv420p", "-threads", "8"};
// Differs from the run above by having no -pix_fmt. That run belongs to the kept codec, this one
// to H.264 chosen by name; swapping them breaks the comparison.
const QStringList X264_18 = {"-c:v", "libx264", "-preset", "ultrafast", "-crf", "18",
                             "-threads", "8"};
// 192k is what kept audio gets when it has to be re-encoded to AAC. AAC chosen by name without a
// bit rate gets 128k instead, as the row with the plain number speed shows.
const QStringList AAC_192 = {"-c:a", "aac", "-b:a", "192k"};
const QStringList COPY_AUDIO = {"-c:a", "copy"};
// Speed 1.0x, the window's default, adds no filter.
const QStringList DEFAULT_VF = {};

// Streams that leave a complex filter graph under a label have to be mapped by that label. Without
// sound there is no [aout], and mapping it would make ffmpeg fail, so the second -map goes away
// together with the audio part.
QStringList graph(const QString& filter_graph, bool with_audio = true) {
    QStringList args{"-filter_complex", filter_graph, "-map", "[vout]"};
    if (with_audio)
        args << "-map" << "[aout]";
    return args;
}

} // namespace

// QTest calls each slot ending in _data first and then runs the slot of the same name once per
// row. The values of a row must follow the order of its columns.
class TestCommandBuilder : public QObject {
    Q_OBJECT

private slots:
    void video_command_data();
    void video_command();
    void video_log_lines_data();
    void video_log_lines();
    void video_duration_scale_data();
    void video_duration_scale();
    void unreadable_settings_data();
    void unreadable_settings();
    void gif_command_data();
    void gif_command();
    void audio_command_data();
    void audio_command();
    void sound_file_chapters_stay_out_of_m4a();
    void gif_to_video_command_data();
    void gif_to_video_command();
    void relative_paths_become_absolute();
    void hdr_command_data();
    void hdr_command();
};

// The rows cover the filter graph, the container rules, the sound options, AMR input, silent input
// and filtered sound, in that order. A row that matches a single rule can still carry options from
// others, since the whole list is compared.
void TestCommandBuilder::video_command_data() {
    QTest::addColumn<ConvertTask>("task");
    QTest::addColumn<MediaFacts>("audio");
    QTest::addColumn<QStringList>("expected");

    using T = ConvertTask;
    // Filter graph.
    QTest::newRow("window defaults mp4") << window_task() << AAC_AUDIO
        << full(DEFAULT_VF + KEEP_X264_18 + AAC_192);
    // Naming the video codec lets the kept sound be copied, whereas the kept codec in the row
    // above re-encodes it to AAC.
    QTest::newRow("clip.avi to mkv, H.264 highest, keep audio")
        << window_task("mkv", [](T& t) { t.video_codec = "H.264"; }) << AAC_AUDIO
        << full(DEFAULT_VF + X264_18 + COPY_AUDIO);
    // The plain text 1.0 leads to CRF 0, which is lossless for 8-bit x264, while the window's text
    // 1.0x gives CRF 18. The sound is re-encoded in both cases.
    QTest::newRow("keep codec without any filter is lossless")
        << window_task("mp4", [](T& t) { t.speed_change = "1.0"; }) << AAC_AUDIO
        << full(QStringList{"-c:v", "libx264", "-preset", "ultrafast", "-crf", "0", "-pix_fmt",
                            "yuv420p", "-threads", "8"} + AAC_192);
    // Unusable speed text is no error: the speed is ignored, and with no audio filter left the
    // sound can stay a copy.
    QTest::newRow("speed text that is no number adds no filter")
        << window_task("mp4", [](T& t) { t.video_codec = "H.264"; t.speed_change = "fast"; })
        << AAC_AUDIO << full(X264_18 + COPY_AUDIO);
    // The video factor stretches timestamps and the tempo is its inverse: 2x gives 0.5 for the
    // picture and 1 / 0.5 = 2.0 for the sound.
    QTest::newRow("speed 2x") << window_task("mp4", [](T& t) { t.speed_change = "2x"; })
        << AAC_AUDIO
        << full(graph("[0:v]setpts=0.5*PTS[vout];[0:a]atempo=2.0[aout]") + KEEP_X264_18 + AAC_192);
    QTest::newRow("speed 0.5x") << window_task("mp4", [](T& t) { t.speed_change = "0.5x"; })
        << AAC_AUDIO
        << full(graph("[0:v]setpts=2.0*PTS[vout];[0:a]atempo=0.5[aout]") + KEEP_X264_18 + AAC_192);
    // The factor for 1.5x is the rounded 0.667, and the tempo is derived from it: 1 / 0.667 =
    // 1.49925. A tempo of exactly 1.5 would make the sound slightly shorter than the picture, a
    // gap that grows with the length of the clip.
    QTest::newRow("speed 1.5x") << window_task("mp4", [](T& t) { t.speed_change = "1.5x"; })
        << AAC_AUDIO
        << full(graph("[0:v]setpts=0.667*PTS[vout];[0:a]atempo=1.4992503748125936[aout]") +
                KEEP_X264_18 + AAC_192);
    // Same rule for slowing down: 1 / 1.333 = 0.75019, not 0.75, so that both streams end
    // together.
    QTest::newRow("speed 0.75x") << window_task("mp4", [](T& t) { t.speed_change = "0.75x"; })
        << AAC_AUDIO
        << full(graph("[0:v]setpts=1.333*PTS[vout];[0:a]atempo=0.7501875468867217[aout]") +
                KEEP_X264_18 + AAC_192);
    // 3x has no rounded factor and uses 1/3 in full precision. The tempo 3.0 is split into 2.0 and
    // then the remaining 1.5, which keeps each atempo step at 2.0 or less.
    QTest::newRow("speed 3x chains the tempo")
        << window_task("mp4", [](T& t) { t.speed_change = "3x"; }) << AAC_AUDIO
        << full(graph("[0:v]setpts=0.3333333333333333*PTS[vout];[0:a]atempo=2.0,atempo=1.5[aout]") +
                KEEP_X264_18 + AAC_192);
    // 4.0 splits into two full steps of 2.0, with no leftover step of 1.0 behind them.
    QTest::newRow("speed 4x chains the tempo")
        << window_task("mp4", [](T& t) { t.speed_change = "4x"; }) << AAC_AUDIO
        << full(graph("[0:v]setpts=0.25*PTS[vout];[0:a]atempo=2.0,atempo=2.0[aout]") +
                KEEP_X264_18 + AAC_192);
    // Below 0.5 the chain runs the other way: 0.5 times 0.5 is 0.25.
    QTest::newRow("speed 0.25x chains the tempo")
        << window_task("mp4", [](T& t) { t.speed_change = "0.25x"; }) << AAC_AUDIO
        << full(graph("[0:v]setpts=4.0*PTS[vout];[0:a]atempo=0.5,atempo=0.5[aout]") +
                KEEP_X264_18 + AAC_192);
    // Reversing needs the filter graph, and the volume then joins the audio part of that graph. A
    // separate -af cannot be used on a stream that comes out of a complex graph.
    QTest::newRow("reverse with volume 150%")
        << window_task("mp4", [](T& t) { t.reverse = true; t.volume = 1.5; }) << AAC_AUDIO
        << full(graph("[0:v]reverse[vout];[0:a]areverse,volume=1.5[aout]") +
                KEEP_X264_18 + AAC_192);
    // The order is fixed on both sides: speed then reverse for the picture; reverse, tempo, then
    // volume for the sound.
    QTest::newRow("reverse, 2x and volume 50% in one graph")
        << window_task("mkv", [](T& t) { t.reverse = true; t.speed_change = "2x"; t.volume = 0.5; })
        << AAC_AUDIO
        << full(graph("[0:v]setpts=0.5*PTS,reverse[vout];[0:a]areverse,atempo=2.0,volume=0.5[aout]") +
                KEEP_X264_18 + AAC_192);
    // A speed without the x is read like 0.5x. The chosen AAC without a bit rate falls to 128k.
    QTest::newRow("plain number speed 0.5 with AAC")
        << window_task("mp4", [](T& t) { t.video_codec = "H.264"; t.audio_codec = "AAC";
                                         t.speed_change = "0.5"; })
        << AAC_AUDIO
        << full(graph("[0:v]setpts=2.0*PTS[vout];[0:a]atempo=0.5[aout]") + X264_18 +
                QStringList{"-c:a", "aac", "-b:a", "128k"});
    // The keep-speed text adds neither setpts nor atempo, yet reversing alone still calls for a
    // graph with both parts.
    QTest::newRow("reverse on keep speed")
        << window_task("mp4", [](T& t) { t.speed_change = "保持原速"; t.reverse = true;
                                         t.video_codec = "H.264"; t.audio_codec = "MP3"; })
        << AAC_AUDIO
        << full(graph("[0:v]reverse[vout];[0:a]areverse[aout]") + X264_18 +
                QStringList{"-c:a", "libmp3lame", "-b:a", "128k"});
    QTest::newRow("swf with 2x: simple mode, no -vf")
        << window_task("swf", [](T& t) { t.speed_change = "2x"; }) << AAC_AUDIO
        << full(QStringList{"-af", "atempo=2.0", "-f", "swf", "-c:v", "flashsv", "-b:v", "256k",
                            "-r", "25", "-s", "640x480"} + AAC_192);
    // Tempo and volume share one -af value because ffmpeg uses the last -af given for a stream, so
    // a second one would discard the first. The H.264 choice gives way to the container's own
    // encoder.
    QTest::newRow("swf with speed and volume: one -af value")
        << window_task("swf", [](T& t) { t.speed_change = "2x"; t.volume = 0.5;
                                         t.video_codec = "H.264"; })
        << AAC_AUDIO
        << full(QStringList{"-af", "atempo=2.0,volume=0.5", "-f", "swf", "-c:v", "flashsv",
                            "-b:v", "256k", "-r", "25", "-s", "640x480"} + AAC_192);
    // 4:2:0 video needs even sizes, so 853 becomes 854. The -2 lets ffmpeg work out a height that
    // keeps the aspect ratio and is even as well.
    QTest::newRow("custom width 853 is raised to even")
        << window_task("mp4", [](T& t) { t.resolution = "自定义"; t.custom_width = 853; })
        << AAC_AUDIO
        << full(QStringList{"-vf", "scale=854:-2"} +
                KEEP_X264_18 + AAC_192);
    // A custom width of 0 stands for no resizing; it must not reach ffmpeg as a scale value.
    QTest::newRow("custom width 0 adds no size filter")
        << window_task("mp4", [](T& t) { t.resolution = "自定义"; t.custom_width = 0; })
        << AAC_AUDIO << full(DEFAULT_VF + KEEP_X264_18 + AAC_192);
    // With the input size unknown, just the width of 1280x720 is used and the height follows from
    // the picture. The two video filters share one -vf, separated by a comma, and medium quality
    // means CRF 23.
    QTest::newRow("listed size and frame rate")
        << window_task("mkv", [](T& t) { t.resolution = "1280x720"; t.frame_rate = "30";
                                         t.video_codec = "H.264"; t.quality = "中"; })
        << AAC_AUDIO
        << full(QStringList{"-vf", "scale=1280:-2,fps=30", "-c:v", "libx264",
                            "-preset", "ultrafast", "-crf", "23", "-threads", "8"} + COPY_AUDIO);
    // The rate is passed on as text, so 29.97 is not rounded. The 3gp family refuses the same
    // text, as unreadable_settings checks.
    QTest::newRow("fractional frame rate passes outside 3gp")
        << window_task("mkv", [](T& t) { t.frame_rate = "29.97"; t.speed_change = "保持原速"; })
        << AAC_AUDIO
        << full(QStringList{"-vf", "fps=29.97"} + KEEP_X264_18 + AAC_192);
    // Zero is a real volume setting and must not be mistaken for an unset one. Volume alone needs
    // no graph and goes through -af.
    QTest::newRow("volume 0%")
        << window_task("mp4", [](T& t) { t.volume = 0.0; }) << AAC_AUDIO
        << full(DEFAULT_VF + QStringList{"-af", "volume=0.0"} + KEEP_X264_18 + AAC_192);

    // Container rules.
    QTest::newRow("3gp with frame rate 30")
        << window_task("3gp", [](T& t) { t.frame_rate = "30"; t.video_codec = "H.264"; })
        << AAC_AUDIO
        << full(QStringList{"-vf",
                            "scale=352:288:force_original_aspect_ratio=decrease,pad=352:288:(ow-iw)/2:(oh-ih)/2,"
                            "fps=25",
                            "-f", "3gp", "-c:v", "mpeg4", "-vf", "scale=176:144", "-r", "25",
                            "-b:v", "256k", "-c:a", "aac", "-b:a", "32k"});
    // The fps filter has a ceiling of 25: the 30 in the row above was lowered to it, while 15 lies
    // below and stays.
    QTest::newRow("3g2 with frame rate 15")
        << window_task("3g2", [](T& t) { t.frame_rate = "15"; }) << AAC_AUDIO
        << full(QStringList{"-vf",
                            "scale=352:288:force_original_aspect_ratio=decrease,pad=352:288:(ow-iw)/2:(oh-ih)/2,"
                            "fps=15",
                            "-f", "3gp", "-c:v", "mpeg4", "-vf", "scale=176:144", "-r", "25",
                            "-b:v", "256k", "-c:a", "aac", "-b:a", "32k"});
    // A rate of 60 is lowered to 25 here too, and the kept codec becomes MPEG-1 video with MP2
    // sound, the pair this container is given.
    QTest::newRow("mpg with keep codec")
        << window_task("mpg", [](T& t) { t.frame_rate = "60"; }) << AAC_AUDIO
        << full(QStringList{"-vf", "scale=640:-2:force_original_aspect_ratio=decrease,setsar=1,fps=25",
                            "-f", "mpeg", "-c:v", "mpeg1video", "-b:v", "1500k", "-c:a", "mp2",
                            "-b:a", "192k"});
    // Both the codec and the 720p choice give way: the container has its own encoder and a fixed
    // 640x480 frame, filled up with bars so that the picture is not distorted.
    QTest::newRow("rm with H.265")
        << window_task("rm", [](T& t) { t.video_codec = "H.265"; t.resolution = "720p"; })
        << AAC_AUDIO
        << full(QStringList{"-vf",
                            "scale=640:480:force_original_aspect_ratio=decrease,pad=640:480:(ow-iw)/2:(oh-ih)/2,"
                            "setsar=1",
                            "-f", "rm", "-c:v", "mpeg4", "-b:v", "512k", "-q:v", "4", "-c:a",
                            "pcm_s16le"});
    // VP9 is replaced by the container's own MPEG-2 encoder, and the sound becomes PCM at 48 kHz
    // although no sample rate was chosen.
    QTest::newRow("mxf with VP9")
        << window_task("mxf", [](T& t) { t.video_codec = "VP9"; }) << AAC_AUDIO
        << full(DEFAULT_VF + QStringList{"-f", "mxf", "-c:v", "mpeg2video", "-b:v", "10M", "-c:a",
                                         "pcm_s16le", "-f", "mxf", "-ar", "48000"});
    // The chosen 44100 must not appear at all, so the list holds a single -ar. The channel choice
    // is still respected and comes before it.
    QTest::newRow("mxf holds 48 kHz whatever was chosen")
        << window_task("mxf", [](T& t) { t.video_codec = "H.264"; t.sample_rate = "44100";
                                         t.audio_channels = "立体声"; })
        << AAC_AUDIO
        << full(DEFAULT_VF + QStringList{"-f", "mxf", "-c:v", "mpeg2video", "-b:v", "10M", "-c:a",
                                         "pcm_s16le", "-f", "mxf", "-ac", "2", "-ar", "48000"});
    // Inputs the container cannot take as they are.
    MediaFacts fifteen_fps = AAC_AUDIO;
    // A copy of the AAC facts with just the rate changed, so differences from the other rows come
    // from the rate.
    fifteen_fps.frame_rate = 15.0;
    // 15 lies below the broadcast rates, and the closest is 24000/1001, about 23.976. It is
    // written as a fraction because a rounded decimal would not be the exact rate.
    QTest::newRow("mxf: a 15 fps input gets the nearest broadcast rate")
        << window_task("mxf") << fifteen_fps
        << full(QStringList{"-vf", "fps=24000/1001"} + KEEP_X264_18 +
                QStringList{"-c:a", "pcm_s16le", "-f", "mxf", "-ar", "48000"});
    MediaFacts fifty_fps = AAC_AUDIO;
    fifty_fps.frame_rate = 50.0;
    // 50 is a rate the container takes, so no fps filter may be added; it would resample frames
    // for nothing.
    QTest::newRow("mxf: an accepted rate stays")
        << window_task("mxf") << fifty_fps
        << full(DEFAULT_VF + KEEP_X264_18 +
                QStringList{"-c:a", "pcm_s16le", "-f", "mxf", "-ar", "48000"});
    // A rate typed by the user is treated like one found in the input: 15 becomes 24000/1001. The
    // conversion goes on with the replaced rate rather than stopping.
    QTest::newRow("mxf: a chosen rate it refuses")
        << window_task("mxf", [](T& t) { t.frame_rate = "15"; t.video_codec = "H.264"; })
        << AAC_AUDIO
        << full(QStringList{"-vf", "fps=24000/1001", "-f", "mxf", "-c:v",
                            "mpeg2video", "-b:v", "10M", "-c:a", "pcm_s16le", "-f", "mxf", "-ar",
                            "48000"});
    // A copy would need a codec the container can hold. Opus does not pass for mov here, so
    // keeping the sound turns into AAC at 192k.
    QTest::newRow("kept Opus audio re-encoded to fit mov")
        << window_task("mov", [](T& t) { t.video_codec = "H.264"; }) << audio("opus")
        << full(DEFAULT_VF + X264_18 + AAC_192);
    QTest::newRow("kept PCM audio re-encoded to fit mp4")
        << window_task("mp4", [](T& t) { t.video_codec = "H.264"; }) << audio("pcm_s16le")
        << full(DEFAULT_VF + X264_18 + AAC_192);
    // The copy is allowed because AAC passes for this container; the decision depends on the pair
    // of codec and container, not on the container alone.
    QTest::newRow("kept AAC audio stays a copy in wmv")
        << window_task("wmv", [](T& t) { t.video_codec = "H.264"; }) << AAC_AUDIO
        << full(DEFAULT_VF + X264_18 + COPY_AUDIO);
    QTest::newRow("kept MP3 audio stays a copy in asf")
        << window_task("asf", [](T& t) { t.video_codec = "H.264"; }) << audio("mp3")
        << full(DEFAULT_VF + X264_18 + COPY_AUDIO);
    // The replacement encoder depends on the container: asf gets WMA where mov and mp4 get AAC, at
    // the same 192k.
    QTest::newRow("kept FLAC audio re-encoded to WMA to fit asf")
        << window_task("asf", [](T& t) { t.video_codec = "H.264"; }) << audio("flac")
        << full(DEFAULT_VF + X264_18 + QStringList{"-c:a", "wmav2", "-b:a", "192k"});
    // A codec without a known verdict is copied. Re-encoding is thus reserved for pairs known not
    // to fit, and adding a codec to that knowledge changes this default for it.
    QTest::newRow("kept audio of a codec never measured stays a copy")
        << window_task("mov", [](T& t) { t.video_codec = "H.264"; }) << audio("alac")
        << full(DEFAULT_VF + X264_18 + COPY_AUDIO);
    QTest::newRow("kept Opus audio re-encoded to WMA to fit asf")
        << window_task("asf", [](T& t) { t.video_codec = "H.264"; }) << audio("opus")
        << full(DEFAULT_VF + X264_18 + QStringList{"-c:a", "wmav2", "-b:a", "192k"});
    // Both sides are odd, so a row with these facts shows whether width and height are handled
    // each on its own.
    MediaFacts odd = AAC_AUDIO;
    odd.width = 201;
    odd.height = 151;
    // trunc(201/2)*2 = 200 and trunc(151/2)*2 = 150. Rounding down drops at most one column and
    // one row, and 4:2:0 encoding would otherwise refuse the odd size.
    QTest::newRow("odd-sized input kept at its size is rounded to even")
        << window_task("mp4") << odd
        << full(QStringList{"-vf", "scale=trunc(iw/2)*2:trunc(ih/2)*2"} +
                KEEP_X264_18 + AAC_192);
    // The odd picture is 4:3-ish: it fits the 640x360 box by its height.
    QTest::newRow("odd-sized input with a chosen size: the scale alone")
        << window_task("mp4", [](T& t) { t.resolution = "640x360"; }) << odd
        << full(QStringList{"-vf", "scale=-2:360"} + KEEP_X264_18 + AAC_192);
    // H.264 is the choice this container honours. The sound still becomes MP2, even though the
    // audio setting was to keep it.
    QTest::newRow("vob with H.264 uses libx264")
        << window_task("vob", [](T& t) { t.video_codec = "H.264"; }) << AAC_AUDIO
        << full(DEFAULT_VF + X264_18 + QStringList{"-c:a", "mp2", "-b:a", "192k"});
    // H.265 is not honoured, and the whole video run is replaced, bit rate included, not just the
    // encoder name.
    QTest::newRow("vob with H.265 uses the DVD encoder")
        << window_task("vob", [](T& t) { t.video_codec = "H.265"; }) << AAC_AUDIO
        << full(DEFAULT_VF + QStringList{"-f", "vob", "-c:v", "mpeg2video", "-b:v", "8M", "-c:a",
                                         "mp2", "-b:a", "192k"});
    // Both choices are replaced, and the result equals the H.265 row above: once the fallback
    // applies, the original choices leave no trace.
    QTest::newRow("vob with MPEG4 and FLAC audio")
        << window_task("vob", [](T& t) { t.video_codec = "MPEG4"; t.audio_codec = "FLAC"; })
        << AAC_AUDIO
        << full(DEFAULT_VF + QStringList{"-f", "vob", "-c:v", "mpeg2video", "-b:v", "8M", "-c:a",
                                         "mp2", "-b:a", "192k"});
    // The Ogg container gets Theora and Vorbis whatever was asked. The quality scale of these
    // encoders rises with the number, the opposite of CRF.
    QTest::newRow("ogv with H.264")
        << window_task("ogv", [](T& t) { t.video_codec = "H.264"; }) << AAC_AUDIO
        << full(DEFAULT_VF + QStringList{"-f", "ogg", "-c:v", "libtheora", "-q:v", "6", "-c:a",
                                         "libvorbis", "-q:a", "6", "-page_duration", "1"});
    // The encoders match the previous row, but the VP8 and Opus choices lead to different quality
    // and bit rate options. Keep both rows, since one alone would not reveal a merged branch.
    QTest::newRow("ogv with VP8 and Opus audio")
        << window_task("ogv", [](T& t) { t.video_codec = "VP8"; t.audio_codec = "Opus"; })
        << AAC_AUDIO
        << full(DEFAULT_VF + QStringList{"-f", "ogg", "-c:v", "libtheora", "-q:v", "0", "-b:v", "2M",
                                         "-c:a", "libvorbis", "-q:a", "4", "-page_duration", "1"});
    // -b:v 0 goes with -crf for VP9: without it the CRF would merely cap quality under a target
    // bit rate.
    QTest::newRow("webm with keep codec")
        << window_task("webm") << AAC_AUDIO
        << full(DEFAULT_VF + QStringList{"-c:v", "libvpx-vp9", "-crf", "30", "-b:v", "0"} +
                QStringList{"-c:a", "libopus", "-b:a", "128k"}); // WebM holds no AAC
    // Low quality maps to CRF 28, and Vorbis without a chosen bit rate uses a quality level
    // instead of -b:a.
    QTest::newRow("mkv with VP9 and Vorbis audio")
        << window_task("mkv", [](T& t) { t.video_codec = "VP9"; t.quality = "低";
                                         t.audio_codec = "Vorbis"; })
        << AAC_AUDIO
        << full(DEFAULT_VF + QStringList{"-c:v", "libvpx-vp9", "-crf", "28", "-b:v", "0", "-c:a",
                                         "libvorbis", "-q:a", "4"});
    // The lower-case name is recognised too, so codec names are compared without regard to case.
    // VP8 and VP9 need different encoders, though their options look alike.
    QTest::newRow("mkv with VP8 and Opus audio")
        << window_task("mkv", [](T& t) { t.video_codec = "vp8"; t.audio_codec = "Opus"; })
        << AAC_AUDIO
        << full(DEFAULT_VF + QStringList{"-c:v", "libvpx", "-crf", "18", "-b:v", "0", "-c:a",
                                         "libopus", "-b:a", "128k"});
    // FLAC is lossless and gets no bit rate; the container accepts the chosen codecs, so neither
    // is replaced.
    QTest::newRow("avi with MPEG4 and FLAC audio")
        << window_task("avi", [](T& t) { t.video_codec = "MPEG4"; t.audio_codec = "FLAC"; })
        << AAC_AUDIO
        << full(DEFAULT_VF + QStringList{"-c:v", "mpeg4", "-b:v", "256k", "-c:a", "flac"});
    // The NVENC encoders take their quality through -cq in variable bit rate mode and have no
    // -crf, so the number 18 moves to another option and the preset names change as well.
    QTest::newRow("mkv with H.265, GPU on")
        << window_task("mkv", [](T& t) { t.video_codec = "H.265"; t.gpu_accel = true; })
        << AAC_AUDIO
        << full(DEFAULT_VF + QStringList{"-c:v", "hevc_nvenc", "-preset", "p4", "-rc", "vbr", "-cq",
                                         "18", "-pix_fmt", "yuv420p", "-threads", "8"} + COPY_AUDIO);
    // High quality maps to 20. Together with the other rows the scale is 18, 20, 23 and 28 from
    // highest to low.
    QTest::newRow("mp4 with h.264, GPU on")
        << window_task("mp4", [](T& t) { t.video_codec = "h.264"; t.gpu_accel = true;
                                         t.quality = "高"; })
        << AAC_AUDIO
        << full(DEFAULT_VF + QStringList{"-c:v", "h264_nvenc", "-preset", "p4", "-rc", "vbr", "-cq",
                                         "20", "-pix_fmt", "yuv420p", "-threads", "8"} + COPY_AUDIO);
    // The same task as the earlier H.265 row without the GPU: the encoder and its option names
    // change, the quality number does not.
    QTest::newRow("mkv with H.265, GPU off")
        << window_task("mkv", [](T& t) { t.video_codec = "H.265"; }) << AAC_AUDIO
        << full(DEFAULT_VF + QStringList{"-c:v", "libx265", "-preset", "ultrafast", "-crf", "18",
                                         "-threads", "8"} + COPY_AUDIO);
    // No -c:v may appear for this text. The spelled-out copy choice behaves differently and does
    // produce -c:v copy, as the HDR table shows.
    QTest::newRow("video codec copy leaves the encoder to the container")
        << window_task("mkv", [](T& t) { t.video_codec = "copy"; t.audio_codec = "copy"; })
        << AAC_AUDIO << full(DEFAULT_VF + COPY_AUDIO);

    // Audio rows.
    QTest::newRow("H.264, keep audio, 2x re-encodes the audio")
        << window_task("mp4", [](T& t) { t.video_codec = "H.264"; t.speed_change = "2x"; })
        << AAC_AUDIO
        << full(graph("[0:v]setpts=0.5*PTS[vout];[0:a]atempo=2.0[aout]") + X264_18 + AAC_192);
    // A chosen bit rate replaces the 128k default and is passed on as written.
    QTest::newRow("MP3 at 320k")
        << window_task("mp4", [](T& t) { t.video_codec = "H.264"; t.audio_codec = "MP3";
                                         t.audio_bitrate = "320k"; })
        << AAC_AUDIO
        << full(DEFAULT_VF + X264_18 + QStringList{"-c:a", "libmp3lame", "-b:a", "320k"});
    // The keep setting for the bit rate means 128k for MP3. Channels come before the sample rate
    // in the list, and the comparison is sensitive to that.
    QTest::newRow("MP3 with keep bit rate, mono, 22050 Hz")
        << window_task("mp4", [](T& t) { t.video_codec = "H.264"; t.audio_codec = "MP3";
                                         t.audio_channels = "单声道"; t.sample_rate = "22050"; })
        << AAC_AUDIO
        << full(DEFAULT_VF + X264_18 + QStringList{"-c:a", "libmp3lame", "-b:a", "128k", "-ac", "1",
                                                   "-ar", "22050"});
    QTest::newRow("AAC at 96k")
        << window_task("mov", [](T& t) { t.video_codec = "H.264"; t.audio_codec = "AAC";
                                         t.audio_bitrate = "96k"; })
        << AAC_AUDIO << full(DEFAULT_VF + X264_18 + QStringList{"-c:a", "aac", "-b:a", "96k"});
    // AC3 has a default of its own, 192k, where MP3 and AAC use 128k.
    QTest::newRow("ac3 key in mkv")
        << window_task("mkv", [](T& t) { t.video_codec = "H.264"; t.audio_codec = "AC3"; })
        << AAC_AUDIO << full(DEFAULT_VF + X264_18 + QStringList{"-c:a", "ac3", "-b:a", "192k"});
    // The WAV choice stands for uncompressed PCM, so a bit rate option would have no meaning.
    QTest::newRow("wav key in mkv")
        << window_task("mkv", [](T& t) { t.video_codec = "H.264"; t.audio_codec = "WAV"; })
        << AAC_AUDIO << full(DEFAULT_VF + X264_18 + QStringList{"-c:a", "pcm_s16le"});

    // AMR input.
    QTest::newRow("AMR input (amr) with MP3 chosen")
        << window_task("mp4", [](T& t) { t.video_codec = "H.264"; t.audio_codec = "MP3";
                                         t.audio_bitrate = "320k"; })
        << audio("amr") << full(DEFAULT_VF + X264_18 + AAC_192);
    // In the row above, AMR input turns an MP3 choice at 320k into AAC at 192k. In vob the
    // container's MP2 still wins over that switch, so the container rule is the stronger one.
    QTest::newRow("AMR input (libopencore_amrwb) in vob")
        << window_task("vob", [](T& t) { t.video_codec = "H.264"; }) << audio("libopencore_amrwb")
        << full(DEFAULT_VF + X264_18 + QStringList{"-c:a", "mp2", "-b:a", "192k"});
    // AMR must be recognised under several names, those of the codec and those of the libraries
    // that handle it; a missed name would let the stream be copied.
    QTest::newRow("AMR input as ffprobe names it (amr_nb)")
        << window_task("mp4", [](T& t) { t.video_codec = "H.264"; }) << audio("amr_nb")
        << full(DEFAULT_VF + X264_18 + AAC_192);
    // The AMR switch must not raise the rate either: the container's fixed AAC at 32k stays.
    QTest::newRow("AMR input as ffprobe names it (amr_wb) in 3gp")
        << window_task("3gp") << audio("amr_wb")
        << full(QStringList{"-vf",
                            "scale=352:288:force_original_aspect_ratio=decrease,pad=352:288:(ow-iw)/2:(oh-ih)/2",
                            "-f", "3gp", "-c:v", "mpeg4", "-vf", "scale=176:144", "-r", "25",
                            "-b:v", "256k", "-c:a", "aac", "-b:a", "32k"});

    // Inputs without audio.
    QTest::newRow("silent input, reverse and 2x: video part only")
        << window_task("mp4", [](T& t) { t.reverse = true; t.speed_change = "2x"; }) << NO_AUDIO
        << full(graph("[0:v]setpts=0.5*PTS,reverse[vout]", false) + KEEP_X264_18 + AAC_192);
    // When the probe failed, sound is assumed to exist. Assuming silence would drop the audio of a
    // normal file without a word, whereas a wrong guess this way ends in a visible ffmpeg error.
    QTest::newRow("failed probe keeps the audio part")
        << window_task("mp4", [](T& t) { t.reverse = true; t.speed_change = "2x"; })
        << PROBE_FAILED
        << full(graph("[0:v]setpts=0.5*PTS,reverse[vout];[0:a]areverse,atempo=2.0[aout]") +
                KEEP_X264_18 + AAC_192);

    // Filtered audio cannot be a stream copy.
    QTest::newRow("H.264 with reverse re-encodes the kept audio")
        << window_task("mp4", [](T& t) { t.video_codec = "H.264"; t.reverse = true; })
        << AAC_AUDIO
        << full(graph("[0:v]reverse[vout];[0:a]areverse[aout]") + X264_18 + AAC_192);
    // The volume filter needs decoded sound, and ffmpeg cannot filter a stream it copies, so
    // COPY_AUDIO turns into AAC at 192k.
    QTest::newRow("H.264 with volume 150% re-encodes the kept audio")
        << window_task("mkv", [](T& t) { t.video_codec = "H.264"; t.volume = 1.5; }) << AAC_AUDIO
        << full(DEFAULT_VF + QStringList{"-af", "volume=1.5"} + X264_18 + AAC_192);
    // The forced re-encode falls back to AAC only where the container has no sound encoder of its
    // own; here it stays MP2.
    QTest::newRow("filtered kept audio in vob keeps the container's encoder")
        << window_task("vob", [](T& t) { t.video_codec = "H.264"; t.volume = 1.5; }) << AAC_AUDIO
        << full(DEFAULT_VF + QStringList{"-af", "volume=1.5"} + X264_18 +
                QStringList{"-c:a", "mp2", "-b:a", "192k"});
}

void TestCommandBuilder::video_command() {
    QFETCH(ConvertTask, task);
    QFETCH(MediaFacts, audio);
    QFETCH(QStringList, expected);
    // The builder returns the argument list together with log lines and a duration scale. The
    // parameter named audio holds the complete probe result, not just the sound.
    const QStringList command = build_video_command(task, FFMPEG, IN, OUT, audio).command;
    QCOMPARE(command, expected);
    // One encoder per kind of stream: a second -c:a silently overrides the first, and the
    // options given for the first (-vbr, -q:a) then reach the wrong encoder or none.
    for (const QString& option : {QStringLiteral("-c:v"), QStringLiteral("-c:a")})
        QVERIFY2(command.count(option) <= 1, qPrintable(option + QLatin1Char(' ') + command.join(' ')));
}

// Log lines are compared whole and in order, since they are the trace of how the builder reached
// its command. Each row begins with the six header lines, so the rest shows the decisions for that
// task.
void TestCommandBuilder::video_log_lines_data() {
    QTest::addColumn<ConvertTask>("task");
    QTest::addColumn<MediaFacts>("audio");
    QTest::addColumn<QStringList>("expected");

    using T = ConvertTask;
    // The setting is logged with the text shown in the window and not with an encoder name.
    const QString keep = QStringLiteral("保持原编码");
    // At 1.0x the factor and the tempo are worked out and logged, but no line about an added
    // filter follows, which fits the command without filters.
    QTest::newRow("window defaults")
        << window_task() << AAC_AUDIO
        << header("1.0x", keep, "mp4") + QStringList{
               "[DEBUG] speed_factor=1.0",
               "[DEBUG] 获取到的speed_factor='1.0'",
               "[DEBUG] audio_speed=1.0"};
    // The filter list is logged before it is joined into the -vf value, so both forms appear, and
    // the volume comes last.
    QTest::newRow("size, speed 1.0x and volume")
        << window_task("mkv", [](T& t) { t.resolution = "720p"; t.volume = 0.25; }) << AAC_AUDIO
        << header("1.0x", keep, "mkv") + QStringList{
               "[DEBUG] speed_factor=1.0",
               "[DEBUG] 获取到的speed_factor='1.0'",
               "[DEBUG] audio_speed=1.0",
               "[DEBUG] filters列表: ['scale=1280:-2']",
               "[DEBUG] 添加 -vf 参数: scale=1280:-2",
               "[DEBUG] 添加音量调整: volume=0.25"};
    // The log carries the rounded 0.667 and the tempo derived from it, the same digits as in the
    // command. A change in number formatting breaks both tables.
    QTest::newRow("speed 1.5x")
        << window_task("mp4", [](T& t) { t.speed_change = "1.5x"; t.video_codec = "H.264"; })
        << AAC_AUDIO
        << header("1.5x", "H.264", "mp4") + QStringList{
               "[DEBUG] speed_factor=0.667",
               "[DEBUG] 添加视频速度滤镜: setpts=0.667*PTS",
               "[DEBUG] 获取到的speed_factor='0.667'",
               "[DEBUG] audio_speed=1.4992503748125936",
               "[DEBUG] 添加音频滤镜(加速): atempo=1.4992503748125936",
               "[DEBUG] 使用 filter_complex: [0:v]setpts=0.667*PTS[vout];[0:a]atempo=1.4992503748125936[aout]"};
    // Whole numbers keep their decimal part, as in 2.0, and the audio line says slowing down
    // because the tempo is below 1.
    QTest::newRow("speed 0.5x")
        << window_task("mp4", [](T& t) { t.speed_change = "0.5x"; }) << AAC_AUDIO
        << header("0.5x", keep, "mp4") + QStringList{
               "[DEBUG] speed_factor=2.0",
               "[DEBUG] 添加视频速度滤镜: setpts=2.0*PTS",
               "[DEBUG] 获取到的speed_factor='2.0'",
               "[DEBUG] audio_speed=0.5",
               "[DEBUG] 添加音频滤镜(减速): atempo=0.5",
               "[DEBUG] 使用 filter_complex: [0:v]setpts=2.0*PTS[vout];[0:a]atempo=0.5[aout]"};
    // A chained tempo is logged as the chain that goes into the graph.
    QTest::newRow("speed 3x logs the whole chain")
        << window_task("mp4", [](T& t) { t.speed_change = "3x"; }) << AAC_AUDIO
        << header("3x", keep, "mp4") + QStringList{
               "[DEBUG] speed_factor=0.3333333333333333",
               "[DEBUG] 添加视频速度滤镜: setpts=0.3333333333333333*PTS",
               "[DEBUG] 获取到的speed_factor='0.3333333333333333'",
               "[DEBUG] audio_speed=3.0",
               "[DEBUG] 添加音频滤镜(加速): atempo=2.0,atempo=1.5",
               "[DEBUG] 使用 filter_complex: [0:v]setpts=0.3333333333333333*PTS[vout];[0:a]atempo=2.0,atempo=1.5[aout]"};
    QTest::newRow("speed 0.25x logs the whole chain")
        << window_task("mp4", [](T& t) { t.speed_change = "0.25x"; }) << AAC_AUDIO
        << header("0.25x", keep, "mp4") + QStringList{
               "[DEBUG] speed_factor=4.0",
               "[DEBUG] 添加视频速度滤镜: setpts=4.0*PTS",
               "[DEBUG] 获取到的speed_factor='4.0'",
               "[DEBUG] audio_speed=0.25",
               "[DEBUG] 添加音频滤镜(减速): atempo=0.5,atempo=0.5",
               "[DEBUG] 使用 filter_complex: [0:v]setpts=4.0*PTS[vout];[0:a]atempo=0.5,atempo=0.5[aout]"};
    // The upper-case X is not accepted, so the factor is empty. The log shows that and the reason
    // no audio filter was added, and the conversion continues at normal speed.
    QTest::newRow("speed text that is no number")
        << window_task("mp4", [](T& t) { t.speed_change = "2X"; }) << AAC_AUDIO
        << header("2X", keep, "mp4") + QStringList{
               "[DEBUG] speed_factor=",
               "[DEBUG] 获取到的speed_factor=''",
               "[DEBUG] speed_factor为空，不添加音频滤镜"};
    // With the keep-speed text the factor is never worked out, so its lines are missing altogether
    // instead of showing an empty value.
    QTest::newRow("keep speed, volume 0%")
        << window_task("mp4", [](T& t) { t.speed_change = "保持原速"; t.volume = 0.0; }) << AAC_AUDIO
        << header("保持原速", keep, "mp4") + QStringList{
               "[DEBUG] speed_change条件不满足，不添加音频滤镜",
               "[DEBUG] 添加音量调整: volume=0.0"};
    // The -af line is logged with the tempo alone and the volume gets a line of its own, although
    // the command joins both into one value. The log therefore follows the steps, not the final
    // arguments.
    QTest::newRow("swf with 2x and volume")
        << window_task("swf", [](T& t) { t.speed_change = "2x"; t.volume = 0.5; }) << AAC_AUDIO
        << header("2x", keep, "swf") + QStringList{
               "[DEBUG] speed_factor=0.5",
               "[DEBUG] 添加视频速度滤镜: setpts=0.5*PTS",
               "[DEBUG] 获取到的speed_factor='0.5'",
               "[DEBUG] audio_speed=2.0",
               "[DEBUG] 添加音频滤镜(加速): atempo=2.0",
               "[DEBUG] filters列表: ['setpts=0.5*PTS']",
               "[DEBUG] 添加 -af 参数: atempo=2.0",
               "[DEBUG] 添加音量调整: volume=0.5"};
    QStringList amr = header("保持原速", "H.264", "mp4");
    // Index 5 lies between the closing rule of the header and its last line, so the codec switch
    // is reported before the speed is handled. The message has no debug prefix, unlike its
    // neighbours.
    amr.insert(5, QStringLiteral("输入文件使用 amr_nb 编码，自动切换到 AAC"));
    QTest::newRow("AMR input")
        << window_task("mp4", [](T& t) { t.speed_change = "保持原速"; t.video_codec = "H.264"; })
        << audio("amr_nb") << amr + QStringList{"[DEBUG] speed_change条件不满足，不添加音频滤镜"};
    // The replacement is reported with the container, the codec found and the codec used instead,
    // after the speed step.
    QTest::newRow("kept audio the container cannot hold")
        << window_task("mov", [](T& t) { t.speed_change = "保持原速"; t.video_codec = "H.264"; })
        << audio("opus")
        << header("保持原速", "H.264", "mov") + QStringList{
               "[DEBUG] speed_change条件不满足，不添加音频滤镜",
               "[DEBUG] MOV 格式不能容纳 opus 音频，改用 aac 重新编码"};
    MediaFacts fifteen = AAC_AUDIO;
    fifteen.frame_rate = 15.0;
    // The rate message precedes the speed line because the picture's filters are settled first.
    // The rate 15.0 is printed as 15, without a decimal part.
    QTest::newRow("frame rate the container refuses")
        << window_task("mxf", [](T& t) { t.speed_change = "保持原速"; }) << fifteen
        << header("保持原速", keep, "mxf") + QStringList{
               "[DEBUG] MXF 不接受帧率 15，改用 24000/1001",
               "[DEBUG] speed_change条件不满足，不添加音频滤镜",
               "[DEBUG] filters列表: ['fps=24000/1001']",
               "[DEBUG] 添加 -vf 参数: fps=24000/1001"};
    // The logged graph has the video part alone, since an input without sound offers no [0:a] to
    // refer to.
    QTest::newRow("silent input with reverse")
        << window_task("mp4", [](T& t) { t.speed_change = "保持原速"; t.reverse = true; })
        << NO_AUDIO
        << header("保持原速", keep, "mp4") + QStringList{
               "[DEBUG] speed_change条件不满足，不添加音频滤镜",
               "[DEBUG] 使用 filter_complex: [0:v]reverse[vout]"};
}

void TestCommandBuilder::video_log_lines() {
    QFETCH(ConvertTask, task);
    QFETCH(MediaFacts, audio);
    QFETCH(QStringList, expected);
    QCOMPARE(build_video_command(task, FFMPEG, IN, OUT, audio).log_lines, expected);
}

// The scale is the output length divided by the input length, the same factor that goes into
// setpts: a 60 second clip at 2x has 0.5 and lasts 30 seconds.
void TestCommandBuilder::video_duration_scale_data() {
    QTest::addColumn<QString>("speed");
    QTest::addColumn<double>("expected");
    QTest::newRow("1.0x") << "1.0x" << 1.0;
    QTest::newRow("2x") << "2x" << 0.5;
    QTest::newRow("0.5x") << "0.5x" << 2.0;
    // The rounded 1.333 and not 4/3 is expected, so the scale matches the filter that is really
    // applied.
    QTest::newRow("0.75x uses the listed factor") << "0.75x" << 1.333;
    // QCOMPARE compares doubles with a small tolerance, so 1.0 / 3.0 need not match to the last
    // bit.
    QTest::newRow("3x") << "3x" << 1.0 / 3.0;
    QTest::newRow("keep speed") << "保持原速" << 1.0;
    QTest::newRow("no number") << "fast" << 1.0;
    // Inverting zero would give an infinite length, so zero is treated like missing speed and
    // leaves the duration alone.
    QTest::newRow("zero") << "0x" << 1.0;
}

void TestCommandBuilder::video_duration_scale() {
    QFETCH(QString, speed);
    QFETCH(double, expected);
    // The lambda captures speed by reference, which is fine because it runs before window_task
    // returns.
    const ConvertTask task = window_task("mp4", [&](ConvertTask& t) { t.speed_change = speed; });
    QCOMPARE(build_video_command(task, FFMPEG, IN, OUT, AAC_AUDIO).duration_scale, expected);
}

// The last column holds the text that the error message must contain, so that the user can tell
// which setting was refused.
void TestCommandBuilder::unreadable_settings_data() {
    QTest::addColumn<QString>("builder");
    QTest::addColumn<ConvertTask>("task");
    QTest::addColumn<QString>("named");

    using T = ConvertTask;
    // The text contains an x like a proper size, but the part before it is no number. This must be
    // refused rather than dropped like unusable speed text.
    QTest::newRow("video: width that is no number")
        << "video" << window_task("mp4", [](T& t) { t.resolution = "widex480"; }) << "widex480";
    // mkv takes 29.97 as it is, but the builder reads the rate as a whole number for 3gp, where it
    // applies its ceiling of 25.
    QTest::newRow("video: fractional frame rate into 3gp")
        << "video" << window_task("3gp", [](T& t) { t.frame_rate = "29.97"; }) << "29.97";
    QTest::newRow("video: frame rate text into 3g2")
        << "video" << window_task("3g2", [](T& t) { t.frame_rate = "fast"; }) << "fast";
}

void TestCommandBuilder::unreadable_settings() {
    QFETCH(QString, builder);
    QFETCH(ConvertTask, task);
    QFETCH(QString, named);
    try {
        // Just the video builder is called here, so a row naming another builder fails at once
        // instead of testing the wrong function.
        QCOMPARE(builder, QStringLiteral("video"));
        build_video_command(task, FFMPEG, IN, OUT, AAC_AUDIO);
        // QFAIL returns from the test, so this line is reached solely when the builder accepted
        // the setting.
        QFAIL("no SettingError");
    } catch (const SettingError& error) {
        QVERIFY2(error.text.contains(named), qPrintable(error.text));
        // Both ways to read the message must agree, whether a handler catches SettingError itself
        // or a plain standard exception.
        QCOMPARE(QString::fromStdString(error.what()), error.text);
    }
}

void TestCommandBuilder::gif_command_data() {
    QTest::addColumn<ConvertTask>("task");
    QTest::addColumn<QStringList>("expected");

    using T = ConvertTask;
    // Every GIF gets a palette built for the clip in the same run.
    const auto gif = [](const QString& filters, const char* loop = "0") {
        // The frames are split because palettegen uses up its input while paletteuse needs the
        // same frames again. The palette covers the whole clip and dithering is off. A loop value
        // of 0 makes the GIF repeat forever.
        return full({"-vf",
                     filters + ",split[frames][stats];[stats]palettegen=stats_mode=full[palette];"
                               "[frames][palette]paletteuse=dither=none",
                     "-loop", loop});
    };
    // A picture is never enlarged: an input 1000 wide becomes 480, one 301 wide becomes 300. The
    // quotes keep the commas inside min() from being read as the end of the filter.
    const QString keep_size = "scale='min(480,trunc(iw/2)*2)':-2:flags=lanczos";
    QTest::newRow("keep size, 15 fps")
        << window_task("gif", [](T& t) { t.gif_fps = "15"; t.speed_change = "1.0x"; })
        << gif("fps=15," + keep_size);
    QTest::newRow("1280 wide at 5 fps")
        << window_task("gif", [](T& t) { t.gif_width = 1280; t.gif_fps = "5"; })
        << gif("fps=5,scale='min(1280,trunc(iw/2)*2)':-2:flags=lanczos");
    // The limit of 853 is passed on unrounded, unlike the custom width of a video, where it
    // becomes 854. The loop count reaches the command as typed.
    QTest::newRow("odd width and a loop count")
        << window_task("gif", [](T& t) { t.gif_width = 853; t.gif_loop = "3"; })
        << gif("fps=10,scale='min(853,trunc(iw/2)*2)':-2:flags=lanczos", "3");
    // A width of 0 keeps the input's own size, so the scale step is left out, not written with a
    // zero.
    QTest::newRow("the input's width") << window_task("gif", [](T& t) { t.gif_width = 0; })
                                       << gif("fps=10");
    // The video size is not a GIF setting: not even an unreadable one reaches the command.
    QTest::newRow("a video size is ignored")
        << window_task("gif", [](T& t) { t.resolution = "自定义"; t.custom_width = 201; })
        << gif("fps=10," + keep_size);
    QTest::newRow("an unreadable video size is ignored")
        << window_task("gif", [](T& t) { t.resolution = "big x small"; })
        << gif("fps=10," + keep_size);
    // Empty text falls back to 10 fps and endless looping. The speed comes before the rate so that
    // the result still has 10 frames per second, and reverse comes last because it holds the whole
    // clip in memory, where fewer and smaller frames cost less.
    QTest::newRow("2x and reverse; empty frame rate and loop fall back")
        << window_task("gif", [](T& t) { t.gif_fps = ""; t.gif_loop = ""; t.reverse = true;
                                         t.speed_change = "2x"; })
        << gif("setpts=0.5*PTS,fps=10," + keep_size + ",reverse");
    // A speed that is not in the list is inverted as for video: 1 / 0.25 = 4.0. No tempo appears,
    // since a GIF has no sound.
    QTest::newRow("typed 0.25x slows down")
        << window_task("gif", [](T& t) { t.speed_change = "0.25x"; })
        << gif("setpts=4.0*PTS,fps=10," + keep_size);
}

void TestCommandBuilder::gif_command() {
    QFETCH(ConvertTask, task);
    QFETCH(QStringList, expected);
    // No probe result is passed here, so the builder's default for it applies; hdr_command covers
    // the call with facts.
    QCOMPARE(build_gif_command(task, FFMPEG, IN, OUT), expected);
}

void TestCommandBuilder::audio_command_data() {
    QTest::addColumn<ConvertTask>("task");
    QTest::addColumn<QStringList>("expected");

    using T = ConvertTask;
    // -vn keeps pictures such as cover art out of the sound file. The keep setting for the bit
    // rate turns into 128k for MP3.
    QTest::newRow("mp3, keep bit rate, mono")
        << window_task("mp3", [](T& t) { t.audio_channels = "单声道"; })
        << full({"-vn", "-c:a", "libmp3lame", "-b:a", "128k", "-ac", "1"});
    QTest::newRow("mp3 at 320k")
        << window_task("mp3", [](T& t) { t.audio_bitrate = "320k"; })
        << full({"-vn", "-c:a", "libmp3lame", "-b:a", "320k"});
    QTest::newRow("aac at 64k")
        << window_task("aac", [](T& t) { t.audio_bitrate = "64k"; })
        << full({"-vn", "-c:a", "aac", "-b:a", "64k"});
    // PCM has no bit rate option; its size follows from channels and sample rate, which are given
    // in that order.
    QTest::newRow("wav, stereo, 44100 Hz")
        << window_task("wav", [](T& t) { t.audio_channels = "立体声"; t.sample_rate = "44100"; })
        << full({"-vn", "-c:a", "pcm_s16le", "-ac", "2", "-ar", "44100"});
    // Vorbis without a chosen bit rate is steered by quality; the row at 96k shows that a choice
    // replaces -q:a by -b:a instead of adding to it.
    QTest::newRow("ogg") << window_task("ogg") << full({"-vn", "-c:a", "libvorbis", "-q:a", "4"});
    QTest::newRow("flac") << window_task("flac") << full({"-vn", "-c:a", "flac"});
    QTest::newRow("opus keeps 128k") << window_task("opus")
        << full({"-vn", "-c:a", "libopus", "-b:a", "128k"});
    QTest::newRow("opus at 320k") << window_task("opus", [](T& t) { t.audio_bitrate = "320k"; })
        << full({"-vn", "-c:a", "libopus", "-b:a", "320k"});
    // The default of 192k differs from the 128k of MP3 and Opus, so the formats cannot share one
    // constant.
    QTest::newRow("m4a keeps 192k unless a bit rate is chosen")
        << window_task("m4a") << full({"-vn", "-c:a", "aac", "-b:a", "192k"});
    QTest::newRow("m4a at 320k")
        << window_task("m4a", [](T& t) { t.audio_bitrate = "320k"; })
        << full({"-vn", "-c:a", "aac", "-b:a", "320k"});
    QTest::newRow("ogg at 96k") << window_task("ogg", [](T& t) { t.audio_bitrate = "96k"; })
        << full({"-vn", "-c:a", "libvorbis", "-b:a", "96k"});
    QTest::newRow("ac3 at 256k")
        << window_task("ac3", [](T& t) { t.audio_bitrate = "256k"; })
        << full({"-vn", "-c:a", "ac3", "-b:a", "256k"});
    // The output format picks the encoder, and the default rate for WMA is 192k.
    QTest::newRow("wma holds WMA audio")
        << window_task("wma") << full({"-vn", "-c:a", "wmav2", "-b:a", "192k"});
    QTest::newRow("wma at 64k") << window_task("wma", [](T& t) { t.audio_bitrate = "64k"; })
        << full({"-vn", "-c:a", "wmav2", "-b:a", "64k"});
    // The order matches the video builder: reverse, tempo, volume. The output stays PCM because
    // the format decides the codec, so the MP3 choice leaves no trace.
    QTest::newRow("volume, speed and reverse apply; the codec box does not")
        << window_task("wav", [](T& t) { t.audio_codec = "MP3"; t.volume = 0.5;
                                         t.speed_change = "2x"; t.reverse = true; })
        << full({"-vn", "-af", "areverse,atempo=2.0,volume=0.5", "-c:a", "pcm_s16le"});
    // The chain of 2.0 and 1.5 is the one used for video at 3x, with no factor for a picture.
    QTest::newRow("3x chains the tempo")
        << window_task("mp3", [](T& t) { t.speed_change = "3x"; })
        << full({"-vn", "-af", "atempo=2.0,atempo=1.5", "-c:a", "libmp3lame", "-b:a", "128k"});
    // A tempo of 1.0 would change nothing but add a needless step, so -af is left out entirely.
    QTest::newRow("speed 1.0x adds no filter")
        << window_task("flac", [](T& t) { t.speed_change = "1.0x"; })
        << full({"-vn", "-c:a", "flac"});
}

void TestCommandBuilder::audio_command() {
    QFETCH(ConvertTask, task);
    QFETCH(QStringList, expected);
    QCOMPARE(build_audio_command(task, FFMPEG, IN, OUT), expected);
}

// A sound file's untitled chapters (a WAV's cue points) would leave an M4A referring to a
// chapter track the muxer never writes: they are left out there, and only there.
void TestCommandBuilder::sound_file_chapters_stay_out_of_m4a() {
    const QString wav = QStringLiteral("/media/in/song.wav");
    // The arguments are joined with spaces so that the option and its value are found as
    // neighbours; looking for -1 alone would not show which option it belongs to.
    const auto drops = [&](const QString& input, const QString& format, const QString& codec) {
        ConvertTask task = window_task(format);
        task.audio_codec = codec;
        return build_audio_command(task, FFMPEG, input, "/media/out/x." + format)
            .join(' ')
            .contains("-map_chapters -1");
    };
    QVERIFY(drops(wav, "m4a", "AAC"));
    // Copying the stream does not change the chapters, so the option must be there as well when
    // nothing is re-encoded.
    QVERIFY(drops(wav, "m4a", choice::STREAM_COPY));
    QVERIFY(drops("/media/in/book.flac", "m4a", "AAC"));
    QVERIFY(!drops(IN, "m4a", "AAC")); // a video's chapters have titles and are written
    // The same WAV input into another format keeps its chapters, which ties the rule to the output
    // and not to the input alone.
    QVERIFY(!drops(wav, "mp3", "MP3"));
}

void TestCommandBuilder::gif_to_video_command_data() {
    QTest::addColumn<ConvertTask>("task");
    QTest::addColumn<QStringList>("expected");

    using T = ConvertTask;
    // GIF frames come out in 4:2:0 at even sizes, with the codec the container holds.
    const QStringList even = {"-vf", "scale=trunc(iw/2)*2:trunc(ih/2)*2"};
    // These runs use the preset fast and no thread count, unlike the video builder's ultrafast, so
    // the shared x264 runs above cannot serve here.
    const auto x264 = [](const char* crf) {
        return QStringList{"-c:v", "libx264", "-preset", "fast", "-crf", crf, "-pix_fmt", "yuv420p"};
    };
    // A GIF stream cannot simply be put into mp4, so the copy choice falls back to encoding with
    // H.264 at CRF 18.
    QTest::newRow("copy") << window_task("mp4", [](T& t) { t.video_codec = "copy"; })
        << full(even + x264("18"));
    QTest::newRow("keep codec in mp4 is H.264") << window_task("mp4") << full(even + x264("18"));
    // The spelling without a dot is accepted too. The chosen rate is given as -r after the encoder
    // options and not as an fps filter.
    QTest::newRow("H.264 at medium quality and 25 fps")
        << window_task("mkv", [](T& t) { t.video_codec = "h264"; t.frame_rate = "25";
                                         t.quality = "中"; })
        << full(even + x264("23") + QStringList{"-r", "25"});
    // The quality scale is the one used for video, with low meaning 28, and it applies to H.265
    // unchanged.
    QTest::newRow("H.265 at 30 fps, low quality")
        << window_task("mp4", [](T& t) { t.video_codec = "H.265"; t.frame_rate = "30";
                                         t.quality = "低"; })
        << full(even + QStringList{"-c:v", "libx265", "-preset", "fast", "-crf", "28", "-pix_fmt",
                                   "yuv420p", "-r", "30"});
    QTest::newRow("VP9 in mkv")
        << window_task("mkv", [](T& t) { t.video_codec = "VP9"; })
        << full(even + QStringList{"-c:v", "libvpx-vp9", "-crf", "18", "-b:v", "0", "-pix_fmt",
                                   "yuv420p"});
    QTest::newRow("keep codec in ogv is Theora")
        << window_task("ogv") << full(even + QStringList{"-c:v", "libtheora", "-q:v", "6",
                                                        "-pix_fmt", "yuv420p", "-page_duration",
                                                        "1"});
    // The container overrules the chosen codec, and the result equals the kept codec in the row
    // above.
    QTest::newRow("H.264 in ogv is Theora, as from video")
        << window_task("ogv", [](T& t) { t.video_codec = "H.264"; })
        << full(even + QStringList{"-c:v", "libtheora", "-q:v", "6", "-pix_fmt", "yuv420p",
                                   "-page_duration", "1"});
    // No rate was chosen, yet -r 25 is added, because GIF timing seldom matches a rate that MXF
    // accepts.
    QTest::newRow("mxf: MPEG-2 at a broadcast rate")
        << window_task("mxf")
        << full(even + QStringList{"-c:v", "mpeg2video", "-b:v", "8M", "-pix_fmt", "yuv420p",
                                   "-r", "25"});
    // The chosen size already gives even numbers, 1280 and the -2 height, so the rounding filter
    // is left out. MPEG-4 is steered by -q:v here and not by a bit rate.
    QTest::newRow("size, speed and reverse apply")
        << window_task("avi", [](T& t) { t.video_codec = "MPEG4"; t.resolution = "720p";
                                         t.reverse = true; t.speed_change = "2x"; })
        << full(QStringList{"-vf", "scale=1280:-2,setpts=0.5*PTS,reverse", "-c:v", "mpeg4",
                            "-q:v", "6", "-pix_fmt", "yuv420p"});
    // 301 is raised to 302 as in the video builder. An empty rate adds no -r, leaving the timing
    // of the GIF as it is.
    QTest::newRow("custom width, empty frame rate")
        << window_task("mp4", [](T& t) { t.frame_rate = ""; t.resolution = "自定义";
                                         t.custom_width = 301; })
        << full(QStringList{"-vf", "scale=302:-2"} + x264("18"));
}

void TestCommandBuilder::gif_to_video_command() {
    QFETCH(ConvertTask, task);
    QFETCH(QStringList, expected);
    QCOMPARE(build_gif_to_video_command(task, FFMPEG, IN, OUT), expected);
}

// A folder typed as "-x" or "pipe:" must reach the encoder as a path, not as an option or a
// protocol; absolute paths (the window's) pass unchanged, as every table above shows.
void TestCommandBuilder::relative_paths_become_absolute() {
    const QString input = QStringLiteral("-x/clip.avi");
    const QString output = QStringLiteral("pipe:");
    // The expected paths are worked out from the current directory at run time, so the test does
    // not depend on where it is started.
    const QString abs_input = QDir::current().absoluteFilePath(input);
    const QString abs_output = QDir::current().absoluteFilePath(output);
    const ConvertTask task = window_task("mp4", [](ConvertTask& t) { t.reverse = true; });

    // All four builders get the same pair of paths, since each of them puts together its own
    // argument list.
    const QList<QStringList> commands = {
        build_video_command(task, FFMPEG, input, output, AAC_AUDIO).command,
        build_gif_command(task, FFMPEG, input, output),
        build_audio_command(task, FFMPEG, input, output),
        build_gif_to_video_command(task, FFMPEG, input, output)};
    for (const QStringList& command : commands) {
        QCOMPARE(command.mid(0, 4), (QStringList{FFMPEG, "-y", "-i", abs_input}));
        QCOMPARE(command.last(), abs_output);
        // contains compares whole arguments, so an absolute path that merely ends in the relative
        // text does not match. This shows that the raw text was not used a second time elsewhere
        // in the command.
        QVERIFY(!command.contains(input));
        QVERIFY(!command.contains(output));
    }
}


namespace {

// A 10-bit input with the given colour tags, as the probe reports it.
MediaFacts tagged(const char* transfer, const char* primaries = "bt2020",
                  const char* matrix = "bt2020nc") {
    // Starting from the AAC facts keeps the sound a plain copy in most rows, so the differences
    // lie in the picture options. An empty tag stands for one the input does not carry.
    MediaFacts facts = AAC_AUDIO;
    facts.pixel_format = QStringLiteral("yuv420p10le");
    facts.bit_depth = 10;
    facts.color_transfer = QString::fromUtf8(transfer);
    facts.color_primaries = QString::fromUtf8(primaries);
    facts.color_space = QString::fromUtf8(matrix);
    return facts;
}

// The order matters: tone mapping works on linear light in floating point, so the input is made
// linear first and its primaries are moved to BT.709 before the brightness is compressed. After
// that the BT.709 curve, matrix and limited range are applied and the result drops to 8 bits.
QString tone_map(const QString& input) {
    return "zscale=" + input +
           ":t=linear:npl=100,format=gbrpf32le,zscale=p=bt709,tonemap=hable:desat=0,"
           "zscale=t=bt709:m=bt709:r=tv,format=yuv420p";
}
// tin, pin and min tell zscale the transfer, primaries and matrix of the input, instead of leaving
// it to the tags on the frames.
const QString PQ_IN = QStringLiteral("tin=smpte2084:pin=bt2020:min=bt2020nc");
// The output is labelled with what the filter made of it; old HDR labels on a BT.709 picture would
// make players show wrong colours.
const QStringList SDR_TAGS = {"-color_primaries", "bt709", "-color_trc", "bt709",
                              "-colorspace", "bt709"};
// A 10-bit input would otherwise lead to a 10-bit encode, which many players cannot show for
// H.264. It therefore appears for 10-bit SDR input as well.
const QStringList TO_8_BITS = {"-pix_fmt", "yuv420p"};

} // namespace

// HDR inputs (PQ, HLG) are tone-mapped to 8-bit BT.709 SDR unless "保持 HDR" is chosen and the
// encoder and container carry a 10-bit HDR picture; SDR inputs get the command they always had.
void TestCommandBuilder::hdr_command_data() {
    QTest::addColumn<ConvertTask>("task");
    QTest::addColumn<MediaFacts>("facts");
    QTest::addColumn<QStringList>("expected");

    using T = ConvertTask;
    const MediaFacts pq = tagged("smpte2084");
    const MediaFacts hlg = tagged("arib-std-b67");
    const auto h264 = [](T& t) { t.video_codec = "H.264"; };
    // The returned lambda outlives this call, so it captures the pointer by value. That holds
    // because the callers pass string literals, which live as long as the program.
    const auto keep_as = [](const char* codec) {
        return [codec](T& t) {
            t.video_codec = QString::fromUtf8(codec);
            t.hdr = choice::HDR_KEEP;
        };
    };
    const QStringList vf_pq = {"-vf", tone_map(PQ_IN)};

    QTest::newRow("PQ to H.264 mp4") << window_task("mp4", h264) << pq
        << full(vf_pq + X264_18 + TO_8_BITS + SDR_TAGS + COPY_AUDIO);
    // The input description changes to the HLG curve, while the rest of the chain and the output
    // tags are the same as for PQ.
    QTest::newRow("HLG to H.264 mp4") << window_task("mp4", h264) << hlg
        << full(QStringList{"-vf", tone_map("tin=arib-std-b67:pin=bt2020:min=bt2020nc")} +
                X264_18 + TO_8_BITS + SDR_TAGS + COPY_AUDIO);
    // The kept codec's run already has -pix_fmt, so TO_8_BITS is not added again. As a filter is
    // in use, the CRF is 18.
    QTest::newRow("PQ, window defaults: the filter makes keep near-lossless")
        << window_task() << pq << full(vf_pq + KEEP_X264_18 + SDR_TAGS + AAC_192);
    // Both steps share one -vf, with the scale after the conversion; a separate -vf would replace
    // the tone mapping.
    QTest::newRow("PQ tone-mapped before scaling")
        << window_task("mp4", [](T& t) { t.video_codec = "H.264"; t.resolution = "720p"; }) << pq
        << full(QStringList{"-vf", tone_map(PQ_IN) + ",scale=1280:-2"} + X264_18 + TO_8_BITS +
                SDR_TAGS + COPY_AUDIO);
    // In the graph the tone mapping comes straight after the input label and before setpts. The
    // changed tempo forces the sound from a copy to AAC.
    QTest::newRow("PQ at 2x: the chain leads the filter graph")
        << window_task("mp4", [](T& t) { t.video_codec = "H.264"; t.speed_change = "2x"; })
        << pq
        << full(graph("[0:v]" + tone_map(PQ_IN) + ",setpts=0.5*PTS[vout];[0:a]atempo=2.0[aout]") +
                X264_18 + TO_8_BITS + SDR_TAGS + AAC_192);
    // Missing tags are filled in as BT.2020, giving the same filter as the fully tagged input.
    // Without them zscale would have no path from the source colours.
    QTest::newRow("PQ without primaries and matrix: BT.2020 assumed")
        << window_task("mp4", h264) << tagged("smpte2084", "", "")
        << full(vf_pq + X264_18 + TO_8_BITS + SDR_TAGS + COPY_AUDIO);
    // Primaries other than BT.2020 must not be described as such. Just the transfer is named, and
    // zscale takes the rest from the frame.
    QTest::newRow("PQ with other primaries: the frame's own tags")
        << window_task("mp4", h264) << tagged("smpte2084", "smpte432", "bt709")
        << full(QStringList{"-vf", tone_map("tin=smpte2084")} + X264_18 + TO_8_BITS + SDR_TAGS +
                COPY_AUDIO);

    // 保持 HDR where the output carries it.
    const QStringList x265 = {"-c:v", "libx265", "-preset", "ultrafast", "-crf", "18",
                              "-threads", "8"};
    // A kept HDR picture needs both halves: 10 bits to avoid banding, and the original tags,
    // without which a player would treat it as SDR.
    const QStringList kept_pq = {"-pix_fmt", "yuv420p10le", "-color_primaries", "bt2020",
                                 "-color_trc", "smpte2084", "-colorspace", "bt2020nc"};
    // No -vf at all: the picture is re-encoded but its colours are not converted.
    QTest::newRow("keep: PQ to H.265 mkv") << window_task("mkv", keep_as("H.265")) << pq
        << full(x265 + kept_pq + COPY_AUDIO);
    // The transfer tag follows the input, so HLG stays HLG and is not relabelled as PQ.
    QTest::newRow("keep: HLG to H.265 mp4") << window_task("mp4", keep_as("H.265")) << hlg
        << full(x265 + QStringList{"-pix_fmt", "yuv420p10le", "-color_primaries", "bt2020",
                                   "-color_trc", "arib-std-b67", "-colorspace", "bt2020nc"} +
                COPY_AUDIO);
    // VP9 carries HDR as well. The sound is still changed to Opus, since the HDR choice has no
    // effect on the container's audio rule.
    QTest::newRow("keep: PQ to VP9 webm") << window_task("webm", keep_as("VP9")) << pq
        << full(QStringList{"-c:v", "libvpx-vp9", "-crf", "18", "-b:v", "0"} + kept_pq +
                QStringList{"-c:a", "libopus", "-b:a", "128k"});
    // Where the output cannot carry HDR the choice is ignored and the picture tone-mapped.
    QTest::newRow("keep on H.264: tone-mapped") << window_task("mp4", keep_as("H.264")) << pq
        << full(vf_pq + X264_18 + TO_8_BITS + SDR_TAGS + COPY_AUDIO);
    // The encoder could keep HDR but the container cannot carry it, so both conditions have to
    // hold.
    QTest::newRow("keep on H.265 in avi: tone-mapped") << window_task("avi", keep_as("H.265"))
        << pq << full(vf_pq + x265 + TO_8_BITS + SDR_TAGS + COPY_AUDIO);
    // The GPU run is 8-bit, as its -pix_fmt yuv420p shows, so the picture has to be tone-mapped
    // although the codec and container would do.
    QTest::newRow("keep on H.265 with the GPU: tone-mapped")
        << window_task("mkv", [](T& t) { t.video_codec = "H.265"; t.gpu_accel = true;
                                         t.hdr = choice::HDR_KEEP; })
        << pq
        << full(vf_pq + QStringList{"-c:v", "hevc_nvenc", "-preset", "p4", "-rc", "vbr", "-cq",
                                    "18", "-pix_fmt", "yuv420p", "-threads", "8"} +
                SDR_TAGS + COPY_AUDIO);

    // Nothing changes for SDR, untagged or copied pictures.
    QTest::newRow("SDR 10-bit BT.709: unchanged") << window_task("mp4", h264)
        << tagged("bt709", "bt709", "bt709") << full(X264_18 + TO_8_BITS + COPY_AUDIO);
    // The transfer curve alone decides. BT.2020 primaries with an SDR curve are wide gamut but not
    // HDR, so no tone mapping takes place.
    QTest::newRow("SDR BT.2020: unchanged") << window_task("mp4", h264)
        << tagged("bt2020-10") << full(X264_18 + TO_8_BITS + COPY_AUDIO);
    // Without a transfer tag the input counts as SDR even at 10 bits; tone mapping a normal
    // picture would make it wrong.
    QTest::newRow("untagged: unchanged") << window_task("mp4", h264) << tagged("", "", "")
        << full(X264_18 + TO_8_BITS + COPY_AUDIO);
    // With nothing to keep, the choice is ignored: the output is 8-bit and gets no colour tags.
    QTest::newRow("keep on SDR H.265 mkv: unchanged") << window_task("mkv", keep_as("H.265"))
        << tagged("bt709", "bt709", "bt709") << full(x265 + TO_8_BITS + COPY_AUDIO);
    // A copied stream passes no filter or encoder, so -vf, -pix_fmt and the colour tags must all
    // be absent.
    QTest::newRow("PQ copied: untouched")
        << window_task("mkv", [](T& t) { t.video_codec = "直接复制（不重新编码）"; }) << pq
        << full(QStringList{"-c:v", "copy"} + COPY_AUDIO);

    // A GIF is 8-bit SDR: tone-mapped after the rate step, whatever was chosen.
    const QString palette = ",split[frames][stats];[stats]palettegen=stats_mode=full[palette];"
                            "[frames][palette]paletteuse=dither=none";
    const QString keep_size = "scale='min(480,trunc(iw/2)*2)':-2:flags=lanczos";
    // Converting after the rate step means the costly tone mapping runs on 10 frames per second
    // and not on every input frame. The palette must come later still, as it is built from the
    // final colours.
    QTest::newRow("gif: PQ tone-mapped")
        << window_task("gif", [](T& t) { t.hdr = choice::HDR_KEEP; }) << pq
        << full({"-vf", "fps=10," + tone_map(PQ_IN) + "," + keep_size + palette, "-loop", "0"});
    // The SDR row proves that giving facts does not by itself change the GIF command.
    QTest::newRow("gif: SDR unchanged") << window_task("gif") << tagged("bt709", "bt709", "bt709")
        << full({"-vf", "fps=10," + keep_size + palette, "-loop", "0"});
}

void TestCommandBuilder::hdr_command() {
    QFETCH(ConvertTask, task);
    QFETCH(MediaFacts, facts);
    QFETCH(QStringList, expected);
    // One table serves both builders, chosen by the output format of the task. Just the video
    // builder returns a struct, hence .command on one branch.
    const QStringList command = task.output_format == QLatin1String("gif")
                                    ? build_gif_command(task, FFMPEG, IN, OUT, facts)
                                    : build_video_command(task, FFMPEG, IN, OUT, facts).command;
    QCOMPARE(command, expected);
}

// The generated main creates a core application without a window system, so the test also runs
// where there is no display.
QTEST_GUILESS_MAIN(TestCommandBuilder)
#include "tst_command_builder.moc"
