#pragma once

#include "core/task/media_facts.h"
#include "core/task/trim_range.h"

#include <QStringList>

// A range on an input whose length the probe could not tell: a raw elementary stream (.h264,
// .hevc), a recording written live without a length. Such an input may not seek: ffmpeg's
// -ss before -i then finds no frame at all ("could not seek") and the result is empty. Its
// range is cut while decoding instead, from the start of the file. Pure.
namespace range_cut {

// Whether the range must be cut while decoding: a range on an input of unknown length.
bool while_decoding(const TrimRange& range, const MediaFacts& facts);

// command, built with trim::input_options before its first -i, with that range cut while
// decoding: the seek options go; each filter chain reading the input starts with a trim to
// the range (so speed, reverse and measurements see the range alone), and a stream encoded
// without a filter gets one. A command that copies a stream or keeps subtitles, which no
// filter reaches, and that changes no timing, has the range as output options instead.
QStringList cut(QStringList command, const TrimRange& range);

} // namespace range_cut
