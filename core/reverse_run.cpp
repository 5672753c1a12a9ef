#include "core/converter_engine.h"
#include "core/engine_log.h"
#include "core/reverse_bounds.h"
#include "core/segmented_reverse.h"
#include "core/tool_runner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

// Reversing a long input in stretches: one run per stretch, last stretch first, each writing a
// reversed lossless file; then the route's normal command on the list of those files.

namespace {

const QString CANCELLED = QStringLiteral("转换已取消");
// The stretches take the progress from 5 to here, the final encode the rest: measured on
// 360p and 720p clips of 30 s to 10 min, the stretch runs take 45 to 65 % of the task's time.
constexpr int STRETCHES_END_PERCENT = 55;
const QString LIST_NAME = QStringLiteral("segments.ffconcat");

// A private folder for the intermediates, removed with everything in it when the task ends
// however it ends. It goes beside the output: that disk was chosen to hold the result, while
// the system's temporary folder is often in memory, which the stretches exist to spare. The
// system folder serves only when the output's folder refuses.
std::unique_ptr<QTemporaryDir> make_work_folder(const QString& output_path) {
    auto folder = std::make_unique<QTemporaryDir>(QFileInfo(output_path).absolutePath() +
                                                  QStringLiteral("/.marlinto-reverse-XXXXXX"));
    if (!folder->isValid())
        folder = std::make_unique<QTemporaryDir>(QDir::tempPath() +
                                                 QStringLiteral("/marlinto-reverse-XXXXXX"));
    if (!folder->isValid())
        folder.reset();
    return folder;
}

double stretch_seconds(const ReverseSegment& segment, double input_seconds) {
    const double start = segment.start_us < 0 ? 0.0 : double(segment.start_us) / 1e6;
    const double end = segment.end_us < 0 ? input_seconds : double(segment.end_us) / 1e6;
    return std::max(0.0, end - start);
}

// What the final command reads: the input's streams that the stretches carry. The codec
// names stay the input's, so the route decides everything (pixel format for a GIF source,
// re-encoding filtered audio) exactly as it does for the same task in one run.
MediaFacts reversed_facts(const MediaFacts& facts, ReverseStreams streams) {
    MediaFacts reversed = facts;
    if (!streams.video) {
        reversed.has_video = false;
        reversed.video_codec.clear();
        reversed.width = reversed.height = 0;
        reversed.frame_rate = 0.0;
    }
    if (!streams.audio) {
        reversed.has_audio = false;
        reversed.audio_codec.clear();
        reversed.sample_rate = reversed.channels = 0;
    }
    return reversed;
}

} // namespace

double ConverterEngine::_content_end(const QString& path, ReverseStreams streams) const {
    QStringList selectors;
    if (streams.video)
        selectors << QStringLiteral("v:0");
    if (streams.audio)
        selectors << QStringLiteral("a:0");
    bool read = false;
    for (const QString& selector : selectors) {
        const ToolRun run =
            run_tool({ffprobe_cmd_, "-v", "error", "-select_streams", selector, "-show_entries",
                      "packet=pts_time,duration_time", "-of", "csv=p=0", path},
                     media_probe_limit_ms_, _cancelled_check());
        if (!run.finished || run.exit_code != 0)
            continue;
        read = true;
        const double end = content_end_seconds(decode_tool_text(run.standard_output));
        if (end > 0.0)
            return end;
    }
    return read ? 0.0 : -1.0;
}

std::optional<std::pair<bool, QString>> ConverterEngine::_reverse_in_segments(
    const ConvertTask& task, const QString& input_path, const QString& output_path, int task_id,
    const MediaFacts& header_facts, ReverseStreams streams, const RouteBuilder& build) {
    if (!task.reverse)
        return std::nullopt;
    streams.video = streams.video && header_facts.has_video;
    streams.audio = streams.audio && header_facts.has_audio;
    // A header may claim any length: the plan holds to the file's size and, once the header
    // asks for stretches, to where the content really ends.
    const qsizetype limit = stretch_limit(QFileInfo(input_path).size());
    const qint64 buffer = reverse_buffer_bytes_.load();
    MediaFacts facts = header_facts;
    QList<ReverseSegment> segments = plan_reverse_segments(facts, streams, buffer, limit);
    if (segments.size() >= 2) {
        const double video_end = streams.video ? _content_end(input_path, {true, false}) : 0.0;
        const double audio_end = streams.audio ? _content_end(input_path, {false, true}) : 0.0;
        facts = facts_within_content(facts, std::max(video_end, audio_end));
        segments = plan_reverse_segments(facts, streams, buffer, limit);
    }
    if (segments.size() < 2)
        return std::nullopt;

    const quint64 epoch = _run_epoch();
    const std::unique_ptr<QTemporaryDir> folder = make_work_folder(output_path);
    if (!folder)
        return std::pair<bool, QString>{
            false, QStringLiteral("无法创建倒放所需的临时文件夹，请检查输出目录是否可写: %1")
                       .arg(QDir::toNativeSeparators(QFileInfo(output_path).absolutePath()))};
    const QString list_path = folder->filePath(LIST_NAME);

    // The final command is built first: a setting it cannot read fails the task before any
    // stretch is spent.
    VideoCommand final_command;
    try {
        final_command = build(task, list_path, output_path, reversed_facts(facts, streams));
    } catch (const SettingError& error) {
        for (const QString& line : error.log_lines)
            qCInfo(lcEngine).noquote() << line;
        throw;
    }
    for (const QString& line : final_command.log_lines)
        qCInfo(lcEngine).noquote() << line;
    const QStringList command = without_reverse_filters(final_command.command);
    qCInfo(lcEngine).noquote() << QStringLiteral("[DEBUG] 分段倒放: %1 段, 临时目录 %2")
                                      .arg(segments.size())
                                      .arg(folder->path());

    const double total = std::max(facts.duration, 1e-6);
    double done = 0.0;
    int shown = 5;
    QList<ConcatEntry> entries;
    for (qsizetype i = segments.size() - 1; i >= 0; --i) {
        if (_run_cancelled(epoch))
            return std::pair<bool, QString>{false, CANCELLED};
        const ReverseSegment& segment = segments.at(i);
        const QString name = QStringLiteral("segment_%1.nut").arg(i, 5, 10, QLatin1Char('0'));
        const QString path = folder->filePath(name);
        const double seconds = stretch_seconds(segment, facts.duration);
        ProgressSpan span;
        span.from = 5 + int((STRETCHES_END_PERCENT - 5) * (done / total));
        span.to = 5 + int((STRETCHES_END_PERCENT - 5) * std::min(1.0, (done + seconds) / total));
        span.opens = i == segments.size() - 1;
        span.closes = false;
        const std::pair<bool, QString> step =
            _execute(build_reverse_segment_command(ffmpeg_cmd_, input_path, segment, streams, path),
                     path, task_id, 1.0, seconds, span);
        if (!step.first)
            return step;
        done += seconds;
        // The stated length makes the next file start where this one's content ends. A
        // stretch past the end of every stream (a container longer than its streams) holds
        // nothing and is left out; when the file cannot be read, its planned length serves.
        const double end = _content_end(path, streams);
        if (end != 0.0)
            entries << ConcatEntry{name, end > 0.0 ? end : seconds};
        if (span.to > shown) {
            shown = span.to;
            _emit_progress(task_id, shown, QStringLiteral("转换中... %1%").arg(shown));
        }
    }

    QFile list(list_path);
    if (!list.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        list.write(concat_list_text(entries).toUtf8()) < 0 || !list.flush())
        return std::pair<bool, QString>{
            false, QStringLiteral("无法写入倒放所需的临时文件，请检查磁盘空间: %1")
                       .arg(QDir::toNativeSeparators(list_path))};
    list.close();
    if (_run_cancelled(epoch))
        return std::pair<bool, QString>{false, CANCELLED};

    ProgressSpan span;
    span.from = STRETCHES_END_PERCENT;
    span.opens = false;
    return _execute(command, output_path, task_id, final_command.duration_scale, facts.duration,
                    span);
}
