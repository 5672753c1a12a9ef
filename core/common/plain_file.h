#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Files a user may be handed or point the program at (presets, their imports and exports):
// read and written only as regular files, so a named pipe cannot hang the program, and a
// device, a folder or a link is never replaced through.
namespace plain_file {

// The bytes of the regular file at path; nullopt with the Chinese reason in error when it is
// not a regular file (checked on the opened file, which never waits on a pipe), cannot be
// read, or holds more than max_bytes.
std::optional<QByteArray> read(const QString& path, qint64 max_bytes, QString* error);

// Writes bytes at path by way of a temporary file in the same folder and a rename, so a failed
// write (a full disk) leaves what stood there as it was. Refuses a path where anything but a
// regular file stands, a link to one included. "" or the Chinese reason.
QString write(const QString& path, const QByteArray& bytes);

} // namespace plain_file
