#pragma once

#include "core/task/convert_task.h"
#include "core/task/media_facts.h"

#include <QString>
#include <QStringList>

class ConverterEngine;

// What converting one file would run now: the encoder command from the same builders a
// conversion uses, for the name the output would get at this moment.
struct PlannedCommand {
    QString output_path;
    QStringList command;
    // Why the conversion would refuse to copy this input's streams (see copy_refusal), or "".
    QString refusal;
    // The runs before it, in order: a loudness measurement, a target size's run at the chosen
    // quality (writing the output) and, for encoders whose quality run writes no rate log,
    // the first pass.
    QList<QStringList> before;
    // Where the runs at a target's rate begin (an index into before, before.size() when only
    // command is one): they go only when the quality run's result is larger than the target.
    // -1 without a target.
    qsizetype larger_than_target_from = -1;
    double target_mb = 0.0;
    // before starts with the interlace check of 去隔行 自动 (facts given without it).
    bool interlace_checked_first = false;
    // The runs as POSIX shell lines, one a line, as marlinto-cli --dry-run prints them; a
    // comment line before the runs that go only when the quality run's result is too large.
    QString shell_line() const;
};

// Probes the input (the builders' choices depend on it) and, for 自动去黑边, samples its
// picture (crop_detection.h). Throws SettingError for a setting
// the builders cannot read or the input cannot meet (a range that starts past its end, a
// target size too small). The second
// pass of a loudness normalisation shows loudnorm without the measured values, which only
// the first run finds. The caller checks first that the input is a regular file: a pipe
// would block the probe.
PlannedCommand plan_command(const ConverterEngine& engine, ConvertTask task);
// The same from facts already probed (MediaFacts{} when the probe could not read the input),
// for a caller that probed off its own thread: probes nothing, returns at once; 自动去黑边
// is left out (the caller decides the rectangle first, crop::with_area).
PlannedCommand plan_command(const ConverterEngine& engine, ConvertTask task,
                            const MediaFacts& facts);
