#pragma once

#include "core/task/convert_task.h"
#include "core/task/media_facts.h"

#include <QString>
#include <QStringList>
#include <stdexcept>

// A setting the builders cannot read (a resolution width that is not a number, ...).
// convert_single catches it and reports the message as the task's failure.
class SettingError : public std::runtime_error {
public:
    explicit SettingError(const QString& message)
        : std::runtime_error(message.toStdString()), text(message) {}
    QString text;
    QStringList log_lines; // the video builder's diagnostic lines up to the failure
};

// What the audio probe found. probed && codec.isEmpty() means the input has no audio.
struct AudioFacts {
    bool probed = false;
    QString codec;
};

struct VideoCommand {
    QStringList command;         // the tool first, the output path last
    QStringList log_lines;       // the "[DEBUG] ..." lines, in order
    double duration_scale = 1.0; // output length / input length (the presentation-time factor)
};

// Pure command builders: no process is started and nothing is logged.
// facts is what the probe found of the input (MediaFacts{} when it could not be read).
VideoCommand build_video_command(const ConvertTask& task, const QString& ffmpeg,
                                 const QString& input_path, const QString& output_path,
                                 const MediaFacts& facts);
QStringList build_gif_command(const ConvertTask& task, const QString& ffmpeg,
                              const QString& input_path, const QString& output_path,
                              const MediaFacts& facts = {});
QStringList build_audio_command(const ConvertTask& task, const QString& ffmpeg,
                                const QString& input_path, const QString& output_path,
                                const MediaFacts& facts = {});
QStringList build_gif_to_video_command(const ConvertTask& task, const QString& ffmpeg,
                                       const QString& input_path, const QString& output_path,
                                       const MediaFacts& facts = {});
// The shape the three builders above share: their command is a plain argument list.
using CommandListBuilder = QStringList (*)(const ConvertTask& task, const QString& ffmpeg,
                                           const QString& input_path,
                                           const QString& output_path, const MediaFacts& facts);

// Audio tempo a (output speed / input speed) as atempo filters, each within 0.5 to 2.0.
QString atempo_chain(double tempo);

// Log form of a command: arguments joined by spaces, the tool and every file path (the
// argument after each "-i" and the last one) in double quotes.
QString display_command(const QStringList& command);
