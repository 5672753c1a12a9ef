#pragma once

#include "core/task/convert_task.h"
#include "core/task/media_facts.h"

#include <QString>
#include <QStringList>
#include <optional>

// 目标大小: a ceiling on the output's size in MB, as an upload limit is. The output is first
// encoded at the chosen quality; when that is larger than the target, it is encoded again in
// two runs at an average bit rate worked out from the output's length and what the first
// result's sound and container weighed. Pure functions.
namespace target_size {

// The share of the target the runs at its rate aim at: the encoders' misses stay inside the
// accepted band (-10 % ... +2 %).
constexpr double AIM = 0.96;
// The band a result at the target's rate lands in, as shares of the target.
constexpr double LEAST_SHARE = 0.90;
constexpr double MOST_SHARE = 1.02;
bool within_band(qint64 bytes, double target_mb);
// Which of two results for the target to keep: one within the band (both: the nearer the aim),
// else one not over the band (both: the larger), else the smaller. True for the second.
bool second_is_better(qint64 first, qint64 second, double target_mb);

// "25M", "25MB", "25", "1.5G", "800K" as megabytes (1 MB = 1000 * 1000 bytes); nullopt when
// it is not a positive size.
std::optional<double> parse_megabytes(const QString& text);

// Whether the video encoder (a "-c:v" value) can aim at an average bit rate in two runs.
bool has_two_pass(const QString& encoder);

// The least picture a target may leave: bits per pixel per frame, below which the picture
// falls apart into blocks (H.264 0.03; H.265, VP9 and AV1 compress better, 0.02).
double floor_bits_per_pixel(const QString& encoder);

// What the output will hold, for the bit-rate sum.
struct Output {
    double seconds = 0.0;  // of the range, after the speed change
    int width = 0;
    int height = 0;
    double frame_rate = 0.0;
    // The sound's rate, 0 without sound; once a run has shown it, all that is not the
    // picture (sound, container, other tracks).
    int audio_kbps = 0;
};

// What the picture gets of the target, or why the target cannot be met.
struct Budget {
    int video_kbps = 0;
    bool capped = false;      // the target left more than most_kbps: the output will be smaller
    QString refusal;          // "" when the target can be met
    double smallest_mb = 0.0; // the smallest target the floor allows, rounded up to 0.1 MB
};
Budget budget(double target_mb, const Output& output, const QString& encoder);
// The most a picture of this size and rate is given (1 bit per pixel per frame), within what
// the encoder takes (SVT-AV1: 100,000 kbps).
constexpr double CEILING_BITS_PER_PIXEL = 1.0;
double most_kbps(const QString& encoder, const Output& output);

// The sound's bit rate the command gives its output: its -b:a, the PCM rate, 0 without
// sound; -1 when it cannot be known beforehand (kept, FLAC, Vorbis quality).
int audio_kbps(const QStringList& command, const MediaFacts& facts);
// The picture the command writes: the task's chosen size fitted to the input's, else the
// input's own; its frame rate: the chosen one, else the input's (25 when unknown).
Output output_of(const ConvertTask& task, const MediaFacts& facts, double duration_scale);

// The run at the chosen quality a target tries first: the route's command, writing the output.
// x264 and x265 write their rate log in it too, so that it is the first of the two passes
// when its result is too large (x264 with its full settings rather than its fast first pass,
// so that a result kept is the one the quality alone gives).
QStringList quality_run(const QStringList& command, const QString& log_prefix);
// Whether quality_run writes the rate log the second pass reads.
bool quality_run_logs(const QString& encoder);

// What a run showed the rest of the file (sound, container, other tracks) to weigh, as the
// rate budget() takes for it: its bytes over the output's length, rounded up.
int rest_kbps(qint64 rest_bytes, double seconds);

// The two runs. The first writes nothing but the rate log at log_prefix (for SVT-AV1, which
// keeps no log here, a run at the rate whose size sets the second's rate, see corrected_kbps).
struct TwoPass {
    QStringList first;
    QStringList second;
};
TwoPass two_pass(const QStringList& command, int video_kbps, const QString& log_prefix);
// The size of the video a run made, from ffmpeg's closing "video:123kB" line (rounded to
// 1024 bytes); 0 when missing.
qint64 video_bytes_reported(const QString& error_text);
// The size of all but the picture a run made (sound, subtitles, other streams), from the same
// line; -1 when missing.
qint64 other_bytes_reported(const QString& error_text);
// The next run's rate when a run at video_kbps missed: that rate scaled by how far the
// picture's size missed (the second run of an encoder without a rate log; a pass run again).
int corrected_kbps(int video_kbps, double seconds, qint64 first_run_bytes);
// rate scaled as corrected_kbps scales a run at asked_kbps that made reached_bytes.
int scaled_by_miss(int rate, int asked_kbps, double seconds, qint64 reached_bytes);

} // namespace target_size
