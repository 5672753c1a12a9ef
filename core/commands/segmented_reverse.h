#pragma once

#include "core/commands/reverse_bounds.h"
#include "core/task/media_facts.h"
#include "core/task/trim_range.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// ffmpeg's reverse and areverse filters hold every decoded frame of their input until its end.
// A long input is therefore reversed in stretches: each stretch of the input is reversed on
// its own into a lossless intermediate file, and the task's normal command then reads those
// files in reverse order. The functions here are pure; the engine runs them.

// Decoded frames the reverse filters may hold at once by default. With the encoders' own
// buffers an intermediate run stays near 350 MB whatever the frame size and length.
constexpr qint64 DEFAULT_REVERSE_BUFFER_BYTES = 256LL * 1024 * 1024;

// Which of the input's streams the task's output needs.
struct ReverseStreams {
    bool video = false;
    bool audio = false;
};

// One stretch of the input in microseconds from its start. The first stretch has no start and
// the last no end (-1), so nothing before the first boundary or after the last one is lost.
struct ReverseSegment {
    qint64 start_us = -1;
    qint64 end_us = -1;
    bool operator==(const ReverseSegment& other) const {
        return start_us == other.start_us && end_us == other.end_us;
    }
};

// The stretches of the input, in forward order, for a buffer of buffer_bytes. Empty when the
// input fits in one stretch, or its length is unknown: such inputs keep the single-filter
// command. With a known frame rate every boundary lies half a frame before a frame's time, so
// each frame belongs to exactly one stretch however its time stamp is rounded. Never more
// than max_stretches stretches (stretches get longer instead), so a header's claim bounds
// neither the plan's memory nor its time; nor past MAX_PLANNED_SECONDS.
QList<ReverseSegment> plan_reverse_segments(const MediaFacts& facts, ReverseStreams streams,
                                            qint64 buffer_bytes = DEFAULT_REVERSE_BUFFER_BYTES,
                                            qsizetype max_stretches = MAX_REVERSE_STRETCHES);

// The stretches of a trimmed input: plan_reverse_segments over the range's length (facts'
// duration the whole input's), moved to start at the range's start; the first stretch starts
// at the range's start and the last ends at its end (open when the range is). Empty when the
// range fits in one stretch, or the input's length is unknown.
QList<ReverseSegment> plan_reverse_segments_in(const MediaFacts& facts, const TrimRange& range,
                                               ReverseStreams streams,
                                               qint64 buffer_bytes = DEFAULT_REVERSE_BUFFER_BYTES,
                                               qsizetype max_stretches = MAX_REVERSE_STRETCHES);

// The command that writes one stretch of input_path, reversed, to output_path (a NUT file with
// lossless H.264 video and 32-bit float PCM audio, both starting at 0).
QStringList build_reverse_segment_command(const QString& ffmpeg, const QString& input_path,
                                          const ReverseSegment& segment, ReverseStreams streams,
                                          const QString& output_path);

// A concat list ("ffconcat version 1.0") that plays the files in the given order. Each file's
// length is stated, so the next file starts exactly where this one's content ends. Names must
// be plain file names beside the list.
struct ConcatEntry {
    QString file_name;
    double seconds = 0.0;
};
QString concat_list_text(const QList<ConcatEntry>& entries);

// The command with every reverse and areverse filter replaced by its pass-through (null,
// anull): the task's command for input that is already reversed. Everything else the builder
// chose for a reversed task (re-encoding filtered audio, for one) stays as it is.
QStringList without_reverse_filters(const QStringList& command);

// The end of the stream's content (largest time stamp plus duration), from ffprobe's
// "pts_time,duration_time" packet lines; 0 when none can be read.
double content_end_seconds(const QString& packet_lines);
