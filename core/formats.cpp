/*
 * Sorts paths into video, GIF, audio and supported input by the lower-cased extension of their
 * file name alone, without opening the file.
 */
#include "core/converter_engine.h"

#include <QFileInfo>

QString ConverterEngine::get_format(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A leading dot (".hidden") or a trailing one ("name.") gives no extension.
    if (dot <= 0 || dot == name.size() - 1)
        return {};
    // "Clip.MP4" gives "mp4" and "a.tar.gz" gives "gz"; the format lists are compared with this
    // lower-case text.
    return name.mid(dot + 1).toLower();
}

bool ConverterEngine::is_video(const QString& path) {
    return VIDEO_FORMATS.contains(get_format(path));
}
bool ConverterEngine::is_gif(const QString& path) {
    return get_format(path) == QLatin1String("gif");
}
bool ConverterEngine::is_audio(const QString& path) {
    return AUDIO_FORMATS.contains(get_format(path));
}
bool ConverterEngine::is_supported(const QString& path) {
    return INPUT_FORMATS.contains(get_format(path));
}
