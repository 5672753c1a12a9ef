#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

// The media files of a folder, as adding a folder lists them: regular files whose extension
// is one of the input formats, in name order. With recursive, each subfolder's files follow,
// subfolders in name order, depth first; links to folders are not followed (they could lead
// out of the folder given), and a folder reached twice is listed once. Paths are the folder's path joined with the names. Named pipes, devices and sockets
// with a media name are left out (reading one blocks or never ends); skipped, when given,
// counts them.
// With output_format, the files that format can be made from (sound files too for an audio
// output); without, the input formats.
QStringList media_files_in_folder(const QString& folder, bool recursive = false,
                                  int* skipped = nullptr, const QString& output_format = {});

// The extensions a scan for output_format looks for, sorted ("" : the input formats).
QStringList scanned_extensions(const QString& output_format = {});
// The line that says a folder held none of them: what was looked for.
QString nothing_found_text(const QString& folders, const QString& output_format);

// The line that tells how many such entries a scan left out and why.
QString skipped_entries_text(int skipped);

// Whether a file name's extension is one of the input formats, following the platform's
// file-name rules: case-insensitive on Windows and macOS, exact elsewhere.
bool has_media_extension(const QString& file_name);
bool has_media_extension(const QString& file_name, const QSet<QString>& extensions);
