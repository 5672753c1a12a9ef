#pragma once

#include <QString>

// What stands at a path, judged without opening it (opening a named pipe or a device can
// block or never end).

// Whether anything at all is at path: a file, a folder, a link, even a link whose target is
// gone. A name is free for an output only when nothing is there.
bool entry_exists(const QString& path);

// "" when path names a regular file, directly or through links; otherwise the sentence that
// refuses it as an input (a named pipe, a device, a socket, a folder).
QString non_regular_input_text(const QString& path);

// Why an input that is not there (QFileInfo::exists is false) cannot be converted: usually
// "输入文件不存在", but a file whose name on disk is not valid UTF-8 is there, under bytes no
// text can name, and is told as such.
QString missing_input_text(const QString& path);

// "" when the regular file at path can be opened for reading; otherwise the sentence that
// names the cause and the file (no read permission), said before any tool runs on it.
QString unreadable_input_text(const QString& path);
