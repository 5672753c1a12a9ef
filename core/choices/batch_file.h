#pragma once

#include "core/choices/preset.h"
#include "core/task/convert_task.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

// A batch file: files to convert, each with its own preset and settings, in the order they
// run (docs/reference.md, "Batch files"). People hand these to each other, so every entry is
// checked before anything runs, and a fault names the entry and the key.
namespace batch_file {

// Larger files are refused unread: a batch of 100,000 entries stays far below.
inline constexpr qint64 MAX_BYTES = 32 * 1024 * 1024;
inline constexpr int MAX_ENTRIES = 100000;

using FindPreset = std::function<std::optional<Preset>(const QString& name)>;

// The tasks the bytes of a batch file ask for. Each entry starts from base (the command
// line's settings), takes the settings of the preset it names (base's output folder and range
// stay), then the values of its "options" (preset keys); a relative input is found from
// folder, the batch file's own. nullopt with the Chinese reason in error when any entry cannot
// be used.
std::optional<QList<ConvertTask>> read(const QByteArray& bytes, const ConvertTask& base,
                                       const QString& folder, const FindPreset& find_preset,
                                       QString* error);

} // namespace batch_file
