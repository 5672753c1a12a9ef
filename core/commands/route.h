#pragma once

#include "core/commands/command_builder.h"
#include "core/commands/segmented_reverse.h"
#include "core/task/convert_task.h"
#include "core/task/media_facts.h"
#include "core/task/route_kind.h"

#include <QString>

// The one place that maps a route to its builder: the engine and the command line's dry run
// both come here, so a route cannot be added to one and missed by the other.

// The route of task when its input is input_path.
Route route_for(const ConvertTask& task, const QString& input_path);

// The streams a long reversed input is cut into stretches for on this route.
ReverseStreams reversed_streams(Route route);

// The route's encoder command. Only the video route has log lines and a speed scale; the
// others' commands are plain argument lists. Throws SettingError for a setting it cannot read.
VideoCommand route_command(Route route, const ConvertTask& task, const QString& ffmpeg,
                           const QString& input_path, const QString& output_path,
                           const MediaFacts& facts);

struct RouteCommand {
    Route route = Route::Video;
    VideoCommand built;
};
// route_for and route_command in one step.
RouteCommand build_command(const ConvertTask& task, const QString& ffmpeg,
                           const QString& input_path, const QString& output_path,
                           const MediaFacts& facts);
