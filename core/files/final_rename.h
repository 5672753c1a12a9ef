#pragma once

#include <QString>
#include <functional>

// The last step of a conversion: the finished partial file takes its final name in the same
// folder. It never replaces or follows anything at that name (a file, a folder, a link, even a
// dangling one), and never falls back to copying, which would write through a link.

enum class Placement {
    Placed, // the file has the final name
    Taken,  // something is at the final name; it and the partial file are untouched
    Failed, // the folder refused (gone, not writable, no support for either way)
};

// Renames from to to when nothing is at to: renameat2(RENAME_NOREPLACE) where the file system
// has it, else link() and unlink(), which never replace either.
Placement place_without_replacing(const QString& from, const QString& to);

// place_without_replacing for a finished conversion: "" when the output took its name,
// otherwise the sentence telling why it did not. The partial file stays for the caller to
// remove.
QString place_finished_output(const QString& partial, const QString& output_path);

// Gives output_path the modification time of input_path, to the nanosecond, whatever year it
// holds (std::filesystem's clock ends in 2262). "" when the output has it; else the sentence
// saying why not: the system's reason, or the date the file system kept instead when it
// cannot hold that one (the kernel clamps such a time without an error).
QString keep_modification_time(const QString& input_path, const QString& output_path);

// Test seam: called with the final name just before each rename, so a test can put something
// there between the free-name check and the rename. An empty function removes it.
void set_before_placing_hook(std::function<void(const QString& final_path)> hook);
