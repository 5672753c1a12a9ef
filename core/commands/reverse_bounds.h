#pragma once

#include "core/task/media_facts.h"

#include <QtGlobal>

// A header can claim any length, rate or size; reversing in stretches must not do work or
// hold memory in proportion to such a claim. These bounds come from what can be checked: the
// input file's size and the end of the content its packets really reach. Pure.

// The most stretches any plan has, whatever the input: the plan's memory and the planner's
// time stay bounded (a longer input gets longer stretches, not more of them).
constexpr qsizetype MAX_REVERSE_STRETCHES = 100000;
// The least of the input file a stretch with content takes. Far below what a real stretch
// holds (a buffer's worth of decoded frames), far above the bytes of an empty one.
constexpr qint64 MIN_FILE_BYTES_PER_STRETCH = 1024;
// No plan reaches past this many seconds (about three years): its time stamps stay far
// inside what a microsecond count and ffmpeg's options can hold.
constexpr double MAX_PLANNED_SECONDS = 1e8;

// The most stretches a file of file_bytes can fill; below 2 (a tiny or unreadable file) the
// input is reversed in one run.
qsizetype stretch_limit(qint64 file_bytes);

// The facts to plan stretches from: the header's duration, cut to content_end (the end of the
// content its packets reach, in seconds) when that is shorter or the header's is no number.
// A content_end of 0 or less (none measured) leaves the facts as they are.
MediaFacts facts_within_content(const MediaFacts& facts, double content_end);
