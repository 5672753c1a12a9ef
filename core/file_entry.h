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
