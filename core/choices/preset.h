#pragma once

#include "core/common/user_text.h"
#include "core/task/convert_task.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonParseError>
#include <QList>
#include <QString>
#include <optional>

// A named set of choices: the window's mode and every setting of a task but what belongs to
// one file or one run (the input, the output folder, the range).
struct Preset {
    QString name;
    QString mode;          // mode::VIDEO_TO_VIDEO, ...
    ConvertTask settings;  // file_path, output_dir and trim left at their defaults
    bool built_in = false;

    friend bool operator==(const Preset&, const Preset&) = default;
};

namespace preset_format {
inline const QString TAG = QStringLiteral("marlinto-preset");
inline constexpr int VERSION = 1;
// Longer names are refused: the name is shown in a list and stands in file names.
inline constexpr int MAX_NAME_LENGTH = 100;
} // namespace preset_format

// The task with the per-file and per-run fields at their defaults, and the fields the engine
// never reads (custom_height) cleared: what a preset keeps.
ConvertTask preset_settings(ConvertTask task);

// The preset as its JSON file (docs/presets.md).
QByteArray preset_to_json(const Preset& preset);
// A preset file read back; nullopt with the Chinese reason in error (naming the key) when it
// is not JSON, not a preset, newer than this program, or holds a value the program does not
// offer. A missing settings key keeps the window's opening choice; an unknown one is ignored.
std::optional<Preset> preset_from_json(const QByteArray& bytes, QString* error);

// Why a JSON text could not be read, in the user's words rather than Qt's English.
QString json_refusal(const QJsonParseError& parse);

// Sets the settings named in values (a preset file's "settings": keys as docs/presets.md lists
// them), each checked for its JSON type; "" or the Chinese reason naming the key. A key no
// setting has is ignored (a newer program's) unless refuse_unknown. Values are not checked
// against what the window offers: preset_refusal does that for the whole set.
QString set_preset_values(const QJsonObject& values, ConvertTask& settings, bool refuse_unknown);

// Why a preset cannot be used ("" when it can): the mode, every list value against the
// window's lists, numbers in range, and the task checks the window and the command line apply.
QString preset_refusal(const QString& mode, const ConvertTask& settings);
// Why a name cannot name a preset: empty, control characters, too long. "" when it can.
QString preset_name_refusal(const QString& name);

// The name the user reads: a built-in's in the user's language, a user's own as it was saved.
// The name itself (the preset's key in files, --preset and the remembered choice) never changes.
UserText shown_preset_name(const Preset& preset);

// The presets that come with the program, in the order the window lists them.
const QList<Preset>& built_in_presets();
