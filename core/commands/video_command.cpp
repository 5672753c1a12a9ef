#include "core/commands/builder_rules.h"
#include "core/commands/burn_subtitles.h"
#include "core/commands/command_builder.h"
#include "core/commands/containers.h"
#include "core/commands/crop.h"
#include "core/commands/hdr_rules.h"
#include "core/commands/picture_filters.h"
#include "core/commands/settings_text.h"
#include "core/commands/track_options.h"
#include "core/common/media_path.h"
#include "core/common/number_text.h"
#include "core/common/user_text.h"
#include "core/task/choice_texts.h"

#include <QSet>
#include <algorithm>
#include <cmath>

// Video-to-video command: the filter graph first, then the codec and output options that the
// output container can hold.

namespace {

// Containers that get fixed sizes, rates or encoders whatever the user picked.
struct Families {
    bool gp3 = false;
    bool mpeg = false;
    bool mxf = false;
    bool ogv = false;
    bool rm = false;
    bool swf = false;
    bool vob = false;
    bool webm = false;

    explicit Families(const QString& output_format) {
        const QString f = output_format.toLower();
        gp3 = f == QLatin1String("3gp") || f == QLatin1String("3g2");
        mpeg = f == QLatin1String("mpeg") || f == QLatin1String("mpg");
        mxf = f == QLatin1String("mxf");
        ogv = f == QLatin1String("ogv");
        rm = f == QLatin1String("rm");
        swf = f == QLatin1String("swf");
        vob = f == QLatin1String("vob");
        webm = f == QLatin1String("webm");
    }
};

// Real ffprobe names AMR "amr_nb" / "amr_wb"; the other three are kept for builds that report
// the decoder library's name.
bool is_amr(const QString& codec) {
    static const QSet<QString> names = {"amr", "libopencore_amrnb", "libopencore_amrwb",
                                        "amr_nb", "amr_wb"};
    return names.contains(codec);
}

// A list as the log shows it: ['scale=1280:-1', 'setpts=1.0*PTS'].
QString quoted_list(const QStringList& items) {
    QStringList quoted;
    for (QString item : items) {
        item.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        item.replace(QLatin1Char('\''), QLatin1String("\\'"));
        quoted << QLatin1Char('\'') + item + QLatin1Char('\'');
    }
    return QLatin1Char('[') + quoted.join(QLatin1String(", ")) + QLatin1Char(']');
}

} // namespace

// atempo accepts 0.5 to 2.0, so a larger change is a chain of factors whose product is a.
// Halving and doubling are exact in binary, so the product is exactly a. A tempo already in
// range stays one filter.
QString atempo_chain(double a) {
    QStringList parts;
    if (a > 0.0 && std::isfinite(a)) {
        while (a > 2.0) {
            parts << QStringLiteral("atempo=2.0");
            a /= 2.0;
        }
        while (a < 0.5) {
            parts << QStringLiteral("atempo=0.5");
            a *= 2.0;
        }
    }
    parts << QStringLiteral("atempo=") + real_number_text(a);
    return parts.join(QLatin1Char(','));
}

namespace {

int frame_rate_number(const QString& frame_rate) {
    bool ok = false;
    const int value = frame_rate.trimmed().toInt(&ok);
    if (!ok)
        throw SettingError(user_text("VideoCommand", "无法识别的帧率: %1").arg(frame_rate));
    return value;
}

bool odd_size(const MediaFacts& facts) {
    return facts.width % 2 != 0 || facts.height % 2 != 0;
}

QStringList size_filters(const ConvertTask& task, const Families& fam, const MediaFacts& facts) {
    if (fam.gp3)
        return {QStringLiteral("scale=352:288:force_original_aspect_ratio=decrease,"
                               "pad=352:288:(ow-iw)/2:(oh-ih)/2")};
    if (fam.mpeg)
        return {QStringLiteral("scale=640:-2:force_original_aspect_ratio=decrease,setsar=1")};
    if (fam.rm)
        return {QStringLiteral("scale=640:480:force_original_aspect_ratio=decrease,"
                               "pad=640:480:(ow-iw)/2:(oh-ih)/2,setsar=1")};
    if (fam.swf)
        return {};
    if (task.resolution == choice::CUSTOM && task.custom_width > 0)
        return {QStringLiteral("scale=") + custom_width_scale(task.custom_width)};
    if (task.resolution != choice::KEEP_RESOLUTION) {
        const QString scale = chosen_scale(task, facts);
        if (!scale.isEmpty())
            return {QStringLiteral("scale=") + scale};
    }
    if (odd_size(facts))
        return {EVEN_SIZE};
    return {};
}

QStringList frame_rate_filters(const ConvertTask& task, const Families& fam,
                               const MediaFacts& facts, QStringList& log) {
    if (fam.mxf) {
        // The MXF muxer takes broadcast rates only: the nearest one to the wanted rate.
        const Container& mxf = *container_of(QStringLiteral("mxf"));
        const double wanted = keeps_frame_rate(task.frame_rate)
                                  ? facts.frame_rate
                                  : double(frame_rate_number(task.frame_rate));
        const double fitted = fitting_frame_rate(mxf, wanted);
        if (wanted > 0.0 && std::abs(fitted - wanted) > 0.001) {
            log << QStringLiteral("[DEBUG] MXF 不接受帧率 %1，改用 %2")
                       .arg(QString::number(wanted, 'g', 6), frame_rate_text(fitted));
            return {QStringLiteral("fps=") + frame_rate_text(fitted)};
        }
    }
    if (keeps_frame_rate(task.frame_rate))
        return {};
    if (fam.gp3)
        return {frame_rate_number(task.frame_rate) < 20 ? QStringLiteral("fps=15")
                                                        : QStringLiteral("fps=25")};
    if (fam.mpeg || fam.rm)
        return {QStringLiteral("fps=25")};
    if (fam.swf)
        return {};
    return {QStringLiteral("fps=") + task.frame_rate};
}

// The step that burns the chosen subtitle, logged with what it burns; "" when nothing burns.
QString burned_subtitles(const ConvertTask& task, const QString& input_path,
                         const MediaFacts& facts, const Families& fam, QStringList& log,
                         bool* needs_graph) {
    if (fam.swf ||
        burn_subtitles::parse(task.burn_subtitles).kind == burn_subtitles::Choice::Kind::Off)
        return {};
    const burn_subtitles::Source source =
        burn_subtitles::resolve_now(task.burn_subtitles, input_path, facts);
    if (source.kind == burn_subtitles::Source::Kind::None) {
        log << QStringLiteral("[INFO] 没有可烧录的字幕");
        return {};
    }
    log << QStringLiteral("[INFO] 烧录字幕: ") + burn_subtitles::described(source, facts);
    *needs_graph = burn_subtitles::needs_graph(source);
    // The picture as the filters get it: turned upright already.
    const bool sideways = turned_sideways(facts);
    return burn_subtitles::filter_step(source, input_path, task.trim.start,
                                       sideways ? facts.height : facts.width,
                                       sideways ? facts.width : facts.height);
}

// A sped-up or slowed picture keeps the input's rate on its link, so the encoder, holding a
// steady rate, would drop too few sped-up frames (a 10 fps clip at 2x lasting 0.7 s of 0.5) or
// hold them. The rate step after the speed step writes the new timing: the input's steady rate
// divided by the factor, every frame kept, but never above 60 fps (or the input's own rate when
// higher), which drops frames evenly at high speeds. Nothing when the rate is unknown.
// A container that takes listed rates only gets the nearest of them.
QStringList sped_rate_filters(const MediaFacts& facts, double pts_factor,
                              const Container* container) {
    constexpr double CEILING = 60.0;
    constexpr double STEADIEST = 120.0; // above this r_frame_rate is a time base, not a rate
    const double steady = facts.base_frame_rate > 0.0 && facts.base_frame_rate <= STEADIEST
                              ? facts.base_frame_rate
                              : facts.frame_rate;
    if (!(steady > 0.0) || !(pts_factor > 0.0))
        return {};
    double rate = std::min(steady / pts_factor, std::max(steady, CEILING));
    if (container && !container->frame_rates.isEmpty())
        rate = fitting_frame_rate(*container, rate);
    const double ntsc = rate * 1001.0 / 1000.0;
    const QString text = std::abs(ntsc - std::round(ntsc)) < 1e-6 &&
                                 std::abs(rate - std::round(rate)) > 1e-3
                             ? QStringLiteral("%1/1001").arg(qRound64(ntsc) * 1000)
                             : QString::number(rate, 'g', 10);
    return {QStringLiteral("fps=") + text};
}

const QStringList G3GP = {"-f", "3gp", "-c:v", "mpeg4", "-vf", "scale=176:144",
                          "-r", "25",  "-b:v", "256k"};
const QStringList GMXF = {"-f", "mxf", "-c:v", "mpeg2video", "-b:v", "10M"};
// Video options only: audio_options gives each container its audio encoder, once.
const QStringList GOGV6 = {"-f", "ogg", "-c:v", "libtheora", "-q:v", "6"};
const QStringList GOGV2M = {"-f", "ogg", "-c:v", "libtheora", "-q:v", "0", "-b:v", "2M"};
const QStringList GRM = {"-f", "rm", "-c:v", "mpeg4", "-b:v", "512k", "-q:v", "4"};
const QStringList GSWF = {"-f", "swf", "-c:v", "flashsv", "-b:v", "256k",
                          "-r", "25",  "-s", "640x480"};
const QStringList GVOB = {"-f", "vob", "-c:v", "mpeg2video", "-b:v", "8M"};
const QStringList GMPEG = {"-f", "mpeg", "-c:v", "mpeg1video", "-b:v", "1500k"};

QStringList av1_options(const QString& crf, const MediaFacts& facts) {
    // AV1's quality scale runs higher than x264's for the same look.
    const QString av1_crf = QString::number(crf.toInt() + 12);
    if (fits_svt_av1(facts))
        return {"-c:v", "libsvtav1", "-preset", "10", "-crf", av1_crf};
    return {"-c:v", "libaom-av1", "-cpu-used", "8", "-row-mt", "1", "-crf", av1_crf, "-b:v", "0"};
}

QStringList video_options(const ConvertTask& task, const Families& fam, bool filters_present,
                          const MediaFacts& facts) {
    const QString k = task.video_codec.toLower();
    const QString crf = QString::number(settings_text::quality_crf(task.quality));
    if (fam.gp3)
        return G3GP;
    if (k == QLatin1String("h264") || k == QLatin1String("h.264")) {
        if (fam.mxf) return GMXF;
        if (fam.ogv) return GOGV6;
        if (fam.rm) return GRM;
        if (fam.swf) return GSWF;
        if (task.gpu_accel)
            return {"-c:v", "h264_nvenc", "-preset", "p4", "-rc", "vbr", "-cq", crf,
                    "-pix_fmt", "yuv420p", "-threads", "8"};
        return {"-c:v", "libx264", "-preset", "ultrafast", "-crf", crf, "-threads", "8"};
    }
    const bool h265 = k == QLatin1String("h265") || k == QLatin1String("h.265");
    const bool vp8 = k == QLatin1String("vp8");
    const bool vp9 = k == QLatin1String("vp9");
    const bool mpeg4 = k == QLatin1String("mpeg4");
    const bool av1 = k == QLatin1String("av1");
    if (h265 || vp8 || vp9 || mpeg4 || av1) {
        if (fam.mxf) return GMXF;
        if (fam.ogv) return GOGV2M;
        if (fam.rm) return GRM;
        if (fam.swf) return GSWF;
        if (fam.vob) return GVOB;
        if (fam.mpeg) return GMPEG;
        if (h265 && task.gpu_accel)
            return {"-c:v", "hevc_nvenc", "-preset", "p4", "-rc", "vbr", "-cq", crf,
                    "-pix_fmt", "yuv420p", "-threads", "8"};
        if (h265) return {"-c:v", "libx265", "-preset", "ultrafast", "-crf", crf, "-threads", "8"};
        if (vp8) return {"-c:v", "libvpx", "-crf", crf, "-b:v", "0"};
        if (vp9) return {"-c:v", "libvpx-vp9", "-crf", crf, "-b:v", "0"};
        if (av1) return av1_options(crf, facts);
        return {"-c:v", "mpeg4", "-b:v", "256k"};
    }
    if (task.video_codec == choice::KEEP_CODEC) {
        if (fam.mpeg) return GMPEG;
        if (fam.webm)
            return {"-c:v", "libvpx-vp9", "-crf", "30", "-b:v", "0"};
        if (fam.ogv) return {"-f", "ogg", "-c:v", "libtheora", "-q:v", "6"};
        if (fam.swf) return GSWF;
        // "Keep" re-encodes: near-lossless when filters changed the picture, lossless otherwise.
        return {"-c:v", "libx264", "-preset", "ultrafast", "-crf", filters_present ? "18" : "0",
                "-pix_fmt", "yuv420p", "-threads", "8"};
    }
    return {}; // "copy" and anything else: the container's default encoder
}

// Shared container rules of the encoded audio rows ("aac", "mp3", "opus").
QStringList encoded_audio_container_rule(const Families& fam, const char* ogv_quality) {
    if (fam.gp3) return {"-c:a", "aac", "-b:a", "32k"};
    if (fam.mxf) return {"-c:a", "pcm_s16le"};
    if (fam.ogv) return {"-c:a", "libvorbis", "-q:a", ogv_quality};
    if (fam.rm || fam.swf) return {"-c:a", "pcm_s16le"};
    if (fam.vob) return {"-c:a", "mp2", "-b:a", "192k"};
    return {};
}

struct AudioChoice {
    QString key;          // lower case; "copy" for "keep"
    bool stream_copy = false; // the input's audio goes in as it is
    bool amr = false;     // the input's audio is AMR
    double speed = 1.0;   // tempo factor a
    bool filtered = false; // reverse or a volume change runs the audio through a filter
};

// The container's own audio encoder when the input's stream cannot be copied into it.
QStringList fitted_copy(const ConvertTask& task, const MediaFacts& facts, QStringList& log) {
    const Container* container = container_of(task.output_format);
    if (!container || holds_audio(task.output_format, facts.audio_codec))
        return {"-c:a", "copy"};
    log << QStringLiteral("[DEBUG] %1 格式不能容纳 %2 音频，改用 %3 重新编码")
               .arg(task.output_format.toUpper(), facts.audio_codec, container->audio_options.at(1));
    return container->audio_options;
}

QStringList audio_options(const ConvertTask& task, const Families& fam, const AudioChoice& audio,
                          const MediaFacts& facts, QStringList& log) {
    const QString& key = audio.key;
    const QString bitrate = settings_text::audio_bitrate(task.audio_bitrate);
    if (audio.stream_copy)
        return {"-c:a", "copy"};
    // WebM holds Opus and Vorbis only: kept audio is copied when it is one of them and goes
    // unfiltered, else encoded as Opus.
    if (fam.webm && (key == choice::COPY || audio.amr)) {
        const bool plain = !audio.amr && audio.speed == 1.0 && !audio.filtered;
        if (plain && !facts.audio_codec.isEmpty() &&
            container_of(task.output_format)->audio_codecs.contains(facts.audio_codec))
            return {"-c:a", "copy"};
        return {"-c:a", "libopus", "-b:a", "128k"};
    }
    // Kept audio that must be re-encoded takes the containers' rules at quality 6; a tempo
    // change into SWF is the exception and gets AAC.
    if ((key == choice::COPY || audio.amr) && (audio.speed != 1.0 || audio.amr)) {
        if (const QStringList rule = encoded_audio_container_rule(fam, "6");
            !rule.isEmpty() && !fam.swf)
            return rule;
        return {"-c:a", "aac", "-b:a", "192k"};
    }
    if (key == choice::COPY) {
        if (const QStringList rule = encoded_audio_container_rule(fam, "6"); !rule.isEmpty())
            return rule;
        if (fam.mpeg) return {"-c:a", "mp2", "-b:a", "192k"};
        if (task.video_codec == choice::KEEP_CODEC) return {"-c:a", "aac", "-b:a", "192k"};
        // ffmpeg cannot filter a stream and copy it at once: filtered audio is re-encoded
        // as for a tempo change.
        if (audio.filtered) return {"-c:a", "aac", "-b:a", "192k"};
        return fitted_copy(task, facts, log);
    }
    if (key == QLatin1String("aac") || key == QLatin1String("mp3") || key == QLatin1String("opus")) {
        const QStringList rule = encoded_audio_container_rule(fam, "4");
        if (!rule.isEmpty()) return rule;
        if (key == QLatin1String("aac")) return {"-c:a", "aac", "-b:a", bitrate};
        if (key == QLatin1String("mp3")) return {"-c:a", "libmp3lame", "-b:a", bitrate};
        return {"-c:a", "libopus", "-b:a", "128k"};
    }
    if (key == QLatin1String("vorbis")) {
        if (fam.gp3) return {"-c:a", "aac", "-b:a", "32k"};
        if (fam.mxf || fam.rm || fam.swf) return {"-c:a", "pcm_s16le"};
        if (fam.vob) return {"-c:a", "mp2", "-b:a", "192k"};
        return {"-c:a", "libvorbis", "-q:a", "4"};
    }
    if (key == QLatin1String("flac")) {
        if (fam.vob) return {"-c:a", "mp2", "-b:a", "192k"};
        return {"-c:a", "flac"};
    }
    if (key == QLatin1String("m4r"))
        return {"-c:a", "aac", "-b:a", "128k"};
    if (key == QLatin1String("ac3") || key == QLatin1String("wma")) {
        if (fam.vob) return {"-c:a", "mp2", "-b:a", "192k"};
        if (fam.mxf) return {"-c:a", "pcm_s16le"};
        return {"-c:a", "ac3", "-b:a", "192k"};
    }
    if (key == QLatin1String("wav")) {
        if (fam.vob) return {"-c:a", "mp2", "-b:a", "192k"};
        return {"-c:a", "pcm_s16le"};
    }
    if (key == QLatin1String("mp2"))
        return {"-c:a", "mp2", "-b:a", "192k"};
    return {};
}

// Kept audio that the rules above re-encode (as AAC, mostly) goes in a codec the container
// holds, else in the container's own: AAC written into WTV does not decode again.
QStringList held_audio(const ConvertTask& task, const QStringList& args, QStringList& log) {
    const Container* container = container_of(task.output_format);
    const qsizetype at = args.indexOf(QStringLiteral("-c:a"));
    if (!container || at < 0 || at + 1 >= args.size() || args.at(at + 1) == choice::COPY)
        return args;
    const QString codec = codec_of_encoder(args.at(at + 1));
    if (holds_audio(task.output_format, codec))
        return args;
    log << QStringLiteral("[DEBUG] %1 格式不能容纳 %2 音频，改用 %3 重新编码")
               .arg(task.output_format.toUpper(), codec, container->audio_options.at(1));
    return container->audio_options;
}

QStringList trailing_options(const ConvertTask& task, const Families& fam,
                             const QString& audio_encoder, const MediaFacts& facts,
                             QStringList& log) {
    QStringList args;
    if (fam.mxf)
        args << "-f" << "mxf";
    if (audio_encoder == choice::COPY && task.audio_codec == choice::STREAM_COPY)
        return args; // copied audio keeps its channels and rate
    if (task.audio_channels == choice::MONO)
        args << "-ac" << "1";
    else if (task.audio_channels == choice::STEREO)
        args << "-ac" << "2";
    if (fam.mxf)
        args << "-ar" << "48000"; // MXF holds 48 kHz audio only, whatever was chosen
    else {
        const bool kept = task.sample_rate == choice::KEEP_SAMPLE_RATE;
        QString rate = kept ? QString() : task.sample_rate;
        bool number = false;
        const int hz = kept ? facts.sample_rate : rate.trimmed().toInt(&number);
        if (audio_encoder == QLatin1String("libopus") && number && opus_sample_rate(hz) != hz) {
            rate = QString::number(opus_sample_rate(hz));
            log << QStringLiteral("[INFO] Opus 不支持 %1 Hz 采样率，改用 %2 Hz").arg(hz).arg(rate);
        } else if (audio_encoder == QLatin1String("mp2") && (kept || number) && hz > 0 &&
                   mp2_sample_rate(hz) != hz) {
            // A kept rate too: the encoder refuses to start on it.
            rate = QString::number(mp2_sample_rate(hz));
            log << QStringLiteral("[INFO] MP2 不支持 %1 Hz 采样率，改用 %2 Hz").arg(hz).arg(rate);
        }
        if (!rate.isEmpty())
            args << "-ar" << rate;
    }
    return args;
}

} // namespace

VideoCommand build_video_command(const ConvertTask& task, const QString& ffmpeg,
                                 const QString& input_path, const QString& output_path,
                                 const MediaFacts& facts) {
    VideoCommand result;
    QStringList& log = result.log_lines;
    QStringList& command = result.command;

    log << QStringLiteral("[DEBUG] === 转换任务参数 ===")
        << QStringLiteral("[DEBUG] speed_change='%1'").arg(task.speed_change)
        << QStringLiteral("[DEBUG] video_codec='%1'").arg(task.video_codec)
        << QStringLiteral("[DEBUG] output_format='%1'").arg(task.output_format)
        << QStringLiteral("[DEBUG] =========================");

    command << ffmpeg << "-y" << trim::input_options(task.trim) << "-i"
            << encoder_file_path(input_path);

    // Copying a stream leaves out every setting that needs its decoded pictures or sound.
    const bool copy_video = task.video_codec == choice::STREAM_COPY;
    const bool copy_audio = task.audio_codec == choice::STREAM_COPY;
    const bool reverse = task.reverse && !copy_video && !copy_audio;
    AudioChoice audio;
    audio.amr = !copy_audio && is_amr(facts.audio_codec);
    audio.stream_copy = copy_audio;
    if (copy_audio) {
        audio.key = choice::COPY;
    } else if (audio.amr) {
        audio.key = QStringLiteral("aac");
        log << QStringLiteral("输入文件使用 %1 编码，自动切换到 AAC").arg(facts.audio_codec);
    } else if (task.audio_codec == choice::KEEP_CODEC) {
        audio.key = choice::COPY;
    } else {
        audio.key = task.audio_codec.toLower();
    }

    const Families fam(task.output_format);
    log << QStringLiteral("[DEBUG] speed_change=%1").arg(task.speed_change);

    // "1.0x" is not excluded: it yields the factor "1.0", which adds no filter.
    const bool speed_condition = !copy_video && !copy_audio && !task.speed_change.isEmpty() &&
                                 task.speed_change != QLatin1String("1.0") &&
                                 task.speed_change != choice::KEEP_SPEED;
    const QString factor =
        speed_condition ? settings_text::speed_factor(task.speed_change) : QString();

    // Speed 1 needs no filter, and an identity setpts drops frames of an input without
    // timestamps.
    const bool sped = speed_condition && !factor.isEmpty() && factor.toDouble() != 1.0;
    QStringList filters;
    QStringList rate_filters;
    // An HDR picture keeps its 10 bits and tags where chosen and the encoder and container
    // carry them; otherwise it is tone-mapped to SDR, before the scaling.
    const bool hdr_input = !copy_video && !fam.swf && hdr::is_hdr(facts);
    bool keep_hdr = false;
    if (hdr_input && task.hdr == choice::HDR_KEEP) {
        const QStringList chosen = video_options(task, fam, false, facts);
        const qsizetype at = chosen.indexOf(QStringLiteral("-c:v"));
        keep_hdr = at >= 0 && at + 1 < chosen.size() &&
                   hdr::carries_hdr(chosen.at(at + 1), task.output_format);
    }
    const bool tone_map = hdr_input && !keep_hdr;
    const auto cropped = copy_video || fam.swf ? std::nullopt : crop::chosen(task);
    if (!copy_video)
        filters << picture::stored_picture_filters(task, facts);
    if (cropped)
        filters << crop::filter(*cropped);
    if (tone_map) {
        filters << hdr::tone_map_chain(facts);
        log << QStringLiteral("[DEBUG] HDR 画面（%1）转为 SDR").arg(facts.color_transfer);
    }
    bool burn_graph = false; // a picture subtitle is laid over from the input's own stream
    try {
        if (!copy_video) {
            filters << picture::shown_picture_filters(task);
            const MediaFacts shown = cropped ? crop::cropped_facts(facts, *cropped) : facts;
            filters << size_filters(task, fam, picture::as_turned(task, shown));
            // Drawn at the output size, where text is sharpest; before the speed step, so
            // every cue stays on its frames.
            if (const QString burn =
                    burned_subtitles(task, input_path, facts, fam, log, &burn_graph);
                !burn.isEmpty())
                filters << burn;
            rate_filters = frame_rate_filters(task, fam, facts, log);
        }
    } catch (SettingError& error) {
        error.log_lines = log; // what was logged before the setting that cannot be read
        throw;
    }
    if (!sped)
        filters << rate_filters;
    if (speed_condition)
        log << QStringLiteral("[DEBUG] speed_factor=%1").arg(factor);
    if (sped) {
        const QString setpts = QStringLiteral("setpts=%1*PTS").arg(factor);
        filters << setpts;
        log << QStringLiteral("[DEBUG] 添加视频速度滤镜: ") + setpts;
        // The rate step comes after the speed step, so it sets the sped-up timing.
        if (rate_filters.isEmpty())
            rate_filters = sped_rate_filters(facts, factor.toDouble(),
                                             container_of(task.output_format));
        filters << rate_filters;
        if (!rate_filters.isEmpty())
            log << QStringLiteral("[DEBUG] 变速后的帧率: ") + rate_filters.join(',');
    }
    if (reverse)
        filters << QStringLiteral("reverse");

    QStringList audio_filters; // simple mode only
    if (speed_condition) {
        log << QStringLiteral("[DEBUG] 获取到的speed_factor='%1'").arg(factor);
        if (!factor.isEmpty()) {
            const double f = factor.toDouble();
            audio.speed = 1.0 / f;
            // Progress divides by this; an absurd speed such as "1e-320x" must not make it inf.
            if (f > 0.0 && std::isfinite(f))
                result.duration_scale = f;
            log << QStringLiteral("[DEBUG] audio_speed=") + real_number_text(audio.speed);
            if (audio.speed > 1.0) {
                audio_filters << atempo_chain(audio.speed);
                log << QStringLiteral("[DEBUG] 添加音频滤镜(加速): ") + audio_filters.last();
            } else if (audio.speed < 1.0) {
                audio_filters << atempo_chain(audio.speed);
                log << QStringLiteral("[DEBUG] 添加音频滤镜(减速): ") + audio_filters.last();
            }
        } else {
            log << QStringLiteral("[DEBUG] speed_factor为空，不添加音频滤镜");
        }
    } else {
        log << QStringLiteral("[DEBUG] speed_change条件不满足，不添加音频滤镜");
    }

    const QString volume = real_number_text(task.volume);
    // One track unless every track is kept; reversing keeps the first (its stretches hold one).
    const bool every_track = task.all_tracks && !reverse;
    const int audio_streams =
        every_track ? std::max<int>(1, int(facts.audio_codecs.size())) : 1;
    bool tracks_mapped = false; // the filter graph's maps name every stream the output gets
    const bool volume_change = task.volume != 1.0 && !copy_audio;
    // Loudness is a filter too; a target size needs the sound's bit rate known.
    audio.filtered = reverse || volume_change || burn_graph ||
                     (!copy_audio && (task.loudness_lufs != 0 || task.target_size_mb > 0.0));

    if ((reverse || audio.speed != 1.0 || burn_graph) && !fam.swf) {
        const QString video_part = QStringLiteral("[0:v]") +
                                   (filters.isEmpty() ? QStringLiteral("null") : filters.join(',')) +
                                   QStringLiteral("[vout]");
        QString graph = video_part;
        // "[0:a]" on an input without audio fails the whole run; a silent input only gets the
        // video part. When the probe failed we cannot know, so the audio part stays.
        const bool has_audio = !facts.probed || facts.has_audio;
        if (has_audio && !copy_audio) {
            QStringList items;
            if (reverse)
                items << QStringLiteral("areverse");
            if (audio.speed != 1.0 && audio.speed > 0.0)
                items << atempo_chain(audio.speed);
            if (volume_change)
                items << QStringLiteral("volume=") + volume;
            const QString chain = items.isEmpty() ? QStringLiteral("anull") : items.join(',');
            // Every audio stream gets the same chain; the first keeps its one-track label.
            for (int i = 0; i < audio_streams; ++i)
                graph += i == 0 ? QStringLiteral(";[0:a]") + chain + QStringLiteral("[aout]")
                                : QStringLiteral(";[0:a:%1]%2[aout%1]").arg(i).arg(chain);
        }
        command << "-filter_complex" << graph << "-map" << "[vout]";
        if (copy_audio) // only a picture subtitle brings a copied sound here
            command << "-map" << (every_track ? QStringLiteral("0:a?") : QStringLiteral("0:a:0?"));
        else if (has_audio)
            for (int i = 0; i < audio_streams; ++i)
                command << "-map"
                        << (i == 0 ? QStringLiteral("[aout]") : QStringLiteral("[aout%1]").arg(i));
        tracks_mapped = true;
        log << QStringLiteral("[DEBUG] 使用 filter_complex: ") + graph;
    } else {
        if (!filters.isEmpty()) {
            log << QStringLiteral("[DEBUG] filters列表: ") + quoted_list(filters);
            if (!fam.swf) {
                const QString joined = filters.join(',');
                command << "-vf" << joined;
                log << QStringLiteral("[DEBUG] 添加 -vf 参数: ") + joined;
            }
        }
        bool af_appended = false;
        if (!audio_filters.isEmpty()) {
            const QString joined = audio_filters.join(',');
            command << "-af" << joined;
            af_appended = true;
            log << QStringLiteral("[DEBUG] 添加 -af 参数: ") + joined;
        }
        if (volume_change) {
            if (af_appended)
                command.last() += QStringLiteral(",volume=") + volume;
            else
                command << "-af" << QStringLiteral("volume=") + volume;
            log << QStringLiteral("[DEBUG] 添加音量调整: volume=") + volume;
        }
    }

    // Speed 1.0x once added an identity filter; "keep" stays near-lossless for it as it was.
    const bool identity_speed = !factor.isEmpty() && factor.toDouble() == 1.0;
    if (every_track && !tracks_mapped)
        command << track_maps(task.output_format, facts);
    if (copy_video)
        command << "-c:v" << "copy";
    else
        command << video_options(task, fam, !filters.isEmpty() || identity_speed, facts);
    // RGB, 4:4:4, 10-bit or palette pictures are written as 4:2:0, which every player shows;
    // SWF's Flash Screen Video stores RGB as it is.
    if (keep_hdr)
        command << hdr::kept_options(facts);
    else if (const QString depth = picture::chosen_pixel_format(
                 task, command.value(command.lastIndexOf(QStringLiteral("-c:v")) + 1), facts);
             !copy_video && !depth.isEmpty())
        command << "-pix_fmt" << depth;
    if (!copy_video && !fam.swf && !command.contains(QStringLiteral("-pix_fmt")) &&
        !plays_everywhere(facts.pixel_format))
        command << "-pix_fmt" << "yuv420p";
    if (tone_map)
        command << hdr::sdr_tags(); // else the encoder copies the input's HDR tags
    QStringList audio_args = audio_options(task, fam, audio, facts, log);
    if (audio.key == choice::COPY || audio.amr)
        audio_args = held_audio(task, audio_args, log);
    command << audio_args;
    const qsizetype audio_at = command.lastIndexOf(QStringLiteral("-c:a"));
    const QString audio_encoder =
        audio_at >= 0 && audio_at + 1 < command.size() ? command.at(audio_at + 1) : QString();
    command << trailing_options(task, fam, audio_encoder, facts, log);
    if (every_track && !tracks_mapped)
        command << subtitle_options(task.output_format, facts, log);
    else if (every_track && !facts.subtitle_codecs.isEmpty())
        log << QStringLiteral("[INFO] 变速时字幕无法对齐，未保留字幕");
    keep_every_theora_packet(command);
    command << encoder_file_path(output_path);
    return result;
}
