#pragma once

#include "core/commands/loudness.h"
#include "core/commands/target_size.h"
#include "core/task/convert_task.h"
#include "core/task/media_facts.h"
#include "core/task/route_kind.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The encoder runs a task takes around its route's command: a loudness measurement first, a
// target size's run at the quality and its two passes. Pure: the conversion runs them, the
// dry run shows them.
struct PassPlan {
    QString refusal;             // why the task cannot be done as set; "" when it can
    QStringList measure_command; // the loudness measurement; empty when none
    int video_kbps = 0;          // the target size's video rate; 0 when none
    double seconds = 0.0;        // the output's length
    bool rate_log = true;        // the encoder keeps a first-pass log (all but SVT-AV1)
    double target_mb = 0.0;      // the target size; 0 when none
    QString video_encoder;       // the target's: its floor and ceiling
    target_size::Output output;  // what the rate was worked out from
    bool capped = false;         // the target leaves the picture more than it can use
    // x264, x265: the quality run's rate log serves the second pass; false once that run was
    // stopped early, when a first pass of their own comes before it.
    bool quality_log = true;
    // The target in bytes: a result of the quality run this size or smaller is kept.
    qint64 target_bytes() const { return qint64(target_mb * 1e6); }
};

// command is the route's command, duration_scale its output length over the input's.
PassPlan plan_passes(const ConvertTask& task, Route route, const QStringList& command,
                     double duration_scale, const QString& ffmpeg, const QString& input_path,
                     const MediaFacts& facts);

// The runs after the measurement, the output last: the route's command with the loudness
// filter (the measured values; none yet in a dry run). With a target size: the run at the
// chosen quality first (target_size::quality_run, its result kept when it fits), then the
// runs at the plan's rate, which only go when it does not: the second pass alone when the
// quality run wrote the rate log (x264, x265; see quality_log), else both. The conversion
// sets the plan's rate from what a run showed before it takes the passes (and for SVT-AV1
// once more from its first pass).
QList<QStringList> encoder_runs(const PassPlan& plan, const ConvertTask& task,
                                const QStringList& command,
                                const std::optional<loudness::Measure>& measure,
                                const MediaFacts& facts, const QString& log_prefix);

// The plan once a run showed what all but the picture weighs (rest_bytes: the sound, which
// may take far less than its nominal rate, the container, other tracks): the picture's rate
// is the target less that rest, within the floor and the ceiling, or the refusal when the
// rest leaves it less than the floor.
PassPlan plan_with_rest(PassPlan plan, qint64 rest_bytes);

// Why a setting does nothing for this route and command ("" when it applies), for the
// window's greyed controls.
QString effort_effect(const QStringList& command);
QString target_size_effect(Route route, const QStringList& command);
QString loudness_effect(Route route, const QStringList& command);
