/*
 * Decides which route a conversion takes from its two formats, and collects the reasons a task is
 * refused, where an empty string means accepted.
 */
#include "core/task_check.h"

#include "core/choice_texts.h"
#include "core/formats.h"

// Placeholder rules until the container table lands: nothing is refused.

QString speed_refusal(const QString&) { return {}; }
QString video_codec_refusal(const QString&, const QString&) { return {}; }
QString audio_codec_refusal(const QString&, const QString&) { return {}; }
QString default_video_codec_choice(const QString&) { return choice::KEEP_CODEC; }
QString default_audio_codec_choice(const QString&) { return choice::KEEP_CODEC; }

// All three checks run before the loop starts; their order in the list decides which message the
// user sees: speed, then video codec, then audio codec.
QString task_refusal(const ConvertTask& task) {
    for (const QString& reason : {speed_refusal(task.speed_change),
                                  video_codec_refusal(task.output_format, task.video_codec),
                                  audio_codec_refusal(task.output_format, task.audio_codec)})
        if (!reason.isEmpty())
            return reason;
    return {};
}

// The order matters: GIF input counts only for a video output, so GIF to GIF is ToGif. Unlisted
// formats end as Video.
Route route_of(const QString& input_format, const QString& output_format) {
    if (input_format == QLatin1String("gif") && VIDEO_FORMATS.contains(output_format))
        return Route::GifToVideo;
    if (output_format == QLatin1String("gif"))
        return Route::ToGif;
    if (AUDIO_FORMATS.contains(output_format))
        return Route::ToAudio;
    return Route::Video;
}

SettingEffects setting_effects(Route, const ConvertTask&) { return {}; }
