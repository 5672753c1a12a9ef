/*
 * The name's last extension alone decides these tests, without opening the file; a path without
 * one fails them all.
 */
#include "core/task/formats.h"

#include <QFileInfo>

QString format_of(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A leading dot (".hidden") or a trailing one ("name.") gives no extension.
    if (dot <= 0 || dot == name.size() - 1)
        return {};
    // The format sets match exactly and hold lower-case names, so "Clip.MP4" has to become "mp4"
    // here.
    return name.mid(dot + 1).toLower();
}

bool is_video_file(const QString& path) {
    return VIDEO_FORMATS.contains(format_of(path));
}
bool is_gif_file(const QString& path) {
    return format_of(path) == QLatin1String("gif");
}
bool is_audio_file(const QString& path) {
    return AUDIO_FORMATS.contains(format_of(path));
}
bool is_supported_file(const QString& path) {
    return INPUT_FORMATS.contains(format_of(path));
}
