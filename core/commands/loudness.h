#pragma once

#include "core/task/convert_task.h"
#include "core/task/media_facts.h"

#include <QString>
#include <QStringList>
#include <optional>

// 音量标准化 to EBU R128: a first run measures the sound with loudnorm, the second applies it
// as one linear gain with a true-peak limit, from the measured values. Pure functions.
namespace loudness {

constexpr double TRUE_PEAK = -1.5; // dBTP ceiling
constexpr double RANGE = 11.0;     // LU; wide enough that loudnorm keeps its linear mode

// What loudnorm's first run printed (print_format=json), in LUFS / dBTP / LU.
struct Measure {
    double input_i = 0.0;
    double input_tp = 0.0;
    double input_lra = 0.0;
    double input_thresh = 0.0;
    double target_offset = 0.0;
};

// The measured values from the encoder's error text: the last JSON object there holding
// them all. nullopt when it is missing, cut off, or a value is not a finite number (silence
// measures as "-inf").
std::optional<Measure> parse_measure(const QString& error_text);

// The filter that measures the sound: what the task applies before it (the volume), then
// loudnorm printing its JSON.
QString measure_filter(const ConvertTask& task);
// The first run: decodes the sound only (of the task's range) and writes nothing. facts are
// the input's: a range on an input of unknown length is cut while decoding (range_cut.h).
QStringList measure_command(const ConvertTask& task, const QString& ffmpeg,
                            const QString& input_path, const MediaFacts& facts);
// The second run's filter: loudnorm with the measured values, linear, then back to the
// sample rate (loudnorm works at 192 kHz). aformat, as an aresample there fails on a stream
// whose channel layout is only known from its second frame. Without a measure, loudnorm's
// own one-run mode (what a dry run shows, as the values come from the first run).
QString apply_filter(int target_lufs, const std::optional<Measure>& measure, int sample_rate);

// loudnorm keeps its linear mode (one gain for the whole file) only when the measured values
// lie within its ranges, the loudness range within RANGE and the peak, raised by the gain,
// under TRUE_PEAK. Otherwise it refuses the values (a float file over 0 dBFS measures above
// 0 LUFS) and the run fails, or it falls back to its dynamic mode, whose three-second window
// can leave a short file quieter than it was (a quiet tone with full-scale clicks: -27 LUFS in,
// -38 out for -16). Then the second run is a plain gain instead: the gain the target wants, or
// the most the peak allows when that is less (never below 0 dB when the target is louder than
// the input; a lowering never raises a peak). nullopt when loudnorm stays linear.
struct PlainGain {
    double gain_db = 0.0;   // what is applied
    double wanted_db = 0.0; // what the target asked for
    bool limited() const { return gain_db < wanted_db; }
};
std::optional<PlainGain> plain_gain(int target_lufs, const Measure& measure);
// command with filter placed last in its audio filters (-af or the [aout] branch of
// -filter_complex), or a new -af before the output.
QStringList with_filter(QStringList command, const QString& filter);
// The rate the second run's audio ends at: the command's -ar, else the input's, else 48000.
int output_sample_rate(const QStringList& command, const MediaFacts& facts);

} // namespace loudness
