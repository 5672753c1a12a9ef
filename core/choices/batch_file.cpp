/*
 * Turns the bytes of a JSON list into tasks, all or none: read checks the size and shape, then
 * passes the entries in order to entry_task and stops at the first that gives a reason. A task is
 * built in layers: base, then the named preset, then the entry's own options, then the input path.
 * Once the path and output format are settled, the mode follows from them, the task is fitted to
 * its route and the checks run. A returned task counts only while why is empty.
 */
#include "core/choices/batch_file.h"

#include "core/checks/task_check.h"
#include "core/choices/modes.h"
#include "core/choices/setting_registry.h"
#include "core/common/user_text.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace batch_file {

namespace {

const QString INPUT = QStringLiteral("input");
const QString PRESET = QStringLiteral("preset");
const QString OPTIONS = QStringLiteral("options");

// The window's mode for an input going to a format: a preset's checks are the mode's.
QString mode_of(const ConvertTask& task) {
    // Needs the final file_path and output_format, since both decide the route.
    switch (route_of(QFileInfo(task.file_path).suffix(), task.output_format)) {
    case Route::Video:
        return mode::VIDEO_TO_VIDEO;
    case Route::ToGif:
        return mode::VIDEO_TO_GIF;
    case Route::ToAudio:
        return mode::VIDEO_TO_AUDIO;
    case Route::GifToVideo:
        return mode::GIF_TO_VIDEO;
    }
    return mode::VIDEO_TO_VIDEO;
}

// One entry's task; "" in why, or the reason (without the entry's number).
ConvertTask entry_task(const QJsonValue& entry, const ConvertTask& base, const QString& folder,
                       const FindPreset& find_preset, QString& why) {
    if (!entry.isObject()) {
        why = user_text("BatchFile", "应为对象，如 {\"input\": \"a.mp4\"}");
        return {};
    }
    const QJsonObject fields = entry.toObject();
    // A misspelt key such as "option" is refused here; ignoring it would run the entry without the
    // settings its writer meant.
    for (auto it = fields.constBegin(); it != fields.constEnd(); ++it)
        if (it.key() != INPUT && it.key() != PRESET && it.key() != OPTIONS) {
            why = user_text("BatchFile", "未知的键 %1（可用: input, preset, options）")
                      .arg(UserText::plain(it.key()));
            return {};
        }
    const QJsonValue input = fields.value(INPUT);
    if (!input.isString() || input.toString().trimmed().isEmpty()) {
        why = user_text("BatchFile", "缺少输入文件（input）");
        return {};
    }
    // No file name holds a NUL: the system would read a shorter name than the one written.
    if (input.toString().contains(QChar(0))) {
        why = user_text("BatchFile", "输入文件（input）的路径含有无效的字符");
        return {};
    }
    ConvertTask task = base;
    // A missing key is Undefined and keeps base. A JSON null is not: it fails the string test
    // below and is refused.
    if (const QJsonValue preset = fields.value(PRESET); !preset.isUndefined()) {
        if (!preset.isString()) {
            why = user_text("BatchFile", "预设（preset）应为预设的名称");
            return {};
        }
        const std::optional<Preset> found = find_preset ? find_preset(preset.toString())
                                                        : std::nullopt;
        if (!found) {
            why = user_text("BatchFile", "找不到预设“%1”（运行 marlinto-cli --list-presets "
                                         "查看可用的预设）")
                      .arg(UserText::plain(preset.toString()));
            return {};
        }
        // The preset replaces the whole task, so other settings of the command line are gone for
        // this entry. A preset keeps output_dir and trim at their defaults, so both must be put
        // back from base.
        task = found->settings;
        task.output_dir = base.output_dir;
        task.trim = base.trim;
    }
    if (const QJsonValue options = fields.value(OPTIONS); !options.isUndefined()) {
        if (!options.isObject()) {
            why = user_text("BatchFile", "设置（options）应为对象，键与预设文件的设置相同");
            return {};
        }
        // Runs after the preset so that options win: a preset with gif_width 480 and options with
        // 320 give 320. Values are only checked for their JSON type here; preset_refusal below
        // judges them.
        if (const QString reason = set_preset_values(options.toObject(), task, true);
            !reason.isEmpty()) {
            why = reason;
            return {};
        }
    }
    // An absolute input stays as it is; a relative one is joined to folder and tidied: "../a.mp4"
    // in "/jobs/may" becomes "/jobs/a.mp4".
    task.file_path = QDir::cleanPath(QDir(folder).absoluteFilePath(input.toString()));
    const QString mode = mode_of(task);
    task = setting::for_route(mode::route(mode), task);
    // preset_refusal runs the task checks with a sample input path, so task_refusal follows once
    // more with the entry's real one.
    if (QString reason = preset_refusal(mode, task); !reason.isEmpty()) {
        why = reason;
        return {};
    }
    // Empty when the task passes. The caller tests why, not the task, so this last answer decides.
    why = task_refusal(task);
    return task;
}

} // namespace

std::optional<QList<ConvertTask>> read(const QByteArray& bytes, const ConvertTask& base,
                                       const QString& folder, const FindPreset& find_preset,
                                       QString* error) {
    const auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    // Checked before parsing, so an oversized text costs no parse. The shift turns bytes into MB
    // for the message: 32 * 1024 * 1024 >> 20 is 32.
    if (bytes.size() > MAX_BYTES)
        return fail(user_text("BatchFile", "批处理文件太大（最多 %1 MB）").arg(MAX_BYTES >> 20));
    QJsonParseError parse;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parse);
    if (parse.error != QJsonParseError::NoError)
        return fail(json_refusal(parse));
    if (!document.isArray())
        return fail(user_text("BatchFile", "批处理文件应为一个列表: [{\"input\": \"a.mp4\"}, …]"));
    const QJsonArray entries = document.array();
    if (entries.isEmpty())
        return fail(user_text("BatchFile", "批处理文件中没有文件"));
    if (entries.size() > MAX_ENTRIES)
        return fail(user_text("BatchFile", "批处理文件中的文件太多（最多 %1 个）").arg(MAX_ENTRIES));
    QList<ConvertTask> tasks;
    tasks.reserve(entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        QString why;
        ConvertTask task = entry_task(entries.at(i), base, folder, find_preset, why);
        if (!why.isEmpty()) {
            // The entry may be no object or have no text as input; toObject and toString then give
            // empty values, and the message names the entry by its number alone.
            const QString input = entries.at(i).toObject().value(INPUT).toString();
            return fail(input.isEmpty() || input.contains(QChar(0))
                            ? user_text("BatchFile", "批处理文件第 %1 项: %2").arg(i + 1).arg(why)
                            : user_text("BatchFile", "批处理文件第 %1 项（%2）: %3")
                                  .arg(i + 1)
                                  .arg(UserText::plain(input), why));
        }
        tasks << std::move(task);
    }
    return tasks;
}

} // namespace batch_file
