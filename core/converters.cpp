#include "core/converter_engine.h"
#include "core/engine_log.h"
#include "core/media_path.h"

// The four conversions: build the command (pure, see the builders), log it on the diagnostic
// channel and run it. A SettingError from a builder propagates to convert_single, which
// reports it as the task's failure.

std::pair<bool, QString> ConverterEngine::_convert_video(const ConvertTask& task,
                                                         const QString& input_path,
                                                         const QString& output_path,
                                                         int task_id) {
    // The probe gets the same absolute form as the encoder, so "-x" is never an option.
    const AudioFacts audio = _probe_input_audio(encoder_file_path(input_path));
    VideoCommand built;
    try {
        built = build_video_command(task, ffmpeg_cmd_, input_path, output_path, audio);
    } catch (const SettingError& error) {
        for (const QString& line : error.log_lines)
            qCInfo(lcEngine).noquote() << line;
        throw;
    }
    for (const QString& line : built.log_lines)
        qCInfo(lcEngine).noquote() << line;
    qCInfo(lcEngine).noquote() << QStringLiteral("[DEBUG] 生成的FFmpeg命令: ") +
                                      display_command(built.command);
    return _execute(built.command, output_path, task_id, built.duration_scale);
}

std::pair<bool, QString> ConverterEngine::_convert_to_gif(const ConvertTask& task,
                                                          const QString& input_path,
                                                          const QString& output_path,
                                                          int task_id) {
    return _execute(build_gif_command(task, ffmpeg_cmd_, input_path, output_path), output_path,
                    task_id);
}

std::pair<bool, QString> ConverterEngine::_convert_to_audio(const ConvertTask& task,
                                                            const QString& input_path,
                                                            const QString& output_path,
                                                            int task_id) {
    return _execute(build_audio_command(task, ffmpeg_cmd_, input_path, output_path), output_path,
                    task_id);
}

std::pair<bool, QString> ConverterEngine::_convert_gif_to_video(const ConvertTask& task,
                                                                const QString& input_path,
                                                                const QString& output_path,
                                                                int task_id) {
    return _execute(build_gif_to_video_command(task, ffmpeg_cmd_, input_path, output_path),
                    output_path, task_id);
}
