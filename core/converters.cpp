#include "core/converter_engine.h"
#include "core/engine_log.h"
#include "core/media_path.h"

// A route's conversion: build the command (pure, see route.h), log it on the diagnostic
// channel and run it. A SettingError from a builder propagates to convert_single, which
// reports it as the task's failure.

std::pair<bool, QString> ConverterEngine::_convert_route(Route route, const ConvertTask& task,
                                                         const QString& input_path,
                                                         const QString& output_path, int task_id,
                                                         const MediaFacts* known) {
    // The caller's probe, or a new one of the input in the absolute form the encoder gets, so
    // that "-x" is never read as an option.
    const MediaFacts facts = known ? *known : _probe_media(encoder_file_path(input_path));
    const QString ffmpeg = ffmpeg_cmd_;
    const auto build = [route, ffmpeg](const ConvertTask& t, const QString& in, const QString& out,
                                       const MediaFacts& f) {
        return route_command(route, t, ffmpeg, in, out, f);
    };
    if (auto reversed = _reverse_in_segments(task, input_path, output_path, task_id, facts,
                                             reversed_streams(route), build))
        return *reversed;
    VideoCommand built;
    try {
        built = build(task, input_path, output_path, facts);
    } catch (const SettingError& error) {
        for (const QString& line : error.log_lines)
            qCInfo(lcEngine).noquote() << line;
        throw;
    }
    for (const QString& line : built.log_lines)
        qCInfo(lcEngine).noquote() << line;
    // The video route's choices depend on the probe, so its log shows the command it chose.
    if (route == Route::Video)
        qCInfo(lcEngine).noquote() << QStringLiteral("[DEBUG] 生成的FFmpeg命令: ") +
                                          display_command(built.command);
    return _execute(built.command, output_path, task_id, built.duration_scale,
                    facts.probed ? facts.duration : 0.0);
}
