#pragma once

#include "core/task/trim_range.h"

#include <QObject>
#include <QSize>
#include <QString>
#include <thread>

// 自动去黑边's measurement of one file for the window, on a thread of its own: the file is
// probed, then sampled (crop_detection.h). Destroying the detector stops the measurement and
// waits for it, so no sampling ffmpeg outlives its owner.
class CropDetector : public QObject {
    Q_OBJECT
public:
    struct Tools {
        QString ffmpeg;
        QString ffprobe;
        QString probe_helper; // "": ffprobe probes
    };
    explicit CropDetector(Tools tools, QObject* parent = nullptr);
    ~CropDetector() override;

    // Measures path over the part trim keeps; a measurement still running is stopped first.
    void start(const QString& path, const TrimRange& trim);

signals:
    // The measurement of path ended: area "W:H:X:Y", or "" when the full frame stays; frame is
    // the picture's size as shown (empty when the file could not be read).
    void detected(const QString& path, const QString& area, QSize frame, bool subsampled);

private:
    const Tools tools_;
    std::jthread worker_;
};
