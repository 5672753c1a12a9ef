/*
 * Turns the program's arguments into either a filled CliOptions to run with, or a text to print
 * and an exit status. The parser is loaded with the setting registry's options and the command
 * line's own, and the arguments are parsed without acting on them. The answers are then written in
 * layers into one ConvertTask: opening values, the preset, the options given, and last the limits
 * of the output's route. The order matters, because later steps read what earlier ones wrote, and
 * the first usage error ends the work. The small helpers above the parsing translate values
 * through the registry and word the errors.
 */
#include "cli/cli_options.h"

#include "cli/cli_text.h"
#include "core/common/user_text.h"

#include "core/checks/task_check.h"
#include "core/choices/preset_store.h"
#include "core/choices/setting_registry.h"
#include "core/commands/crop.h"
#include "core/commands/burn_subtitles.h"
#include "core/commands/settings_text.h"
#include "core/commands/target_size.h"
#include "core/task/choice_texts.h"
#include "core/task/formats.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <algorithm>
#include <optional>
#include <utility>

namespace {

// An option's accepted values, from the setting registry: the window's text first, then its
// aliases (lower case).
const setting::CliValues& values_of(const QString& option) {
    // Built on the first call and unchanged afterwards, so the references handed out stay valid
    // for the whole run. Rows without an option name or without a value list are left out; should
    // two rows share a name, the later one replaces the earlier.
    static const QHash<QString, setting::CliValues> table = [] {
        QHash<QString, setting::CliValues> values;
        for (const setting::Row& row : setting::rows())
            if (!row.cli.name.isEmpty() && !row.cli.values.isEmpty())
                values.insert(row.cli.name, row.cli.values);
        return values;
    }();
    // Static because the function returns a reference: an option that is not in the table gets
    // this empty list, not a dangling temporary.
    static const setting::CliValues none;
    const auto found = table.constFind(option);
    return found == table.cend() ? none : *found;
}

// Words the accepted values for an error message: a text "A" with aliases "x" and "y", followed by
// a text "B" without aliases, gives "A/x/y, B".
QString listed_values(const QString& option) {
    QStringList texts;
    for (const auto& [text, aliases] : values_of(option))
        texts << (aliases.isEmpty() ? text : text + QLatin1Char('/') + aliases.join(QLatin1Char('/')));
    return texts.join(QStringLiteral(", "));
}

// The three texts go into one arg() call, which fills all the places in a single pass. Chained
// calls would replace a "%2" typed by the user inside the value.
QString bad_value(const QString& option, const QString& value, const QString& expected) {
    return Cli::tr("选项 --%1 的值无效: \"%2\"（可用: %3）").arg(option, value, expected);
}

// A whole number in [low, high], or nullopt.
std::optional<int> number_in(const QString& text, int low, int high) {
    bool ok = false;
    // toInt clears ok for an empty text, for a fraction such as "3.5" and for a number too large
    // for int, so these end as nullopt just like a number outside the range.
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < low || value > high)
        return std::nullopt;
    return value;
}

// Begins with a line break because usage_error appends it straight to its message.
QString help_hint() {
    return Cli::tr("\n运行 marlinto-cli --help 查看用法。");
}

} // namespace

// Compares with each text and then its aliases in the registry's order, and the first match wins.
// The result has the registry's spelling, not the user's, so it can be stored in the task
// directly. An unknown option has no values and therefore gives "" too; callers take the empty
// result as a refusal.
QString choice_value(const QString& option, const QString& value) {
    const QString wanted = value.trimmed();
    for (const auto& [text, aliases] : values_of(option)) {
        if (wanted.compare(text, Qt::CaseInsensitive) == 0)
            return text;
        for (const QString& alias : aliases)
            if (wanted.compare(alias, Qt::CaseInsensitive) == 0)
                return text;
    }
    return {};
}

// Returns with run false for help, the version, the preset list and usage errors; run becomes true
// only at the very end, after the last check. Those early results differ by exit_code: 0 stays for
// the texts that were asked for, 2 is set by usage_error.
CliParse parse_command_line(const QStringList& arguments, const QString& preset_folder) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        Cli::tr("Marlinto 命令行版：用与窗口相同的引擎和设置批量转换视频、音频和 GIF。\n"
                "结果写在输入文件旁边（或 --output-dir 指定的目录），名为 "
                "<名称>_converted.<格式>，从不覆盖已有文件。\n"
                "退出码: 0 全部成功, 1 有文件失败, 2 用法错误, 130 被中断。"));
    // Declared as an ordinary option and tested by hand below. Its text is then returned to the
    // caller, where Qt's own help handling would print it and exit the process.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  Cli::tr("显示本帮助并退出。"));
    parser.addOption(help);
    const QCommandLineOption version(QStringLiteral("version"), Cli::tr("显示版本并退出。"));
    parser.addOption(version);

    // Every option in the order --help lists it: the settings' own from the setting registry,
    // the rest placed among them by rank.
    const QCommandLineOption preset(
        QStringLiteral("preset"),
        Cli::tr("先套用这个预设（内置的或窗口里保存的，见 --list-presets），"
                "再套用其他选项"),
        Cli::tr("名称"));
    const QCommandLineOption batch(
        QStringLiteral("batch"),
        Cli::tr("按批处理文件转换：一个 JSON 列表，每项一个输入文件及其预设和设置"
                "（格式见 docs/reference.md）；每项从其他选项的设置开始。"
                "运行前检查每一项，有错时不转换任何文件"),
        Cli::tr("文件"));
    const QCommandLineOption when_done(
        QStringLiteral("when-done"),
        Cli::tr("全部文件处理完后（未被中断时）倒数 60 秒，再通过系统的登录管理服务（logind）"
                "休眠或关机；倒数时按 Ctrl+C 取消: suspend/休眠, poweroff/关机"),
        Cli::tr("操作"));
    const QCommandLineOption start_option(
        QStringLiteral("start"),
        Cli::tr("剪辑的开始时间: 秒数（12.5）或 [时:]分:秒[.毫秒]（01:02.5）"
                "（默认: 文件开头）"),
        Cli::tr("时间"));
    const QCommandLineOption end_option(QStringLiteral("end"),
                                        Cli::tr("剪辑的结束时间，格式同 --start（默认: 文件结尾）"),
                                        Cli::tr("时间"));
    const QCommandLineOption recursive({QStringLiteral("r"), QStringLiteral("recursive")},
                                       Cli::tr("也转换子文件夹中的文件。"));
    const QCommandLineOption jobs({QStringLiteral("j"), QStringLiteral("jobs")},
                                  Cli::tr("同时转换的文件数，1 到 64（默认: 3）。"),
                                  Cli::tr("数量"));
    const QCommandLineOption dry_run(QStringLiteral("dry-run"),
                                     Cli::tr("只打印每个文件的 ffmpeg 命令，不转换。"));
    const QCommandLineOption quiet({QStringLiteral("q"), QStringLiteral("quiet")},
                                   Cli::tr("只报告失败。"));
    const QCommandLineOption verbose({QStringLiteral("v"), QStringLiteral("verbose")},
                                     Cli::tr("同时输出引擎的诊断信息（ffmpeg 命令、返回码）。"));
    const QCommandLineOption json(QStringLiteral("json"),
                                  Cli::tr("在标准输出上每个事件输出一行 JSON。"));
    const QCommandLineOption list_presets(
        QStringLiteral("list-presets"),
        Cli::tr("列出可用的预设并退出：每行一个，名称、转换模式和输出格式以制表符分隔。"));
    // The first number is the place in the help text, and the registry's rows carry ranks on the
    // same scale. A row ranked 165, for example, would be listed between --start (160) and --end
    // (170).
    QList<std::pair<int, QCommandLineOption>> ranked = {
        {10, preset}, {12, batch}, {160, start_option}, {170, end_option}, {240, recursive},
        {250, jobs},  {260, dry_run},      {270, quiet},      {280, verbose},
        {290, json},  {300, when_done}, {320, list_presets}};
    // The settings' flags, which turn a setting on.
    QList<std::pair<QCommandLineOption, const setting::Row*>> flags;
    for (const setting::Row& row : setting::rows()) {
        if (row.cli.name.isEmpty())
            continue;
        // An option given a value name takes a value; one without it is a plain switch. The same
        // test on value_name below decides whether the row joins the flags.
        const QCommandLineOption option =
            row.cli.value_name
                ? QCommandLineOption(row.cli.name, row.cli.help(),
                                     QCoreApplication::translate("Cli", row.cli.value_name))
                : QCommandLineOption(row.cli.name, row.cli.help());
        ranked.append({row.cli.rank, option});
        // The row's address is kept until the flags are applied much later, so rows() must hand
        // out storage that outlives this loop.
        if (!row.cli.value_name)
            flags.append({option, &row});
    }
    // Stable, so that options of equal rank keep the order they were appended in: the ones listed
    // by hand first, then the registry's in their own order.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<QCommandLineOption> value_options;
    // Help lists options in the order they are added, which is why nothing is added before the
    // sort except help and version.
    for (const auto& [rank, option] : ranked) {
        parser.addOption(option);
        if (!option.valueName().isEmpty())
            value_options << option;
    }
    parser.addPositionalArgument(Cli::tr("文件或文件夹"),
                                 Cli::tr("要转换的文件；文件夹中的媒体文件都会加入。"),
                                 Cli::tr("文件|文件夹..."));

    CliParse outcome;
    // Returns a copy of the shared outcome, so warnings collected before the error are still
    // delivered with it. The text is replaced, not appended to.
    const auto usage_error = [&outcome](const QString& message) {
        outcome.run = false;
        outcome.exit_code = 2;
        outcome.text = message + help_hint();
        return outcome;
    };
    // parse() reports a failure where process() would end the program. Unknown names are joined
    // into one message; other failures, such as a missing value, use Qt's own wording.
    if (!parser.parse(arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty())
            return usage_error(Cli::tr("未知选项: %1").arg(unknown.join(QStringLiteral(", "))));
        return usage_error(Cli::tr("命令行错误: ") + parser.errorText());
    }
    // Comes after the parse check, so an unknown option beside --help is still a usage error. Help
    // wins over --version, and both win over --list-presets.
    if (parser.isSet(help)) {
        outcome.text = parser.helpText();
        return outcome;
    }
    if (parser.isSet(version)) {
        outcome.text = QStringLiteral("marlinto-cli %1\n").arg(QStringLiteral(MARLINTO_VERSION));
        return outcome;
    }

    const PresetStore presets(preset_folder);
    // Answered before any setting or input is examined, so no input file is needed. Presets that
    // can be listed go to the text and problems go to the warnings, which keeps the tab-separated
    // lines free of messages.
    if (parser.isSet(list_presets)) {
        const PresetStore::Listing listing = presets.list();
        for (const Preset& listed : listing.presets)
            outcome.text +=
                QStringLiteral("%1\t%2\t%3\n")
                    .arg(listed.name, shown_choice(listed.mode), listed.settings.output_format);
        for (const QString& problem : listing.problems)
            outcome.warnings += shown(problem) + QLatin1Char('\n');
        return outcome;
    }

    CliOptions options;
    options.settings = window_opening_task();
    // A reference into options: everything written to task below lands in options.settings without
    // a final copy.
    ConvertTask& task = options.settings;

    // An option given twice would leave one of its values unused: refused as unclear.
    for (const QCommandLineOption& option : value_options)
        if (parser.values(option).size() > 1) {
            // Both spellings belong to one option, so "-j 2 --jobs 4" counts as two values and is
            // refused here.
            if (option.names().contains(QStringLiteral("jobs")))
                return usage_error(Cli::tr("选项 --jobs 只能给一次"));
            // names() keeps the declared order, so taking the last one shows the long name as long
            // as an option lists its short name first.
            return usage_error(Cli::tr("选项 --%1 只能给一次").arg(option.names().constLast()));
        }

    // The preset first; every option given below changes its values.
    if (parser.values(preset).size() == 1) {
        const QString name = parser.value(preset);
        const std::optional<Preset> found = presets.find(name);
        if (!found)
            return usage_error(Cli::tr("选项 --preset: 找不到预设“%1”（运行 marlinto-cli "
                                       "--list-presets 查看可用的预设）")
                                   .arg(name));
        // Replaces the whole task, opening values included. An option applied before this line
        // would be lost.
        task = found->settings;
    }
    // An option named by text here has to match a registry row's cli.name: for a name that was
    // never added, Qt logs a warning and answers "not set", so a renamed row would silently
    // disable its block.
    if (parser.isSet("format")) {
        QString format = parser.value("format").trimmed().toLower();
        // One leading dot is dropped: ".MP4" becomes "mp4", while "..mp4" becomes ".mp4" and is
        // refused. The error quotes the value as typed.
        if (format.startsWith(QLatin1Char('.')))
            format.remove(0, 1);
        if (!VIDEO_FORMATS.contains(format) && !GIF_FORMATS.contains(format) &&
            !AUDIO_FORMATS.contains(format))
            return usage_error(bad_value("format", parser.value("format"), setting::format_list()));
        task.output_format = format;
    }
    if (parser.isSet("output-dir")) {
        task.output_dir = parser.value("output-dir");
        // Trimming serves only the test for a blank value; the directory itself is stored exactly
        // as given.
        if (task.output_dir.trimmed().isEmpty())
            return usage_error(Cli::tr("选项 --output-dir 需要一个目录"));
    }
    // The list-valued settings.
    for (const setting::Row& row : setting::rows()) {
        if (row.cli.values.isEmpty() || row.kind != setting::Kind::Text)
            continue; // a list standing for a number is read below
        const QString& option = row.cli.name;
        if (!parser.isSet(option))
            continue;
        const QString text = choice_value(option, parser.value(option));
        if (text.isEmpty())
            return usage_error(bad_value(option, parser.value(option), listed_values(option)));
        row.set(task, text);
    }
    // Placed after the list-valued settings so that task.resolution already holds the final
    // choice. A width alone switches to the custom resolution, even over a preset's fixed one;
    // only a different --resolution on the same command line conflicts with it. So "--width 1000"
    // over a preset gives custom and 1000.
    if (parser.isSet("width")) {
        const auto width = number_in(parser.value("width"), 16, 7680);
        if (!width)
            return usage_error(bad_value("width", parser.value("width"), Cli::tr("16 到 7680 的整数")));
        if (parser.isSet("resolution") && task.resolution != choice::CUSTOM)
            return usage_error(Cli::tr("选项 --width 只用于 --resolution custom，"
                                       "不能与 --resolution %1 一起使用")
                                   .arg(parser.value("resolution")));
        task.resolution = choice::CUSTOM;
        task.custom_width = *width;
    } else if (task.resolution != choice::CUSTOM) {
        task.custom_width = 0; // a preset's width goes with its custom resolution
    } else if (task.custom_width == 0) {
        task.custom_width = 1280; // the window's width box starts there
    }
    if (parser.isSet("crop")) {
        // Three kinds of value end here: a choice's window text, one of the English words below,
        // or a rectangle. If named stays empty, the value is taken as a rectangle.
        const QString value = parser.value("crop").trimmed();
        QString named;
        for (const QString& text : setting::find(QStringLiteral("crop"))->choices)
            if (value.compare(text, Qt::CaseInsensitive) == 0)
                named = text;
        if (value.compare(QLatin1String("off"), Qt::CaseInsensitive) == 0)
            named = choice::CROP_OFF;
        else if (value.compare(QLatin1String("auto"), Qt::CaseInsensitive) == 0)
            named = choice::CROP_AUTO;
        else if (value.compare(QLatin1String("custom"), Qt::CaseInsensitive) == 0)
            named = choice::CUSTOM;
        // Off and auto carry no rectangle, so one left by a preset is cleared along with the
        // change.
        if (!named.isEmpty() && named != choice::CUSTOM) {
            task.crop = named;
            task.crop_area.clear();
        } else {
            // custom alone keeps a preset's rectangle, else the rectangle itself.
            const QString area = named.isEmpty() ? value : task.crop_area;
            // The result of parse() is dereferenced below without a test. This check must
            // therefore refuse every text that parse() cannot read, including the task's own
            // rectangle when "custom" is given alone.
            if (const QString why = crop::text_refusal(area); !why.isEmpty())
                return usage_error(Cli::tr("选项 --crop: ") + shown(why));
            task.crop = choice::CUSTOM;
            // Stores the parsed rectangle's own text, so the task does not depend on how the user
            // spelled it.
            task.crop_area = crop::parse(area)->text();
        }
    } else if (task.crop != choice::CUSTOM) {
        task.crop_area.clear(); // a preset's rectangle goes with its custom crop
    }
    if (parser.isSet("speed")) {
        const QString speed = parser.value("speed").trimmed();
        // A specific reason from speed_refusal takes precedence. The general list of examples
        // appears only when that check passes but no factor can be made from the text.
        QString reason = speed_refusal(speed);
        if (reason.isEmpty() && settings_text::speed_factor(speed).isEmpty())
            reason = Cli::tr("可用: 0.5x, 0.75x, 1.0x, 1.25x, 1.5x, 2x 或其他正的倍数");
        if (!reason.isEmpty())
            return usage_error(Cli::tr("选项 --speed 的值无效: \"%1\"（%2）").arg(speed, shown(reason)));
        task.speed_change = speed;
    }
    if (parser.isSet("volume")) {
        const auto volume = number_in(parser.value("volume"), 0, 200);
        if (!volume)
            return usage_error(bad_value("volume", parser.value("volume"), Cli::tr("0 到 200 的整数")));
        // The option counts in percent and the task in a factor: 150 becomes 1.5. The divisor is
        // 100.0 because integer division would turn 50 into 0.
        task.volume = *volume / 100.0;
    }
    if (parser.isSet("gif-loop")) {
        const auto loop = number_in(parser.value("gif-loop"), -1, 65535);
        if (!loop)
            return usage_error(bad_value("gif-loop", parser.value("gif-loop"), Cli::tr("-1 到 65535 的整数")));
        // The setting is text, so the checked number is written back in plain form: "+3" is stored
        // as "3".
        task.gif_loop = QString::number(*loop);
    }
    if (parser.isSet("gif-width")) {
        const auto width = number_in(parser.value("gif-width"), 0, setting::GIF_WIDTH_MAX);
        // 0 lies below the minimum but is a valid value of its own, so only the gap between it and
        // GIF_WIDTH_MIN is refused: 0 passes, 8 does not.
        if (!width || (*width > 0 && *width < setting::GIF_WIDTH_MIN))
            return usage_error(bad_value("gif-width", parser.value("gif-width"),
                                         Cli::tr("0（原宽度）或 16 到 7680 的整数")));
        task.gif_width = *width;
    }
    // Either option replaces a preset's whole trim, both ends. The one not given reads as an empty
    // text, so parse_time must return no time and no reason for it; that is why the reason is
    // tested and not the result. "--start 12.5" alone gives a range from 12.5 with no end, and
    // "--end 20" alone gives 0.0 to 20.
    if (parser.isSet(start_option) || parser.isSet(end_option)) {
        QString why;
        const std::optional<double> start = trim::parse_time(parser.value(start_option), &why);
        if (!why.isEmpty())
            return usage_error(Cli::tr("选项 --start: ") + shown(why));
        const std::optional<double> end = trim::parse_time(parser.value(end_option), &why);
        if (!why.isEmpty())
            return usage_error(Cli::tr("选项 --end: ") + shown(why));
        task.trim = TrimRange{start.value_or(0.0), end};
        // Both times may be readable and still not form a usable range, so the pair is checked
        // once more together. The message names --end even if only --start was given.
        if (const QString refusal = trim::range_refusal(task.trim); !refusal.isEmpty())
            return usage_error(Cli::tr("选项 --end: ") + shown(refusal));
    }
    if (parser.isSet("burn-subtitles")) {
        const QString value = parser.value("burn-subtitles").trimmed();
        const burn_subtitles::Choice choice = burn_subtitles::parse(value);
        // The task keeps the choice in a single text field, so each kind is written in its own
        // form: a fixed word, a track number such as "2", a language code or a path.
        switch (choice.kind) {
        case burn_subtitles::Choice::Kind::Unusable:
            return usage_error(
                bad_value("burn-subtitles", value,
                          Cli::tr("auto、off、字幕序号、三个字母的语言代码或字幕文件路径")));
        case burn_subtitles::Choice::Kind::Off: // over a preset's choice
            task.burn_subtitles = QString::fromUtf8(burn_subtitles::OFF);
            break;
        case burn_subtitles::Choice::Kind::Auto:
            task.burn_subtitles = QString::fromUtf8(burn_subtitles::AUTO);
            break;
        case burn_subtitles::Choice::Kind::Track:
            task.burn_subtitles = QString::number(choice.track);
            break;
        case burn_subtitles::Choice::Kind::Language:
            task.burn_subtitles = choice.language;
            break;
        case burn_subtitles::Choice::Kind::File:
            // Absolute, so that it names the same file whatever folder ffmpeg reads it from.
            task.burn_subtitles = QFileInfo(parser.value("burn-subtitles")).absoluteFilePath();
            break;
        }
    }
    if (parser.isSet("target-size")) {
        const auto megabytes = target_size::parse_megabytes(parser.value("target-size"));
        if (!megabytes)
            return usage_error(bad_value("target-size", parser.value("target-size"),
                                         Cli::tr("正的大小，如 25M、700K、1.5G")));
        task.target_size_mb = *megabytes;
    }
    // The lists that stand for a number (the loudness target in LUFS), read after the rest.
    for (const setting::Row& row : setting::rows()) {
        if (row.cli.values.isEmpty() || row.kind != setting::Kind::Whole)
            continue;
        const QString& option = row.cli.name;
        if (!parser.isSet(option))
            continue;
        const QString text = choice_value(option, parser.value(option));
        if (text.isEmpty())
            return usage_error(bad_value(option, parser.value(option), listed_values(option)));
        // The matched window text is itself converted, so the texts of such a row must be plain
        // whole numbers; toInt would give 0 for anything else. An alias works because choice_value
        // has already exchanged it for that text.
        row.set(task, text.toInt());
    }
    // A flag turns its setting on; without it the preset's (or the default) stays.
    for (const auto& [option, row] : flags)
        if (parser.isSet(option))
            row->set(task, true);
    // The window only offers hardware encoding once an encoder is chosen.
    if (task.gpu_accel && task.video_codec == choice::KEEP_CODEC)
        return usage_error(Cli::tr("选项 --gpu 需要同时用 --video-codec 选择视频编码"
                                   "（如 h264 或 h265）"));
    if (parser.isSet(jobs)) {
        const auto count = number_in(parser.value(jobs), 1, 64);
        if (!count)
            return usage_error(bad_value("jobs", parser.value(jobs), Cli::tr("1 到 64 的整数")));
        options.jobs = *count;
    }
    // The settings the output's route does not use, which the window hides in that mode: an
    // option given for one is named, and they all (a preset's too) keep their opening values.
    // The route of a video input; a GIF input to a video format has no sound to set either.
    const Route route = route_of(QStringLiteral("mp4"), task.output_format);
    for (const setting::Row& row : setting::rows()) {
        // Only options typed on the command line are named in a warning. A preset's unused values
        // are reset below without a message.
        if (row.cli.name.isEmpty() || !parser.isSet(row.cli.name) ||
            setting::shown_on(row.group, route))
            continue;
        outcome.warnings += Cli::tr("选项 --%1 不用于 %2 输出，已忽略")
                                .arg(row.cli.name, task.output_format.toUpper());
        // Someone who gave --resolution or --width for a GIF probably wants its size changed, so
        // the warning adds the option that does it. The row's key is compared here, which differs
        // from the option's name: custom_width belongs to --width.
        if (route == Route::ToGif && row.group == setting::Group::Video &&
            (row.key == QLatin1String("resolution") || row.key == QLatin1String("custom_width")))
            outcome.warnings += Cli::tr("（GIF 的宽度用 --gif-width）");
        outcome.warnings += QLatin1Char('\n');
    }
    // Has to come before the codec checks: a codec setting that the route does not use is back at
    // its opening value by then and cannot cause a refusal.
    task = setting::for_route(route, task);
    // The container's rules, as the window applies them.
    if (const QString reason = video_codec_refusal(task.output_format, task.video_codec);
        !reason.isEmpty())
        return usage_error(Cli::tr("选项 --video-codec: ") + shown(reason));
    if (const QString reason = audio_codec_refusal(task.output_format, task.audio_codec);
        !reason.isEmpty())
        return usage_error(Cli::tr("选项 --audio-codec: ") + shown(reason));

    options.recursive = parser.isSet(recursive);
    options.dry_run = parser.isSet(dry_run);
    options.quiet = parser.isSet(quiet);
    options.verbose = parser.isSet(verbose);
    options.json = parser.isSet(json);
    if (parser.isSet(when_done)) {
        // The English and Chinese words are reduced to the two English ones, so code that reads
        // when_done has just those and "" to handle.
        const QString action = parser.value(when_done).trimmed().toLower();
        if (action == QLatin1String("suspend") || action == QStringLiteral("休眠"))
            options.when_done = QStringLiteral("suspend");
        else if (action == QLatin1String("poweroff") || action == QStringLiteral("关机"))
            options.when_done = QStringLiteral("poweroff");
        else
            return usage_error(bad_value("when-done", parser.value(when_done),
                                         QStringLiteral("suspend/休眠, poweroff/关机")));
    }
    options.inputs = parser.positionalArguments();
    if (parser.isSet(batch)) {
        options.batch_file = parser.value(batch);
        // The two sources of files exclude each other: with --batch any file or folder given is
        // refused, and without it at least one is required.
        if (!options.inputs.isEmpty())
            return usage_error(Cli::tr("使用 --batch 时文件由批处理文件给出，不能再在命令行上给出文件"));
        if (options.recursive)
            return usage_error(Cli::tr("选项 -r 不能与 --batch 一起使用：批处理文件列出的是文件"));
    } else if (options.inputs.isEmpty())
        return usage_error(Cli::tr("没有输入文件：请给出要转换的文件或文件夹"));

    // Reached only when no check has refused anything. Warnings about ignored options may still
    // accompany a successful result, so the caller has to show them in this case too.
    outcome.run = true;
    outcome.options = options;
    return outcome;
}
