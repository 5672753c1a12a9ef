#pragma once

#include "core/task/convert_task.h"
#include "core/task/media_facts.h"
#include "core/task/route_kind.h"

#include <QString>
#include <functional>

// 去隔行 自动 on an input whose probe does not say it is interlaced: idet over a short sample
// (picture::interlace_check_command) before the command is built, so the builder, which
// takes the facts, deinterlaces what the check found interlaced. Runs only when the task
// needs it (picture::needs_interlace_check); otherwise the facts come back as they are.
namespace interlace {

// At most this long; a check that does not end in time leaves the field order unknown.
inline constexpr int CHECK_LIMIT_MS = 60000;

// The facts with the field order the check found ("tt", "bb" or "progressive"), or as they
// were when the check was not needed, failed or was stopped (stop_early, checked every 100 ms).
MediaFacts with_checked_fields(const QString& ffmpeg, Route route, const ConvertTask& task,
                               const QString& input_path, MediaFacts facts,
                               const std::function<bool()>& stop_early = {});

} // namespace interlace
