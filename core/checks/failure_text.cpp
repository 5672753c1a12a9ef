#include "core/checks/failure_text.h"

#include "core/common/user_text.h"

#include <QFileInfo>

#include <string_view>

namespace failure_text {

namespace {

// Where on a line a phrase counts: some of ffmpeg's lines mean one thing for the input and
// another (or nothing a user can act on) for an output.
enum class Scope {
    Anywhere,
    NamesInput, // the line holds the input's path ("No such file": output folders say it too)
    InputFirst, // the line starts with "<input>:" (ffmpeg's own line about opening it)
};

struct Phrase {
    Cause cause;
    std::string_view text;
    Scope scope = Scope::Anywhere;
};

// As ffmpeg and its NVENC wrapper print them, case included. Sized by its rows, so a row
// taken out leaves no empty phrase behind.
constexpr Phrase PHRASES[] = {
    {Cause::GpuUnavailable, "No capable devices found"},
    {Cause::GpuUnavailable, "No NVENC capable devices found"},
    {Cause::GpuUnavailable, "Cannot load libcuda"},
    {Cause::GpuUnavailable, "Cannot load libnvidia-encode"},
    {Cause::GpuUnavailable, "Cannot load nvcuda"},
    {Cause::GpuUnavailable, "OpenEncodeSessionEx failed"},
    {Cause::GpuUnavailable, "unsupported device"},
    {Cause::GpuUnavailable, "required nvenc API version"},
    {Cause::EncoderMissing, "Unknown encoder"},
    {Cause::DiskFull, "No space left on device"},
    // x264's first pass when its log cannot be written: the work folder's disk is full.
    {Cause::DiskFull, "stats file could not be written"},
    {Cause::OutOfMemory, "Cannot allocate memory"},
    {Cause::NameTooLong, "File name too long"},
    {Cause::InputUnreadable, "Permission denied", Scope::InputFirst},
    {Cause::OutputNotWritable, "Permission denied"},
    {Cause::OutputNotWritable, "Read-only file system"},
    {Cause::InputMissing, "No such file or directory", Scope::NamesInput},
    {Cause::DecoderMissing, "Decoder (codec "},
    {Cause::DecoderMissing, "no decoder found"},
    {Cause::InputDamaged, "Invalid data found when processing input"},
    {Cause::InputDamaged, "moov atom not found"},
    {Cause::InputDamaged, "EBML header parsing failed"},
    {Cause::InputDamaged, "Input/output error", Scope::InputFirst},
    {Cause::InputIncomplete, "Cannot determine format of input stream"},
    {Cause::InputIncomplete, "File ended prematurely"},
    {Cause::PictureTooLarge, "Picture size "},
    {Cause::NothingToConvert, "does not contain any stream"},
    {Cause::NothingToConvert, "matches no streams"},
    {Cause::RateUnreachable, "2pass curve failed to converge"},
    {Cause::EncoderRefused, "Error while opening encoder"},
    {Cause::EncoderRefused, "Error initializing output stream"},
};

// Which to fix first: the earlier in this list. A line about the picture's size comes before
// the encoder's refusal it leads to; a permission on the input before the output's; a file
// that ends early before the read error that follows from it.
constexpr Cause PRIORITY[] = {
    Cause::GpuUnavailable,    Cause::EncoderMissing,  Cause::DiskFull,
    Cause::OutOfMemory,       Cause::NameTooLong,     Cause::InputUnreadable,
    Cause::OutputNotWritable, Cause::InputMissing,    Cause::DecoderMissing,
    Cause::InputIncomplete,   Cause::InputDamaged,    Cause::PictureTooLarge,
    Cause::NothingToConvert,  Cause::RateUnreachable, Cause::EncoderRefused};

// An empty phrase is on every line: every line of ffmpeg's would become a cause.
constexpr bool no_empty_phrase() {
    for (const Phrase& phrase : PHRASES)
        if (phrase.text.empty())
            return false;
    return true;
}
static_assert(no_empty_phrase(), "a phrase in PHRASES is empty");

// A phrase whose cause has no place in PRIORITY would be found and never reported.
constexpr bool every_cause_ranked() {
    for (const Phrase& phrase : PHRASES) {
        bool ranked = false;
        for (const Cause cause : PRIORITY)
            ranked = ranked || cause == phrase.cause;
        if (!ranked)
            return false;
    }
    return true;
}
static_assert(every_cause_ranked(), "a cause in PHRASES is missing from PRIORITY");

// The phrase's bytes, without a copy.
QByteArray bytes_of(const Phrase& phrase) {
    return QByteArray::fromRawData(phrase.text.data(), int(phrase.text.size()));
}

QString gpu_advice() {
    return user_text(
        "FailureText",
        "显卡编码器不可用（没有支持的 NVIDIA 显卡或驱动），请取消“启用GPU加速”后重试。");
}

} // namespace

QString cancelled() {
    return user_text("FailureText", "转换已取消");
}

bool is_cause_line(const QByteArray& line) {
    for (const Phrase& phrase : PHRASES)
        if (line.contains(bytes_of(phrase)))
            return true;
    return false;
}

Cause cause_of(const QStringList& lines, const QString& input_path) {
    QList<Cause> found;
    for (const QString& line : lines) {
        const QByteArray bytes = line.toUtf8();
        // One cause per phrase text: "Permission denied" on the input's own line is about
        // reading it, on any other line about the output.
        QList<QByteArray> matched;
        for (const Phrase& phrase : PHRASES) {
            const QByteArray text = bytes_of(phrase);
            if (matched.contains(text) || !bytes.contains(text))
                continue;
            const bool names_input = !input_path.isEmpty() && line.contains(input_path);
            const bool input_first =
                !input_path.isEmpty() && line.startsWith(input_path + QLatin1Char(':'));
            if ((phrase.scope == Scope::NamesInput && !names_input) ||
                (phrase.scope == Scope::InputFirst && !input_first))
                continue;
            matched << text;
            found << phrase.cause;
        }
    }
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
    case Cause::InputUnreadable:
        return user_text(
            "FailureText",
            "没有读取输入文件的权限，请修改该文件的权限（或复制一份可读的副本）后重试。");
    case Cause::InputIncomplete:
        return user_text("FailureText",
                         "输入文件不完整（可能没有下载或复制完），读不到可转换的画面或声音，"
                         "请换用完整的文件再试。");
    case Cause::DecoderMissing:
        return user_text("FailureText",
                         "当前的 FFmpeg 无法解码输入文件的编码格式，请先用其他软件把它转成"
                         "常见格式，或安装更新的 FFmpeg 后重试。");
    case Cause::PictureTooLarge:
        return user_text("FailureText",
                         "画面尺寸过大或无效，编码器无法处理，请在“分辨率”中选择较小的尺寸，"
                         "或换一个正常的输入文件。");
    case Cause::EncoderRefused:
        return user_text("FailureText", "编码器不接受当前的设置（如采样率、码率或分辨率），"
                                        "请换一种编码格式或调整这些设置后重试。");
    case Cause::OutOfMemory:
        return user_text("FailureText",
                         "内存不足，无法完成转换，请关闭其他程序或减少同时转换的文件后重试。");
    case Cause::NameTooLong:
        return user_text("FailureText", "文件名太长，超出了文件系统允许的长度，"
                                        "请把输入文件改成短一些的名字后重试。");
    case Cause::RateUnreachable:
        return user_text("FailureText", "编码器无法按目标大小的码率完成两遍编码（目标大小与这段视频"
                                        "实际需要的大小相差太远），请调整目标大小，或清空目标大小"
                                        "改为按质量编码后重试。");
    case Cause::ResultUnreadable:
        return user_text("FailureText",
                         "FFmpeg 生成的文件读不出应有的画面或声音（输入可能太短或已损坏），"
                         "已删除；请换一个更长的输入文件，或换一种输出格式后重试。");
    case Cause::Other:
        break;
    }
    return {};
}

QString failure_message(const QStringList& cause_lines, const QString& plain_message,
                        const QString& input_path) {
    const QString sentence = advice(cause_of(cause_lines, input_path));
    return sentence.isEmpty() ? plain_message : sentence;
}

QString unexplained_failure() {
    return user_text("FailureText",
                     "FFmpeg 没有完成转换，也没有给出原因，请换一种输出格式或编码后重试"
                     "（详细过程见日志）。");
}

bool is_gpu_unavailable(const QString& message) {
    return message == gpu_advice();
}

// ffmpeg's own line for an unusable folder ("out.mkv: Operation not permitted") names no cause
// a user can act on, so the folder itself is looked at.
QString output_folder_problem(const QString& output_path) {
    const QString path = QFileInfo(output_path).absolutePath();
    const QFileInfo folder(path);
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
