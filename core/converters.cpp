#include "core/converter_engine.h"
#include "core/engine_log.h"
#include "core/media_path.h"

// The four conversions: build the command (pure, see the builders), log it on the diagnostic
// channel and run it. A SettingError from a builder propagates to convert_single, which
// reports it as the task's failure.

namespace {
// The caller's probe, or a new one of the input in the absolute form the encoder gets, so
// that "-x" is never read as an option.
MediaFacts facts_of(const ConverterEngine& engine, const QString& input_path,
                    const MediaFacts* known) {
    return known ? *known : engine._probe_media(encoder_file_path(input_path));
}

// A builder whose command needs no log lines nor speed scale, as a route for the stretches.
ConverterEngine::RouteBuilder route_of(const QString& ffmpeg, CommandListBuilder build) {
    return [ffmpeg, build](const ConvertTask& task, const QString& in, const QString& out,
                           const MediaFacts& facts) {
        return VideoCommand{build(task, ffmpeg, in, out, facts), {}, 1.0};
    };
}
} // namespace

std::pair<bool, QString> ConverterEngine::_convert_video(const ConvertTask& task,
                                                         const QString& input_path,
                                                         const QString& output_path, int task_id,
                                                         const MediaFacts* known) {
    const MediaFacts facts = facts_of(*this, input_path, known);
    if (auto reversed =
            _reverse_in_segments(task, input_path, output_path, task_id, facts, {true, true},
                                 [this](const ConvertTask& t, const QString& in, const QString& out,
                                        const MediaFacts& f) {
                                     return build_video_command(t, ffmpeg_cmd_, in, out, f);
                                 }))
        return *reversed;
    VideoCommand built;
    try {
        built = build_video_command(task, ffmpeg_cmd_, input_path, output_path, facts);
    } catch (const SettingError& error) {
        for (const QString& line : error.log_lines)
            qCInfo(lcEngine).noquote() << line;
        throw;
    }
    for (const QString& line : built.log_lines)
        qCInfo(lcEngine).noquote() << line;
    qCInfo(lcEngine).noquote() << QStringLiteral("[DEBUG] 生成的FFmpeg命令: ") +
                                      display_command(built.command);
    return _execute(built.command, output_path, task_id, built.duration_scale,
                    facts.probed ? facts.duration : 0.0);
}

std::pair<bool, QString> ConverterEngine::_convert_with(const ConvertTask& task,
                                                        const QString& input_path,
                                                        const QString& output_path, int task_id,
                                                        const MediaFacts* known,
                                                        ReverseStreams streams,
                                                        CommandListBuilder build) {
    const MediaFacts facts = facts_of(*this, input_path, known);
    if (auto reversed = _reverse_in_segments(task, input_path, output_path, task_id, facts,
                                             streams, route_of(ffmpeg_cmd_, build)))
        return *reversed;
    return _execute(build(task, ffmpeg_cmd_, input_path, output_path, facts), output_path,
                    task_id, 1.0, facts.probed ? facts.duration : 0.0);
}

std::pair<bool, QString> ConverterEngine::_convert_to_gif(const ConvertTask& task,
                                                          const QString& input_path,
                                                          const QString& output_path, int task_id,
                                                          const MediaFacts* known) {
    return _convert_with(task, input_path, output_path, task_id, known, {true, false},
                         &build_gif_command);
}

std::pair<bool, QString> ConverterEngine::_convert_to_audio(const ConvertTask& task,
                                                            const QString& input_path,
                                                            const QString& output_path,
                                                            int task_id, const MediaFacts* known) {
    return _convert_with(task, input_path, output_path, task_id, known, {false, true},
                         &build_audio_command);
}

std::pair<bool, QString> ConverterEngine::_convert_gif_to_video(const ConvertTask& task,
                                                                const QString& input_path,
                                                                const QString& output_path,
                                                                int task_id,
                                                                const MediaFacts* known) {
    return _convert_with(task, input_path, output_path, task_id, known, {true, false},
                         &build_gif_to_video_command);
}
