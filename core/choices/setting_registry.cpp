/*
 * Builds one table of Row records, one for each conversion setting, and answers questions about
 * that table for the window, the presets, the summary line and the command line. Except for trim,
 * a row ties its key to one ConvertTask member through get and set, which pass the value as a
 * QJsonValue, so callers can handle settings without knowing their C++ types. rows() builds the
 * table on first use and never changes it afterwards, which is why find(), preset_rows() and
 * summary_rows() can hand out pointers into it. Labels, tooltips, help and summaries are kept as
 * source text or lambdas and translated when asked for, not when the table is built. for_route()
 * and default_text() take their defaults from window_opening_task(), the same task the help texts
 * quote.
 */
#include "core/choices/setting_registry.h"

#include "core/checks/task_check.h"
#include "core/choices/offered_choices.h"
#include "core/commands/burn_subtitles.h"
#include "core/commands/crop.h"
#include "core/commands/effort.h"
#include "core/commands/settings_text.h"
#include "core/common/user_text.h"
#include "core/task/choice_texts.h"
#include "core/task/formats.h"

#include <QCoreApplication>
#include <QHash>

namespace setting {

namespace {

// Texts are marked where they stand (QT_TRANSLATE_NOOP) and translated when shown, in the
// contexts the window, the summary and the command line have always used.
QString panel_text(const char* source) {
    // A null source gives an empty string, so a row can leave out its label (as crop_area does) or
    // its tooltip (as video_codec does) and still be asked for it.
    return source ? QCoreApplication::translate("SettingsPanel", source) : QString();
}
QString summary_text(const char* source) {
    // Looked up on each call, so a summary follows the translation installed at that moment. The
    // source must be the same literal, in the same context, as the one marked with
    // QT_TRANSLATE_NOOP, or no translation is found and the source text is shown.
    return QCoreApplication::translate("SettingsSummary", source);
}
QString cli_text(const char* source) {
    return QCoreApplication::translate("Cli", source);
}

// Sets the kind together with both accessors, so the three cannot disagree about the type. The
// member is a template argument, so the lambdas capture nothing and stay valid however often the
// Row is copied. set() stores the text as it comes: an alias such as "hevc" must already have been
// turned into "H.265" by the caller. A JSON value that is not a string becomes an empty text.
template <QString ConvertTask::*member> void text_field(Row& row) {
    row.kind = Kind::Text;
    row.get = [](const ConvertTask& t) { return QJsonValue(t.*member); };
    row.set = [](ConvertTask& t, const QJsonValue& v) { t.*member = v.toString(); };
}
// A JSON value that is not a bool is read as false by toBool(), without any error, so the type has
// to be checked against kind before set() is called.
template <bool ConvertTask::*member> void flag_field(Row& row) {
    row.kind = Kind::Flag;
    row.get = [](const ConvertTask& t) { return QJsonValue(t.*member); };
    row.set = [](ConvertTask& t, const QJsonValue& v) { t.*member = v.toBool(); };
}
template <double ConvertTask::*member> void number_field(Row& row) {
    row.kind = Kind::Number;
    row.get = [](const ConvertTask& t) { return QJsonValue(t.*member); };
    row.set = [](ConvertTask& t, const QJsonValue& v) { t.*member = v.toDouble(); };
}
// toInt() gives 0 for anything but a whole number, so 12.5 is stored as 0 and not rounded. Type
// and wholeness must be checked before set(), because afterwards the 0 looks like a real value.
template <int ConvertTask::*member> void whole_field(Row& row) {
    row.kind = Kind::Whole;
    row.get = [](const ConvertTask& t) { return QJsonValue(t.*member); };
    row.set = [](ConvertTask& t, const QJsonValue& v) { t.*member = v.toInt(); };
}

// Takes the first text of each entry, in order. The aliases are dropped here because the window
// offers only the value a task keeps.
QStringList firsts(const CliValues& values) {
    QStringList texts;
    for (const auto& [text, aliases] : values)
        texts << text;
    return texts;
}

// Joins each value with its aliases by "/" and the entries by ", ". For example H.264 with h264,
// avc, x264 followed by VP8 with vp8 gives "H.264/h264/avc/x264, VP8/vp8"; an entry without
// aliases, such as "24", stands alone with no slash.
QString listed(const CliValues& values) {
    QStringList texts;
    for (const auto& [text, aliases] : values)
        texts << (aliases.isEmpty() ? text
                                    : text + QLatin1Char('/') + aliases.join(QLatin1Char('/')));
    return texts.join(QStringLiteral(", "));
}

// The note goes straight after the list with no space, as the full-width brackets bring their own
// spacing.
QString default_note(const QString& shown_default) {
    return QCoreApplication::translate("Cli", "（默认: %1）").arg(shown_default);
}

// A list option's help: "视频编码: <values>（默认: 保持原编码）".
std::function<QString()> list_help(const char* prefix, const CliValues& values,
                                   const QString& opening) {
    // Captures copies, because the help is asked for long after make_rows() has returned and its
    // locals are gone. prefix is only a pointer and so must be a string literal. values must
    // already be filled when list_help() is called: it copies row.cli.values as they are then, and
    // entries added later would not show in the help.
    return [prefix, values, opening] {
        return cli_text(prefix) + listed(values) + default_note(shown_choice(opening));
    };
}
std::function<QString()> plain_help(const char* source) {
    // Keeps the pointer and not the text, so source must be a literal. Defaults and ranges inside
    // such a text are written by hand: they do not follow window_opening_task() or the row's check
    // and must be changed along with them.
    return [source] { return cli_text(source); };
}

// The summary's "标签 值" for a list.
template <QString ConvertTask::*member>
std::function<QString(const ConvertTask&)> labelled(const char* label) {
    // Reads the member directly and not through Row::get, so the template argument here must name
    // the same member as the row's text_field call; nothing ties the two together.
    return [label](const ConvertTask& task) {
        return summary_text(label) + QLatin1Char(' ') + shown_choice(task.*member);
    };
}
// Ignores the task and gives the label whether the flag is on or off. The caller therefore has to
// decide first whether the setting is worth mentioning.
std::function<QString(const ConvertTask&)> named(const char* label) {
    return [label](const ConvertTask&) { return summary_text(label); };
}

// A list row of choices with the command line's aliases.
Row list_row(const QString& key, const CliValues& values) {
    // Returns a fresh Row, so it has to come first in a block. choices and cli.values start from
    // the same list, but assigning the whole of row.cli afterwards discards the values set here,
    // while setting its fields one by one keeps them.
    Row row;
    row.key = key;
    row.control = Control::List;
    row.choices = firsts(values);
    row.cli.values = values;
    return row;
}

// 烧录字幕's items: the choice's value and the text the window shows for it. A language or a
// number beyond these comes from the command line only.
const QList<std::pair<QString, const char*>>& burn_items() {
    // Built once. The order here is the order of the list in the window. The second text is the
    // untranslated source, and all comparisons in this file use that source text, so a translated
    // item would not be recognised.
    static const QList<std::pair<QString, const char*>> items = {
        {QString::fromUtf8(burn_subtitles::OFF), QT_TRANSLATE_NOOP("Choice", "关闭")},
        {QString::fromUtf8(burn_subtitles::AUTO), QT_TRANSLATE_NOOP("Choice", "自动")},
        {QStringLiteral("1"), QT_TRANSLATE_NOOP("Choice", "第 1 条字幕")},
        {QStringLiteral("2"), QT_TRANSLATE_NOOP("Choice", "第 2 条字幕")},
        {QStringLiteral("3"), QT_TRANSLATE_NOOP("Choice", "第 3 条字幕")},
        {QStringLiteral("4"), QT_TRANSLATE_NOOP("Choice", "第 4 条字幕")},
        {QStringLiteral("chi"), QT_TRANSLATE_NOOP("Choice", "按语言: chi（中文）")},
        {QStringLiteral("eng"), QT_TRANSLATE_NOOP("Choice", "按语言: eng（英语）")},
        {QStringLiteral("jpn"), QT_TRANSLATE_NOOP("Choice", "按语言: jpn（日语）")},
        {QStringLiteral("kor"), QT_TRANSLATE_NOOP("Choice", "按语言: kor（韩语）")}};
    return items;
}
QString burn_item(const QString& value) {
    // A linear search over ten entries. A value outside the table, for example "5" or a file path
    // given on the command line, is returned unchanged, so the caller always has something to
    // show.
    for (const auto& [known, item] : burn_items())
        if (known == value)
            return QString::fromUtf8(item);
    return value;
}

// Each block fills one Row and appends it. Keys must be unique, because find() keeps only the last
// row of a repeated key. The table order decides the order of preset_rows() and settles ties in
// summary_rows(). The ranks are separate numberings that need not follow it: hdr comes right after
// gpu_accel here, but its summary_rank is 175 against 50.
QList<Row> make_rows() {
    // Read once, when the table is built, so the defaults quoted in the help stay those of that
    // moment. The values are copied into the help lambdas, as this object ends with the function.
    const ConvertTask opening = window_opening_task();
    QList<Row> all;

    {
        Row row;
        row.key = QStringLiteral("output_format");
        // No choices are set for this row: the usable formats depend on the mode, and
        // format_list() names them when the help is asked for.
        text_field<&ConvertTask::output_format>(row);
        row.group = Group::Mode;
        row.control = Control::Format;
        row.object_name = QStringLiteral("cmb_format");
        row.label = QT_TRANSLATE_NOOP("SettingsPanel", "输出格式:");
        row.cli = {QStringLiteral("format"),
                   QT_TRANSLATE_NOOP("Cli", "格式"),
                   [format = opening.output_format] {
                       return QCoreApplication::translate("Cli", "输出格式: ") + format_list() +
                              default_note(format);
                   },
                   {},
                   20};
        // Checked against the mode's formats by preset_refusal.
        all << row;
    }
    {
        // The first text of each entry is what the window lists and the task keeps; the texts in
        // the inner braces are other spellings for the command line. Changing a first text changes
        // what is written to and expected from a preset, while adding an alias does not.
        Row row = list_row(QStringLiteral("video_codec"), {{choice::KEEP_CODEC, {"keep"}},
                                                           {"H.264", {"h264", "avc", "x264"}},
                                                           {"H.265", {"h265", "hevc", "x265"}},
                                                           {"VP8", {"vp8"}},
                                                           {"VP9", {"vp9"}},
                                                           {"MPEG4", {"mpeg4"}},
                                                           {"AV1", {"av1"}},
                                                           {choice::STREAM_COPY, {"copy"}}});
        text_field<&ConvertTask::video_codec>(row);
        row.group = Group::Video;
        row.object_name = QStringLiteral("cmb_video_codec");
        row.label = QT_TRANSLATE_NOOP("SettingsPanel", "视频编码:");
        row.cli.name = QStringLiteral("video-codec");
        row.cli.value_name = QT_TRANSLATE_NOOP("Cli", "编码");
        row.cli.help =
            list_help(QT_TRANSLATE_NOOP("Cli", "视频编码: "), row.cli.values, opening.video_codec);
        row.cli.rank = 40;
        row.summary =
            labelled<&ConvertTask::video_codec>(QT_TRANSLATE_NOOP("SettingsSummary", "视频编码"));
        row.summary_rank = 10;
        all << row;
    }
    {
        // The rates are kept as texts, not numbers, so that the entry for keeping the input's rate
        // can share the same field with "24" or "60".
        Row row = list_row(
            QStringLiteral("frame_rate"),
            {{choice::KEEP_FRAME_RATE, {"keep"}}, {"24", {}}, {"25", {}}, {"30", {}}, {"60", {}}});
        text_field<&ConvertTask::frame_rate>(row);
        row.group = Group::Video;
        row.object_name = QStringLiteral("cmb_frame_rate");
        row.label = QT_TRANSLATE_NOOP("SettingsPanel", "帧率:");
        row.cli.name = QStringLiteral("frame-rate");
        row.cli.value_name = QT_TRANSLATE_NOOP("Cli", "帧率");
        row.cli.help =
            list_help(QT_TRANSLATE_NOOP("Cli", "帧率: "), row.cli.values, opening.frame_rate);
        row.cli.rank = 50;
        row.summary =
            labelled<&ConvertTask::frame_rate>(QT_TRANSLATE_NOOP("SettingsSummary", "帧率"));
        row.summary_rank = 20;
        all << row;
    }
    {
        Row row = list_row(QStringLiteral("resolution"), {{choice::KEEP_RESOLUTION, {"keep"}},
                                                          {"1920x1080", {"1080p"}},
                                                          {"1280x720", {"720p"}},
                                                          {"854x480", {"480p"}},
                                                          {"640x360", {"360p"}},
                                                          {"320x240", {"240p"}},
                                                          {"160x120", {"120p"}},
                                                          {choice::CUSTOM, {"custom"}}});
        // Linked with custom_width: that row's check wants a width exactly when this value is
        // choice::CUSTOM. Code that sets one of the two has to set the other as well.
        text_field<&ConvertTask::resolution>(row);
        row.group = Group::Video;
        row.object_name = QStringLiteral("cmb_resolution");
        row.label = QT_TRANSLATE_NOOP("SettingsPanel", "分辨率:");
        row.tooltip = QT_TRANSLATE_NOOP(
            "SettingsPanel",
            "画面按自身方向缩放到所选尺寸以内，保持宽高比、边长为偶数（竖屏画面套用竖放的尺寸）；"
            "“自定义”只指定宽度");
        row.cli.name = QStringLiteral("resolution");
        row.cli.value_name = QT_TRANSLATE_NOOP("Cli", "分辨率");
        row.cli.help =
            list_help(QT_TRANSLATE_NOOP("Cli", "分辨率: "), row.cli.values, opening.resolution);
        row.cli.rank = 70;
        // Tells the width as well, since custom_width has no summary of its own. A custom
        // resolution with width 1000 reads "宽度 1000 px"; any other choice shows the label, whose
        // source ends in the separating space, followed by the choice.
        row.summary = [](const ConvertTask& task) {
            return task.resolution == choice::CUSTOM
                       ? summary_text(QT_TRANSLATE_NOOP("SettingsSummary", "宽度 %1 px"))
                             .arg(task.custom_width)
                       : summary_text(QT_TRANSLATE_NOOP("SettingsSummary", "分辨率 ")) +
                             shown_choice(task.resolution);
        };
        row.summary_rank = 40;
        all << row;
    }
    {
        Row row;
        row.key = QStringLiteral("custom_width");
        whole_field<&ConvertTask::custom_width>(row);
        row.group = Group::Video;
        row.control = Control::Width;
        row.object_name = QStringLiteral("spin_width");
        row.label = QT_TRANSLATE_NOOP("SettingsPanel", "宽度:");
        row.cli = {
            QStringLiteral("width"),
            QT_TRANSLATE_NOOP("Cli", "像素"),
            plain_help(QT_TRANSLATE_NOOP(
                "Cli", "自定义宽度，16 到 7680 像素（隐含 --resolution custom；默认: 1280）")),
            {},
            80};
        // The allowed range depends on another setting. With a custom resolution the width must be
        // 16 to 7680; with any other it must be exactly 0. So 1280 passes with choice::CUSTOM but
        // is refused with "1280x720", which keeps an unused width out of a preset. The message
        // names the range that applies to the case at hand. Both members must be set before this
        // runs, or the width is judged against the wrong resolution.
        row.check = [](const ConvertTask& t) -> QString {
            if (t.resolution == choice::CUSTOM ? t.custom_width < 16 || t.custom_width > 7680
                                               : t.custom_width != 0)
                return not_offered(QStringLiteral("custom_width"), QString::number(t.custom_width),
                                   t.resolution == choice::CUSTOM
                                       ? user_text("Preset", "16 到 7680")
                                       : user_text("Preset", "0（分辨率不是“自定义”时）"));
            return {};
        };
        row.check_rank = 20;
        all << row;
    }
    {
        Row row = list_row(QStringLiteral("quality"), {{choice::QUALITY_LOW, {"low"}},
                                                       {choice::QUALITY_MEDIUM, {"medium"}},
                                                       {choice::QUALITY_HIGH, {"high"}},
                                                       {choice::QUALITY_HIGHEST, {"highest"}}});
        text_field<&ConvertTask::quality>(row);
        row.group = Group::Video;
        row.object_name = QStringLiteral("cmb_quality");
        row.label = QT_TRANSLATE_NOOP("SettingsPanel", "质量:");
        row.cli.name = QStringLiteral("quality");
        row.cli.value_name = QT_TRANSLATE_NOOP("Cli", "质量");
        row.cli.help =
            list_help(QT_TRANSLATE_NOOP("Cli", "质量: "), row.cli.values, opening.quality);
        row.cli.rank = 60;
        row.summary = labelled<&ConvertTask::quality>(QT_TRANSLATE_NOOP("SettingsSummary", "质量"));
        row.summary_rank = 30;
        all << row;
    }
    {
        Row row = list_row(QStringLiteral("effort"), {{effort::FASTEST, {"fastest"}},
                                                      {effort::FAST, {"fast"}},
                                                      {effort::BALANCED, {"balanced"}},
                                                      {effort::SMALLEST, {"smallest"}}});
        // The list is repeated here to attach the aliases, so it has to match effort::choices() in
        // both texts and order. Q_ASSERT tests this only in builds with assertions on; elsewhere a
        // difference goes unnoticed, so change both lists together.
        Q_ASSERT(row.choices == effort::choices());
        text_field<&ConvertTask::effort>(row);
        row.group = Group::Video;
        row.object_name = QStringLiteral("cmb_effort");
        row.label = QT_TRANSLATE_NOOP("SettingsPanel", "编码速度:");
        row.tooltip = QT_TRANSLATE_NOOP(
            "SettingsPanel",
            "编码器每帧花的时间。H.264、H.265 和 AV1 各档按实测调整了质量数值，使画质（SSIM）"
            "与“平衡”相近，越慢文件越小；VP9 各档只改变速度。实测 H.264 质量“中”，3 秒 720p "
            "画面，相对“平衡”：极快 大小 1.9–2.7 倍、CPU 时间 0.35–0.5 倍；快 大小 1.3–2.6 倍、"
            "CPU 时间 0.8–0.9 倍；高压缩 大小 0.75–0.8 倍、CPU 时间 2–3.8 倍；"
            "轻噪点的 SD 画面上“快”可能比“极快”大");
        row.cli.name = QStringLiteral("effort");
        row.cli.value_name = QT_TRANSLATE_NOOP("Cli", "速度");
        row.cli.help = list_help(QT_TRANSLATE_NOOP("Cli", "编码速度（H.264/H.265/VP9/AV1）: "),
                                 row.cli.values, opening.effort);
        row.cli.rank = 190;
        row.summary =
            labelled<&ConvertTask::effort>(QT_TRANSLATE_NOOP("SettingsSummary", "编码速度"));
        row.summary_rank = 170;
        all << row;
    }
    {
        Row row;
        row.key = QStringLiteral("target_size_mb");
        // Kept in MB as a number, with 0 meaning no limit, whereas the command line's option is
        // written with a unit, as in 25M.
        number_field<&ConvertTask::target_size_mb>(row);
        row.group = Group::Video;
        row.control = Control::TargetSize;
        row.object_name = QStringLiteral("spin_target_size");
        row.label = QT_TRANSLATE_NOOP("SettingsPanel", "目标大小:");
        row.tooltip = QT_TRANSLATE_NOOP("SettingsPanel",
                                        "输出文件大小的上限（MB）：先按所选质量编码，结果更大时"
                                        "再按时长算出平均码率两遍编码；太小而画面无法看清时会拒绝"
                                        "并给出最小可行大小");
        row.cli = {
            QStringLiteral("target-size"),
            QT_TRANSLATE_NOOP("Cli", "大小"),
            plain_help(QT_TRANSLATE_NOOP(
                "Cli", "目标大小（上限），如 25M：按所选质量的结果更大时，两遍编码使输出接近"
                       "这个大小（H.264/H.265/VP9/AV1）")),
            {},
            200};
        // Written as a negated range so that NaN is refused too: both comparisons with NaN are
        // false, which makes the whole condition true. The seemingly equal form "< 0 || > 100000"
        // would let NaN through. Both ends, 0 and 100000, are allowed.
        row.check = [](const ConvertTask& t) -> QString {
            if (!(t.target_size_mb >= 0.0 && t.target_size_mb <= 100000.0))
                return not_offered(QStringLiteral("target_size_mb"),
                                   QString::number(t.target_size_mb),
                                   user_text("Preset", "0（不限）到 100000"));
            return {};
        };
        row.check_rank = 50;
        row.summary = [](const ConvertTask& task) {
            return summary_text(QT_TRANSLATE_NOOP("SettingsSummary", "目标大小 %1 MB"))
                .arg(task.target_size_mb);
        };
        row.summary_rank = 180;
        all << row;
    }
    {
        Row row;
        row.key = QStringLiteral("gpu_accel");
        flag_field<&ConvertTask::gpu_accel>(row);
        row.group = Group::Video;
        row.control = Control::Check;
        row.object_name = QStringLiteral("chk_gpu_accel");
        row.label = QT_TRANSLATE_NOOP("SettingsPanel", "启用GPU加速");
        row.tooltip =
            QT_TRANSLATE_NOOP("SettingsPanel", "使用NVIDIA/AMD显卡加速转换（仅H.264/H.265有效）");
        // The value name is null here and in the other flag rows (reverse, all_tracks,
        // keep_dates), because a flag is given without a value. Code that prints the value name
        // has to expect the null.
        row.cli = {QStringLiteral("gpu"),
                   nullptr,
                   plain_help(QT_TRANSLATE_NOOP(
                       "Cli", "启用GPU加速（需选择视频编码，仅H.264/H.265有效）。")),
                   {},
                   230};
        row.summary = named(QT_TRANSLATE_NOOP("SettingsSummary", "GPU加速"));
        row.summary_rank = 50;
        all << row;
    }
    {
        Row row = list_row(QStringLiteral("hdr"),
                           {{choice::HDR_TO_SDR, {"to-sdr"}}, {choice::HDR_KEEP, {"keep"}}});
        text_field<&ConvertTask::hdr>(row);
        // Group::Advanced is shown on every route, so for_route() leaves this value as it is, even
        // when the output is a sound.
        row.group = Group::Advanced;
        row.object_name = QStringLiteral("cmb_hdr");
        row.label = QT_TRANSLATE_NOOP("SettingsPanel", "HDR 画面:");
        row.tooltip = QT_TRANSLATE_NOOP(
            "SettingsPanel",
            "HDR 视频（PQ 或 HLG，HDR 相机和许多手机拍摄）在不做色调映射的播放器上发灰："
            "“转为 SDR”将其映射为 8 位 BT.709 画面；“保持 HDR”保留 10 位画面和 HDR 标记，"
            "仅用于 H.265、AV1、VP9 编码输出 MKV、MP4、WebM 或 MOV。SDR 视频不受影响");
        row.cli.name = QStringLiteral("hdr");
        row.cli.value_name = QT_TRANSLATE_NOOP("Cli", "方式");
        row.cli.help = list_help(QT_TRANSLATE_NOOP("Cli", "HDR 画面（PQ/HLG 输入）: "),
                                 row.cli.values, opening.hdr);
        row.cli.rank = 195;
        row.summary = labelled<&ConvertTask::hdr>(QT_TRANSLATE_NOOP("SettingsSummary", "HDR 画面"));
        row.summary_rank = 175;
        all << row;
    }
    {
        // Only row.choices lasts from this call. The assignment to row.cli further down replaces
        // the whole structure, with an empty values list, so the aliases given here do not reach
        // the command line's option and a change to them has no effect there.
        Row row = list_row(QStringLiteral("crop"), {{choice::CROP_OFF, {"off"}},
                                                    {choice::CROP_AUTO, {"auto"}},
                                                    {choice::CUSTOM, {"custom"}}});
        text_field<&ConvertTask::crop>(row);
        row.group = Group::Picture;
        row.object_name = QStringLiteral("cmb_crop");
        row.label = QT_TRANSLATE_NOOP("SettingsPanel", "裁剪:");
        row.tooltip = QT_TRANSLATE_NOOP(
            "SettingsPanel",
            "“自动去黑边”在文件各处取几小段画面找出黑边，只去掉每段都黑的边（暗场景和黑色片头"
            "不会让画面变小）；“自定义”按 宽:高:X:Y 裁剪。裁剪在缩放之前，所选分辨率套用裁剪后"
            "的画面。右键单个文件可查看和修改它的裁剪区域");
        // --crop takes the rectangle too: its own rule in marlinto-cli.
        row.cli = {QStringLiteral("crop"),
                   QT_TRANSLATE_NOOP("Cli", "方式"),
                   plain_help(QT_TRANSLATE_NOOP(
                       "Cli", "裁剪: off、auto（自动去黑边）或 宽:高:X:Y（默认: off）")),
                   {},
                   196};
        // crop_area has no summary of its own, so a custom crop shows its rectangle here, for
        // example "裁剪 1920:800:0:140". Any other crop shows the choice's text in the same place.
        row.summary = [](const ConvertTask& task) {
            return summary_text(QT_TRANSLATE_NOOP("SettingsSummary", "裁剪 %1"))
                .arg(task.crop == choice::CUSTOM ? task.crop_area : shown_choice(task.crop));
        };
        row.summary_rank = 176;
        all << row;
    }
    {
        Row row;
        row.key = QStringLiteral("crop_area");
        // Holds the rectangle for the crop row and means something only while crop is
        // choice::CUSTOM. The two share Group::Picture, so for_route() resets them together and
        // never leaves a rectangle without its choice.
        text_field<&ConvertTask::crop_area>(row);
        row.group = Group::Picture;
        row.control = Control::CropArea;
        row.object_name = QStringLiteral("edit_crop_area");
        row.tooltip = QT_TRANSLATE_NOOP("SettingsPanel",
                                        "宽:高:X:Y（像素，宽和高为偶数），如 1920:800:0:140");
        // The same pairing as resolution and custom_width. With a custom crop the rectangle's own
        // parser decides, and its reason is passed on; an empty string from it means the text is
        // accepted. With any other crop the text must be empty, so "1920:800:0:140" with the crop
        // turned off is refused rather than ignored.
        row.check = [](const ConvertTask& t) -> QString {
            if (t.crop == choice::CUSTOM) {
                if (const QString why = crop::text_refusal(t.crop_area); !why.isEmpty())
                    return refused(QStringLiteral("crop_area"), why);
            } else if (!t.crop_area.isEmpty()) {
                return not_offered(QStringLiteral("crop_area"), t.crop_area,
                                   user_text("Preset", "\"\"（裁剪不是“自定义”时）"));
            }
            return {};
        };
        row.check_rank = 25;
        all << row;
    }
    {
        // Zero has two spellings on the command line, "0" and "none". What the task keeps is
        // choice::ROTATE_NONE, so comparisons elsewhere must use the constant and not either
        // alias.
        Row row = list_row(QStringLiteral("rotate"), {{choice::ROTATE_NONE, {"0", "none"}},
                                                      {choice::ROTATE_90, {"90"}},
                                                      {choice::ROTATE_180, {"180"}},
                                                      {choice::ROTATE_270, {"270"}}});
        text_field<&ConvertTask::rotate>(row);
        row.group = Group::Picture;
        row.object_name = QStringLiteral("cmb_rotate");
        row.label = QT_TRANSLATE_NOOP("SettingsPanel", "旋转:");
        row.tooltip = QT_TRANSLATE_NOOP("SettingsPanel",
                                        "在输入自身的旋转（手机竖拍的画面先摆正）之后再转动画面；"
                                        "分辨率按转动后的方向套用");
        row.cli.name = QStringLiteral("rotate");
        row.cli.value_name = QT_TRANSLATE_NOOP("Cli", "角度");
        row.cli.help = list_help(QT_TRANSLATE_NOOP("Cli", "顺时针旋转画面（度）: "), row.cli.values,
                                 opening.rotate);
        row.cli.rank = 196;
        row.summary = [](const ConvertTask& task) {
            return summary_text(QT_TRANSLATE_NOOP("SettingsSummary", "旋转")) + QLatin1Char(' ') +
                   shown_choice(task.rotate);
        };
        row.summary_rank = 176;
        all << row;
    }
    {
        Row row = list_row(QStringLiteral("flip"), {{choice::FLIP_NONE, {"none", "off"}},
                                                    {choice::FLIP_H, {"h"}},
                                                    {choice::FLIP_V, {"v"}}});
        text_field<&ConvertTask::flip>(row);
        row.group = Group::Picture;
        row.object_name = QStringLiteral("cmb_flip");
        row.label = QT_TRANSLATE_NOOP("SettingsPanel", "翻转:");
        row.tooltip =
            QT_TRANSLATE_NOOP("SettingsPanel", "旋转之后左右（水平）或上下（垂直）镜像画面");
        row.cli.name = QStringLiteral("flip");
        row.cli.value_name = QT_TRANSLATE_NOOP("Cli", "方向");
        row.cli.help = list_help(QT_TRANSLATE_NOOP("Cli", "旋转之后翻转画面（h 水平，v 垂直）: "),
                                 row.cli.values, opening.flip);
        row.cli.rank = 197;
        // Shows the choice alone, without a label, unlike the rows that use labelled().
        row.summary = [](const ConvertTask& task) { return shown_choice(task.flip); };
        row.summary_rank = 177;
        all << row;
    }
    {
        Row row =
            list_row(QStringLiteral("deinterlace"),
                     {{choice::OFF, {"off"}}, {choice::AUTO, {"auto"}}, {choice::ON, {"on"}}});
        text_field<&ConvertTask::deinterlace>(row);
        row.group = Group::Picture;
        row.object_name = QStringLiteral("cmb_deinterlace");
        row.label = QT_TRANSLATE_NOOP("SettingsPanel", "去隔行:");
        row.tooltip = QT_TRANSLATE_NOOP(
            "SettingsPanel",
            "把隔行扫描的画面（电视录像、DV、部分摄像机）变为逐行，消除运动时的梳状条纹，"
            "帧率不变。“自动”只处理隔行的输入：文件未标明隔行时，先分析中间一小段"
            "（120 帧）再决定；“开启”处理每个输入");
        row.cli.name = QStringLiteral("deinterlace");
        row.cli.value_name = QT_TRANSLATE_NOOP("Cli", "方式");
        row.cli.help = list_help(QT_TRANSLATE_NOOP("Cli", "去隔行（auto 只处理隔行的输入）: "),
                                 row.cli.values, opening.deinterlace);
        row.cli.rank = 198;
        row.summary =
            labelled<&ConvertTask::deinterlace>(QT_TRANSLATE_NOOP("SettingsSummary", "去隔行"));
        row.summary_rank = 178;
        all << row;
    }
    {
        Row row = list_row(QStringLiteral("denoise"), {{choice::OFF, {"off"}},
                                                       {choice::DENOISE_LIGHT, {"light"}},
                                                       {choice::DENOISE_MEDIUM, {"medium"}},
                                                       {choice::DENOISE_STRONG, {"strong"}}});
        text_field<&ConvertTask::denoise>(row);
        row.group = Group::Picture;
        row.object_name = QStringLiteral("cmb_denoise");
        row.label = QT_TRANSLATE_NOOP("SettingsPanel", "降噪:");
        row.tooltip = QT_TRANSLATE_NOOP(
            "SettingsPanel",
            "减少画面噪点（暗处拍摄、老录像的颗粒）：颗粒少了文件更小，细节也会变柔和。"
            "实测 720p 画面，H.264 质量“高”，与不降噪相比（与无噪原画的 SSIM 都更高）："
            "轻噪点 轻 大小 0.40 倍、中 0.24 倍、强 0.22 倍；重噪点 轻 1.00 倍、中 0.83 倍、"
            "强 0.35 倍；CPU 时间 轻和中 约 1.1 倍，强 约 5 倍");
        row.cli.name = QStringLiteral("denoise");
        row.cli.value_name = QT_TRANSLATE_NOOP("Cli", "强度");
        row.cli.help =
            list_help(QT_TRANSLATE_NOOP("Cli", "降噪: "), row.cli.values, opening.denoise);
        row.cli.rank = 199;
        row.summary = labelled<&ConvertTask::denoise>(QT_TRANSLATE_NOOP("SettingsSummary", "降噪"));
        row.summary_rank = 179;
        all << row;
    }
    {
        Row row = list_row(QStringLiteral("bit_depth"), {{choice::DEPTH_8, {"8"}},
                                                         {choice::DEPTH_10, {"10"}},
                                                         {choice::DEPTH_SOURCE, {"source"}}});
        text_field<&ConvertTask::bit_depth>(row);
        row.group = Group::Picture;
        row.object_name = QStringLiteral("cmb_bit_depth");
        row.label = QT_TRANSLATE_NOOP("SettingsPanel", "色深:");
        row.tooltip = QT_TRANSLATE_NOOP(
            "SettingsPanel",
            "H.265、AV1、VP9 编码输出 MKV、MP4、WebM 或 MOV 时的每像素位数：10 位减少渐变处的"
            "色带，部分旧设备不能播放；“同输入”在输入为 10 位时输出 10 位。"
            "“保持 HDR”的 HDR 输入总是 10 位");
        row.cli.name = QStringLiteral("bit-depth");
        row.cli.value_name = QT_TRANSLATE_NOOP("Cli", "位数");
        row.cli.help = list_help(QT_TRANSLATE_NOOP("Cli", "色深（H.265/AV1/VP9）: "),
                                 row.cli.values, opening.bit_depth);
        row.cli.rank = 200;
        row.summary =
            labelled<&ConvertTask::bit_depth>(QT_TRANSLATE_NOOP("SettingsSummary", "色深"));
        row.summary_rank = 181;
        all << row;
    }
    {
        Row row;
        row.key = QStringLiteral("burn_subtitles");
        // The one text field here whose stored value differs from the text in its list: the task
        // keeps a value such as "chi", the window shows "按语言: chi（中文）". value_of_item and
        // item_of_value convert between them and have to stay inverses over burn_items(), or a
        // value would change on being shown and read back.
        text_field<&ConvertTask::burn_subtitles>(row);
        row.group = Group::Subtitles;
        row.control = Control::List;
        for (const auto& [value, item] : burn_items())
            row.choices << QString::fromUtf8(item);
        // A text that is not in the table is returned as the value itself, the mirror of what
        // burn_item() does. A value from beyond the list thus survives the trip to the window's
        // text and back unchanged.
        row.value_of_item = [](const QString& item) {
            for (const auto& [value, known] : burn_items())
                if (item == QString::fromUtf8(known))
                    return QJsonValue(value);
            return QJsonValue(item);
        };
        row.item_of_value = [](const QJsonValue& value) { return burn_item(value.toString()); };
        row.object_name = QStringLiteral("cmb_burn_subtitles");
        row.label = QT_TRANSLATE_NOOP("SettingsPanel", "烧录字幕:");
        row.tooltip = QT_TRANSLATE_NOOP(
            "SettingsPanel",
            "把一条字幕画进画面，任何播放器都能看到。“自动”：输入文件旁同名的 .srt 或 .ass "
            "文件，没有则用输入中默认或第一条文字字幕，再没有则用第一条图形字幕（PGS、DVD）；"
            "“第 N 条字幕”：输入中的第 N 条字幕；“按语言”：输入中该语言的字幕，没有则用旁边的 "
            "名称.语言.srt 文件。选中的字幕不存在时该文件不转换。烧录了哪条字幕写在日志中");
        row.cli.name = QStringLiteral("burn-subtitles");
        row.cli.value_name = QT_TRANSLATE_NOOP("Cli", "字幕");
        row.cli.help = plain_help(QT_TRANSLATE_NOOP(
            "Cli", "把字幕画进画面: auto（旁边同名的 .srt/.ass，否则输入中的字幕）、off、"
                   "字幕序号（从 1 起）、三个字母的语言代码（如 chi、eng）或字幕文件路径"
                   "（默认: 关闭）"));
        row.cli.rank = 196;
        // A preset is shared: it names what the window offers, never a path of its own.
        row.check = [](const ConvertTask& t) -> QString {
            // The path is tested before the table, as a path would otherwise fail there too and
            // get the general "not offered" message instead of the hint about files beside the
            // input.
            const burn_subtitles::Choice choice = burn_subtitles::parse(t.burn_subtitles);
            if (choice.kind == burn_subtitles::Choice::Kind::File)
                return refused(QStringLiteral("burn_subtitles"),
                               user_text("Preset", "预设不能指定字幕文件的路径，请用“自动”或"
                                                   "“按语言”使用输入文件旁的字幕文件"));
            // burn_item() gives the window's text for a known value and the value itself for an
            // unknown one. So "2" becomes the text of its entry, is found in the loop and passes,
            // while "5" stays "5", matches no item and is refused.
            const QString item = burn_item(t.burn_subtitles);
            for (const auto& [value, known] : burn_items())
                if (item == QString::fromUtf8(known))
                    return {};
            // Lists the stored values ("1", "chi") and not the window's texts, because the message
            // is about what a preset file may contain.
            QStringList usable;
            for (const auto& [value, known] : burn_items())
                usable << value;
            return not_offered(QStringLiteral("burn_subtitles"), t.burn_subtitles,
                               usable.join(QStringLiteral(", ")));
        };
        row.check_rank = 70;
        // burn_item() comes first so that shown_choice() gets the item's source text and not the
        // bare stored value. A value outside the table reaches shown_choice() as it is.
        row.summary = [](const ConvertTask& task) {
            return summary_text(QT_TRANSLATE_NOOP("SettingsSummary", "烧录字幕")) +
                   QLatin1Char(' ') + shown_choice(burn_item(task.burn_subtitles));
        };
        row.summary_rank = 178;
        all << row;
    }
    {
        Row row = list_row(QStringLiteral("audio_codec"), {{choice::KEEP_CODEC, {"keep"}},
                                                           {"AAC", {"aac"}},
                                                           {"MP3", {"mp3"}},
                                                           {"Opus", {"opus"}},
                                                           {"Vorbis", {"vorbis"}},
                                                           {"FLAC", {"flac"}},
                                                           {choice::STREAM_COPY, {"copy"}}});
        text_field<&ConvertTask::audio_codec>(row);
        row.group = Group::Audio;
        row.object_name = QStringLiteral("cmb_audio_codec");
        row.label = QT_TRANSLATE_NOOP("SettingsPanel", "音频编码:");
        row.cli.name = QStringLiteral("audio-codec");
        row.cli.value_name = QT_TRANSLATE_NOOP("Cli", "编码");
        row.cli.help =
            list_help(QT_TRANSLATE_NOOP("Cli", "音频编码: "), row.cli.values, opening.audio_codec);
        row.cli.rank = 100;
        row.summary =
            labelled<&ConvertTask::audio_codec>(QT_TRANSLATE_NOOP("SettingsSummary", "音频编码"));
        row.summary_rank = 60;
        all << row;
    }
    {
        Row row = list_row(QStringLiteral("audio_channels"), {{choice::KEEP_CHANNELS, {"keep"}},
                                                              {choice::MONO, {"mono", "1"}},
                                                              {choice::STEREO, {"stereo", "2"}}});
        text_field<&ConvertTask::audio_channels>(row);
        row.group = Group::Audio;
        row.object_name = QStringLiteral("cmb_channels");
        row.label = QT_TRANSLATE_NOOP("SettingsPanel", "声道:");
        row.cli.name = QStringLiteral("channels");
        row.cli.value_name = QT_TRANSLATE_NOOP("Cli", "声道");
        row.cli.help =
            list_help(QT_TRANSLATE_NOOP("Cli", "声道: "), row.cli.values, opening.audio_channels);
        row.cli.rank = 110;
        row.summary =
            labelled<&ConvertTask::audio_channels>(QT_TRANSLATE_NOOP("SettingsSummary", "声道"));
        row.summary_rank = 70;
        all << row;
    }
    {
        // Kept as text like the frame rate, so that keeping the input's rate needs no special
        // number. These entries have no aliases, so only the exact digits are listed in the help.
        Row row = list_row(QStringLiteral("sample_rate"), {{choice::KEEP_SAMPLE_RATE, {"keep"}},
                                                           {"16000", {}},
                                                           {"22050", {}},
                                                           {"44100", {}},
                                                           {"48000", {}}});
        text_field<&ConvertTask::sample_rate>(row);
        row.group = Group::Audio;
        row.object_name = QStringLiteral("cmb_sample_rate");
        row.label = QT_TRANSLATE_NOOP("SettingsPanel", "采样率:");
        row.cli.name = QStringLiteral("sample-rate");
        row.cli.value_name = QT_TRANSLATE_NOOP("Cli", "赫兹");
        row.cli.help =
            list_help(QT_TRANSLATE_NOOP("Cli", "采样率: "), row.cli.values, opening.sample_rate);
        row.cli.rank = 120;
        row.summary =
            labelled<&ConvertTask::sample_rate>(QT_TRANSLATE_NOOP("SettingsSummary", "采样率"));
        row.summary_rank = 80;
        all << row;
    }
    {
        Row row = list_row(QStringLiteral("audio_bitrate"), {{choice::KEEP_BITRATE, {"keep"}},
                                                             {"64k", {"64"}},
                                                             {"96k", {"96"}},
                                                             {"128k", {"128"}},
                                                             {"192k", {"192"}},
                                                             {"256k", {"256"}},
                                                             {"320k", {"320"}}});
        text_field<&ConvertTask::audio_bitrate>(row);
        row.group = Group::Audio;
        row.object_name = QStringLiteral("cmb_bitrate");
        row.label = QT_TRANSLATE_NOOP("SettingsPanel", "比特率:");
        row.cli.name = QStringLiteral("bitrate");
        row.cli.value_name = QT_TRANSLATE_NOOP("Cli", "比特率");
        row.cli.help = list_help(QT_TRANSLATE_NOOP("Cli", "音频比特率: "), row.cli.values,
                                 opening.audio_bitrate);
        row.cli.rank = 130;
        row.summary =
            labelled<&ConvertTask::audio_bitrate>(QT_TRANSLATE_NOOP("SettingsSummary", "比特率"));
        row.summary_rank = 90;
        all << row;
    }
    {
        Row row;
        row.key = QStringLiteral("volume");
        // The task keeps a factor, where 1.0 leaves the sound unchanged; percent appears only in
        // what the user sees. The option's 0 to 200 therefore corresponds to the 0 to 2 accepted
        // by the check, and a preset holding 100 is refused.
        number_field<&ConvertTask::volume>(row);
        row.group = Group::Audio;
        row.control = Control::Slider;
        row.object_name = QStringLiteral("volumeSlider");
        row.label = QT_TRANSLATE_NOOP("SettingsPanel", "音量:");
        row.cli = {QStringLiteral("volume"),
                   QT_TRANSLATE_NOOP("Cli", "百分比"),
                   plain_help(QT_TRANSLATE_NOOP("Cli", "音量百分比，0 到 200（默认: 100）")),
                   {},
                   140};
        // Negated so that NaN fails as well, as in the check of target_size_mb. Silence (0) and
        // double volume (2) are both allowed.
        row.check = [](const ConvertTask& t) -> QString {
            if (!(t.volume >= 0.0 && t.volume <= 2.0))
                return not_offered(QStringLiteral("volume"), QString::number(t.volume),
                                   user_text("Preset", "0 到 2"));
            return {};
        };
        row.check_rank = 30;
        // Rounds, because the product can fall just short of the whole number: 0.29 * 100 is
        // slightly below 29 in binary floating point, and cutting off the fraction would show 28%.
        row.summary = [](const ConvertTask& task) {
            return summary_text(QT_TRANSLATE_NOOP("SettingsSummary", "音量 %1%"))
                .arg(qRound(task.volume * 100));
        };
        row.summary_rank = 100;
        all << row;
    }
    {
        Row row;
        row.key = QStringLiteral("loudness_lufs");
        whole_field<&ConvertTask::loudness_lufs>(row);
        row.group = Group::Audio;
        row.control = Control::List;
        // Built at once by calling the lambda, from the same loudness_targets() the check uses, so
        // the list in the window and the accepted values agree. loudness_value() must turn each of
        // these texts back into its number, or choosing an item would store another target.
        row.choices = [] {
            QStringList texts;
            for (const int lufs : loudness_targets())
                texts << loudness_choice(lufs);
            return texts;
        }();
        // Shown as texts, kept as the target in LUFS.
        row.value_of_item = [](const QString& item) { return QJsonValue(loudness_value(item)); };
        // Needed because the stored value is a number: without it Row::item() would call
        // toString() on the value, which gives an empty string for a JSON number.
        row.item_of_value = [](const QJsonValue& value) { return loudness_choice(value.toInt()); };
        row.object_name = QStringLiteral("cmb_loudness");
        row.label = QT_TRANSLATE_NOOP("SettingsPanel", "音量标准化:");
        row.tooltip = QT_TRANSLATE_NOOP(
            "SettingsPanel", "按 EBU R128 把响度调到目标值：先测量，再整体调整增益并限制真峰值");
        row.cli = {
            QStringLiteral("loudness"),
            QT_TRANSLATE_NOOP("Cli", "LUFS"),
            plain_help(QT_TRANSLATE_NOOP(
                "Cli", "音量标准化到 EBU R128: -16（网络）、-23（广播）或 off（默认: off）")),
            {{"0", {"off"}}, {"-16", {"16"}}, {"-23", {"23"}}},
            210};
        // The test follows loudness_targets(), but the values in the message, and those in row.cli
        // above, are written out by hand. A new target has to be added in all of these places.
        row.check = [](const ConvertTask& t) -> QString {
            if (!loudness_targets().contains(t.loudness_lufs))
                return not_offered(QStringLiteral("loudness_lufs"),
                                   QString::number(t.loudness_lufs), QStringLiteral("0, -16, -23"));
            return {};
        };
        row.check_rank = 60;
        row.summary = [](const ConvertTask& task) {
            return summary_text(QT_TRANSLATE_NOOP("SettingsSummary", "音量标准化 %1 LUFS"))
                .arg(task.loudness_lufs);
        };
        row.summary_rank = 190;
        all << row;
    }
    {
        Row row;
        row.key = QStringLiteral("speed_change");
        text_field<&ConvertTask::speed_change>(row);
        // These are suggestions and not limits: the control is editable, and the check below
        // accepts any text that is read as a factor.
        row.choices = QStringList{"0.5x", "0.75x", "1.0x", "1.25x", "1.5x", "2x"};
        row.group = Group::Advanced;
        row.control = Control::EditableList;
        row.object_name = QStringLiteral("cmb_speed");
        row.label = QT_TRANSLATE_NOOP("SettingsPanel", "速度:");
        row.cli = {
            QStringLiteral("speed"),
            QT_TRANSLATE_NOOP("Cli", "倍数"),
            plain_help(QT_TRANSLATE_NOOP(
                "Cli", "速度: 0.5x, 0.75x, 1.0x, 1.25x, 1.5x, 2x 或其他倍数如 3x（默认: 1.0x）")),
            {},
            90};
        // The window's speed list is editable: any factor the engine reads.
        row.check = [](const ConvertTask& t) -> QString {
            // Two tests, because a text can fail in two ways. speed_refusal() gives a reason of
            // its own, and that reason is the one shown when there is one. If it has none but
            // speed_factor() still yields nothing, the general message with the text itself is
            // used, so a failure never comes back without a reason.
            const QString reason = speed_refusal(t.speed_change);
            if (!reason.isEmpty() || settings_text::speed_factor(t.speed_change).isEmpty())
                return refused(QStringLiteral("speed_change"),
                               reason.isEmpty()
                                   ? user_text("Preset", "无法识别的速度: %1").arg(t.speed_change)
                                   : reason);
            return {};
        };
        row.check_rank = 10;
        // The stored text already reads well by itself, for example "1.5x", so it is shown without
        // a label.
        row.summary = [](const ConvertTask& task) { return task.speed_change; };
        row.summary_rank = 110;
        all << row;
    }
    {
        Row row;
        row.key = QStringLiteral("gif_width");
        whole_field<&ConvertTask::gif_width>(row);
        row.group = Group::Gif;
        row.control = Control::GifWidth;
        row.object_name = QStringLiteral("spin_gif_width");
        row.label = QT_TRANSLATE_NOOP("SettingsPanel", "GIF宽度:");
        row.tooltip = QT_TRANSLATE_NOOP("SettingsPanel",
                                        "GIF 的最大宽度（像素），高度按比例；更窄的画面保持原宽度，"
                                        "不会放大。“原宽度”不缩放");
        row.cli = {QStringLiteral("gif-width"),
                   QT_TRANSLATE_NOOP("Cli", "像素"),
                   plain_help(QT_TRANSLATE_NOOP(
                       "Cli", "GIF 的最大宽度，16 到 7680 像素，高度按比例，不放大；"
                              "0 保持原宽度（默认: 480）")),
                   {},
                   145};
        // 0 stands for the original width and is let through before the range test, which would
        // refuse it. The message writes the range out, so it has to be changed together with
        // GIF_WIDTH_MIN and GIF_WIDTH_MAX.
        row.check = [](const ConvertTask& t) -> QString {
            if (t.gif_width != 0 && (t.gif_width < GIF_WIDTH_MIN || t.gif_width > GIF_WIDTH_MAX))
                return not_offered(QStringLiteral("gif_width"), QString::number(t.gif_width),
                                   user_text("Preset", "0（原宽度）或 16 到 7680"));
            return {};
        };
        row.check_rank = 45;
        row.summary = [](const ConvertTask& task) {
            return task.gif_width == 0
                       ? summary_text(QT_TRANSLATE_NOOP("SettingsSummary", "GIF 原宽度"))
                       : summary_text(QT_TRANSLATE_NOOP("SettingsSummary", "GIF宽度 %1 px"))
                             .arg(task.gif_width);
        };
        row.summary_rank = 125;
        all << row;
    }
    {
        Row row =
            list_row(QStringLiteral("gif_fps"), {{"5", {}}, {"10", {}}, {"15", {}}, {"20", {}}});
        text_field<&ConvertTask::gif_fps>(row);
        row.group = Group::Gif;
        row.object_name = QStringLiteral("cmb_gif_fps");
        row.label = QT_TRANSLATE_NOOP("SettingsPanel", "GIF帧率:");
        row.cli.name = QStringLiteral("gif-fps");
        row.cli.value_name = QT_TRANSLATE_NOOP("Cli", "帧率");
        row.cli.help =
            list_help(QT_TRANSLATE_NOOP("Cli", "GIF 帧率: "), row.cli.values, opening.gif_fps);
        row.cli.rank = 150;
        row.summary =
            labelled<&ConvertTask::gif_fps>(QT_TRANSLATE_NOOP("SettingsSummary", "GIF帧率"));
        row.summary_rank = 130;
        all << row;
    }
    {
        Row row;
        row.key = QStringLiteral("gif_loop");
        // Kept as text in the counting of ffmpeg's -loop, not as the number of plays. gif_plays()
        // and gif_loop() convert between the two, and a play count must not be stored here
        // directly: "3" means four plays.
        text_field<&ConvertTask::gif_loop>(row);
        row.group = Group::Gif;
        // Shown as the times the GIF plays, which is what a viewer sees.
        row.control = Control::Plays;
        row.object_name = QStringLiteral("spin_gif_plays");
        row.label = QT_TRANSLATE_NOOP("SettingsPanel", "播放次数:");
        row.tooltip =
            QT_TRANSLATE_NOOP("SettingsPanel", "GIF 播放几遍后停在最后一帧；“无限循环”一直重复");
        row.cli = {QStringLiteral("gif-loop"),
                   QT_TRANSLATE_NOOP("Cli", "次数"),
                   plain_help(QT_TRANSLATE_NOOP(
                       "Cli", "GIF 循环次数: 0 无限循环，-1 不循环，N 重复 N 次（默认: 0）")),
                   {},
                   180};
        // loop_ok is needed because toInt() returns 0 for a text that is no number, and 0 is valid
        // here: without it "abc" or an empty text would pass as endless repetition. -1 and 65535
        // are both accepted.
        row.check = [](const ConvertTask& t) -> QString {
            bool loop_ok = false;
            const int loop = t.gif_loop.toInt(&loop_ok);
            if (!loop_ok || loop < -1 || loop > 65535)
                return not_offered(QStringLiteral("gif_loop"), t.gif_loop,
                                   user_text("Preset", "-1 到 65535"));
            return {};
        };
        row.check_rank = 40;
        row.summary = [](const ConvertTask& task) {
            return summary_text(QT_TRANSLATE_NOOP("SettingsSummary", "GIF 播放 %1 次"))
                .arg(gif_plays(task.gif_loop));
        };
        row.summary_rank = 135;
        all << row;
    }
    {
        Row row;
        row.key = QStringLiteral("reverse");
        // No group is assigned, so the row keeps the one a new Row starts with. That group decides
        // in shown_on() whether the setting is visible and whether for_route() resets it;
        // all_tracks, keep_dates and trim depend on it in the same way.
        flag_field<&ConvertTask::reverse>(row);
        row.control = Control::Check;
        row.object_name = QStringLiteral("chk_reverse");
        row.label = QT_TRANSLATE_NOOP("SettingsPanel", "倒放");
        row.cli = {QStringLiteral("reverse"),
                   nullptr,
                   plain_help(QT_TRANSLATE_NOOP("Cli", "倒放。")),
                   {},
                   220};
        row.summary = named(QT_TRANSLATE_NOOP("SettingsSummary", "倒放"));
        row.summary_rank = 120;
        all << row;
    }
    {
        Row row;
        row.key = QStringLiteral("all_tracks");
        flag_field<&ConvertTask::all_tracks>(row);
        row.control = Control::Check;
        row.object_name = QStringLiteral("chk_all_tracks");
        row.label = QT_TRANSLATE_NOOP("SettingsPanel", "保留所有音轨和字幕");
        row.tooltip = QT_TRANSLATE_NOOP(
            "SettingsPanel", "每条音轨都按音频设置转换（或直接复制）；字幕转为输出格式能容纳的形式"
                             "（MP4/MOV 为 mov_text，MKV 原样，WebM 为 WebVTT，其他格式略去）；"
                             "保留章节和各轨的语言、标题");
        row.cli = {
            QStringLiteral("all-tracks"),
            nullptr,
            plain_help(QT_TRANSLATE_NOOP(
                "Cli",
                "保留所有音轨和字幕（字幕转换为输出格式能容纳的形式）、章节和各轨的语言与标题。")),
            {},
            300};
        row.summary = named(QT_TRANSLATE_NOOP("SettingsSummary", "所有音轨和字幕"));
        row.summary_rank = 140;
        all << row;
    }
    {
        Row row;
        row.key = QStringLiteral("keep_dates");
        flag_field<&ConvertTask::keep_dates>(row);
        row.control = Control::Check;
        row.object_name = QStringLiteral("chk_keep_dates");
        row.label = QT_TRANSLATE_NOOP("SettingsPanel", "保留元数据和文件日期");
        row.tooltip = QT_TRANSLATE_NOOP(
            "SettingsPanel",
            "保留元数据（标题、创建时间等）和画面旋转，输出文件的修改时间与输入文件相同");
        row.cli = {
            QStringLiteral("keep-dates"),
            nullptr,
            plain_help(QT_TRANSLATE_NOOP(
                "Cli", "保留元数据和文件日期：元数据、创建时间，输出文件的修改时间与输入相同。")),
            {},
            310};
        row.summary = named(QT_TRANSLATE_NOOP("SettingsSummary", "保留元数据和日期"));
        row.summary_rank = 150;
        all << row;
    }
    {
        // The one row without kind, get and set, as a range does not fit in a single JSON value.
        // Code that walks the table has to allow for this: for_route() tests set first, and
        // differs_between() uses differs in place of get. Calling item() or default_text() on this
        // row would need the missing get.
        Row row;
        row.key = QStringLiteral("trim");
        // preset_rows() skips the row, so a preset carries no cut: the times belong to one input
        // and would make no sense for another.
        row.in_preset = false;
        row.control = Control::Range;
        row.object_name = QStringLiteral("edit_trim_start");
        row.label = QT_TRANSLATE_NOOP("SettingsPanel", "剪辑:");
        row.tooltip = QT_TRANSLATE_NOOP(
            "SettingsPanel",
            "只转换这一段：秒数（12.5）或 [时:]分:秒[.毫秒]（01:02.5），留空为开头"
            "或结尾；时间按输入文件计算，在变速和倒放之前。右键单个文件可单独设置。"
            "直接复制视频时从开始时间处或之前最近的关键帧开始");
        // --start and --end are the command line's own.
        row.differs = [](const ConvertTask& a, const ConvertTask& b) { return a.trim != b.trim; };
        row.summary = [](const ConvertTask& task) {
            return summary_text(QT_TRANSLATE_NOOP("SettingsSummary", "剪辑 %1"))
                .arg(shown(trim::range_text(task.trim)));
        };
        row.summary_rank = 160;
        all << row;
    }
    {
        // Belongs to the user's machine, so it is kept out of presets. It has no summary either,
        // which leaves it out of summary_rows(), and its missing label makes shown_label() return
        // an empty string.
        Row row;
        row.key = QStringLiteral("output_dir");
        text_field<&ConvertTask::output_dir>(row);
        row.in_preset = false;
        row.group = Group::Output;
        row.control = Control::Folder;
        row.object_name = QStringLiteral("outputPathInput");
        row.cli = {QStringLiteral("output-dir"),
                   QT_TRANSLATE_NOOP("Cli", "目录"),
                   plain_help(QT_TRANSLATE_NOOP("Cli", "输出目录（默认: 输入文件所在目录）")),
                   {},
                   30};
        all << row;
    }
    return all;
}

} // namespace

QString Row::shown_label() const {
    return panel_text(label);
}

QString Row::shown_tooltip() const {
    return panel_text(tooltip);
}

// Gives the text to show for the task's value. Without item_of_value this works only for rows that
// store text, because toString() returns an empty string for a JSON number or bool. loudness_lufs
// therefore brings its own conversion, and numeric rows such as volume should not be read this
// way.
QString Row::item(const ConvertTask& task) const {
    const QJsonValue value = get(task);
    return item_of_value ? item_of_value(value) : value.toString();
}

// The way back from a shown text to the value for set(). Without value_of_item the result is a
// JSON string, which suits text rows only: the setters of number and whole rows would read that
// string as 0.
QJsonValue Row::value_of(const QString& item) const {
    return value_of_item ? value_of_item(item) : QJsonValue(item);
}

// Compares the JSON values, so numbers have to be exactly equal; there is no tolerance. A row with
// its own differs, such as trim, is compared by it alone and get is not called.
bool Row::differs_between(const ConvertTask& a, const ConvertTask& b) const {
    return differs ? differs(a, b) : get(a) != get(b);
}

const QList<Row>& rows() {
    // Built on the first call, and initialised only once even when several threads arrive
    // together. Nothing that make_rows() runs while building may call rows(), directly or through
    // find(), because entering the initialisation of a static again from within itself is
    // undefined. The lambdas it stores may do so, as they run later.
    static const QList<Row> all = make_rows();
    return all;
}

// Returns null for an unknown key, so the caller has to test the result before using it. Keys are
// compared exactly, including case. The pointer stays valid for as long as the table does.
const Row* find(const QString& key) {
    // The index holds addresses of the rows inside the static list. That works because the list is
    // const and never grows; a list that was appended to could move its rows and leave these
    // pointers dangling.
    static const QHash<QString, const Row*> by_key = [] {
        QHash<QString, const Row*> index;
        for (const Row& row : rows())
            index.insert(row.key, &row);
        return index;
    }();
    return by_key.value(key);
}

// Decides by group and not by row, so moving a row to another group also changes what for_route()
// resets. With Route::ToAudio, for example, the audio settings and the groups that are always
// shown remain, while video, GIF, picture and subtitle settings are hidden. A GIF turned into a
// video has video settings but no audio ones.
bool shown_on(Group group, Route route) {
    switch (group) {
    case Group::Video:
        return route == Route::Video || route == Route::GifToVideo;
    case Group::Gif:
        return route == Route::ToGif;
    case Group::Audio:
        return route == Route::Video || route == Route::ToAudio;
    case Group::Picture: // a sound has no picture; a copied one is greyed (setting_effects)
        return route != Route::ToAudio;
    case Group::Subtitles: // only a video is drawn with subtitles; a copied one is greyed
        return route == Route::Video;
    case Group::Mode:
    case Group::Advanced:
    case Group::Output:
        // These groups leave the switch and reach the final return, so they are shown on every
        // route. A group added later without a case would end up there too.
        break;
    }
    return true;
}

// Returns a copy in which each setting hidden on this route has its opening value again, so a
// leftover choice from another mode cannot influence the conversion or appear as a change. For
// Route::ToGif a chosen audio codec is reset, while the GIF width stays. The output format and
// folder are kept, as their groups are shown everywhere. Calling it twice gives the same result as
// calling it once.
ConvertTask for_route(Route route, ConvertTask task) {
    const ConvertTask opening = window_opening_task();
    // Value and setter come from the same row, so the types match. Linked settings such as
    // resolution and custom_width share a group and are reset in the same pass, which keeps their
    // checks satisfied.
    for (const Row& row : rows())
        if (row.set && !shown_on(row.group, route))
            row.set(task, row.get(opening));
    return task;
}

// Turns the stored loop text into a number of plays, with 0 for endless. A text that is no number
// is read as 0 by toInt() and so also counts as endless; checking the text is left to the row's
// check.
int gif_plays(const QString& loop) {
    // ffmpeg's -loop: 0 repeats for ever, -1 plays once, N repeats N more times.
    const int repeats = loop.toInt();
    // "0" gives 0, "-1" gives 1 and "2" gives 3: the first showing plus two repeats. Any negative
    // count is treated like -1.
    return repeats == 0 ? 0 : repeats < 0 ? 1 : repeats + 1;
}

// The inverse of gif_plays() for counts from 0 up: 0 gives "0", 1 gives "-1" and 4 gives "3". One
// play needs its own case, because 1 - 1 would give "0", which repeats for ever.
QString gif_loop(int plays) {
    return QString::number(plays == 0 ? 0 : plays == 1 ? -1 : plays - 1);
}

// The rows a preset stores, in table order. trim and output_dir are left out. The pointers lead
// into rows() and must not be deleted.
QList<const Row*> preset_rows() {
    QList<const Row*> result;
    for (const Row& row : rows())
        if (row.in_preset)
            result << &row;
    return result;
}

// Only rows with a summary function are included, so a caller can call summary on each without
// testing it. custom_width and crop_area are absent because the resolution and crop rows tell
// their values.
QList<const Row*> summary_rows() {
    QList<const Row*> result;
    for (const Row& row : rows())
        if (row.summary)
            result << &row;
    // Stable, so rows of equal rank keep their table order: crop before rotate (both 176) and
    // deinterlace before burn_subtitles (both 178). With a plain sort the order of such pairs
    // would not be defined.
    std::stable_sort(result.begin(), result.end(),
                     [](const Row* a, const Row* b) { return a->summary_rank < b->summary_rank; });
    return result;
}

// These words are not translated, unlike the refusal texts. With no default label, a compiler that
// warns about unhandled enum values can point here when a Kind is added; until then such a kind
// gives an empty string.
QString type_name(Kind kind) {
    switch (kind) {
    case Kind::Text:
        return QStringLiteral("text");
    case Kind::Flag:
        return QStringLiteral("true/false");
    case Kind::Number:
        return QStringLiteral("number");
    case Kind::Whole:
        return QStringLiteral("whole number");
    }
    return {};
}

QString default_text(const Row& row) {
    const QJsonValue value = row.get(window_opening_task());
    switch (row.kind) {
    case Kind::Text:
        return value.toString();
    case Kind::Flag:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case Kind::Number:
        return QString::number(value.toDouble());
    case Kind::Whole:
        return QString::number(value.toInt());
    }
    return {};
}

QString format_list() {
    QStringList formats;
    // Goes through pointers so that the sets are not copied into the braced list. A QSet has no
    // fixed order and may differ from run to run, so the sort below is what makes the help text
    // come out the same each time. A format found in two sets would be listed twice.
    for (const QSet<QString>* set : {&VIDEO_FORMATS, &GIF_FORMATS, &AUDIO_FORMATS})
        for (const QString& format : *set)
            formats << format;
    formats.sort();
    return formats.join(QLatin1Char(' '));
}

// The common refusal for a value outside a fixed range or list. usable is shown as given, so each
// check has to pass a description that fits its own condition.
UserText not_offered(const QString& key, const QString& value, const QString& usable) {
    return user_text("Preset", "设置 %1 的值不可用: \"%2\"（可用: %3）")
        .arg(UserText::plain(key), UserText::plain(value), UserText::plain(usable));
}

// For refusals that come with a reason of their own, such as an unreadable crop rectangle or
// speed. reason must be a finished text for the user and not be empty, as only the key is put in
// front of it.
UserText refused(const QString& key, const QString& reason) {
    return user_text("Preset", "设置 %1: %2").arg(UserText::plain(key), reason);
}

} // namespace setting
