/*
 * Picks a route from two lower-case extensions, the first matching test winning.
 */
#include "core/task/route_kind.h"

#include "core/task/formats.h"

Route route_of(const QString& input_format, const QString& output_format) {
    // A gif to gif task fails this test, since VIDEO_FORMATS lacks "gif", and becomes ToGif.
    if (input_format == QLatin1String("gif") && VIDEO_FORMATS.contains(output_format))
        return Route::GifToVideo;
    if (output_format == QLatin1String("gif"))
        return Route::ToGif;
    if (AUDIO_FORMATS.contains(output_format))
        return Route::ToAudio;
    return Route::Video;
}
