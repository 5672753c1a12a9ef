/*
 * Probes a file and looks for its black bars on a worker thread, then emits the result from that
 * thread, so receivers living elsewhere get it queued. One measurement runs at a time.
 */
#include "ui/crop_detector.h"

#include "core/engine/crop_detection.h"
#include "core/probing/media_prober.h"

CropDetector::CropDetector(Tools tools, QObject* parent)
    : QObject(parent), tools_(std::move(tools)) {}

CropDetector::~CropDetector() {
    worker_.request_stop();
    if (worker_.joinable())
        worker_.join();
}

// Joining the previous worker blocks the caller until it notices the stop. The lambda copies path
// and trim because the references may end before the thread does.
void CropDetector::start(const QString& path, const TrimRange& trim) {
    worker_.request_stop();
    if (worker_.joinable())
        worker_.join();
    worker_ = std::jthread([this, path, trim](std::stop_token stop) {
        const MediaFacts facts = MediaProber(tools_.ffprobe, tools_.probe_helper).probe(path, stop);
        if (stop.stop_requested())
            return;
        const CropDetection found = detect_crop(tools_.ffmpeg, path, facts, trim,
                                                [&stop] { return stop.stop_requested(); });
        if (found.stopped)
            return;
        const auto [width, height] = crop::shown_size(facts);
        // A picture with one colour sample per pixel takes odd offsets (frame_refusal).
        const bool subsampled =
            !crop::frame_refusal(crop::Rect{2, 2, 1, 1}, facts).isEmpty() || !facts.probed;
        // An unread file is reported with an empty size and as subsampled, the stricter assumption
        // about offsets.
        emit detected(path, found.rect ? found.rect->text() : QString(),
                      facts.probed ? QSize(width, height) : QSize(), subsampled);
    });
}
