#pragma once

#include "core/task/convert_task.h"
#include "core/task/media_facts.h"
#include "core/task/route_kind.h"

#include <QHash>
#include <QString>
#include <initializer_list>

// What a task asks for that cannot be done, checked before any encoder starts. Each function
// returns the Chinese message shown to the user, or "" when the choice can be converted.

// The speed text: the window's own items or "Nx" with N a positive number in range.
QString speed_refusal(const QString& speed_change);
// A video / audio codec choice (the window's texts: "H.265", "Opus", ...) that the output
// container cannot hold. "保持原编码" and "copy" are never refused.
QString video_codec_refusal(const QString& output_format, const QString& video_codec);
QString audio_codec_refusal(const QString& output_format, const QString& audio_codec);
// The choice a codec list falls back to when the chosen one does not fit the container.
QString default_video_codec_choice(const QString& output_format);
QString default_audio_codec_choice(const QString& output_format);
// The first refusal of the task as a whole, or "".
QString task_refusal(const ConvertTask& task);

// What an input the probe read lacks for the route: a picture for video and GIF outputs, a
// sound for audio outputs. The Chinese reason, or "" when nothing is missing or the probe
// could not read the file (the encoder then tells why). The window and the command line both
// meet it as the task's failure, before any encoder starts.
QString stream_refusal(Route route, const MediaFacts& facts);

// What an input the probe read cannot give a stream copy ("直接复制") on the route: a
// stream codec the output container does not hold (H.265 into FLV, VP8 into MP4, PCM into
// MP4, ...), by the same container table as the codec refusals. The Chinese reason, or "".
// "" too when nothing is copied or the probe could not read the file.
QString copy_refusal(Route route, const ConvertTask& task, const MediaFacts& facts);

// Sound the speed change cannot stretch: the tempo filter gives nothing for less than about
// 32 ms of input, so the result would have no sound. The Chinese reason, or "" (also when the
// probe could not read the file, nothing is stretched or the sound is copied).
QString short_sound_refusal(Route route, const ConvertTask& task, const MediaFacts& facts);

// A subtitle chosen to be burned (烧录字幕) that this input has not: a number past its
// subtitles, a language it has not (nor its file beside it), a missing file. The Chinese
// reason naming what is missing, or "" (also where the route burns nothing).
QString burn_refusal(Route route, const ConvertTask& task, const QString& input_path,
                     const MediaFacts& facts);

// Whether the route copies the input's video / audio stream as it is. Reversing and speed
// changes need both streams decoded: a copied stream leaves them out.
bool copies_video(Route route, const ConvertTask& task);
bool copies_audio(Route route, const ConvertTask& task);
bool reverses(Route route, const ConvertTask& task);
// Whether the route crops the picture (裁剪 chosen, a picture decoded), and why the typed
// rectangle cannot crop this input's picture (crop.h's frame_refusal), or "".
bool crops(Route route, const ConvertTask& task);
QString crop_refusal(Route route, const ConvertTask& task, const MediaFacts& facts);

// For each setting the window shows, by its key (the ConvertTask field, as the setting
// registry names it): "" when it changes the output on this route with these choices,
// otherwise the Chinese reason it has no effect (shown as the control's tooltip while the
// window disables it). A setting without a rule here always takes effect.
class SettingEffects {
public:
    QString of(const QString& key) const { return reasons_.value(key); }
    void set(const QString& key, const QString& reason) { reasons_.insert(key, reason); }
    // Each key given the same reason.
    void set(std::initializer_list<const char*> keys, const QString& reason) {
        for (const char* key : keys)
            set(QString::fromLatin1(key), reason);
    }

private:
    QHash<QString, QString> reasons_;
};
SettingEffects setting_effects(Route route, const ConvertTask& task);
