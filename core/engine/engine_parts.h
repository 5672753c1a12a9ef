#pragma once

#include "core/commands/segmented_reverse.h"
#include "core/engine/pause_board.h"
#include "core/engine/stop_board.h"
#include "core/engine/work_counter.h"
#include "core/files/output_naming.h"
#include "core/probing/media_prober.h"
#include "core/task/conversion_events.h"

#include <QString>
#include <atomic>

// What every conversion of one engine shares: the encoder, the prober, the output names in
// use, where events go, the stop and pause switches of its runs, and the count of runs in progress.
struct EngineParts {
    EngineParts(QString ffmpeg_cmd, QString ffprobe_cmd, QString probe_helper = {})
        : ffmpeg(std::move(ffmpeg_cmd)), prober(std::move(ffprobe_cmd), std::move(probe_helper)) {}

    const QString ffmpeg;
    MediaProber prober;
    OutputNames outputs;
    ConversionEvents events; // set before the first run, read-only after
    StopBoard stops;
    PauseBoard pauses; // one pause for everything the engine runs
    WorkCounter work;
    // Decoded frames a reversing run may hold; tests lower it so short clips span stretches.
    std::atomic<qint64> reverse_buffer_bytes{DEFAULT_REVERSE_BUFFER_BYTES};
};
