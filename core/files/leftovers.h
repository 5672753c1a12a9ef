#pragma once

#include <QString>
#include <QtGlobal>

// What killed conversions leave behind: hidden partial files and work folders in an output
// folder, work folders in the system's temporary folder. Their owners lock them (flock) while
// in use, so one that nobody locks, that has not changed for a while and that belongs to this
// user was left by a program that is gone.
namespace leftovers {

// A leftover younger than this is kept even when unlocked: its owner may be between
// creating it and locking it.
constexpr qint64 STALE_AFTER_MS = 10000;

// Names this program gives its partial files (".<name>_converted[_n].partial[.<ext>]", or the
// shortened ".<name>~<8 hex>.partial[.<ext>]") and its work folders: ".marlinto-reverse-XXXXXX"
// and ".marlinto-passlog-XXXXXX" beside an output (older versions kept pass logs in reverse
// folders too), the same without the dot in the system's temporary folder.
bool is_partial_name(const QString& name);
bool is_work_folder_name(const QString& name);
bool is_temp_work_folder_name(const QString& name);

// Removes the stale leftovers directly in folder: partial files that are regular files, work
// folders with what they hold. Never anything locked by a living process, nor anything that
// is not ours by name, nor what a link points to (links inside a work folder are removed as
// links). Returns how many leftovers were removed.
int sweep(const QString& folder);
// Removes the stale work folders directly in the system's temporary folder (or in folder when
// given): the ones a program made there when an output's folder refused its own. Nothing
// else there is touched. Returns how many were removed.
int sweep_temp(const QString& folder = {});

} // namespace leftovers
