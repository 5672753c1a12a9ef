/*
 * Maps a mode's name to the formats it offers and the route the engine takes. Both lookups test
 * for the special modes and let other names fall through to the video answer, so a caller that
 * must refuse an unknown name checks it against all() first.
 */
#include "core/choices/modes.h"

#include "core/task/formats.h"

#include <algorithm>

namespace {

QStringList favourite_first(const QString& first, const QSet<QString>& formats) {
    QStringList rest;
    // The set has no order of its own, hence the sort below; first is left out here because it is
    // put in front.
    for (const QString& format : formats)
        if (format != first)
            rest << format;
    std::sort(rest.begin(), rest.end());
    return QStringList{first} + rest;
}

} // namespace

namespace mode {

const QStringList& all() {
    static const QStringList modes{VIDEO_TO_VIDEO, VIDEO_TO_GIF, VIDEO_TO_AUDIO, GIF_TO_VIDEO};
    return modes;
}

QStringList formats(const QString& mode) {
    if (mode == VIDEO_TO_GIF)
        return {QStringLiteral("gif")};
    if (mode == VIDEO_TO_AUDIO)
        return favourite_first(QStringLiteral("mp3"), AUDIO_FORMATS);
    return favourite_first(QStringLiteral("mp4"), VIDEO_FORMATS);
}

Route route(const QString& mode) {
    if (mode == VIDEO_TO_GIF)
        return Route::ToGif;
    if (mode == VIDEO_TO_AUDIO)
        return Route::ToAudio;
    if (mode == GIF_TO_VIDEO)
        return Route::GifToVideo;
    return Route::Video;
}

} // namespace mode
