#include "core/commands/builder_rules.h"
#include "core/commands/command_builder.h"
#include "core/commands/containers.h"
#include "core/commands/crop.h"
#include "core/commands/hdr_rules.h"
#include "core/commands/picture_filters.h"
#include "core/commands/settings_text.h"
#include "core/common/media_path.h"
#include "core/common/number_text.h"
#include "core/task/choice_texts.h"
#include "core/task/formats.h"

#include <algorithm>
#include <cmath>

// The three short commands: to GIF, to audio, and GIF to video. Nothing here is logged.

namespace {

QStringList command_start(const ConvertTask& task, const QString& ffmpeg,
                          const QString& input_path) {
    return QStringList{ffmpeg, "-y"} + trim::input_options(task.trim) +
           QStringList{"-i", encoder_file_path(input_path)};
}

QString or_default(const QString& text, const char* fallback) {
    return text.isEmpty() ? QString::fromLatin1(fallback) : text;
}

// The presentation-time factor of the speed text, or "" when the speed stays as it is ("1.0x"
// included, so that the default choice leaves these commands alone).
QString speed_factor(const QString& speed_change) {
    if (speed_change.isEmpty() || speed_change == choice::KEEP_SPEED)
        return {};
    const QString factor = settings_text::speed_factor(speed_change);
    return factor.isEmpty() || factor.toDouble() == 1.0 ? QString() : factor;
}

// The steady rate a GIF's frames are shown at: the rate its delays are all multiples of, at
// most 50 fps. That ceiling keeps every frame of 20 ms or more (no two share a slot), which is
// the shortest delay browsers show as stated; it also serves when the rate is unknown or only
// the GIF's 1/100 s tick (too few frames for ffmpeg to tell).
double steady_gif_rate(double base_rate) {
    constexpr double CEILING = 50.0;
    return base_rate > 0.0 && base_rate <= CEILING ? base_rate : CEILING;
}

// A GIF at most width wide, the height following; never enlarged, which would only add bytes.
QString gif_scale(int width) {
    return QStringLiteral("scale='min(%1,trunc(iw/2)*2)':-2:flags=lanczos").arg(width);
}
// Chosen by measurement on a colour gradient and a test pattern (bench/gif_quality): statistics
// over whole frames without dithering gave the highest SSIM and the smallest files (dither
// noise costs bytes and, at 256 colours per clip, buys no measured quality).
const QString GIF_PALETTE =
    QStringLiteral("split[frames][stats];[stats]palettegen=stats_mode=full[palette];"
                   "[frames][palette]paletteuse=dither=none");
// The video encoder of a GIF-to-video command: the one the video-to-video command uses for the
// choice in this container, or the container's own for "keep".
QString gif_video_encoder(const ConvertTask& task, const MediaFacts& facts) {
    const QString k = task.video_codec.toLower();
    const Container* container = container_of(task.output_format);
    const QString fallback = container ? container->video_encoder : QStringLiteral("libx264");
    if (k.isEmpty() || k == choice::COPY || task.video_codec == choice::KEEP_CODEC ||
        task.video_codec == choice::STREAM_COPY)
        return fallback;
    ConvertTask probe;
    probe.output_format = task.output_format;
    probe.video_codec = task.video_codec;
    probe.audio_codec = choice::KEEP_CODEC;
    MediaFacts size_only; // the picture's size alone picks the AV1 encoder
    size_only.width = facts.width;
    size_only.height = facts.height;
    const QStringList built =
        build_video_command(probe, "ffmpeg", "/in.mp4", "/out." + task.output_format, size_only)
            .command;
    const qsizetype at = built.lastIndexOf(QStringLiteral("-c:v"));
    return at >= 0 && at + 1 < built.size() ? built.at(at + 1) : fallback;
}

QStringList gif_video_options(const QString& encoder, const QString& crf) {
    if (encoder == QLatin1String("libx264") || encoder == QLatin1String("libx265"))
        return {"-c:v", encoder, "-preset", "fast", "-crf", crf};
    const QString av1_crf = QString::number(crf.toInt() + 12);
    if (encoder == QLatin1String("libsvtav1"))
        return {"-c:v", encoder, "-preset", "10", "-crf", av1_crf};
    if (encoder == QLatin1String("libaom-av1"))
        return {"-c:v", encoder, "-cpu-used", "8", "-row-mt", "1", "-crf", av1_crf, "-b:v", "0"};
    if (encoder == QLatin1String("libvpx") || encoder == QLatin1String("libvpx-vp9"))
        return {"-c:v", encoder, "-crf", crf, "-b:v", "0"};
    if (encoder == QLatin1String("libtheora") || encoder == QLatin1String("mpeg4"))
        return {"-c:v", encoder, "-q:v", "6"};
    if (encoder == QLatin1String("mpeg2video"))
        return {"-c:v", encoder, "-b:v", "8M"};
    return {"-c:v", encoder};
}

// The PCM a WAV output is written in: the input's own sample size where WAV holds it (24-bit
// stays 24-bit, float stays float), else 16-bit.
QString wav_sample_codec(const MediaFacts& facts) {
    const QStringList& held = container_of(QStringLiteral("wav"))->audio_codecs;
    QString codec = facts.audio_codec;
    if (codec.startsWith(QLatin1String("pcm_")) && codec.endsWith(QLatin1String("be")))
        codec = codec.chopped(2) + QStringLiteral("le");
    if (held.contains(codec))
        return codec;
    if (facts.sample_bits > 16 && facts.sample_bits <= 24) // FLAC, ALAC, ... of 24 bits
        return QStringLiteral("pcm_s24le");
    return QStringLiteral("pcm_s16le");
}

} // namespace

QStringList build_gif_command(const ConvertTask& task, const QString& ffmpeg,
                              const QString& input_path, const QString& output_path,
                              const MediaFacts& facts) {
    QStringList command = command_start(task, ffmpeg, input_path);
    // The deinterlace needs every field, before the rate drops frames.
    QStringList filters = picture::stored_picture_filters(task, facts);
    if (const QString factor = speed_factor(task.speed_change); !factor.isEmpty())
        filters << QStringLiteral("setpts=%1*PTS").arg(factor);
    // The rate first: every later filter then works on the frames the GIF keeps.
    filters << QStringLiteral("fps=") + or_default(task.gif_fps, "10");
    if (const auto cropped = crop::chosen(task))
        filters << crop::filter(*cropped);
    // A GIF is 8-bit SDR: an HDR picture is tone-mapped whatever was chosen for video.
    if (hdr::is_hdr(facts))
        filters << hdr::tone_map_chain(facts);
    filters << picture::shown_picture_filters(task);
    // The GIF's own width; the video size (resolution) is not a GIF setting.
    if (task.gif_width > 0)
        filters << gif_scale(task.gif_width);
    if (task.reverse)
        filters << QStringLiteral("reverse");
    filters << GIF_PALETTE;
    command << "-vf" << filters.join(QLatin1Char(','));
    command << "-loop" << or_default(task.gif_loop, "0");
    command << encoder_file_path(output_path);
    return command;
}

QStringList build_audio_command(const ConvertTask& task, const QString& ffmpeg,
                                const QString& input_path, const QString& output_path,
                                const MediaFacts& facts) {
    QStringList command = command_start(task, ffmpeg, input_path);
    command << "-vn";
    // A sound file's chapters (a WAV's cue points, a FLAC cue sheet) have no titles, and the
    // M4A muxer then refers to a chapter track it never writes: they are left out there.
    if (task.output_format == QLatin1String("m4a") &&
        AUDIO_INPUT_FORMATS.contains(format_of(input_path)))
        command << "-map_chapters" << "-1";
    if (task.audio_codec == choice::STREAM_COPY) {
        // The input's sound as it is: no filter, no encoder, its own channels and rate.
        command << "-c:a" << "copy" << encoder_file_path(output_path);
        return command;
    }
    QStringList audio_filters;
    if (task.reverse)
        audio_filters << QStringLiteral("areverse");
    if (const QString factor = speed_factor(task.speed_change); !factor.isEmpty())
        audio_filters << atempo_chain(1.0 / factor.toDouble());
    if (task.volume != 1.0)
        audio_filters << QStringLiteral("volume=") + real_number_text(task.volume);
    if (!audio_filters.isEmpty())
        command << "-af" << audio_filters.join(QLatin1Char(','));

    const QString& format = task.output_format;
    const QString bitrate = settings_text::audio_bitrate(task.audio_bitrate);
    const bool bitrate_chosen = task.audio_bitrate != choice::KEEP_BITRATE;
    if (format == QLatin1String("mp3"))
        command << "-c:a"
                << "libmp3lame"
                << "-b:a" << bitrate;
    else if (format == QLatin1String("aac"))
        command << "-c:a"
                << "aac"
                << "-b:a" << bitrate;
    else if (format == QLatin1String("wav"))
        command << "-c:a" << wav_sample_codec(facts);
    else if (format == QLatin1String("ogg"))
        command << "-c:a"
                << "libvorbis"
                << (bitrate_chosen ? QStringList{"-b:a", bitrate} : QStringList{"-q:a", "4"});
    else if (format == QLatin1String("flac"))
        command << "-c:a"
                << "flac";
    else if (format == QLatin1String("opus"))
        command << "-c:a"
                << "libopus"
                << "-b:a" << (bitrate_chosen ? bitrate : "128k");
    else if (format == QLatin1String("m4a"))
        command << "-c:a"
                << "aac"
                << "-b:a" << (bitrate_chosen ? bitrate : "192k");
    else if (format == QLatin1String("ac3"))
        command << "-c:a"
                << "ac3"
                << "-b:a" << bitrate;
    else if (format == QLatin1String("wma"))
        // An ASF file named .wma holds WMA audio, whatever the input carried.
        command << "-c:a"
                << "wmav2"
                << "-b:a" << (bitrate_chosen ? bitrate : "192k");
    else
        command << "-c:a"
                << "copy";
    if (task.audio_channels == choice::MONO)
        command << "-ac"
                << "1";
    else if (task.audio_channels == choice::STEREO)
        command << "-ac"
                << "2";
    if (task.sample_rate != choice::KEEP_SAMPLE_RATE)
        command << "-ar" << task.sample_rate;
    command << encoder_file_path(output_path);
    return command;
}

QStringList build_gif_to_video_command(const ConvertTask& task, const QString& ffmpeg,
                                       const QString& input_path, const QString& output_path,
                                       const MediaFacts& facts) {
    QStringList command = command_start(task, ffmpeg, input_path);
    QStringList filters;
    const auto cropped = crop::chosen(task);
    if (cropped)
        filters << crop::filter(*cropped);
    filters << picture::shown_picture_filters(task);
    const MediaFacts shown = cropped ? crop::cropped_facts(facts, *cropped) : facts;
    if (const QString scale = chosen_scale(task, picture::as_turned(task, shown)); !scale.isEmpty())
        filters << QStringLiteral("scale=") + scale;
    else
        filters << EVEN_SIZE;
    const QString factor = speed_factor(task.speed_change);
    if (!factor.isEmpty())
        filters << QStringLiteral("setpts=%1*PTS").arg(factor);
    const Container* container = container_of(task.output_format);
    const bool fixed_rates = container && !container->frame_rates.isEmpty();
    QString rate = keeps_frame_rate(task.frame_rate) ? QString() : task.frame_rate;
    if (fixed_rates) {
        // A fixed-rate container (mxf) gets the accepted rate nearest to the wanted one.
        const double wanted = rate.isEmpty() ? facts.frame_rate : rate.toDouble();
        const double fitted = fitting_frame_rate(*container, wanted > 0.0 ? wanted : 25.0);
        rate = frame_rate_text(fitted);
    }
    if (!factor.isEmpty() && !rate.isEmpty()) {
        // The output rate alone would keep too many sped-up frames (the encoder drops a frame
        // only when it is more than one early): the rate step after the speed step sets it.
        filters << QStringLiteral("fps=") + rate;
    } else if (facts.probed && keeps_frame_rate(task.frame_rate) && !fixed_rates) {
        // A GIF's frames last as long as each says, a held one seconds. Frames at a steady
        // rate, sped up with the speed, keep every frame and every hold (the last one too),
        // where the encoder's own rate would drop or cut them.
        const double base = facts.base_frame_rate > 0.0 ? facts.base_frame_rate : facts.frame_rate;
        const double pts_factor = factor.isEmpty() ? 1.0 : factor.toDouble();
        if (pts_factor > 0.0)
            filters << QStringLiteral("fps=") +
                           QString::number(steady_gif_rate(base) / pts_factor, 'g', 8);
    }
    if (task.reverse)
        filters << QStringLiteral("reverse");
    command << "-vf" << filters.join(QLatin1Char(','));

    const QString crf = QString::number(settings_text::quality_crf(task.quality));
    command << gif_video_options(gif_video_encoder(task, facts), crf);
    // GIF frames are palette RGB; players want 4:2:0.
    command << "-pix_fmt"
            << "yuv420p";

    if (!rate.isEmpty())
        command << "-r" << rate;
    keep_every_theora_packet(command);
    command << encoder_file_path(output_path);
    return command;
}
