#pragma once

#include <QFileInfo>
#include <QString>

// A file path as the encoder must receive it. A relative path such as "-x" or "pipe:" would
// be read by ffmpeg as an option or a protocol, so relative paths are made absolute; absolute
// paths pass unchanged.
inline QString encoder_file_path(const QString& path) {
    const QFileInfo info(path);
    return info.isAbsolute() ? path : info.absoluteFilePath();
}
