#pragma once

#include "core/commands/settings_text.h"
#include "core/task/choice_texts.h"
#include "core/task/convert_task.h"
#include "core/task/media_facts.h"

#include <QString>
#include <QStringList>
#include <cstdlib>

// Rules the video command and the short commands (GIF, audio, GIF to video) share.

// The frame-rate choice leaves the input's rate as it is.
inline bool keeps_frame_rate(const QString& frame_rate) {
    return frame_rate == choice::KEEP_FRAME_RATE || frame_rate == choice::KEEP_SPEED ||
           frame_rate.isEmpty();
}

// Rounds an odd-sized picture down to even sizes, which 4:2:0 encoders need; a GIF may have any.
inline const QString EVEN_SIZE = QStringLiteral("scale=trunc(iw/2)*2:trunc(ih/2)*2");

// The scale of a custom width: raised to even, the height following the aspect ratio, even too
// ("W:-2"); "" when no width is given.
inline QString custom_width_scale(int custom_width) {
    return custom_width > 0 ? QStringLiteral("%1:-2").arg(custom_width + custom_width % 2)
                            : QString();
}

// The scale a chosen resolution asks for ("" for none): a custom width stays a width; a named
// size or WxH fits the picture inside that box in its own orientation (see
// settings_text::fitted_scale). ffmpeg turns a rotated picture upright before the filters, so
// the box is matched to the picture as it is shown.
inline QString chosen_scale(const ConvertTask& task, const MediaFacts& facts) {
    if (task.resolution == choice::CUSTOM)
        return custom_width_scale(task.custom_width);
    if (task.resolution == choice::KEEP_RESOLUTION)
        return {};
    const bool turned = turned_sideways(facts);
    return settings_text::fitted_scale(task.resolution, turned ? facts.height : facts.width,
                                       turned ? facts.width : facts.height);
}

// Whether a picture in this pixel format plays as it is in common players; other formats
// (RGB, 4:4:4, 10-bit, palettes) are written as yuv420p. Unknown ("") is left to ffmpeg.
inline bool plays_everywhere(const QString& pixel_format) {
    return pixel_format.isEmpty() || pixel_format == QLatin1String("yuv420p") ||
           pixel_format == QLatin1String("yuvj420p");
}

// The sample rates libopus takes; any other is changed to the nearest of these.
inline int opus_sample_rate(int rate) {
    static const int rates[] = {8000, 12000, 16000, 24000, 48000};
    int best = 48000;
    for (const int accepted : rates)
        if (std::abs(accepted - rate) < std::abs(best - rate))
            best = accepted;
    return best;
}

// The sample rates the MP2 encoder takes at the 192 kb/s the commands give it (MPEG-1's; the
// half rates allow 160 kb/s at most, 8 kHz none); any other is changed to the nearest.
inline int mp2_sample_rate(int rate) {
    static const int rates[] = {32000, 44100, 48000};
    int best = 48000;
    for (const int accepted : rates)
        if (std::abs(accepted - rate) < std::abs(best - rate))
            best = accepted;
    return best;
}

// libtheora writes a picture that repeats the one before as an empty packet, and ffmpeg's Ogg
// muxer never writes a last page that holds only empty packets: a clip that ends on a still
// picture (a still, a GIF's held frame, a fade held on black) lost its end back to its last
// keyframe, up to 11 frames (a 0.80 s still kept 0.43 s). A page per packet (a page duration
// of 1 µs) writes every one, for 28 bytes a packet: +0.4 % on a 10 s 640x360 Theora clip, +1.2 %
// with its Vorbis sound. Added before the output when the command's video encoder is libtheora.
inline void keep_every_theora_packet(QStringList& command) {
    const qsizetype at = command.lastIndexOf(QStringLiteral("-c:v"));
    if (at >= 0 && command.value(at + 1) == QLatin1String("libtheora"))
        command << QStringLiteral("-page_duration") << QStringLiteral("1");
}

// SVT-AV1 refuses pictures under 64 pixels a side; libaom takes any size, more slowly.
inline bool fits_svt_av1(const MediaFacts& facts) {
    return facts.width <= 0 || facts.height <= 0 || (facts.width >= 64 && facts.height >= 64);
}
