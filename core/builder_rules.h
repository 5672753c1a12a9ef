#pragma once

#include "core/choice_texts.h"

#include <QString>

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
