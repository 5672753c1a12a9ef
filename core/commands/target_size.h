#pragma once

#include "core/task/convert_task.h"
#include "core/task/media_facts.h"

#include <QString>
#include <QStringList>
#include <optional>

// 目标大小: the output made to fit a size in MB with two encoder runs at an average bit rate
// worked out from the output's length and the sound's bit rate. Pure functions.
namespace target_size {

// The share of the target the video and sound aim at: container overhead and the encoders'
// misses stay inside the accepted band (-10 % ... +2 %).
constexpr double AIM = 0.96;

// "25M", "25MB", "25", "1.5G", "800K" as megabytes (1 MB = 1000 * 1000 bytes, as the size
// column shows them); nullopt when it is not a positive size.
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
    int audio_kbps = 0;    // 0: no sound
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

// The two runs. The first writes nothing but the rate log at log_prefix (for SVT-AV1, which
// keeps no log here, a run at the rate whose size sets the second's rate, see corrected_kbps).
struct TwoPass {
    QStringList first;
    QStringList second;
};
TwoPass two_pass(const QStringList& command, int video_kbps, const QString& log_prefix);
// The size of the video the first run made, from ffmpeg's closing "video:123kB" line;
// 0 when missing.
qint64 video_bytes_reported(const QString& error_text);
// The second run's rate for an encoder without a rate log: the first run's rate scaled by
// how far its size missed.
int corrected_kbps(int video_kbps, double seconds, qint64 first_run_bytes);

} // namespace target_size
