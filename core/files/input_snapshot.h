#pragma once

#include <QString>
#include <QtGlobal>

// What an input file was on disk when its conversion began. The encoder reads the file as it
// goes, so one cut short or still being written meanwhile ends the run early without an error:
// the result would look complete and hold only part of the input.
struct InputSnapshot {
    bool exists = false;
    qint64 size = 0;
    qint64 modified_ns = 0;  // last change of the content, nanoseconds since the epoch
    quint64 device = 0;      // with inode: which file the name leads to
    quint64 inode = 0;

    static InputSnapshot of(const QString& path);
};

// Whether the content of the file the snapshot was taken of changed since. A deleted file or
// one replaced by another under the same name does not count: an encoder that had it open
// reads the old content to its end.
bool changed_in_place(const InputSnapshot& before, const QString& path);
