#pragma once

#include "core/checks/task_check.h"
#include "core/task/media_facts.h"

#include <QString>

// What a finished encoder's file must hold to count as a conversion: a picture for video and
// GIF outputs, sound for audio outputs, and a length when the input had one. ffmpeg can end
// with status 0 and leave a file no player opens (a few milliseconds of sound to MP3). Pure.

// What the probe of the result shows wrong, for the log ("" when nothing): "无法读取",
// "没有画面", "没有声音", "长度为 0".
QString result_fault(Route route, const MediaFacts& input, const MediaFacts& result);
