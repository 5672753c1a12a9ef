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
    // The runs before it, in order: a loudness measurement, a target size's first pass.
    QList<QStringList> before;
    // The runs as POSIX shell lines, one a line, as marlinto-cli --dry-run prints them.
    QString shell_line() const;
};

// Probes the input (the builders' choices depend on it). Throws SettingError for a setting
// the builders cannot read or the input cannot meet (a range that starts past its end, a
// target size too small). The second
// pass of a loudness normalisation shows loudnorm without the measured values, which only
// the first run finds. The caller checks first that the input is a regular file: a pipe
// would block the probe.
PlannedCommand plan_command(const ConverterEngine& engine, ConvertTask task);
// The same from facts already probed (MediaFacts{} when the probe could not read the input),
// for a caller that probed off its own thread: probes nothing, returns at once.
PlannedCommand plan_command(const ConverterEngine& engine, ConvertTask task,
                            const MediaFacts& facts);
