#pragma once

#include <QString>

// How the engine converts a task: chosen by the input's and the output's formats.
enum class Route { Video, ToGif, ToAudio, GifToVideo };
Route route_of(const QString& input_format, const QString& output_format);
