/*
 * Assembles ffmpeg argument lists, one list element per argument, without running anything. Each
 * builder starts from the same program, overwrite flag and input, adds its filters or codec
 * options, and puts the output path last, because ffmpeg applies options to the file named after
 * them. The results depend only on the task and the paths passed in.
 */
#include "core/choice_texts.h"
#include "core/command_builder.h"
#include "core/converter_engine.h"
#include "core/media_path.h"

// The three short commands: to GIF, to audio, and GIF to video. Every value is a text from
// the task or a constant; nothing here is logged.

namespace {

QStringList command_start(const QString& ffmpeg, const QString& input_path) {
    // "-y" makes ffmpeg overwrite an existing output instead of asking on the terminal. Whatever a
    // builder appends after the input counts as an output option.
    return {ffmpeg, "-y", "-i", encoder_file_path(input_path)};
}

QString or_default(const QString& text, const char* fallback) {
    return text.isEmpty() ? QString::fromLatin1(fallback) : text;
}

} // namespace

QStringList build_gif_command(const ConvertTask& task, const QString& ffmpeg,
                              const QString& input_path, const QString& output_path,
                              const MediaFacts& /*facts*/) {
    QStringList command = command_start(ffmpeg, input_path);
    QStringList filters;
    if (task.resolution == choice::KEEP_RESOLUTION) {
        // The -1 lets ffmpeg work out the height from the aspect ratio: 1920x1080 becomes 480x270.
        filters << QStringLiteral("scale=480:-1:flags=lanczos"); // GIFs stay small by default
    } else {
        const QString scale = ConverterEngine::_get_resolution_scale(task.resolution);
        // An empty scale adds no filter, so the input's size is kept.
        if (!scale.isEmpty())
            filters << QStringLiteral("scale=%1:flags=lanczos").arg(scale);
    }
    // Added in every case, so the "-vf" value is never empty. With the resolution kept and no
    // gif_fps it reads "scale=480:-1:flags=lanczos,fps=10".
    filters << QStringLiteral("fps=") + or_default(task.gif_fps, "10");
    command << "-vf" << filters.join(QLatin1Char(','));
    // In ffmpeg's GIF muxer 0 means repeat forever.
    command << "-loop" << or_default(task.gif_loop, "0");
    command << encoder_file_path(output_path);
    return command;
}

QStringList build_audio_command(const ConvertTask& task, const QString& ffmpeg,
                                const QString& input_path, const QString& output_path,
                              const MediaFacts& /*facts*/) {
    QStringList command = command_start(ffmpeg, input_path);
    // Cover pictures count as video streams in ffmpeg, so this keeps them out of the audio file
    // too.
    command << "-vn";
    const QString& format = task.output_format;
    // Used by the mp3, aac and ac3 branches; opus and m4a set fixed rates, ogg a quality level,
    // and wav and flac no rate.
    const QString bitrate = ConverterEngine::_get_audio_bitrate(task.audio_bitrate);
    if (format == QLatin1String("mp3"))
        command << "-c:a" << "libmp3lame" << "-b:a" << bitrate;
    else if (format == QLatin1String("aac"))
        command << "-c:a" << "aac" << "-b:a" << bitrate;
    else if (format == QLatin1String("wav"))
        command << "-c:a" << "pcm_s16le";
    else if (format == QLatin1String("ogg"))
        command << "-c:a" << "libvorbis" << "-q:a" << "4";
    else if (format == QLatin1String("flac"))
        command << "-c:a" << "flac";
    else if (format == QLatin1String("opus"))
        command << "-c:a" << "libopus" << "-b:a" << "128k";
    else if (format == QLatin1String("m4a"))
        command << "-c:a" << "aac" << "-b:a" << "192k";
    else if (format == QLatin1String("ac3"))
        command << "-c:a" << "ac3" << "-b:a" << bitrate;
    else
        command << "-c:a" << "copy"; // "wma" included: the input's stream goes in unchanged
    // Any other text adds no option and leaves the channel count to ffmpeg.
    if (task.audio_channels == choice::MONO)
        command << "-ac" << "1";
    else if (task.audio_channels == choice::STEREO)
        command << "-ac" << "2";
    if (task.sample_rate != choice::KEEP_SAMPLE_RATE)
        command << "-ar" << task.sample_rate;
    command << encoder_file_path(output_path);
    return command;
}

QStringList build_gif_to_video_command(const ConvertTask& task, const QString& ffmpeg,
                                       const QString& input_path, const QString& output_path,
                              const MediaFacts& /*facts*/) {
    QStringList command = command_start(ffmpeg, input_path);
    // Lower-cased so that "H264" and "h264" take the same branch. The copy choice shares that
    // branch, so the GIF's frames are encoded, not copied.
    const QString k = task.video_codec.toLower();
    if (k == choice::COPY || k == QLatin1String("h264") || k == QLatin1String("h.264"))
        // GIF frames are palette RGB; players want 4:2:0.
        command << "-c:v" << "libx264" << "-preset" << "fast" << "-crf" << "23" << "-pix_fmt"
                << "yuv420p";
    else if (k == QLatin1String("h265") || k == QLatin1String("h.265"))
        command << "-c:v" << "libx265" << "-preset" << "fast" << "-crf" << "28";
    else
        command << "-c:v" << "libx264" << "-preset" << "fast" << "-crf" << "23";
    const QString& rate = task.frame_rate;
    // Either keep choice, or an empty text, leaves "-r" out, so ffmpeg takes the rate from the
    // GIF.
    if (rate != choice::KEEP_FRAME_RATE && rate != choice::KEEP_SPEED && !rate.isEmpty())
        command << "-r" << rate;
    command << encoder_file_path(output_path);
    return command;
}
