#pragma once

#include "core/commands/crop.h"
#include "core/task/media_facts.h"
#include "core/task/trim_range.h"

#include <QString>
#include <functional>
#include <optional>

// 自动去黑边's measurement: the short samples of crop.h run one after another, each killed
// when stop_early says so or it passes its limit, and the rectangle decided from what they
// printed (crop::decide). Blocks its caller: the window runs it off its own thread.
struct CropDetection {
    std::optional<crop::Rect> rect; // nullopt: keep the full frame
    int samples = 0;                // samples that printed a finding
    bool stopped = false;           // stop_early ended it; rect is then nullopt
};

CropDetection detect_crop(const QString& ffmpeg, const QString& input_path, const MediaFacts& facts,
                          const TrimRange& trim, const std::function<bool()>& stop_early = {});
