#pragma once

#include "core/convert_task.h"

#include <QString>

// What a task asks for that cannot be done, checked before any encoder starts. Each function
// returns the Chinese message shown to the user, or "" when the choice can be converted.

// The speed text: the window's own items or "Nx" with N a positive number in range.
QString speed_refusal(const QString& speed_change);
// A video / audio codec choice (the window's texts: "H.265", "Opus", ...) that the output
// container cannot hold. "保持原编码" and "copy" are never refused.
QString video_codec_refusal(const QString& output_format, const QString& video_codec);
QString audio_codec_refusal(const QString& output_format, const QString& audio_codec);
// The choice a codec list falls back to when the chosen one does not fit the container.
QString default_video_codec_choice(const QString& output_format);
QString default_audio_codec_choice(const QString& output_format);
// The first refusal of the task as a whole, or "".
QString task_refusal(const ConvertTask& task);
