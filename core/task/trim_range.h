#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The part of an input a task converts, in seconds of the input (before any speed change or
// reverse). Plain data on the task: the command builders turn it into encoder options.
struct TrimRange {
    double start = 0.0;          // 0: from the beginning
    std::optional<double> end;   // none: to the end

    bool whole() const { return start <= 0.0 && !end; }
    friend bool operator==(const TrimRange&, const TrimRange&) = default;
};

namespace trim {

// A time as typed: seconds ("12.5") or [HH:]MM:SS[.mmm] ("01:02.5", "1:00:00"). nullopt for
// empty text; throws nothing: a text it cannot read sets *error to the reason and gives
// nullopt too.
std::optional<double> parse_time(const QString& text, QString* error);

// Both texts as a range; "" in *error when they make one, else the reason (either text
// unreadable, or the end not after the start).
TrimRange parse_range(const QString& start, const QString& end, QString* error);

// 72.5 -> "01:12.5", 3600 -> "1:00:00": what parse_time reads back to the same value (to the
// millisecond).
QString time_text(double seconds);
// The range as the rows, the summary and the dry run show it: "00:10 – 00:20", "00:10 – 结尾".
QString range_text(const TrimRange& range);

// "" when the range can be cut, else why not (the end not after the start).
QString range_refusal(const TrimRange& range);
// "" when the range lies within an input of input_seconds, else why not: the start at or past
// the end and, when end_too, the end past it. Unknown lengths (<= 0) refuse nothing.
QString outside_refusal(const TrimRange& range, double input_seconds, bool end_too);

// How many seconds of the input the range keeps; 0 when that is unknown (no length and no end).
double kept_seconds(const TrimRange& range, double input_seconds);

// The input options that cut the range before "-i": "-ss S -t D" (either left out when not
// needed). Re-encoded, ffmpeg decodes from the keyframe before S and drops what lies before
// it, so the cut falls on the frame.
QStringList input_options(const TrimRange& range);

} // namespace trim
