#pragma once

#include "core/task/media_facts.h"

#include <QString>
#include <QStringList>

// "Every track": which of the input's streams an output keeps and as what. Pure.

// The maps of every track: the picture (no cover), every audio stream, and the subtitle
// streams the container holds (see subtitle_codec_for).
QStringList track_maps(const QString& output_format, const MediaFacts& facts);
// The codec options of the kept subtitle streams; one INFO line in log for those left out.
QStringList subtitle_options(const QString& output_format, const MediaFacts& facts,
                             QStringList& log);
// What a subtitle stream of this codec becomes in the container: an encoder name, "copy", or
// "" when the container holds no such subtitle (bitmap subtitles in MP4, any in AVI, ...).
QString subtitle_codec_for(const QString& output_format, const QString& codec);
