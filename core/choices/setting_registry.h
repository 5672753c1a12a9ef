#pragma once

#include "core/common/user_text.h"
#include "core/task/convert_task.h"
#include "core/task/route_kind.h"

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>

// Every task setting described once: the window's control, the preset JSON key and its check,
// the command line's option, how the summary by Start names it. The window, the presets, the
// command line, the summary and docs/presets.md's table are all driven from these rows, so a
// new setting is one row (plus its field in ConvertTask and its effect in the commands).
namespace setting {

// The setting's JSON type.
enum class Kind { Text, Flag, Number, Whole };

// Where the window shows the control. The window shows a group only on the routes whose
// command it can change (shown_on).
enum class Group { Mode, Video, Gif, Audio, Advanced, Picture, Subtitles, Output };

// The control the window makes. List and Check are made from the row alone; the others are
// named special cases in the panel, which takes their texts and values from the row.
enum class Control {
    List,         // a combo box of the row's choices
    Check,        // a check box labelled with the row's label
    EditableList, // the speed: a list that takes any "Nx"
    Format,       // the output format: its list follows the mode
    Width,        // the custom width's spin box, beside the resolution
    GifWidth,     // the GIF's width: a spin box showing "原宽度" at 0
    Plays,        // the GIF's loop as times played: a spin box showing "无限循环" at 0
    TargetSize,   // 目标大小: a spin box showing "不限" at 0
    Slider,       // the volume and its percentage label
    Range,        // the batch's range: two time fields
    Folder,       // the output folder
    CropArea,     // 裁剪's rectangle: a line edit beside the list, used for 自定义
    None,         // no control
};

// A value the command line accepts: the window's text first, then its aliases (lower case).
using CliValues = QList<std::pair<QString, QStringList>>;

struct CliOption {
    QString name;                     // without "--"; "" when the option is not the row's
    const char* value_name = nullptr; // "Cli" context; none: a flag that turns it on
    std::function<QString()> help;    // translated, as --help prints it
    CliValues values;                 // a list option's accepted values; empty: own rule
    int rank = 1000;                  // the place in --help among all options
};

struct Row {
    QString key; // the ConvertTask field and the preset JSON key
    Kind kind = Kind::Text;
    bool in_preset = true;
    std::function<QJsonValue(const ConvertTask&)> get;
    std::function<void(ConvertTask&, const QJsonValue&)> set;
    QStringList choices; // the values the window offers, in its order
    // A list whose items are texts standing for another value (loudness): item <-> value.
    std::function<QJsonValue(const QString&)> value_of_item;
    std::function<QString(const QJsonValue&)> item_of_value;
    Group group = Group::Advanced;
    Control control = Control::None;
    QString object_name;           // the control's, which the settings file keys
    const char* label = nullptr;   // "SettingsPanel" context
    const char* tooltip = nullptr; // "SettingsPanel" context
    CliOption cli;
    // A preset's value: "" or the reason naming the key. Lists without one are checked
    // against choices. Run in check_rank order after the lists.
    std::function<QString(const ConvertTask&)> check;
    int check_rank = 1000;
    // How the summary by Start names the setting when it differs from the opening choice;
    // none: it is not named. In summary_rank order.
    std::function<QString(const ConvertTask&)> summary;
    int summary_rank = 1000;
    // Whether task differs from opening in this setting; none: get() compared.
    std::function<bool(const ConvertTask&, const ConvertTask&)> differs;

    QString shown_label() const;
    QString shown_tooltip() const;
    // The window's item for a task's value, and the value of an item.
    QString item(const ConvertTask& task) const;
    QJsonValue value_of(const QString& item) const;
    bool differs_between(const ConvertTask& a, const ConvertTask& b) const;
};

// Every row, in the window's order.
const QList<Row>& rows();
// The row of key, or nullptr.
const Row* find(const QString& key);

// Whether the window shows the group's settings for the route: video settings for video
// outputs, GIF settings for GIF outputs, audio settings for outputs with sound.
bool shown_on(Group group, Route route);
// The task as the route may use it: every setting of a group not shown for the route at the
// window's opening choice, so a value set for another mode and hidden now changes nothing.
ConvertTask for_route(Route route, ConvertTask task);

// The GIF's width: 0 (the input's own) or this range, in pixels.
inline constexpr int GIF_WIDTH_MIN = 16;
inline constexpr int GIF_WIDTH_MAX = 7680;
// The times a GIF plays (0: for ever) for its loop value (gif_loop, ffmpeg's -loop), and back.
int gif_plays(const QString& loop);
QString gif_loop(int plays);

// The rows a preset file holds.
QList<const Row*> preset_rows();
// The rows the summary names, in the summary's order.
QList<const Row*> summary_rows();

// The type and the opening value as docs/presets.md's table writes them.
QString type_name(Kind kind);
QString default_text(const Row& row);

// Every output format, sorted, space separated (the command line's --format).
QString format_list();

// A preset's refusals naming the key: a value not offered (with what is), or another reason.
UserText not_offered(const QString& key, const QString& value, const QString& usable);
UserText refused(const QString& key, const QString& reason);

} // namespace setting
