// What the engine refuses before starting, and which settings reach the command on each route.

#include "core/checks/result_check.h"
#include "core/checks/task_check.h"
#include "core/commands/command_builder.h"
#include "core/commands/pass_plan.h"
#include "core/commands/route.h"
#include "test_support.h"

#include <QSet>
#include <QTest>
#include <functional>

// QTest::addColumn and QFETCH carry these types through QVariant, which needs them declared as
// metatypes.
Q_DECLARE_METATYPE(ConvertTask)
Q_DECLARE_METATYPE(Route)
Q_DECLARE_METATYPE(MediaFacts)
Q_DECLARE_METATYPE(TrimRange)

namespace {

const QStringList VIDEO_CONTAINERS = {"mp4",  "asf", "avi", "f4v", "flv", "m2t",
                                      "m2ts", "m4v", "mkv", "mov", "mts", "mxf",
                                      "ogv",  "ts",  "vob", "wmv", "wtv", "webm"};
// The first item in both lists keeps the source's codec. It has no entry in the failure tables
// below, so the tests expect it to be accepted in every container here.
const QStringList VIDEO_ITEMS = {"保持原编码", "H.264", "H.265", "VP8", "VP9", "MPEG4", "AV1"};
const QStringList AUDIO_ITEMS = {"保持原编码", "AAC", "MP3", "Opus", "Vorbis", "FLAC"};

// The combinations that failed with ffmpeg 5.1 before the engine knew the containers, as
// measured through the window's choices: exactly these must be refused, nothing else.
// WebM and AV1 came later: their rows are what the WebM muxer and the others take. The
// MPEG-TS rows, H.265 in AVI, FLAC in AVI and ASF, and AAC in WTV mux, but the result does
// not decode. (VOB writes MPEG-2 for every one of these choices.)
const QStringList TS = {"ts", "m2t", "m2ts", "mts"};
// Keyed by codec, with the containers that must refuse it. A codec and container pair not listed
// here is expected to be accepted, so adding a container to VIDEO_CONTAINERS means deciding its
// place in both tables.
const QMap<QString, QStringList> FAILED_VIDEO = {
    {"H.264", {"webm"}},
    {"H.265", {"flv", "f4v", "asf", "wmv", "wtv", "m4v", "webm", "avi"}},
    {"VP8", QStringList{"mov", "m4v", "flv", "f4v", "mp4"} + TS},
    {"VP9", QStringList{"mov", "m4v", "flv", "f4v"} + TS},
    {"MPEG4", {"flv", "f4v", "webm"}},
    {"AV1", QStringList{"mov", "m4v", "flv", "f4v"} + TS},
};
const QMap<QString, QStringList> FAILED_AUDIO = {
    {"AAC", {"webm", "wtv"}},
    {"Opus", {"asf", "avi", "f4v", "flv", "m4v", "mov", "wmv", "wtv"}},
    {"FLAC", QStringList{"mp4", "mov", "m4v", "f4v", "flv", "mxf", "webm", "avi", "asf", "wmv",
                         "wtv"} + TS},
    {"Vorbis", QStringList{"f4v", "flv", "m4v"} + TS},
    {"MP3", {"m4v", "webm"}},
};

const QString IN = QStringLiteral("/media/in/clip.mp4");
const QString GIF_IN = QStringLiteral("/media/in/anim.gif");

// A probed input with picture and sound but no duration; tests that depend on length set one
// themselves.
MediaFacts clip_facts() {
    MediaFacts facts;
    facts.probed = facts.has_video = facts.has_audio = true;
    facts.video_codec = QStringLiteral("h264");
    facts.audio_codec = QStringLiteral("aac");
    facts.frame_rate = 25.0;
    facts.width = 320;
    facts.height = 240;
    facts.color_transfer = QStringLiteral("smpte2084"); // HDR, so that its setting can matter
    return facts;
}

// Builds the command through the builder of the given route. Input path and facts are fixed for a
// route, so two commands for the same output format differ only through the task's settings.
QStringList command_for(Route route, const ConvertTask& task) {
    const QString out = QStringLiteral("/media/out/clip_converted.") + task.output_format;
    switch (route) {
    case Route::Video:
        return build_video_command(task, "ffmpeg", IN, out, clip_facts()).command;
    case Route::ToGif:
        return build_gif_command(task, "ffmpeg", IN, out, clip_facts());
    case Route::ToAudio:
        return build_audio_command(task, "ffmpeg", IN, out, clip_facts());
    case Route::GifToVideo:
        // The GIF builder gets empty facts, as for an input that was not probed.
        return build_gif_to_video_command(task, "ffmpeg", GIF_IN, out, {});
    }
    return {};
}

// One setting: how to read its "no effect" reason, and every value the window offers for it.
struct Setting {
    // Appears in the failure message alone; the lookup key is the string inside the reason
    // function.
    const char* name;
    // An empty reason means that the setting takes effect.
    std::function<QString(const SettingEffects&)> reason;
    // Gives copies of the base task that differ from it in this one field.
    std::function<QList<ConvertTask>(const ConvertTask&)> variants;
};

// Turns a pointer to a ConvertTask member and a list of values into a variants function. The
// lambda captures both by copy because it is stored in a Setting and called long after each() has
// returned.
template <typename V>
std::function<QList<ConvertTask>(const ConvertTask&)> each(V ConvertTask::*field, QList<V> values) {
    return [field, values](const ConvertTask& base) {
        QList<ConvertTask> tasks;
        for (const V& value : values) {
            ConvertTask task = base;
            task.*field = value;
            tasks << task;
        }
        return tasks;
    };
}

const QList<Setting>& settings() {
    using E = SettingEffects;
    // Built on the first call and shared afterwards. A value equal to the base's cannot change the
    // command, so each list needs one that differs from whatever the base starts with: both flag
    // values are listed because a base may start with gpu_accel on.
    static const QList<Setting> all = {
        {"video_codec", [](const E& e) { return e.of("video_codec"); },
         each<QString>(&ConvertTask::video_codec, VIDEO_ITEMS)},
        {"frame_rate", [](const E& e) { return e.of("frame_rate"); },
         each<QString>(&ConvertTask::frame_rate, {"保持原帧率", "24", "25", "30", "60"})},
        {"quality", [](const E& e) { return e.of("quality"); },
         each<QString>(&ConvertTask::quality, {"低", "中", "高", "最高"})},
        {"resolution", [](const E& e) { return e.of("resolution"); },
         each<QString>(&ConvertTask::resolution, {"保持原分辨率", "1920x1080", "1280x720",
                                                  "854x480", "640x360", "320x240", "160x120"})},
        {"custom_width", [](const E& e) { return e.of("custom_width"); },
         each<int>(&ConvertTask::custom_width, {640, 1000, 1280})},
        {"gpu_accel", [](const E& e) { return e.of("gpu_accel"); },
         each<bool>(&ConvertTask::gpu_accel, {false, true})},
        {"audio_codec", [](const E& e) { return e.of("audio_codec"); },
         each<QString>(&ConvertTask::audio_codec, AUDIO_ITEMS)},
        {"audio_channels", [](const E& e) { return e.of("audio_channels"); },
         each<QString>(&ConvertTask::audio_channels, {"保持原声道", "单声道", "立体声"})},
        {"sample_rate", [](const E& e) { return e.of("sample_rate"); },
         each<QString>(&ConvertTask::sample_rate,
                       {"保持原采样率", "16000", "22050", "44100", "48000"})},
        {"audio_bitrate", [](const E& e) { return e.of("audio_bitrate"); },
         each<QString>(&ConvertTask::audio_bitrate,
                       {"保持原比特率", "64k", "96k", "128k", "192k", "256k", "320k"})},
        {"volume", [](const E& e) { return e.of("volume"); },
         each<double>(&ConvertTask::volume, {0.0, 0.5, 1.0, 1.5, 2.0})},
        {"speed_change", [](const E& e) { return e.of("speed_change"); },
         each<QString>(&ConvertTask::speed_change,
                       {"0.5x", "0.75x", "1.0x", "1.25x", "1.5x", "2x"})},
        {"reverse", [](const E& e) { return e.of("reverse"); },
         each<bool>(&ConvertTask::reverse, {false, true})},
        {"gif_fps", [](const E& e) { return e.of("gif_fps"); },
         each<QString>(&ConvertTask::gif_fps, {"5", "10", "15", "20"})},
        {"hdr", [](const E& e) { return e.of("hdr"); },
         each<QString>(&ConvertTask::hdr, {"转为 SDR", "保持 HDR"})},
        {"gif_width", [](const E& e) { return e.of("gif_width"); },
         each<int>(&ConvertTask::gif_width, {0, 160, 480, 1000})},
        {"gif_loop", [](const E& e) { return e.of("gif_loop"); },
         each<QString>(&ConvertTask::gif_loop, {"-1", "0", "3"})},
    };
    return all;
}

// Makes a window task whose file path fits the route. task_refusal() is given nothing but the
// task, so path and output format have to point to the intended route: a GIF path for GIF to
// video, the clip for the others.
ConvertTask routed(const QString& format, Route route,
                   const test_support::TaskChange& change = {}) {
    ConvertTask task = test_support::window_task(format, change);
    task.file_path = route == Route::GifToVideo ? GIF_IN : IN;
    return task;
}

} // namespace

class TestTaskCheck : public QObject {
    Q_OBJECT

private slots:
    void refusals_match_the_measured_failures();
    void refusal_names_what_works_data();
    void refusal_names_what_works();
    void defaults_fit_their_container();
    void speed_texts_data();
    void speed_texts();
    void task_refusal_per_route_data();
    void task_refusal_per_route();
    void settings_reach_the_command_data();
    void settings_reach_the_command();
    void quality_under_a_target_size_data();
    void quality_under_a_target_size();
    void finished_result_data();
    void finished_result();
    void short_sound_data();
    void short_sound();
};

// Goes through 18 containers with 7 video and 6 audio items, 234 pairs in all.
void TestTaskCheck::refusals_match_the_measured_failures() {
    for (const QString& format : VIDEO_CONTAINERS) {
        for (const QString& codec : VIDEO_ITEMS) {
            const bool refused = !video_codec_refusal(format, codec).isEmpty();
            // The comparison works both ways: H.264 in webm must be refused, and H.264 in mp4 must
            // not be. value() gives an empty list for a codec without an entry, so that codec must
            // pass.
            QVERIFY2(refused == FAILED_VIDEO.value(codec).contains(format),
                     qPrintable(QStringLiteral("%1 in %2: %3")
                                    .arg(codec, format, video_codec_refusal(format, codec))));
        }
        for (const QString& codec : AUDIO_ITEMS) {
            const bool refused = !audio_codec_refusal(format, codec).isEmpty();
            QVERIFY2(refused == FAILED_AUDIO.value(codec).contains(format),
                     qPrintable(QStringLiteral("%1 in %2: %3")
                                    .arg(codec, format, audio_codec_refusal(format, codec))));
        }
    }
}

void TestTaskCheck::refusal_names_what_works_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("codec");
    QTest::addColumn<bool>("video");
    QTest::addColumn<QString>("message");
    // The alternatives are the codecs that FAILED_VIDEO leaves for the container. For flv it rules
    // out H.265, VP8, VP9, MPEG4 and AV1, so H.264 is the one left. Keeping the original codec is
    // accepted as well but is not offered in the message.
    QTest::newRow("H.265 in flv") << "flv"
                                  << "H.265" << true << "FLV 格式不支持 H.265 编码，可选: H.264";
    QTest::newRow("VP8 in mp4") << "mp4"
                                << "VP8" << true
                                << "MP4 格式不支持 VP8 编码，可选: H.264、H.265、VP9、MPEG4、AV1";
    QTest::newRow("VP9 in m4v") << "m4v"
                                << "VP9" << true << "M4V 格式不支持 VP9 编码，可选: H.264、MPEG4";
    // For wmv the audio table rules out Opus and FLAC, which leaves AAC, MP3 and Vorbis, in the
    // order of AUDIO_ITEMS.
    QTest::newRow("Opus in wmv") << "wmv"
                                 << "Opus" << false
                                 << "WMV 格式不支持 Opus 编码，可选: AAC、MP3、Vorbis";
    QTest::newRow("VP9 in ts") << "ts"
                               << "VP9" << true << "TS 格式不支持 VP9 编码，可选: H.264、H.265、MPEG4";
    QTest::newRow("FLAC in m2ts") << "m2ts"
                                  << "FLAC" << false << "M2TS 格式不支持 FLAC 编码，可选: AAC、MP3、Opus";
    QTest::newRow("MP3 in m4v") << "m4v"
                                << "MP3" << false << "M4V 格式不支持 MP3 编码，可选: AAC";
    QTest::newRow("FLAC in mxf: the PCM it gets instead")
        << "mxf"
        << "FLAC" << false << "MXF 格式不支持 FLAC 编码，可选: AAC、MP3、Opus、Vorbis";
}

void TestTaskCheck::refusal_names_what_works() {
    QFETCH(QString, format);
    QFETCH(QString, codec);
    QFETCH(bool, video);
    QFETCH(QString, message);
    // The whole message is compared, so the wording, the upper-case format name and the order of
    // the alternatives all count. The loop below can then read the alternatives from the expected
    // text, splitting what follows the colon.
    QCOMPARE(video ? video_codec_refusal(format, codec) : audio_codec_refusal(format, codec),
             message);
    // Every alternative offered is itself accepted.
    for (const QString& item :
         message.section(QStringLiteral("可选: "), 1).split(QStringLiteral("、")))
        QVERIFY2((video ? video_codec_refusal(format, item) : audio_codec_refusal(format, item))
                     .isEmpty(),
                 qPrintable(item));
}

// Guards the link between the default choices and the refusals: a default that its own container
// refuses would make an untouched task fail before it starts.
void TestTaskCheck::defaults_fit_their_container() {
    QSet<QString> video_defaults;
    for (const QString& format : VIDEO_CONTAINERS) {
        const QString video = default_video_codec_choice(format);
        const QString audio = default_audio_codec_choice(format);
        // The default must be an item of the list, since a misspelt or unknown name might
        // otherwise pass the refusal check unnoticed.
        QVERIFY2(VIDEO_ITEMS.contains(video), qPrintable(format + ": " + video));
        QVERIFY2(AUDIO_ITEMS.contains(audio), qPrintable(format + ": " + audio));
        QVERIFY2(video_codec_refusal(format, video).isEmpty(), qPrintable(format));
        QVERIFY2(audio_codec_refusal(format, audio).isEmpty(), qPrintable(format));
        video_defaults << video;
    }
    // FLV refuses the other named video codecs, and this also rules out "keep the original" as its
    // default.
    QCOMPARE(default_video_codec_choice("flv"), QStringLiteral("H.264"));
    QCOMPARE(default_audio_codec_choice("ogv"), QStringLiteral("Vorbis"));
    QVERIFY(video_defaults.size() > 1); // not one answer for every container
}

void TestTaskCheck::speed_texts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    // The texts for an unchanged speed, including the empty one, count as accepted although they
    // hold no number.
    for (const char* item : {"0.5x", "0.75x", "1.0x", "1.25x", "1.5x", "2x", "保持原速", ""})
        QTest::addRow("window item '%s'", item) << QString::fromUtf8(item) << true;
    QTest::newRow("typed 3x") << "3x" << true;
    QTest::newRow("number without x") << "2" << true;
    QTest::newRow("spaces around") << " 2.5x " << true;
    // Both ends of the range are included: 0.1 and 100 pass, while 0.05 and 100.5 below are
    // refused.
    QTest::newRow("lowest 0.1x") << "0.1x" << true;
    QTest::newRow("highest 100") << "100" << true;
    QTest::newRow("leading dot") << ".5x" << true;
    QTest::newRow("word") << "abc" << false;
    QTest::newRow("capital X") << "2X" << false;
    QTest::newRow("negative") << "-2x" << false;
    QTest::newRow("zero") << "0" << false;
    QTest::newRow("below range") << "0.05x" << false;
    QTest::newRow("above range") << "100.5x" << false;
    // Stricter than ConverterEngine::_get_speed_factor, which would read 1e1x as 10 and return
    // 0.1; here plain decimals are required.
    QTest::newRow("exponent") << "1e1x" << false;
    QTest::newRow("two x") << "2xx" << false;
    QTest::newRow("infinity") << "infx" << false;
    QTest::newRow("comma decimal") << "1,5x" << false;
}

void TestTaskCheck::speed_texts() {
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    const QString refusal = speed_refusal(text);
    QCOMPARE(refusal.isEmpty(), accepted);
    if (!accepted) {
        // The message has to quote the text as typed and name the accepted range, so that the user
        // can correct it.
        QVERIFY2(refusal.contains(QStringLiteral("无法识别的速度: ") + text), qPrintable(refusal));
        QVERIFY(refusal.contains(QStringLiteral("0.1x 到 100x")));
    }
}

void TestTaskCheck::task_refusal_per_route_data() {
    QTest::addColumn<ConvertTask>("task");
    // Holds just the start of the message, so these rows do not depend on the list of alternatives
    // that follows it.
    QTest::addColumn<QString>("refusal_start"); // "" when accepted
    using T = ConvertTask;
    QTest::newRow("video: VP8 into mp4")
        << routed("mp4", Route::Video, [](T& t) { t.video_codec = "VP8"; }) << "MP4 格式不支持 VP8";
    QTest::newRow("video: Opus into avi")
        << routed("avi", Route::Video, [](T& t) { t.audio_codec = "Opus"; })
        << "AVI 格式不支持 Opus";
    // Both settings are wrong here, and the expected text fixes the order of the checks: the speed
    // is reported before the codec.
    QTest::newRow("video: bad speed first") << routed("mp4", Route::Video, [](T& t) {
        t.speed_change = "fast";
        t.video_codec = "VP8";
    }) << "无法识别的速度: fast";
    // Neither codec choice may block this route, not even FLAC for an mp3 output. The speed still
    // counts, as the next row shows.
    QTest::newRow("to audio: the codec box is not used") << routed("mp3", Route::ToAudio, [](T& t) {
        t.audio_codec = "FLAC";
        t.video_codec = "VP8";
    }) << "";
    QTest::newRow("to audio: bad speed")
        << routed("wav", Route::ToAudio, [](T& t) { t.speed_change = "0"; }) << "无法识别的速度: 0";
    // This route writes a video stream, so the container's video refusals hold, while its audio
    // choice is ignored in the row after.
    QTest::newRow("GIF to video: VP8 into mov")
        << routed("mov", Route::GifToVideo, [](T& t) { t.video_codec = "VP8"; })
        << "MOV 格式不支持 VP8";
    QTest::newRow("GIF to video: audio choices do not matter")
        << routed("mp4", Route::GifToVideo, [](T& t) { t.audio_codec = "FLAC"; }) << "";
    QTest::newRow("to GIF: codecs do not matter") << routed("gif", Route::ToGif, [](T& t) {
        t.video_codec = "VP8";
        t.audio_codec = "FLAC";
    }) << "";
}

void TestTaskCheck::task_refusal_per_route() {
    QFETCH(ConvertTask, task);
    QFETCH(QString, refusal_start);
    // The task goes in without a route, so this also checks that the route is worked out from the
    // task itself.
    const QString refusal = task_refusal(task);
    if (refusal_start.isEmpty())
        QCOMPARE(refusal, QString());
    else
        QVERIFY2(refusal.startsWith(refusal_start), qPrintable(refusal));
}

// For each route and a range of starting choices: a setting changes the built command for some
// value the window would accept exactly when setting_effects says it takes effect.
void TestTaskCheck::settings_reach_the_command_data() {
    QTest::addColumn<Route>("route");
    QTest::addColumn<ConvertTask>("base");
    using T = ConvertTask;
    // A base is a starting point from which each setting is varied singly. Bases differ in
    // container, codec and size because whether a setting matters can depend on the others.
    QTest::newRow("video: mp4 defaults") << Route::Video << routed("mp4", Route::Video);
    QTest::newRow("video: mkv H.264 AAC") << Route::Video << routed("mkv", Route::Video, [](T& t) {
        t.video_codec = "H.264";
        t.audio_codec = "AAC";
    });
    // The resolution values in settings() leave 自定义 out, so custom_width is tried under that
    // choice only in bases that start with it, here and in the custom-size GIF.
    QTest::newRow("video: mov H.265 MP3 custom size")
        << Route::Video << routed("mov", Route::Video, [](T& t) {
               t.video_codec = "H.265";
               t.audio_codec = "MP3";
               t.resolution = "自定义";
           });
    QTest::newRow("video: mxf H.265")
        << Route::Video << routed("mxf", Route::Video, [](T& t) { t.video_codec = "H.265"; });
    QTest::newRow("video: ogv VP8 Opus") << Route::Video << routed("ogv", Route::Video, [](T& t) {
        t.video_codec = "VP8";
        t.audio_codec = "Opus";
    });
    QTest::newRow("video: vob MPEG4")
        << Route::Video << routed("vob", Route::Video, [](T& t) { t.video_codec = "MPEG4"; });
    QTest::newRow("video: webm-less wmv MPEG4 Vorbis")
        << Route::Video << routed("wmv", Route::Video, [](T& t) {
               t.video_codec = "MPEG4";
               t.audio_codec = "Vorbis";
           });
    // Starts with the GPU on, so the variant that turns it off is the one that can change the
    // command.
    QTest::newRow("video: flv H.264 with GPU")
        << Route::Video << routed("flv", Route::Video, [](T& t) {
               t.video_codec = "H.264";
               t.gpu_accel = true;
           });
    QTest::newRow("to GIF") << Route::ToGif << routed("gif", Route::ToGif);
    QTest::newRow("to GIF, custom size")
        << Route::ToGif << routed("gif", Route::ToGif, [](T& t) { t.resolution = "自定义"; });
    for (const char* format : {"mp3", "wav", "flac", "ogg", "m4a", "wma"})
        QTest::addRow("to audio: %s", format) << Route::ToAudio << routed(format, Route::ToAudio);
    QTest::newRow("GIF to mp4") << Route::GifToVideo << routed("mp4", Route::GifToVideo);
    QTest::newRow("GIF to mkv VP9")
        << Route::GifToVideo
        << routed("mkv", Route::GifToVideo, [](T& t) { t.video_codec = "VP9"; });
    QTest::newRow("GIF to ogv") << Route::GifToVideo << routed("ogv", Route::GifToVideo);
    QTest::newRow("GIF to mxf") << Route::GifToVideo << routed("mxf", Route::GifToVideo);
    QTest::newRow("GIF to avi MPEG4")
        << Route::GifToVideo
        << routed("avi", Route::GifToVideo, [](T& t) { t.video_codec = "MPEG4"; });
}

void TestTaskCheck::settings_reach_the_command() {
    QFETCH(Route, route);
    QFETCH(ConvertTask, base);
    // A refused base would never run, and a comparison with its command would say nothing.
    QCOMPARE(task_refusal(base), QString());
    const QStringList base_command = command_for(route, base);
    const SettingEffects effects = setting_effects(route, base);
    for (const Setting& setting : settings()) {
        bool changes = false;
        // Variants that the engine refuses are passed over, since no command would run for them.
        // For the flv base the H.265 variant is skipped, and only the original codec and H.264
        // remain to be compared.
        for (const ConvertTask& variant : setting.variants(base))
            if (task_refusal(variant).isEmpty() && command_for(route, variant) != base_command)
                changes = true;
        const QString reason = setting.reason(effects);
        // Fails in both directions: when a setting is said to have no effect yet alters the
        // command, and when it is said to work yet no accepted value alters anything. A new use of
        // a setting in a builder therefore needs a matching change in setting_effects().
        QVERIFY2(
            changes == reason.isEmpty(),
            qPrintable(QStringLiteral("%1: %2 the command, reason '%3'")
                           .arg(setting.name, changes ? "changes" : "does not change", reason)));
    }
}

void TestTaskCheck::quality_under_a_target_size_data() {
    QTest::addColumn<Route>("route");
    QTest::addColumn<ConvertTask>("base");
    using T = ConvertTask;
    // Builds a task with a 24 MB target. The audio codec defaults to AAC, and the WebM row passes
    // Opus instead because WebM refuses AAC, which would stop the test at its first check.
    const auto sized = [](const QString& format, Route route, const QString& codec,
                          const QString& audio = "AAC") {
        return routed(format, route, [codec, audio](T& t) {
            t.video_codec = codec;
            t.audio_codec = audio;
            t.target_size_mb = 24;
        });
    };
    QTest::newRow("H.264 in mp4") << Route::Video << sized("mp4", Route::Video, "H.264");
    QTest::newRow("H.265 in mkv") << Route::Video << sized("mkv", Route::Video, "H.265");
    QTest::newRow("VP9 in webm") << Route::Video << sized("webm", Route::Video, "VP9", "Opus");
    QTest::newRow("AV1 in mkv") << Route::Video << sized("mkv", Route::Video, "AV1");
    QTest::newRow("GIF to mp4, H.264")
        << Route::GifToVideo << sized("mp4", Route::GifToVideo, "H.264");
    // No two passes for MPEG4: the quality keeps whatever reason it has without a target.
    QTest::newRow("MPEG4 in avi") << Route::Video << sized("avi", Route::Video, "MPEG4");
}

// With a target size the encoder runs (both passes) are the same whatever the quality, exactly
// when setting_effects greys the quality.
void TestTaskCheck::quality_under_a_target_size() {
    QFETCH(Route, route);
    QFETCH(ConvertTask, base);
    MediaFacts facts = clip_facts();
    // clip_facts() leaves the duration out, and a target size says little about a bitrate without
    // one, so a length is set here.
    facts.duration = 20.0;
    facts.has_audio = route != Route::GifToVideo; // a GIF has no sound
    const QString input = route == Route::GifToVideo ? GIF_IN : IN;
    // Follows a task from the route's command through the pass plan to the list of encoder runs.
    // Input, facts, output name and pass folder are the same for each quality, so a difference in
    // the runs can come only from the quality.
    const auto runs = [&](const ConvertTask& task) {
        const QStringList command = route_command(route, task, "ffmpeg", input,
                                                  "/media/out/clip." + task.output_format, facts)
                                        .command;
        const PassPlan plan = plan_passes(task, route, command, 1.0, "ffmpeg", input, facts);
        return encoder_runs(plan, task, command, std::nullopt, facts, "/media/out/passes");
    };
    // The base itself has to be acceptable, as its runs are what the variants are measured
    // against.
    QCOMPARE(task_refusal(base), QString());
    const QList<QStringList> base_runs = runs(base);
    bool changes = false;
    // One of these may equal the base's own quality and then gives identical runs; the others
    // decide the outcome.
    for (const char* quality : {"低", "中", "高", "最高"}) {
        ConvertTask variant = base;
        variant.quality = QString::fromUtf8(quality);
        changes = changes || runs(variant) != base_runs;
    }
    const QString reason = setting_effects(route, base).of("quality");
    // As in settings_reach_the_command(), a given reason and a real effect must exclude each
    // other, but here the runs of both passes are compared instead of the single command.
    QVERIFY2(changes == reason.isEmpty(),
             qPrintable(QStringLiteral("%1 the runs, reason '%2'")
                            .arg(changes ? "changes" : "does not change", reason)));
    // Without a target the quality decides again where the encoder has a quality scale.
    ConvertTask unsized = base;
    // Zero stands for no target size.
    unsized.target_size_mb = 0;
    // Looks only for the target size in the reason, because the quality may still be without
    // effect on other grounds.
    QVERIFY(!setting_effects(route, unsized).of("quality").contains(QStringLiteral("目标大小")));
}

void TestTaskCheck::short_sound_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("speed");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<TrimRange>("range");
    QTest::addColumn<bool>("copy");
    QTest::addColumn<bool>("refused");
    // A default range leaves the input untrimmed, so the length that counts is the whole duration.
    const TrimRange whole;
    QTest::newRow("10 ms at 2x to mp3") << "mp3" << "2x" << 0.01 << whole << false << true;
    QTest::newRow("10 ms at 0.5x to wav") << "wav" << "0.5x" << 0.01 << whole << false << true;
    QTest::newRow("10 ms at 2x in a clip") << "mp4" << "2x" << 0.01 << whole << false << true;
    // What counts is the part kept: 10.02 - 10.0 leaves 20 ms, too short even though the file
    // lasts 60 s.
    QTest::newRow("20 ms kept of a long file at 1.5x")
        << "mp3" << "1.5x" << 60.0 << TrimRange{10.0, 10.02} << false << true;
    // At normal speed there is no tempo change, so the same 10 ms pass.
    QTest::newRow("10 ms at 1.0x") << "mp3" << "1.0x" << 0.01 << whole << false << false;
    // Copied sound goes through no filter, so its length does not matter even at 2x.
    QTest::newRow("10 ms at 2x, sound copied") << "mp4" << "2x" << 0.01 << whole << true << false;
    // The limit itself is accepted: 50 ms passes, in line with the 50 毫秒 named in the message.
    QTest::newRow("50 ms at 2x") << "mp3" << "2x" << 0.05 << whole << false << false;
    QTest::newRow("10 ms at 2x to GIF: no sound") << "gif" << "2x" << 0.01 << whole << false
                                                   << false;
}

// atempo gives no sound for less than half its window of input: refused before any encoder.
void TestTaskCheck::short_sound() {
    QFETCH(QString, format);
    QFETCH(QString, speed);
    QFETCH(double, seconds);
    QFETCH(TrimRange, range);
    QFETCH(bool, copy);
    QFETCH(bool, refused);
    ConvertTask task = window_opening_task();
    task.file_path = IN;
    task.output_format = format;
    task.speed_change = speed;
    task.trim = range;
    task.audio_codec = copy ? choice::STREAM_COPY : QStringLiteral("AAC");
    MediaFacts facts = clip_facts();
    facts.duration = seconds;
    // The route follows from the output format in the row: mp3 and wav lead to audio, mp4 to video
    // and gif to a GIF.
    const Route route = route_for(task, IN);
    const QString reason = short_sound_refusal(route, task, facts);
    // The reason must be filled exactly when the row expects a refusal; an empty one means the
    // task may go ahead.
    QVERIFY2(reason.isEmpty() != refused, qPrintable(reason));
    if (refused)
        QVERIFY2(reason.contains("太短") && reason.contains("50 毫秒"), qPrintable(reason));
    // Unprobed or silent inputs are left to the encoder.
    QCOMPARE(short_sound_refusal(route, task, MediaFacts{}), QString());
    // The last check keeps the same short length and takes away only the sound, so a refusal could
    // not be blamed on missing facts.
    facts.has_audio = false;
    QCOMPARE(short_sound_refusal(route, task, facts), QString());
}

void TestTaskCheck::finished_result_data() {
    QTest::addColumn<Route>("route");
    QTest::addColumn<MediaFacts>("input");
    QTest::addColumn<MediaFacts>("result");
    QTest::addColumn<QString>("fault");
    using test_support::facts_for;
    // The first argument is the length in seconds. Zero width, height and frame rate make a
    // sound-only file, and zero sample rate and channels make a silent picture.
    const MediaFacts clip = facts_for(2.0, 320, 180, 25, 44100, 2);
    const MediaFacts picture = facts_for(1.0, 320, 180, 50, 0, 0);
    const MediaFacts sound = facts_for(1.0, 0, 0, 0, 44100, 2);
    // Has a sound stream but lasts 0 s, which tells a missing length apart from missing sound.
    const MediaFacts silent_length = facts_for(0.0, 0, 0, 0, 44100, 2);
    MediaFacts unknown_input; // the input's probe failed: no length to hold the result to
    // The result lacks the clip's sound and lasts 1 s against 2 s, yet it passes: routes with a
    // picture ask for the picture and not for matching sound or length.
    QTest::newRow("video with a picture") << Route::Video << clip << picture << "";
    QTest::newRow("GIF with a picture") << Route::ToGif << clip << picture << "";
    QTest::newRow("GIF to video with a picture") << Route::GifToVideo << picture << picture << "";
    QTest::newRow("audio with sound") << Route::ToAudio << clip << sound << "";
    // Empty facts mean that the result could not be probed, and this fault comes before any
    // question of picture or sound.
    QTest::newRow("unreadable video") << Route::Video << clip << MediaFacts{} << "无法读取";
    QTest::newRow("unreadable audio") << Route::ToAudio << sound << MediaFacts{} << "无法读取";
    QTest::newRow("video of sound only") << Route::Video << clip << sound << "没有画面";
    QTest::newRow("GIF of sound only") << Route::ToGif << clip << sound << "没有画面";
    QTest::newRow("audio of a picture only") << Route::ToAudio << clip << picture << "没有声音";
    // The input is known to last 2 s, so a result of length 0 is a fault; the next row has the
    // same result but an input of unknown length, and it passes.
    QTest::newRow("audio without length") << Route::ToAudio << clip << silent_length << "长度为 0";
    QTest::newRow("no length from an input of unknown length")
        << Route::ToAudio << unknown_input << silent_length << "";
}

// What the engine's probe of a finished result must show before it takes the output's name.
void TestTaskCheck::finished_result() {
    QFETCH(Route, route);
    QFETCH(MediaFacts, input);
    QFETCH(MediaFacts, result);
    QFETCH(QString, fault);
    // The fault text is compared in full, and an empty one means that the result is accepted.
    QCOMPARE(result_fault(route, input, result), fault);
}

// Runs without a GUI application, so the tests need no display.
QTEST_GUILESS_MAIN(TestTaskCheck)
#include "tst_task_check.moc"
