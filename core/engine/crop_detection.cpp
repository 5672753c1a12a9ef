/*
 * Turns the text ffmpeg prints for several short samples into one crop rectangle: each sample time
 * becomes a command, its output becomes a box, and the boxes are judged together once the loop
 * ends.
 */
#include "core/engine/crop_detection.h"

#include "core/common/engine_log.h"
#include "core/common/tool_runner.h"

namespace {

// A sample decodes a few frames from the keyframe before its time: seconds even for 4K.
constexpr int SAMPLE_LIMIT_MS = 30000;

} // namespace

CropDetection detect_crop(const QString& ffmpeg, const QString& input_path, const MediaFacts& facts,
                          const TrimRange& trim, const std::function<bool()>& stop_early) {
    CropDetection found;
    const auto [width, height] = crop::shown_size(facts);
    // An unprobed file passes a duration of 0.0, so facts.duration is not relied on before a probe
    // has filled it.
    const double length = trim::kept_seconds(trim, facts.probed ? facts.duration : 0.0);
    QList<std::optional<crop::Rect>> boxes;
    for (const double at : crop::sample_times(trim.start, length)) {
        const ToolRun run =
            run_tool(crop::sample_command(ffmpeg, input_path, at), SAMPLE_LIMIT_MS, stop_early);
        // Asked before the output is read, because a stopped run may have printed only part of its
        // findings; samples keeps the count so far.
        if (stop_early && stop_early()) {
            found.stopped = true;
            return found;
        }
        const QString printed = decode_tool_text(run.standard_output);
        if (printed.contains(QLatin1String("lavfi.cropdetect.")))
            ++found.samples;
        // Added even when nothing was found: five runs with three findings give samples = 3 but
        // five entries for crop::decide.
        boxes << crop::sample_box(printed);
    }
    found.rect = crop::decide(boxes, width, height);
    qCInfo(lcEngine).noquote() << (found.rect
                                       ? QStringLiteral("[裁剪] 自动去黑边: %1（%2 个样本）")
                                             .arg(found.rect->text())
                                             .arg(found.samples)
                                       : QStringLiteral(
                                             "[裁剪] 未发现可去掉的黑边，保留整个画面（%1 个样本）")
                                             .arg(found.samples));
    return found;
}
