#include "cli/cli_options.h"

#include "cli/cli_text.h"
#include "core/common/user_text.h"

#include "core/checks/task_check.h"
#include "core/choices/preset_store.h"
#include "core/commands/effort.h"
#include "core/commands/settings_text.h"
#include "core/commands/target_size.h"
#include "core/task/choice_texts.h"
#include "core/task/formats.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QHash>
#include <QList>
#include <optional>
#include <utility>

namespace {

// An option's accepted values: the window's text first, then its aliases (lower case).
using Choices = QList<std::pair<QString, QStringList>>;

const QHash<QString, Choices>& choice_table() {
    static const QHash<QString, Choices> table = {
        {QStringLiteral("video-codec"),
         {{choice::KEEP_CODEC, {"keep"}},
          {"H.264", {"h264", "avc", "x264"}},
          {"H.265", {"h265", "hevc", "x265"}},
          {"VP8", {"vp8"}},
          {"VP9", {"vp9"}},
          {"MPEG4", {"mpeg4"}},
          {"AV1", {"av1"}},
          {choice::STREAM_COPY, {"copy"}}}},
        {QStringLiteral("frame-rate"),
         {{choice::KEEP_FRAME_RATE, {"keep"}}, {"24", {}}, {"25", {}}, {"30", {}}, {"60", {}}}},
        {QStringLiteral("quality"),
         {{choice::QUALITY_LOW, {"low"}},
          {choice::QUALITY_MEDIUM, {"medium"}},
          {choice::QUALITY_HIGH, {"high"}},
          {choice::QUALITY_HIGHEST, {"highest"}}}},
        {QStringLiteral("resolution"),
         {{choice::KEEP_RESOLUTION, {"keep"}},
          {"1920x1080", {"1080p"}},
          {"1280x720", {"720p"}},
          {"854x480", {"480p"}},
          {"640x360", {"360p"}},
          {"320x240", {"240p"}},
          {"160x120", {"120p"}},
          {choice::CUSTOM, {"custom"}}}},
        {QStringLiteral("audio-codec"),
         {{choice::KEEP_CODEC, {"keep"}},
          {"AAC", {"aac"}},
          {"MP3", {"mp3"}},
          {"Opus", {"opus"}},
          {"Vorbis", {"vorbis"}},
          {"FLAC", {"flac"}},
          {choice::STREAM_COPY, {"copy"}}}},
        {QStringLiteral("channels"),
         {{choice::KEEP_CHANNELS, {"keep"}},
          {choice::MONO, {"mono", "1"}},
          {choice::STEREO, {"stereo", "2"}}}},
        {QStringLiteral("sample-rate"),
         {{choice::KEEP_SAMPLE_RATE, {"keep"}},
          {"16000", {}},
          {"22050", {}},
          {"44100", {}},
          {"48000", {}}}},
        {QStringLiteral("bitrate"),
         {{choice::KEEP_BITRATE, {"keep"}},
          {"64k", {"64"}},
          {"96k", {"96"}},
          {"128k", {"128"}},
          {"192k", {"192"}},
          {"256k", {"256"}},
          {"320k", {"320"}}}},
        {QStringLiteral("gif-fps"), {{"5", {}}, {"10", {}}, {"15", {}}, {"20", {}}}},
        {QStringLiteral("effort"),
         {{effort::FASTEST, {"fastest"}},
          {effort::FAST, {"fast"}},
          {effort::BALANCED, {"balanced"}},
          {effort::SMALLEST, {"smallest"}}}},
        {QStringLiteral("loudness"), {{"0", {"off"}}, {"-16", {"16"}}, {"-23", {"23"}}}},
    };
    return table;
}

QString listed_values(const QString& option) {
    QStringList texts;
    for (const auto& [text, aliases] : choice_table().value(option))
        texts << (aliases.isEmpty() ? text : text + QLatin1Char('/') + aliases.join(QLatin1Char('/')));
    return texts.join(QStringLiteral(", "));
}

QString bad_value(const QString& option, const QString& value, const QString& expected) {
    return Cli::tr("选项 --%1 的值无效: \"%2\"（可用: %3）").arg(option, value, expected);
}

// A whole number in [low, high], or nullopt.
std::optional<int> number_in(const QString& text, int low, int high) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < low || value > high)
        return std::nullopt;
    return value;
}

QString sorted_formats() {
    QStringList formats;
    for (const QSet<QString>* set : {&VIDEO_FORMATS, &GIF_FORMATS, &AUDIO_FORMATS})
        for (const QString& format : *set)
            formats << format;
    formats.sort();
    return formats.join(QLatin1Char(' '));
}

QString help_hint() {
    return Cli::tr("\n运行 marlinto-cli --help 查看用法。");
}

} // namespace

QString choice_value(const QString& option, const QString& value) {
    const QString wanted = value.trimmed();
    for (const auto& [text, aliases] : choice_table().value(option)) {
        if (wanted.compare(text, Qt::CaseInsensitive) == 0)
            return text;
        for (const QString& alias : aliases)
            if (wanted.compare(alias, Qt::CaseInsensitive) == 0)
                return text;
    }
    return {};
}

CliParse parse_command_line(const QStringList& arguments, const QString& preset_folder) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        Cli::tr("Marlinto 命令行版：用与窗口相同的引擎和设置批量转换视频、音频和 GIF。\n"
                "结果写在输入文件旁边（或 --output-dir 指定的目录），名为 "
                "<名称>_converted.<格式>，从不覆盖已有文件。\n"
                "退出码: 0 全部成功, 1 有文件失败, 2 用法错误, 130 被中断。"));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  Cli::tr("显示本帮助并退出。"));
    parser.addOption(help);
    const QCommandLineOption version(QStringLiteral("version"), Cli::tr("显示版本并退出。"));
    parser.addOption(version);

    struct ValueOption {
        QString name;
        QString description;
        QString value_name;
    };
    const QString keep_note = Cli::tr("（默认: %1）");
    const QList<ValueOption> value_options = {
        {"preset", Cli::tr("先套用这个预设（内置的或窗口里保存的，见 --list-presets），"
                           "再套用其他选项"), Cli::tr("名称")},
        {"format", Cli::tr("输出格式: ") + sorted_formats() + keep_note.arg("mp4"), Cli::tr("格式")},
        {"output-dir", Cli::tr("输出目录（默认: 输入文件所在目录）"), Cli::tr("目录")},
        {"video-codec", Cli::tr("视频编码: ") + listed_values("video-codec") + keep_note.arg(shown_choice(choice::KEEP_CODEC)), Cli::tr("编码")},
        {"frame-rate", Cli::tr("帧率: ") + listed_values("frame-rate") + keep_note.arg(shown_choice(choice::KEEP_FRAME_RATE)), Cli::tr("帧率")},
        {"quality", Cli::tr("质量: ") + listed_values("quality") + keep_note.arg(shown_choice(choice::QUALITY_HIGHEST)), Cli::tr("质量")},
        {"resolution", Cli::tr("分辨率: ") + listed_values("resolution") + keep_note.arg(shown_choice(choice::KEEP_RESOLUTION)), Cli::tr("分辨率")},
        {"width", Cli::tr("自定义宽度，16 到 7680 像素（隐含 --resolution custom；默认: 1280）"), Cli::tr("像素")},
        {"speed", Cli::tr("速度: 0.5x, 0.75x, 1.0x, 1.25x, 1.5x, 2x 或其他倍数如 3x（默认: 1.0x）"), Cli::tr("倍数")},
        {"audio-codec", Cli::tr("音频编码: ") + listed_values("audio-codec") + keep_note.arg(shown_choice(choice::KEEP_CODEC)), Cli::tr("编码")},
        {"channels", Cli::tr("声道: ") + listed_values("channels") + keep_note.arg(shown_choice(choice::KEEP_CHANNELS)), Cli::tr("声道")},
        {"sample-rate", Cli::tr("采样率: ") + listed_values("sample-rate") + keep_note.arg(shown_choice(choice::KEEP_SAMPLE_RATE)), Cli::tr("赫兹")},
        {"bitrate", Cli::tr("音频比特率: ") + listed_values("bitrate") + keep_note.arg(shown_choice(choice::KEEP_BITRATE)), Cli::tr("比特率")},
        {"volume", Cli::tr("音量百分比，0 到 200（默认: 100）"), Cli::tr("百分比")},
        {"gif-fps", Cli::tr("GIF 帧率: ") + listed_values("gif-fps") + keep_note.arg("10"), Cli::tr("帧率")},
        {"start", Cli::tr("剪辑的开始时间: 秒数（12.5）或 [时:]分:秒[.毫秒]（01:02.5）（默认: 文件开头）"), Cli::tr("时间")},
        {"end", Cli::tr("剪辑的结束时间，格式同 --start（默认: 文件结尾）"), Cli::tr("时间")},
        {"gif-loop", Cli::tr("GIF 循环次数: 0 无限循环，-1 不循环，N 重复 N 次（默认: 0）"), Cli::tr("次数")},
        {"effort", Cli::tr("编码速度（H.264/H.265/VP9/AV1）: ") + listed_values("effort") + keep_note.arg(shown_choice(effort::FASTEST)), Cli::tr("速度")},
        {"target-size", Cli::tr("目标大小，如 25M：两遍编码使输出接近这个大小（H.264/H.265/VP9/AV1）"), Cli::tr("大小")},
        {"loudness", Cli::tr("音量标准化到 EBU R128: -16（网络）、-23（广播）或 off（默认: off）"), Cli::tr("LUFS")},
    };
    for (const ValueOption& option : value_options)
        parser.addOption(QCommandLineOption(option.name, option.description, option.value_name));
    const QCommandLineOption reverse(QStringLiteral("reverse"), Cli::tr("倒放。"));
    const QCommandLineOption gpu(QStringLiteral("gpu"),
                                 Cli::tr("启用GPU加速（需选择视频编码，仅H.264/H.265有效）。"));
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
    const QCommandLineOption all_tracks(
        QStringLiteral("all-tracks"),
        Cli::tr("保留所有音轨和字幕（字幕转换为输出格式能容纳的形式）、章节和各轨的语言与标题。"));
    const QCommandLineOption keep_dates(
        QStringLiteral("keep-dates"),
        Cli::tr("保留元数据和文件日期：元数据、创建时间，输出文件的修改时间与输入相同。"));
    const QCommandLineOption list_presets(
        QStringLiteral("list-presets"),
        Cli::tr("列出可用的预设并退出：每行一个，名称、转换模式和输出格式以制表符分隔。"));
    for (const QCommandLineOption& option : {reverse, gpu, recursive, jobs, dry_run, quiet,
                                             verbose, json, all_tracks, keep_dates, list_presets})
        parser.addOption(option);
    parser.addPositionalArgument(Cli::tr("文件或文件夹"),
                                 Cli::tr("要转换的文件；文件夹中的媒体文件都会加入。"),
                                 Cli::tr("文件|文件夹..."));

    CliParse outcome;
    const auto usage_error = [&outcome](const QString& message) {
        outcome.run = false;
        outcome.exit_code = 2;
        outcome.text = message + help_hint();
        return outcome;
    };
    if (!parser.parse(arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty())
            return usage_error(Cli::tr("未知选项: %1").arg(unknown.join(QStringLiteral(", "))));
        return usage_error(Cli::tr("命令行错误: ") + parser.errorText());
    }
    if (parser.isSet(help)) {
        outcome.text = parser.helpText();
        return outcome;
    }
    if (parser.isSet(version)) {
        outcome.text = QStringLiteral("marlinto-cli %1\n").arg(QStringLiteral(MARLINTO_VERSION));
        return outcome;
    }

    const PresetStore presets(preset_folder);
    if (parser.isSet(list_presets)) {
        const PresetStore::Listing listing = presets.list();
        for (const Preset& preset : listing.presets)
            outcome.text += QStringLiteral("%1\t%2\t%3\n")
                                .arg(preset.name, shown_choice(preset.mode),
                                     preset.settings.output_format);
        for (const QString& problem : listing.problems)
            outcome.warnings += shown(problem) + QLatin1Char('\n');
        return outcome;
    }

    CliOptions options;
    options.settings = window_opening_task();
    ConvertTask& task = options.settings;

    // An option given twice would leave one of its values unused: refused as unclear.
    for (const ValueOption& option : value_options)
        if (parser.values(option.name).size() > 1)
            return usage_error(Cli::tr("选项 --%1 只能给一次").arg(option.name));
    if (parser.values(jobs).size() > 1)
        return usage_error(Cli::tr("选项 --jobs 只能给一次"));

    // The preset first; every option given below changes its values.
    if (parser.values("preset").size() == 1) {
        const QString name = parser.value("preset");
        const std::optional<Preset> preset = presets.find(name);
        if (!preset)
            return usage_error(Cli::tr("选项 --preset: 找不到预设“%1”（运行 marlinto-cli "
                                       "--list-presets 查看可用的预设）")
                                   .arg(name));
        task = preset->settings;
    }
    if (parser.isSet("format")) {
        QString format = parser.value("format").trimmed().toLower();
        if (format.startsWith(QLatin1Char('.')))
            format.remove(0, 1);
        if (!VIDEO_FORMATS.contains(format) && !GIF_FORMATS.contains(format) &&
            !AUDIO_FORMATS.contains(format))
            return usage_error(bad_value("format", parser.value("format"), sorted_formats()));
        task.output_format = format;
    }
    if (parser.isSet("output-dir")) {
        task.output_dir = parser.value("output-dir");
        if (task.output_dir.trimmed().isEmpty())
            return usage_error(Cli::tr("选项 --output-dir 需要一个目录"));
    }
    // The list-valued settings.
    const std::pair<const char*, QString ConvertTask::*> listed[] = {
        {"video-codec", &ConvertTask::video_codec}, {"frame-rate", &ConvertTask::frame_rate},
        {"quality", &ConvertTask::quality},         {"resolution", &ConvertTask::resolution},
        {"audio-codec", &ConvertTask::audio_codec}, {"channels", &ConvertTask::audio_channels},
        {"sample-rate", &ConvertTask::sample_rate}, {"bitrate", &ConvertTask::audio_bitrate},
        {"gif-fps", &ConvertTask::gif_fps},     {"effort", &ConvertTask::effort},
    };
    for (const auto& [name, field] : listed) {
        const QString option = QString::fromLatin1(name);
        if (!parser.isSet(option))
            continue;
        const QString text = choice_value(option, parser.value(option));
        if (text.isEmpty())
            return usage_error(bad_value(option, parser.value(option), listed_values(option)));
        task.*field = text;
    }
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
    if (parser.isSet("speed")) {
        const QString speed = parser.value("speed").trimmed();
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
        task.volume = *volume / 100.0;
    }
    if (parser.isSet("gif-loop")) {
        const auto loop = number_in(parser.value("gif-loop"), -1, 65535);
        if (!loop)
            return usage_error(bad_value("gif-loop", parser.value("gif-loop"), Cli::tr("-1 到 65535 的整数")));
        task.gif_loop = QString::number(*loop);
    }
    if (parser.isSet("start") || parser.isSet("end")) {
        QString why;
        const std::optional<double> start = trim::parse_time(parser.value("start"), &why);
        if (!why.isEmpty())
            return usage_error(Cli::tr("选项 --start: ") + shown(why));
        const std::optional<double> end = trim::parse_time(parser.value("end"), &why);
        if (!why.isEmpty())
            return usage_error(Cli::tr("选项 --end: ") + shown(why));
        task.trim = TrimRange{start.value_or(0.0), end};
        if (const QString refusal = trim::range_refusal(task.trim); !refusal.isEmpty())
            return usage_error(Cli::tr("选项 --end: ") + shown(refusal));
    }
    if (parser.isSet("target-size")) {
        const auto megabytes = target_size::parse_megabytes(parser.value("target-size"));
        if (!megabytes)
            return usage_error(bad_value("target-size", parser.value("target-size"),
                                         Cli::tr("正的大小，如 25M、700K、1.5G")));
        task.target_size_mb = *megabytes;
    }
    if (parser.isSet("loudness")) {
        const QString lufs = choice_value("loudness", parser.value("loudness"));
        if (lufs.isEmpty())
            return usage_error(bad_value("loudness", parser.value("loudness"), listed_values("loudness")));
        task.loudness_lufs = lufs.toInt();
    }
    // A flag turns its setting on; without it the preset's (or the default) stays.
    const std::pair<const QCommandLineOption*, bool ConvertTask::*> flags[] = {
        {&reverse, &ConvertTask::reverse},
        {&gpu, &ConvertTask::gpu_accel},
        {&all_tracks, &ConvertTask::all_tracks},
        {&keep_dates, &ConvertTask::keep_dates}};
    for (const auto& [option, field] : flags)
        if (parser.isSet(*option))
            task.*field = true;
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
    options.inputs = parser.positionalArguments();
    if (options.inputs.isEmpty())
        return usage_error(Cli::tr("没有输入文件：请给出要转换的文件或文件夹"));

    outcome.run = true;
    outcome.options = options;
    return outcome;
}
