#pragma once

#include "core/commands/loudness.h"
#include "core/task/convert_task.h"
#include "core/task/media_facts.h"
#include "core/task/route_kind.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The encoder runs a task takes around its route's command: a loudness measurement first, a
// target size's two passes. Pure: the conversion runs them, the dry run shows them.
struct PassPlan {
    QString refusal;             // why the task cannot be done as set; "" when it can
    QStringList measure_command; // the loudness measurement; empty when none
    int video_kbps = 0;          // the target size's video rate; 0 when none
    double seconds = 0.0;        // the output's length
    bool rate_log = true;        // the encoder keeps a first-pass log (all but SVT-AV1)
};

// command is the route's command, duration_scale its output length over the input's.
PassPlan plan_passes(const ConvertTask& task, Route route, const QStringList& command,
                     double duration_scale, const QString& ffmpeg, const QString& input_path,
                     const MediaFacts& facts);

// The runs after the measurement, the output last: the route's command with the loudness
// filter (the measured values; none yet in a dry run), in two passes when a rate is planned.
// video_kbps overrides the plan's rate (SVT-AV1's corrected second pass).
QList<QStringList> encoder_runs(const PassPlan& plan, const ConvertTask& task,
                                const QStringList& command,
                                const std::optional<loudness::Measure>& measure,
                                const MediaFacts& facts, const QString& log_prefix);

// Why a setting does nothing for this route and command ("" when it applies), for the
// window's greyed controls.
QString effort_effect(const QStringList& command);
QString target_size_effect(Route route, const QStringList& command);
QString loudness_effect(Route route, const QStringList& command);
