/*
 * Moves presets between memory, JSON and the checks that decide whether they can be used. Reading
 * starts from the window's opening choices, lays the file's settings over them by way of the
 * setting registry's rows, and ends in preset_refusal, which judges the set as a whole. Writing
 * walks the same rows, so both directions cover the same keys. set_preset_values checks types
 * alone and must be followed by preset_refusal. The built-in presets are made once from the same
 * opening choices.
 */
#include "core/choices/preset.h"

#include "core/checks/task_check.h"
#include "core/choices/modes.h"
#include "core/choices/offered_choices.h"
#include "core/choices/setting_registry.h"
#include "core/commands/effort.h"
#include "core/common/user_text.h"
#include "core/task/choice_texts.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <algorithm>
#include <functional>

namespace {

using setting::Kind;
using setting::not_offered;
using setting::refused;

bool has_kind(const QJsonValue& value, Kind kind) {
    switch (kind) {
    case Kind::Text:
        return value.isString();
    case Kind::Flag:
        return value.isBool();
    case Kind::Number:
        return value.isDouble();
    case Kind::Whole:
        // toInt gives 0 for a fraction or a number beyond int, so the comparison fails for them:
        // 2.5 becomes 0 and is refused, while 3.0 equals 3 and passes.
        return value.isDouble() && value.toDouble() == static_cast<double>(value.toInt());
    }
    return false;
}

UserText kind_text(Kind kind) {
    switch (kind) {
    case Kind::Text:
        return user_text("Preset", "文字");
    case Kind::Flag:
        return user_text("Preset", "true 或 false");
    case Kind::Number:
        return user_text("Preset", "数字");
    case Kind::Whole:
        return user_text("Preset", "整数");
    }
    return {};
}

// A list value the window offers; "" or the reason naming the key.
QString list_refusal(const QString& key, const QString& value) {
    const QStringList& offered = offered_choices(key);
    // The match is exact, so a different case or a stray space is refused.
    if (offered.contains(value))
        return {};
    return not_offered(key, value, offered.join(QStringLiteral(", ")));
}

// The width an older GIF preset's video size gave its GIF: a custom width, or a named size's
// width; 0 when it kept the input's size (then at most 480, as the GIF width still starts).
int old_gif_width(const ConvertTask& t) {
    if (t.resolution == choice::CUSTOM)
        return t.custom_width;
    bool number = false;
    // "1280x720" gives "1280" and so 1280. A text without a leading number or without an "x" gives
    // 0, which the caller takes as no width to carry over.
    const int width = t.resolution.section(QLatin1Char('x'), 0, 0).toInt(&number);
    return number && t.resolution.contains(QLatin1Char('x')) ? width : 0;
}

} // namespace

// Works on its own copy, so the caller's task stays as it was. The defaults come from a fresh
// ConvertTask rather than being written out, so they follow any change to that type.
ConvertTask preset_settings(ConvertTask task) {
    const ConvertTask plain;
    task.file_path = plain.file_path;
    task.output_dir = plain.output_dir;
    task.trim = plain.trim;
    task.custom_height = 0;
    return task;
}

// built_in is not written: a built-in preset saved to a file reads back as a user's own.
QByteArray preset_to_json(const Preset& preset) {
    QJsonObject settings;
    for (const setting::Row* row : setting::preset_rows())
        settings.insert(row->key, row->get(preset.settings));
    QJsonObject root;
    root.insert(QStringLiteral("format"), preset_format::TAG);
    root.insert(QStringLiteral("version"), preset_format::VERSION);
    root.insert(QStringLiteral("name"), preset.name);
    root.insert(QStringLiteral("mode"), preset.mode);
    root.insert(QStringLiteral("settings"), settings);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

namespace {

// What is wrong with a JSON text, in the user's words rather than Qt's English.
UserText json_error_text(QJsonParseError::ParseError error) {
    // Callers test for NoError first, so the default branch stands for the remaining syntax
    // errors.
    switch (error) {
    case QJsonParseError::GarbageAtEnd:
        return user_text("Preset", "文档结束后还有多余内容");
    case QJsonParseError::UnterminatedObject:
    case QJsonParseError::UnterminatedArray:
    case QJsonParseError::UnterminatedString:
        return user_text("Preset", "内容不完整");
    case QJsonParseError::IllegalUTF8String:
        return user_text("Preset", "含有无效的 UTF-8 文字");
    case QJsonParseError::DeepNesting:
        return user_text("Preset", "嵌套层数太多");
    case QJsonParseError::DocumentTooLarge:
        return user_text("Preset", "文件太大");
    default:
        return user_text("Preset", "格式错误");
    }
}

} // namespace

QString json_refusal(const QJsonParseError& parse) {
    return user_text("Preset", "不是有效的 JSON 文件（第 %1 个字符处: %2）")
        .arg(parse.offset)
        .arg(json_error_text(parse.error));
}

std::optional<Preset> preset_from_json(const QByteArray& bytes, QString* error) {
    const auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    QJsonParseError parse;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parse);
    if (parse.error != QJsonParseError::NoError)
        return fail(json_refusal(parse));
    // A document that is no object gives an empty one here, so the tag test below can share its
    // refusal with isObject.
    const QJsonObject root = document.object();
    if (!document.isObject() || root.value(QStringLiteral("format")).toString() != preset_format::TAG)
        return fail(user_text("Preset", "不是 Marlinto 预设文件（缺少 \"format\": \"%1\"）")
                        .arg(UserText::plain(preset_format::TAG)));
    const QJsonValue version = root.value(QStringLiteral("version"));
    // A missing version is Undefined and fails has_kind; 1.5, "1" and 0 are refused as well.
    if (!has_kind(version, Kind::Whole) || version.toInt() < 1)
        return fail(user_text("Preset", "预设文件的版本号（version）无效"));
    // Refused before any setting is read, because a newer version may give the same keys another
    // meaning.
    if (version.toInt() > preset_format::VERSION)
        return fail(user_text("Preset", "预设文件的版本 %1 比本程序能读的版本 %2 新，"
                                        "请更新 Marlinto 后再使用")
                        .arg(version.toInt())
                        .arg(preset_format::VERSION));
    Preset preset;
    const QJsonValue name = root.value(QStringLiteral("name"));
    if (!name.isString())
        return fail(user_text("Preset", "预设文件缺少名称（name）"));
    // Trimmed before the check, so the length limit and later comparisons see the name as it will
    // be stored.
    preset.name = name.toString().trimmed();
    if (const QString reason = preset_name_refusal(preset.name); !reason.isEmpty())
        return fail(reason);
    const QJsonValue mode = root.value(QStringLiteral("mode"));
    // The mode's text must be one of the stored names exactly; they are data in the file and are
    // not translated.
    if (!mode.isString() || !mode::all().contains(mode.toString()))
        return fail(user_text("Preset", "转换模式（mode）无效: \"%1\"（可用: %2）")
                        .arg(UserText::plain(mode.toVariant().toString()),
                             UserText::plain(mode::all().join(QStringLiteral(", ")))));
    preset.mode = mode.toString();
    const QJsonValue settings = root.value(QStringLiteral("settings"));
    // Leaving "settings" out is allowed: toObject then gives an empty object and the preset holds
    // the opening choices alone. A null or a list is refused.
    if (!settings.isUndefined() && !settings.isObject())
        return fail(user_text("Preset", "预设文件的设置（settings）应为对象"));
    preset.settings = preset_settings(window_opening_task());
    const QJsonObject values = settings.toObject();
    // Unknown keys are passed over here, unlike in a batch file, so a file with additional
    // settings from a newer program still loads while its version is the same.
    if (const QString reason = set_preset_values(values, preset.settings, false); !reason.isEmpty())
        return fail(reason);
    // A GIF preset from before the GIF had a width of its own kept its size as the video's.
    if (preset.mode == mode::VIDEO_TO_GIF && !values.contains(QStringLiteral("gif_width")))
        if (const int width = old_gif_width(preset.settings); width > 0)
            preset.settings.gif_width = width;
    if (const QString reason = preset_refusal(preset.mode, preset.settings); !reason.isEmpty())
        return fail(reason);
    return preset;
}

// Applies values in the registry's row order, not the order of the JSON. A wrong type stops the
// loop with the earlier rows already set, so the caller must drop settings when a reason comes
// back.
QString set_preset_values(const QJsonObject& values, ConvertTask& settings, bool refuse_unknown) {
    const QList<const setting::Row*> rows = setting::preset_rows();
    // Looks through all keys before setting any, so an unknown key leaves settings untouched.
    if (refuse_unknown)
        for (auto it = values.constBegin(); it != values.constEnd(); ++it)
            if (std::none_of(rows.cbegin(), rows.cend(),
                             [&](const setting::Row* row) { return row->key == it.key(); }))
                return user_text("Preset", "没有名为 %1 的设置（可用的设置见 docs/presets.md）")
                    .arg(UserText::plain(it.key()));
    for (const setting::Row* row : rows) {
        const QJsonValue value = values.value(row->key);
        // Only a missing key keeps the present value; a JSON null reaches has_kind and is refused
        // as a wrong type.
        if (value.isUndefined())
            continue;
        if (!has_kind(value, row->kind))
            return user_text("Preset", "设置 %1 的类型错误：应为%2")
                .arg(UserText::plain(row->key), kind_text(row->kind));
        row->set(settings, value);
    }
    return {};
}

UserText shown_preset_name(const Preset& preset) {
    if (!preset.built_in)
        return UserText::plain(preset.name);
    // The name itself is the lookup key for the translation, so it must match its
    // QT_TRANSLATE_NOOP text in built_in_presets byte for byte. Without a translation Qt returns
    // the name unchanged.
    return UserText::pair(preset.name, QCoreApplication::translate(
                                           "BuiltInPreset", preset.name.toUtf8().constData()));
}

QString preset_name_refusal(const QString& name) {
    if (name.trimmed().isEmpty())
        return user_text("Preset", "预设名称不能为空");
    // Half of a pair (text that is not valid UTF-16) has no character to show or store.
    if (!name.isValidUtf16())
        return user_text("Preset", "预设名称含有无效的字符");
    // Characters as people count them: an emoji is one, not two UTF-16 units.
    const auto characters = name.toUcs4();
    // Exactly 100 characters pass and 101 do not. Each code point counts, so an emoji made of
    // several counts as several.
    if (characters.size() > preset_format::MAX_NAME_LENGTH)
        return user_text("Preset", "预设名称太长（最多 %1 个字符）").arg(preset_format::MAX_NAME_LENGTH);
    for (const uint c : characters) {
        const QChar::Category category = QChar::category(c);
        // The format category covers invisible characters such as zero-width joiners and direction
        // marks, which could make two different names look alike in a list. The line and paragraph
        // separators have categories of their own and so need their own test.
        if (category == QChar::Other_Control || category == QChar::Other_Format ||
            c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return user_text("Preset", "预设名称不能包含换行或控制字符");
    }
    return {};
}

QString preset_refusal(const QString& mode, const ConvertTask& t) {
    // Must come first: mode::formats and mode::route answer an unknown name as if it were video,
    // and the rest would then be judged by the wrong rules.
    if (!mode::all().contains(mode))
        return user_text("Preset", "转换模式（mode）无效: \"%1\"（可用: %2）")
            .arg(UserText::plain(mode), UserText::plain(mode::all().join(QStringLiteral(", "))));
    const QStringList formats = mode::formats(mode);
    // Depends on the mode, not just on the program's formats: "mp3" is offered for audio but
    // refused for a GIF.
    if (!formats.contains(t.output_format))
        return not_offered(QStringLiteral("output_format"), t.output_format,
                           formats.join(QStringLiteral(", ")));
    // The lists first, in the window's order, then the values with a rule of their own.
    QList<const setting::Row*> ruled;
    for (const setting::Row* row : setting::preset_rows()) {
        // A row with a check of its own is judged by that alone, even if it has choices too. A row
        // with neither passes this part without a test.
        if (row->check)
            ruled << row;
        else if (!row->choices.isEmpty())
            if (const QString reason = list_refusal(row->key, row->get(t).toString());
                !reason.isEmpty())
                return reason;
    }
    // Sorted by rank so that the first reason reported is the same on every run; stable, so rows
    // of equal rank stay in registry order.
    std::stable_sort(ruled.begin(), ruled.end(), [](const setting::Row* a, const setting::Row* b) {
        return a->check_rank < b->check_rank;
    });
    for (const setting::Row* row : ruled)
        if (const QString reason = row->check(t); !reason.isEmpty())
            return reason;
    const Route route = mode::route(mode);
    // The same container rules the window and the command line apply.
    if (route == Route::Video || route == Route::GifToVideo) {
        // Carries over the codec and nothing else, so a refusal here cannot come from another
        // setting of the preset and can rightly be reported under video_codec.
        ConvertTask copy;
        copy.video_codec = t.video_codec;
        if (const QString reason = copy_refusal(route, copy, {}); !reason.isEmpty())
            return refused(QStringLiteral("video_codec"), reason);
        if (const QString reason = video_codec_refusal(t.output_format, t.video_codec);
            !reason.isEmpty())
            return refused(QStringLiteral("video_codec"), reason);
    }
    // Only video to video compares the audio codec with the container; audio output has its own
    // rule below.
    if (route == Route::Video)
        if (const QString reason = audio_codec_refusal(t.output_format, t.audio_codec);
            !reason.isEmpty())
            return refused(QStringLiteral("audio_codec"), reason);
    // With an audio format chosen, the format fixes the encoder: "mp3" together with "AAC" would
    // contradict itself, so only keeping the codec or copying the stream is accepted.
    if (route == Route::ToAudio && t.audio_codec != choice::KEEP_CODEC &&
        t.audio_codec != choice::STREAM_COPY)
        return refused(QStringLiteral("audio_codec"),
                       user_text("Preset", "输出音频时编码由输出格式决定，请用“保持原编码”"
                                           "或“直接复制（不重新编码）”"));
    // Not tied to a route: a preset with gpu_accel on and VP9 chosen is refused in every mode.
    if (t.gpu_accel && t.video_codec != QLatin1String("H.264") &&
        t.video_codec != QLatin1String("H.265"))
        return refused(QStringLiteral("gpu_accel"),
                       user_text("Preset", "GPU加速需要 H.264 或 H.265 视频编码"));
    // The task checks take a task with an input, which a preset lacks. The sample path gives them
    // a suffix that suits the mode: ".gif" for GIF to video, ".mp4" for the others.
    ConvertTask whole = t;
    whole.file_path = route == Route::GifToVideo ? QStringLiteral("/marlinto-preset/input.gif")
                                                 : QStringLiteral("/marlinto-preset/input.mp4");
    return task_refusal(whole);
}

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid. The order written here is the order of the list.
const QList<Preset>& built_in_presets() {
    static const QList<Preset> presets = [] {
        // The names are the presets' keys (files, --preset, the remembered choice), shown
        // translated (shown_preset_name).
        const auto make = [](const char* name, const QString& mode, const QString& format,
                             const std::function<void(ConvertTask&)>& change) {
            // Whatever change does not name stays at the window's opening choice, so altering an
            // opening choice alters these presets too. The result is not passed through
            // preset_refusal here; a new entry has to meet its rules by itself.
            ConvertTask task = preset_settings(window_opening_task());
            task.output_format = format;
            change(task);
            return Preset{QString::fromUtf8(name), mode, task, true};
        };
        return QList<Preset>{
            make(QT_TRANSLATE_NOOP("BuiltInPreset", "网页分享 H.264 720p 平衡"),
                 mode::VIDEO_TO_VIDEO, "mp4",
                 [](ConvertTask& t) {
                     t.video_codec = "H.264";
                     t.quality = choice::QUALITY_MEDIUM;
                     t.effort = effort::BALANCED;
                     // The resolution is a text that must match an entry of the window's list,
                     // since preset_refusal compares it literally.
                     t.resolution = "1280x720";
                     t.audio_codec = "AAC";
                     t.audio_bitrate = "128k";
                 }),
            make(QT_TRANSLATE_NOOP("BuiltInPreset", "手机 H.264 1080p"), mode::VIDEO_TO_VIDEO,
                 "mp4",
                 [](ConvertTask& t) {
                     t.video_codec = "H.264";
                     t.quality = choice::QUALITY_HIGH;
                     t.effort = effort::FAST;
                     t.resolution = "1920x1080";
                     t.audio_codec = "AAC";
                     t.audio_bitrate = "192k";
                 }),
            make(QT_TRANSLATE_NOOP("BuiltInPreset", "高质量存档 H.265 高压缩"),
                 mode::VIDEO_TO_VIDEO, "mkv",
                 [](ConvertTask& t) {
                     t.video_codec = "H.265";
                     t.quality = choice::QUALITY_HIGHEST;
                     t.effort = effort::SMALLEST;
                     // FLAC keeps the sound without loss. No bitrate is set with it, as a lossless
                     // codec has no target rate.
                     t.audio_codec = "FLAC";
                     t.all_tracks = true;
                     t.keep_dates = true;
                 }),
            make(QT_TRANSLATE_NOOP("BuiltInPreset", "WebM VP9"), mode::VIDEO_TO_VIDEO, "webm",
                 [](ConvertTask& t) {
                     t.video_codec = "VP9";
                     t.quality = choice::QUALITY_HIGH;
                     t.effort = effort::BALANCED;
                     // WebM takes Opus or Vorbis sound, not AAC, so the audio codec has to change
                     // along with the container.
                     t.audio_codec = "Opus";
                 }),
            // Two passes land within -10 % .. +2 % of the target: 24 MB stays under 25 MB.
            make(QT_TRANSLATE_NOOP("BuiltInPreset", "聊天软件 25 MB 以内"), mode::VIDEO_TO_VIDEO,
                 "mp4",
                 [](ConvertTask& t) {
                     t.video_codec = "H.264";
                     t.quality = choice::QUALITY_MEDIUM;
                     t.effort = effort::BALANCED;
                     // At +2 % a target of 24 gives 24.48 MB, still below the limit, while a
                     // target of 25 could reach 25.5 MB.
                     t.target_size_mb = 24;
                     t.audio_codec = "AAC";
                     t.audio_bitrate = "128k";
                 }),
            make(QT_TRANSLATE_NOOP("BuiltInPreset", "GIF 表情 480 px 10 fps"), mode::VIDEO_TO_GIF,
                 "gif",
                 [](ConvertTask& t) {
                     t.gif_width = 480;
                     // The frame rate is a list choice and therefore a text, unlike the width
                     // above, which is a number.
                     t.gif_fps = "10";
                 }),
            make(QT_TRANSLATE_NOOP("BuiltInPreset", "提取音频 MP3 192k"), mode::VIDEO_TO_AUDIO,
                 "mp3", [](ConvertTask& t) { t.audio_bitrate = "192k"; }),
            make(QT_TRANSLATE_NOOP("BuiltInPreset", "无损音频 FLAC"), mode::VIDEO_TO_AUDIO, "flac",
                 [](ConvertTask&) {}),
            make(QT_TRANSLATE_NOOP("BuiltInPreset", "直接复制为 MP4"), mode::VIDEO_TO_VIDEO, "mp4",
                 [](ConvertTask& t) {
                     // Both streams are copied, not encoded, so quality, effort and bitrate are
                     // left alone.
                     t.video_codec = choice::STREAM_COPY;
                     t.audio_codec = choice::STREAM_COPY;
                 }),
            // Camera and TV recordings: black bars off, fields joined, grain eased.
            make(QT_TRANSLATE_NOOP("BuiltInPreset", "录像整理"), mode::VIDEO_TO_VIDEO, "mp4",
                 [](ConvertTask& t) {
                     t.video_codec = "H.265";
                     t.quality = choice::QUALITY_HIGH;
                     t.effort = effort::BALANCED;
                     t.crop = choice::CROP_AUTO;
                     t.deinterlace = choice::AUTO;
                     t.denoise = choice::DENOISE_LIGHT;
                     t.audio_codec = "AAC";
                     t.audio_bitrate = "192k";
                 })
        };
    }();
    return presets;
}
