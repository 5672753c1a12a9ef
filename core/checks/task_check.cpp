/*
 * Finds what a task asks for that cannot be done, and which settings would change nothing, before
 * an encoder starts. Codec questions are answered by building a trial command with placeholder
 * paths, reading the encoder it names after "-c:v" or "-c:a", and asking whether the output format
 * holds that codec. Refusals that need just the task run in one ordered pass where the first
 * problem wins; those that depend on the input's content take its probed MediaFacts.
 * setting_effects repeats the trial builds and collects its reasons in one map, where a later
 * reason replaces an earlier one.
 */
#include "core/checks/task_check.h"

#include "core/commands/burn_subtitles.h"
#include "core/commands/command_builder.h"
#include "core/commands/containers.h"
#include "core/commands/crop.h"
#include "core/commands/hdr_rules.h"
#include "core/commands/pass_plan.h"
#include "core/commands/picture_filters.h"
#include "core/commands/route.h"
#include "core/commands/settings_text.h"
#include "core/common/user_text.h"
#include "core/task/choice_texts.h"
#include "core/task/formats.h"
#include "core/task/trim_range.h"

#include <QRegularExpression>

// The checks ask the builders which encoder a choice ends in and the container table whether
// the container holds it, so the refusals and the commands follow one rule.

namespace {

// The order matters twice: refusals offer the usable choices in it, and window_choice_of returns
// the first item whose codec matches.
const QStringList VIDEO_CHOICES = {"H.264", "H.265", "VP8", "VP9", "MPEG4", "AV1"};
const QStringList AUDIO_CHOICES = {"AAC", "MP3", "Opus", "Vorbis", "FLAC"};
const QStringList WINDOW_SPEEDS = {"0.5x", "0.75x", "1.0x", "1.25x", "1.5x", "2x"};
const QString PLACEHOLDER_INPUT = QStringLiteral("/marlinto-check/input.mp4");
const QString PLACEHOLDER_GIF = QStringLiteral("/marlinto-check/input.gif");

// An empty choice counts as kept. The copy keyword matches in any letter case, while the two
// window texts must match exactly.
bool keeps(const QString& codec) {
    return codec.isEmpty() || codec == choice::KEEP_CODEC || codec.toLower() == choice::COPY ||
           codec == choice::STREAM_COPY;
}

// The value after the last occurrence of option ("-c:v"), or "".
QString option_value(const QStringList& command, const QString& option) {
    // The last occurrence is read because ffmpeg lets a later option override an earlier one for
    // the same stream: "-c:v a -c:v b" gives "b". An option that ends the command has no value and
    // gives "".
    const qsizetype at = command.lastIndexOf(option);
    return at >= 0 && at + 1 < command.size() ? command.at(at + 1) : QString();
}

QString output_path_for(const QString& format) {
    return QStringLiteral("/marlinto-check/output.") + format;
}

// The encoder the command for this task runs for the stream, or "" (none named: copy or the
// container's default).
QString built_encoder(const ConvertTask& task, Route route, const QString& option) {
    // Any route but GifToVideo is built as a plain video conversion, so callers must ask for Video
    // or GifToVideo. When a build throws, the "" returned counts as fitting in video_fits and
    // audio_fits, so a bad setting elsewhere in the task does not turn into a codec refusal.
    try {
        if (route == Route::GifToVideo)
            return option_value(build_gif_to_video_command(task, "ffmpeg", PLACEHOLDER_GIF,
                                                           output_path_for(task.output_format)),
                                option);
        return option_value(build_video_command(task, "ffmpeg", PLACEHOLDER_INPUT,
                                                output_path_for(task.output_format), {})
                                .command,
                            option);
    } catch (const SettingError&) {
        return {}; // an unreadable setting is reported by the conversion itself
    }
}

// Everything but the format and the two codecs stays at its default, so a question about one codec
// is not swayed by other settings of a real task.
ConvertTask task_for(const QString& format) {
    ConvertTask task;
    task.output_format = format.toLower();
    task.video_codec = choice::KEEP_CODEC;
    task.audio_codec = choice::KEEP_CODEC;
    return task;
}

// The task is a copy, so trying a codec leaves the caller's choice alone. Its other settings stay
// in force, and the codec behind the resulting encoder is tested, not the text of the choice. No
// named encoder, or a copy, passes without a look at the container.
bool video_fits(ConvertTask task, Route route, const QString& codec) {
    task.video_codec = codec;
    const QString encoder = built_encoder(task, route, QStringLiteral("-c:v"));
    return encoder.isEmpty() || encoder == choice::COPY ||
           holds_video(task.output_format, codec_of_encoder(encoder));
}

// Audio is tried on the video route alone, since task_refusal checks the audio choice for no other
// route.
bool audio_fits(ConvertTask task, const QString& codec) {
    task.audio_codec = codec;
    const QString encoder = built_encoder(task, Route::Video, QStringLiteral("-c:a"));
    return encoder.isEmpty() || encoder == choice::COPY ||
           holds_audio(task.output_format, codec_of_encoder(encoder));
}

// With usable choices the sentence ends in a list, such as "H.264、H.265"; with none it advises
// keeping the original codec.
QString refusal_text(const QString& format, const QString& codec, const QStringList& usable) {
    const UserText text = user_text("TaskCheck", "%1 格式不支持 %2 编码")
                              .arg(UserText::plain(format.toUpper()))
                              .arg(choice_text(codec));
    if (usable.isEmpty())
        return text + user_text("TaskCheck", "，请选择“保持原编码”");
    UserText choices;
    for (const QString& item : usable) {
        // Empty until the first item is added, so the separator lands between items and not in
        // front of the list.
        if (!choices.logged().isEmpty())
            choices += user_text("TaskCheck", "、");
        choices += choice_text(item);
    }
    return text + user_text("TaskCheck", "，可选: ") + choices;
}

// Kept or copied codecs and formats without a container entry are not refused here. The
// alternatives are worked out after a real misfit, because each one tried costs another trial
// command.
QString video_refusal(const ConvertTask& task, Route route) {
    if (keeps(task.video_codec) || !container_of(task.output_format) ||
        video_fits(task, route, task.video_codec))
        return {};
    QStringList usable;
    for (const QString& item : VIDEO_CHOICES)
        if (video_fits(task, route, item))
            usable << item;
    return refusal_text(task.output_format, task.video_codec, usable);
}

QString audio_refusal(const ConvertTask& task) {
    if (keeps(task.audio_codec) || !container_of(task.output_format) ||
        audio_fits(task, task.audio_codec))
        return {};
    QStringList usable;
    for (const QString& item : AUDIO_CHOICES)
        if (audio_fits(task, item))
            usable << item;
    return refusal_text(task.output_format, task.audio_codec, usable);
}

// Translates an encoder name into a window choice by building each choice and comparing codecs, so
// two encoders of one codec count as the same choice. The trial format is MKV, not the format the
// encoder came from, so a caller must still check that the choice fits there. Without a match the
// answer is to keep the codec.
QString window_choice_of(const QString& encoder, const QStringList& choices, bool video) {
    const QString codec = codec_of_encoder(encoder);
    for (const QString& item : choices) {
        ConvertTask task = task_for(QStringLiteral("mkv"));
        const QString option = video ? QStringLiteral("-c:v") : QStringLiteral("-c:a");
        (video ? task.video_codec : task.audio_codec) = item;
        if (codec_of_encoder(built_encoder(task, Route::Video, option)) == codec)
            return item;
    }
    return choice::KEEP_CODEC;
}

QString gif_copy_text() {
    return user_text("TaskCheck", "GIF 转视频需要重新编码画面，不能直接复制");
}

// Encoders for which setting_effects leaves the quality setting enabled. One that is built but not
// listed here makes the window say that quality is fixed.
const QSet<QString> CRF_ENCODERS = {"libx264",    "libx265",    "libvpx",    "libvpx-vp9",
                                    "h264_nvenc", "hevc_nvenc", "libsvtav1", "libaom-av1"};

} // namespace

QString speed_refusal(const QString& speed_change) {
    if (speed_change.isEmpty() || speed_change == choice::KEEP_SPEED ||
        WINDOW_SPEEDS.contains(speed_change))
        return {};
    // Accepts digits with an optional fraction, or a bare fraction, then an optional lowercase x,
    // with spaces around the whole. ".5x" captures ".5"; "-1x", "1e1" and "2X" do not match. Being
    // static, it is compiled once.
    static const QRegularExpression number(
        QStringLiteral("^\\s*(\\d+(?:\\.\\d*)?|\\.\\d+)x?\\s*$"));
    const QRegularExpressionMatch match = number.match(speed_change);
    if (match.hasMatch()) {
        const double value = match.captured(1).toDouble();
        // Both ends are allowed. "0x" and "200x" match the pattern but fail here, and fall through
        // to the same message as unreadable text.
        if (value >= 0.1 && value <= 100.0)
            return {};
    }
    return user_text("TaskCheck", "无法识别的速度: %1（请输入 0.1x 到 100x 之间的倍数，如 1.5x）")
        .arg(speed_change);
}

QString video_codec_refusal(const QString& output_format, const QString& video_codec) {
    ConvertTask task = task_for(output_format);
    task.video_codec = video_codec;
    return video_refusal(task, Route::Video);
}

QString audio_codec_refusal(const QString& output_format, const QString& audio_codec) {
    ConvertTask task = task_for(output_format);
    task.audio_codec = audio_codec;
    return audio_refusal(task);
}

QString default_video_codec_choice(const QString& output_format) {
    const Container* c = container_of(output_format);
    // A format that is unknown, or that names no video encoder, has no default to translate.
    if (!c || c->video_encoder.isEmpty())
        return choice::KEEP_CODEC;
    return window_choice_of(c->video_encoder, VIDEO_CHOICES, true);
}

QString default_audio_codec_choice(const QString& output_format) {
    const Container* c = container_of(output_format);
    // The encoder name is read from index 1 of the options, so a shorter list must leave before
    // that access.
    if (!c || c->audio_options.size() < 2)
        return choice::KEEP_CODEC;
    const QString chosen = window_choice_of(c->audio_options.at(1), AUDIO_CHOICES, false);
    // The choice was found through MKV, so it is tried again in the real format, where the same
    // choice may build a different encoder. A refused default would leave the list on an unusable
    // item.
    return audio_codec_refusal(output_format, chosen).isEmpty() ? chosen : choice::KEEP_CODEC;
}

QString task_refusal(const ConvertTask& task) {
    if (const QString speed = speed_refusal(task.speed_change); !speed.isEmpty())
        return speed;
    if (const QString range = trim::range_refusal(task.trim); !range.isEmpty())
        return range;
    const Route route = route_of(format_of(task.file_path), task.output_format);
    // This must come before video_refusal, which lets a stream copy through as a kept codec and
    // would miss that a GIF's picture has to be encoded again.
    if (route == Route::GifToVideo && task.video_codec == choice::STREAM_COPY)
        return gif_copy_text();
    if (route == Route::Video || route == Route::GifToVideo)
        if (const QString video = video_refusal(task, route); !video.isEmpty())
            return video;
    // Checks just the typed text, as no probe is at hand here; whether the rectangle suits the
    // picture is left to crop_refusal.
    if (crops(route, task) && task.crop == choice::CUSTOM)
        if (const QString area = crop::text_refusal(task.crop_area); !area.isEmpty())
            return area;
    if (route == Route::Video)
        return audio_refusal(task);
    return {};
}

bool crops(Route route, const ConvertTask& task) {
    return task.crop != choice::CROP_OFF && route != Route::ToAudio && !copies_video(route, task);
}

QString crop_refusal(Route route, const ConvertTask& task, const MediaFacts& facts) {
    // Without a probe there is no frame to measure against. An empty result from crop::chosen also
    // passes, because there is then no rectangle to test.
    if (!crops(route, task) || !facts.probed)
        return {};
    const std::optional<crop::Rect> rect = crop::chosen(task);
    return rect ? crop::frame_refusal(*rect, facts) : QString();
}

QString short_sound_refusal(Route route, const ConvertTask& task, const MediaFacts& facts) {
    // atempo needs half its window of input, at most 32 ms at the lowest rates; the margin
    // keeps clear of its rounding.
    constexpr double SHORTEST_STRETCHED_SOUND = 0.05;
    // Written as a negated comparison so that a NaN length leaves here as well as a zero or
    // negative one.
    if (!facts.probed || !facts.has_audio || !(facts.duration > 0.0))
        return {};
    if ((route != Route::Video && route != Route::ToAudio) || copies_audio(route, task))
        return {};
    // No factor, or a factor of exactly 1, means the sound is not stretched and its length does
    // not matter.
    const QString factor = settings_text::speed_factor(task.speed_change);
    if (factor.isEmpty() || factor.toDouble() == 1.0)
        return {};
    // The length left after trimming counts, so a long file cut to a very short piece can be
    // refused. With 0.02 s kept at 1.5x the message reports 20 ms against the 50 ms needed;
    // exactly 0.05 s passes.
    const double seconds = trim::kept_seconds(task.trim, facts.duration);
    if (seconds >= SHORTEST_STRETCHED_SOUND)
        return {};
    return user_text("TaskCheck", "声音只有 %1 毫秒，太短，无法改变速度（至少需要 %2 毫秒）；"
                                  "请把速度设为 1.0x，或选择更长的文件")
        .arg(qRound(seconds * 1000))
        .arg(qRound(SHORTEST_STRETCHED_SOUND * 1000));
}

bool copies_video(Route route, const ConvertTask& task) {
    return route == Route::Video && task.video_codec == choice::STREAM_COPY;
}

bool copies_audio(Route route, const ConvertTask& task) {
    return (route == Route::Video || route == Route::ToAudio) &&
           task.audio_codec == choice::STREAM_COPY;
}

// Copying either stream cancels the reversal of both, as one reversed and one copied stream would
// no longer match.
bool reverses(Route route, const ConvertTask& task) {
    return task.reverse && !copies_video(route, task) && !copies_audio(route, task);
}

QString copy_refusal(Route route, const ConvertTask& task, const MediaFacts& facts) {
    // Tested before the probe's facts, because this refusal holds whatever the GIF contains.
    if (route == Route::GifToVideo && task.video_codec == choice::STREAM_COPY)
        return gif_copy_text();
    if (!facts.probed || (route != Route::Video && route != Route::ToAudio))
        return {};
    const QString format = task.output_format.toLower();
    if (route == Route::Video && task.video_codec == choice::STREAM_COPY && facts.has_video &&
        !holds_video(format, facts.video_codec))
        return user_text("TaskCheck", "%1 格式不能容纳输入的 %2 视频，无法直接复制；"
                                      "请选择重新编码或换一种输出格式")
            .arg(format.toUpper(), facts.video_codec);
    if (task.audio_codec != choice::STREAM_COPY)
        return {};
    // Every track goes in when all are kept (an audio output holds the first).
    const QStringList codecs = route == Route::Video && task.all_tracks && !task.reverse
                                   ? facts.audio_codecs
                                   : QStringList{facts.audio_codec};
    // The first track that does not fit is the one named. A track with an empty codec name is
    // passed over, since there is nothing to look up.
    for (const QString& codec : codecs)
        if (!codec.isEmpty() && !holds_audio(format, codec))
            return user_text("TaskCheck", "%1 格式不能容纳输入的 %2 音频，无法直接复制；"
                                          "请选择重新编码或换一种输出格式")
                .arg(format.toUpper(), codec);
    return {};
}

QString stream_refusal(Route route, const MediaFacts& facts) {
    if (!facts.probed)
        return {};
    if (route == Route::ToAudio) {
        if (!facts.has_audio)
            return user_text("TaskCheck", "输入文件没有音频流，无法转换为音频");
        return {};
    }
    if (!facts.has_video)
        return route == Route::ToGif
                   ? user_text("TaskCheck", "输入文件没有视频画面（只有声音），无法转换为GIF；"
                                            "请改用“视频转音频”")
                   : user_text("TaskCheck", "输入文件没有视频画面（只有声音），无法转换为视频；"
                                            "请改用“视频转音频”");
    return {};
}

QString burn_refusal(Route route, const ConvertTask& task, const QString& input_path,
                     const MediaFacts& facts) {
    // These are the cases where setting_effects marks burn_subtitles as having no effect. The two
    // must change together, or a task could fail over a subtitle it would not burn.
    if (route != Route::Video || copies_video(route, task) ||
        task.output_format.compare(QLatin1String("swf"), Qt::CaseInsensitive) == 0)
        return {};
    return burn_subtitles::missing_refusal(task.burn_subtitles, input_path, facts);
}

namespace {

// 画面: where the picture is not decoded, or the output cannot show a setting.
void picture_effects(SettingEffects& e, Route route, const ConvertTask& task,
                     const QStringList& command) {
    // The first three cases each cover all five picture settings and return at once, so the
    // narrower rules below run only where the picture goes through the filters.
    const QString upper = task.output_format.toUpper();
    if (route == Route::ToAudio) {
        e.set({"rotate", "flip", "deinterlace", "denoise", "bit_depth"},
              user_text("TaskCheck", "输出音频时没有画面"));
        return;
    }
    if (copies_video(route, task)) {
        e.set({"rotate", "flip", "deinterlace", "denoise", "bit_depth"},
              user_text("TaskCheck", "直接复制视频时不解码画面，此项不起作用"));
        return;
    }
    // Some containers' commands take a fixed picture whatever the filters say.
    static const QStringList fixed = {"swf", "3gp", "3g2"};
    if (route == Route::Video && fixed.contains(task.output_format.toLower())) {
        e.set({"rotate", "flip", "deinterlace", "denoise", "bit_depth"},
              user_text("TaskCheck", "%1 格式使用固定的画面设置，此项不起作用").arg(upper));
        return;
    }
    if (route == Route::ToGif)
        e.set({"bit_depth"}, user_text("TaskCheck", "GIF 只有 8 位画面"));
    if (route == Route::GifToVideo) {
        e.set({"deinterlace"}, user_text("TaskCheck", "GIF 画面不是隔行扫描的"));
        e.set({"bit_depth"}, user_text("TaskCheck", "GIF 输入只有 8 位画面"));
    }
    if (route == Route::Video) {
        const qsizetype at = command.lastIndexOf(QStringLiteral("-c:v"));
        // value() gives "" when the index is out of range, which matters because the command is
        // empty if its settings could not be read.
        if (!picture::holds_ten_bits(command.value(at + 1), task.output_format))
            e.set({"bit_depth"},
                  user_text("TaskCheck", "%1 格式下当前视频编码只写 8 位画面（10 位需 H.265、AV1 "
                                         "或 VP9 编码，输出 MKV、MP4、WebM 或 MOV）")
                      .arg(upper));
    }
}

} // namespace

// Order is part of the logic: set replaces any reason already stored for a key, so general rules
// come first and stronger ones later. Moving a block can change the tooltip shown, or enable a
// control that should stay disabled.
SettingEffects setting_effects(Route route, const ConvertTask& task) {
    SettingEffects e;
    const QString format = task.output_format.toLower();
    const QString upper = format.toUpper();
    const QString custom_only = user_text("TaskCheck", "仅在分辨率选择“自定义”时有效");
    const QString gif_only = user_text("TaskCheck", "仅在输出GIF时有效");
    // An empty reason means the setting takes effect, so GIF output stores "" for these keys.
    e.set({"gif_fps", "gif_width", "gif_loop"}, route == Route::ToGif ? QString() : gif_only);
    if (task.crop != choice::CUSTOM)
        e.set({"crop_area"}, user_text("TaskCheck", "仅在裁剪选择“自定义”时有效"));
    // Replaces the custom-only reason for crop_area: choosing a custom crop would not help where
    // there is no picture.
    if (route == Route::ToAudio)
        e.set({"crop", "crop_area"}, user_text("TaskCheck", "输出音频时没有画面"));
    if (task.resolution != choice::CUSTOM)
        e.set({"custom_width"}, custom_only);

    if (route == Route::ToAudio || route == Route::ToGif) {
        const QString reason =
            route == Route::ToAudio
                ? user_text("TaskCheck", "输出音频时没有画面")
                : user_text("TaskCheck", "GIF 输出由“GIF宽度”“GIF帧率”和“播放次数”决定");
        e.set({"video_codec", "frame_rate", "quality", "gpu_accel", "resolution", "custom_width"},
              reason);
        if (route == Route::ToAudio)
            e.set({"hdr"}, reason);
    }
    if (route == Route::ToGif)
        e.set({"hdr"}, user_text("TaskCheck", "GIF 只有 8 位 SDR 画面，HDR 输入总是转为 SDR"));
    if (route == Route::GifToVideo)
        e.set({"hdr"}, user_text("TaskCheck", "GIF 输入没有 HDR 画面"));
    if (route == Route::ToGif || route == Route::GifToVideo) {
        const QString silent = user_text("TaskCheck", "GIF 没有声音");
        e.set({"audio_codec", "audio_channels", "sample_rate", "audio_bitrate", "volume"}, silent);
    }
    if (route == Route::GifToVideo)
        e.set({"gpu_accel"}, user_text("TaskCheck", "GIF 输入不使用GPU加速"));

    if (route == Route::ToAudio) {
        // The codec list stays enabled while a copy is chosen, since that choice does change an
        // audio output and the user must be able to leave it.
        if (task.audio_codec != choice::STREAM_COPY)
            e.set({"audio_codec"}, user_text("TaskCheck", "音频编码由输出格式决定"));
        if (format == QLatin1String("wav") || format == QLatin1String("flac"))
            e.set({"audio_bitrate"},
                  user_text("TaskCheck", "%1 为无损格式，不使用比特率").arg(upper));
    }

    if (route == Route::Video || route == Route::GifToVideo) {
        const QString encoder = built_encoder(task, route, QStringLiteral("-c:v"));
        const bool crf = CRF_ENCODERS.contains(encoder);
        // Comes before the encoder test because a kept codec has fixed quality on this route even
        // if the encoder built for it is in CRF_ENCODERS. GIF input skips this case and is judged
        // by its encoder alone.
        if (route == Route::Video && task.video_codec == choice::KEEP_CODEC)
            e.set({"quality"},
                  user_text("TaskCheck", "“保持原编码”使用固定质量；要调整质量请选择 H.264、H.265、"
                                         "VP8 或 VP9"));
        else if (!crf)
            e.set({"quality"},
                  user_text("TaskCheck", "%1 格式下当前视频编码使用固定质量").arg(upper));
        if (route == Route::GifToVideo) {
            // A container with one encoder for GIF input (ogv, mxf) takes it whatever is chosen.
            QSet<QString> encoders;
            for (const QString& item : QStringList{choice::KEEP_CODEC} + VIDEO_CHOICES) {
                ConvertTask other = task;
                other.video_codec = item;
                // Refused choices are left out, as they would not be converted. If the remaining
                // ones all build one encoder, picking another item changes nothing and the list is
                // disabled.
                if (video_refusal(other, route).isEmpty())
                    encoders << built_encoder(other, route, QStringLiteral("-c:v"));
            }
            if (encoders.size() <= 1)
                e.set({"video_codec"},
                      user_text("TaskCheck", "%1 格式固定使用 %2 编码").arg(upper, encoder));
        }
        if (route == Route::Video && !hdr::carries_hdr(encoder, format))
            e.set({"hdr"}, user_text("TaskCheck",
                                     "%1 格式下当前视频编码不能保存 HDR，HDR 输入会转为 SDR"
                                     "（保持 HDR 需 H.265、AV1 或 VP9 编码，输出 MKV、MP4、"
                                     "WebM 或 MOV）")
                               .arg(upper));
        if (route == Route::Video) {
            // Asks what would happen with the GPU switched on, whatever the task says now. Testing
            // the task as it stands would disable the switch whenever it is off, and it could not
            // be turned on again.
            ConvertTask gpu = task;
            gpu.gpu_accel = true;
            if (!built_encoder(gpu, route, QStringLiteral("-c:v"))
                     .endsWith(QLatin1String("_nvenc")))
                e.set({"gpu_accel"},
                      user_text("TaskCheck",
                                "GPU加速仅用于 H.264/H.265 编码（%1 格式下当前选择不使用）")
                          .arg(upper));
        }
    }

    if (route == Route::Video) {
        const QString audio = built_encoder(task, route, QStringLiteral("-c:a"));
        // Some containers (mxf, vob) take one audio encoder whatever is chosen.
        QSet<QString> encoders;
        for (const QString& item : QStringList{choice::KEEP_CODEC} + AUDIO_CHOICES) {
            ConvertTask other = task;
            other.audio_codec = item;
            if (audio_refusal(other).isEmpty())
                encoders << built_encoder(other, route, QStringLiteral("-c:a"));
        }
        if (encoders.size() <= 1)
            e.set({"audio_codec"},
                  user_text("TaskCheck", "%1 格式的音频固定使用 %2 编码")
                      .arg(upper, encoders.isEmpty() ? QString() : *encoders.begin()));
        if (format == QLatin1String("mxf"))
            e.set({"sample_rate"}, user_text("TaskCheck", "MXF 格式的音频固定为 48000 Hz"));
        const QString key = task.audio_codec.toLower();
        // Both the choice and the encoder must qualify. Keeping the codec fails even if the
        // container then builds "aac", and choosing AAC fails if the container swaps in another
        // encoder.
        const bool takes_bitrate =
            (key == QLatin1String("aac") || key == QLatin1String("mp3")) &&
            (audio == QLatin1String("aac") || audio == QLatin1String("libmp3lame"));
        if (!takes_bitrate)
            e.set({"audio_bitrate"},
                  user_text("TaskCheck", "比特率仅对 AAC、MP3 编码有效（%1 格式下当前选择不使用）")
                      .arg(upper));
    }

    // The settings around the encode follow the command the route builds, with loudness on:
    // loudness itself turns kept sound into encoded sound.
    ConvertTask loud = task;
    // Zero means loudness is off. The value is set on a copy used just for this trial command, so
    // the task keeps its own setting.
    if (loud.loudness_lufs == 0)
        loud.loudness_lufs = -16;
    QStringList command;
    try {
        command = route_command(route, loud, "ffmpeg",
                                route == Route::GifToVideo ? PLACEHOLDER_GIF : PLACEHOLDER_INPUT,
                                output_path_for(task.output_format), {})
                      .command;
    } catch (const SettingError&) {
        // an unreadable setting is reported by the conversion itself
    }
    // These three judge the built command, which is empty if the build threw, so they must cope
    // with one that has no arguments.
    e.set({"effort"}, effort_effect(command));
    e.set({"target_size_mb"}, target_size_effect(route, command));
    // A target size is a ceiling: the quality's run comes first and stays when it fits, so the
    // quality keeps deciding under a target.
    e.set({"loudness_lufs"}, loudness_effect(route, command));
    // Placed after the route and encoder rules so that copying, the more basic reason, replaces
    // theirs for the same keys.
    if (copies_video(route, task)) {
        const QString copied = user_text("TaskCheck", "直接复制视频时不解码画面，此项不起作用");
        e.set({"frame_rate", "quality", "resolution", "custom_width", "gpu_accel", "speed_change",
               "reverse", "effort", "target_size_mb", "hdr", "crop", "crop_area",
               "burn_subtitles"},
              copied);
    }
    if (copies_audio(route, task)) {
        const QString copied = user_text("TaskCheck", "直接复制音频时不重新编码，此项不起作用");
        e.set({"audio_channels", "sample_rate", "audio_bitrate", "volume"}, copied);
        // When the video is copied too, speed and reverse already carry that reason, and it is
        // kept. Otherwise the copied sound is what blocks them.
        if (e.of(QStringLiteral("speed_change")).isEmpty())
            e.set({"speed_change", "reverse"}, copied);
    }
    picture_effects(e, route, task, command);
    if (route != Route::Video)
        e.set({"burn_subtitles"}, user_text("TaskCheck", "只在视频转视频时烧录字幕"));
    else if (format == QLatin1String("swf"))
        e.set({"burn_subtitles"}, user_text("TaskCheck", "SWF 格式的画面不经过滤镜，不烧录字幕"));
    if (route != Route::Video)
        e.set({"all_tracks"}, user_text("TaskCheck", "仅在视频转视频时有效"));
    else if (reverses(route, task))
        e.set({"all_tracks"}, user_text("TaskCheck", "倒放时只保留第一条音轨，不保留字幕"));
    return e;
}
