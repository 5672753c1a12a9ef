/*
 * Matches lines of ffmpeg output against a table of fixed phrases and turns the most pressing
 * match into a sentence of advice. failure_message runs the whole path: cause_of collects the
 * matching causes and ranks them, advice supplies the sentence, and the plain message follows it.
 * is_cause_line uses the same table but neither ranks nor looks at the input path.
 * output_folder_problem stands apart, since it asks the file system and not the output.
 */
#include "core/failure_text.h"

#include "core/user_text.h"

#include <QFileInfo>

#include <array>
#include <utility>

namespace failure_text {

namespace {

using Phrase = std::pair<Cause, QByteArray>;

// As ffmpeg and its NVENC wrapper print them, case included.
const std::array<Phrase, 16> PHRASES = {{
    {Cause::GpuUnavailable, QByteArrayLiteral("No capable devices found")},
    {Cause::GpuUnavailable, QByteArrayLiteral("No NVENC capable devices found")},
    {Cause::GpuUnavailable, QByteArrayLiteral("Cannot load libcuda")},
    {Cause::GpuUnavailable, QByteArrayLiteral("Cannot load libnvidia-encode")},
    {Cause::GpuUnavailable, QByteArrayLiteral("Cannot load nvcuda")},
    {Cause::GpuUnavailable, QByteArrayLiteral("OpenEncodeSessionEx failed")},
    {Cause::GpuUnavailable, QByteArrayLiteral("unsupported device")},
    {Cause::GpuUnavailable, QByteArrayLiteral("required nvenc API version")},
    {Cause::EncoderMissing, QByteArrayLiteral("Unknown encoder")},
    {Cause::DiskFull, QByteArrayLiteral("No space left on device")},
    {Cause::OutputNotWritable, QByteArrayLiteral("Permission denied")},
    {Cause::OutputNotWritable, QByteArrayLiteral("Read-only file system")},
    {Cause::InputMissing, QByteArrayLiteral("No such file or directory")},
    {Cause::InputDamaged, QByteArrayLiteral("Invalid data found when processing input")},
    {Cause::InputDamaged, QByteArrayLiteral("moov atom not found")},
    {Cause::NothingToConvert, QByteArrayLiteral("does not contain any stream")},
}};

// Which to fix first: the earlier in this list.
constexpr std::array<Cause, 7> PRIORITY = {
    Cause::GpuUnavailable, Cause::EncoderMissing, Cause::DiskFull,        Cause::OutputNotWritable,
    Cause::InputMissing,   Cause::InputDamaged,   Cause::NothingToConvert};

// One source for the wording, because advice puts it into messages and is_gpu_unavailable
// recognises a message by it. Written out twice, the two could drift apart and the recognition
// would fail.
QString gpu_advice() {
    return user_text(
        "FailureText",
        "显卡编码器不可用（没有支持的 NVIDIA 显卡或驱动），请取消“启用GPU加速”后重试。");
}

} // namespace

QString cancelled() {
    return user_text("FailureText", "转换已取消");
}

// The match is on bytes and is case-sensitive. A line passed here can still be turned down by
// cause_of, which also weighs the input path.
bool is_cause_line(const QByteArray& line) {
    for (const Phrase& phrase : PHRASES)
        if (line.contains(phrase.second))
            return true;
    return false;
}

// With input_path "a.mkv", the line "a.mkv: No such file or directory" gives InputMissing, while
// the same error on "out/b.mkv" gives Other.
Cause cause_of(const QStringList& lines, const QString& input_path) {
    QList<Cause> found;
    for (const QString& line : lines) {
        const QByteArray bytes = line.toUtf8();
        for (const Phrase& phrase : PHRASES) {
            if (!bytes.contains(phrase.second))
                continue;
            // The empty test comes first because every string contains the empty one: without it,
            // an unknown input path would make any such line count as a missing input.
            if (phrase.first == Cause::InputMissing &&
                (input_path.isEmpty() || !line.contains(input_path)))
                continue;
            // An input that cannot be read is not an output folder problem.
            if (phrase.first == Cause::OutputNotWritable && !input_path.isEmpty() &&
                line.startsWith(input_path + QLatin1Char(':')))
                continue;
            // The same cause may be added several times, which does no harm as the list is only
            // asked whether it contains a cause.
            found << phrase.first;
        }
    }
    // The order of the lines plays no part: "Permission denied" followed by "No space left on
    // device" gives DiskFull, which stands earlier in PRIORITY. A cause absent from PRIORITY would
    // be found and still end as Other.
    for (const Cause cause : PRIORITY)
        if (found.contains(cause))
            return cause;
    return Cause::Other;
}

QString advice(Cause cause) {
    switch (cause) {
    case Cause::InputMissing:
        return user_text("FailureText",
                         "找不到输入文件，它可能已被移动或删除，请确认文件还在原处后重新添加。");
    case Cause::InputDamaged:
        return user_text("FailureText",
                         "输入文件已损坏或不是可识别的音视频文件，请换一个能正常播放的文件再试。");
    case Cause::OutputNotWritable:
        return user_text("FailureText",
                         "无法写入输出文件夹（没有写入权限或为只读），请选择一个可写的输出目录。");
    case Cause::DiskFull:
        return user_text("FailureText", "磁盘空间不足，请清理磁盘或选择空间充足的输出目录后重试。");
    case Cause::EncoderMissing:
        return user_text("FailureText",
                         "当前的 FFmpeg 不含所需的编码器，请换一种编码格式，或安装完整版 FFmpeg。");
    case Cause::GpuUnavailable:
        return gpu_advice();
    case Cause::NothingToConvert:
        return user_text(
            "FailureText",
            "输入文件中没有可转换的内容（缺少所需的视频或音频流），请换一个文件或换一种转换模式。");
    case Cause::Other:
        break;
    }
    // Empty for Other; failure_message takes this as the sign to show the plain message alone.
    return {};
}

QString failure_message(const QStringList& cause_lines, const QString& plain_message,
                        const QString& input_path) {
    const QString sentence = advice(cause_of(cause_lines, input_path));
    if (sentence.isEmpty())
        return plain_message;
    // The line feed is part of what is_gpu_unavailable looks for, so the two must change together.
    return UserText::pair(sentence, shown(sentence)) + QStringLiteral("\n") + plain_message;
}

// Looks only at the start, so text put ahead of the message makes this false.
bool is_gpu_unavailable(const QString& message) {
    return message.startsWith(gpu_advice() + QLatin1Char('\n'));
}

// ffmpeg's own line for an unusable folder ("out.mkv: Operation not permitted") names no cause
// a user can act on, so the folder itself is looked at.
QString output_folder_problem(const QString& output_path) {
    // The folder part only, made absolute: "out/a.mkv" with "/home/u" as the current folder gives
    // "/home/u/out".
    const QString path = QFileInfo(output_path).absolutePath();
    const QFileInfo folder(path);
    // Tested before writability, since a folder that is gone is not writable either and would get
    // the sentence about permissions. A plain file standing at that path also ends here.
    if (!folder.isDir())
        return user_text("FailureText", "输出目录已不存在（%1），请重新选择输出目录后重试。")
            .arg(path);
    if (!folder.isWritable())
        return user_text("FailureText",
                         "无法写入输出目录（%1），请检查该目录的写入权限或换用其他目录后重试。")
            .arg(path);
    return {};
}

} // namespace failure_text
