/*
 * Chooses the builder for a conversion and finishes the command it returns. build_command takes
 * the route from the input's format and the task's output format, then route_command calls that
 * route's builder, cuts the range of an input of unknown length, and adds the metadata option. The
 * later steps edit a finished argument list, so they depend on its order, with the output path at
 * the end.
 */
#include "core/commands/route.h"

#include "core/commands/effort.h"
#include "core/commands/range_cut.h"
#include "core/task/formats.h"

Route route_for(const ConvertTask& task, const QString& input_path) {
    return route_of(format_of(input_path), task.output_format);
}

ReverseStreams reversed_streams(Route route) {
    switch (route) {
    case Route::ToAudio:
        return {false, true};
    case Route::ToGif:
    case Route::GifToVideo:
        return {true, false};
    // Video shares the return after the switch, so a value outside the listed routes gets both
    // streams too.
    case Route::Video:
        break;
    }
    return {true, true};
}

namespace {

VideoCommand routed_command(Route route, const ConvertTask& task, const QString& ffmpeg,
                            const QString& input_path, const QString& output_path,
                            const MediaFacts& facts) {
    switch (route) {
    case Route::GifToVideo:
        return {effort::with_effort(
                    build_gif_to_video_command(task, ffmpeg, input_path, output_path, facts),
                    task.effort),
                {},
                1.0};
    // The effort setting is not applied to a GIF or audio command.
    case Route::ToGif:
        return {build_gif_command(task, ffmpeg, input_path, output_path, facts), {}, 1.0};
    case Route::ToAudio:
        return {build_audio_command(task, ffmpeg, input_path, output_path, facts), {}, 1.0};
    case Route::Video:
        break;
    }
    VideoCommand built = build_video_command(task, ffmpeg, input_path, output_path, facts);
    built.command = effort::with_effort(built.command, task.effort);
    return built;
}

} // namespace

VideoCommand route_command(Route route, const ConvertTask& task, const QString& ffmpeg,
                           const QString& input_path, const QString& output_path,
                           const MediaFacts& facts) {
    VideoCommand built = routed_command(route, task, ffmpeg, input_path, output_path, facts);
    if (range_cut::while_decoding(task.trim, facts))
        built.command = range_cut::cut(built.command, task.trim);
    // ffmpeg copies the global metadata by itself but drops the creation time; the explicit
    // map keeps it. The output path stays last.
    if (task.keep_dates && !built.command.isEmpty()) {
        // Both inserts use this one index, so the value goes in first and the option then pushes
        // it right: -map_metadata 0 output. An empty command is skipped because its index would be
        // -1.
        const auto at = built.command.size() - 1;
        built.command.insert(at, QStringLiteral("0"));
        built.command.insert(at, QStringLiteral("-map_metadata"));
    }
    return built;
}

RouteCommand build_command(const ConvertTask& task, const QString& ffmpeg,
                           const QString& input_path, const QString& output_path,
                           const MediaFacts& facts) {
    const Route route = route_for(task, input_path);
    return {route, route_command(route, task, ffmpeg, input_path, output_path, facts)};
}
