#pragma once

#include "core/commands/command_builder.h"
#include "core/commands/route.h"
#include "core/commands/settings_text.h"
#include "core/engine/batch_runner.h"
#include "core/engine/encoder_run.h"
#include "core/files/output_naming.h"
#include "core/probing/media_prober.h"
#include "core/task/conversion_events.h"
#include "core/task/convert_task.h"
#include "core/task/formats.h"
#include "core/task/media_facts.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QHash>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

struct EngineParts;

// What a GPU test encode showed the engine's ffmpeg can do.
struct GpuEncoders {
    bool h264 = false; // h264_nvenc encoded a few frames
    bool hevc = false; // hevc_nvenc did
};

// The engine's front: drives ffmpeg and ffprobe to convert files through the classes below it
// (Conversion for one file, BatchRun / BatchHandle for many, MediaProber, OutputNames,
// StopBoard; see docs/architecture.md). Never throws to its caller: every conversion ends in
// a ConvertResult and exactly one "complete" or "error" event.
class ConverterEngine {
public:
    using ProgressCallback = std::function<void(int task_id, int percent, const QString& message)>;
    using CompleteCallback = std::function<void(int task_id, bool success,
                                                const QString& output_path, const QString& message)>;
    using ErrorCallback = std::function<void(int task_id, const QString& error)>;
    using StageCallback = std::function<void(int task_id, const TaskStage& stage)>;
    using Callback =
        std::variant<ProgressCallback, CompleteCallback, ErrorCallback, StageCallback>;
    using TaskList = ::TaskList;

    static constexpr int MAX_PARALLEL = 3;
    static constexpr int SHORT_PROBE_LIMIT_MS = 10000; // -version, -hwaccels, nvidia-smi
    static constexpr int MEDIA_PROBE_LIMIT_MS = MediaProber::MEDIA_PROBE_LIMIT_MS;

    // Locates the tools and the probe helper beside the program (see _find_ffmpeg_tools and
    // _find_probe_helper); runs nothing.
    ConverterEngine();
    // Uses the given tools as they are (tests, or a caller that knows where they live); media
    // probes run ffprobe unless a helper is given with set_probe_helper.
    ConverterEngine(QString ffmpeg_cmd, QString ffprobe_cmd);
    // Cancels whatever still runs and waits for it: no encoder outlives the engine.
    ~ConverterEngine();
    ConverterEngine(const ConverterEngine&) = delete;
    ConverterEngine& operator=(const ConverterEngine&) = delete;

    const QString& ffmpeg_cmd() const;
    const QString& ffprobe_cmd() const;

    // Events: "progress", "complete", "error", "stage" (see ConversionEvents). Replaces an earlier
    // handler; other names are stored and never called. Handlers run synchronously on the
    // raising (pool) thread.
    void set_callback(const QString& event, Callback handler);

    // Classification by extension; pure.
    static QString get_format(const QString& path) { return format_of(path); }
    static bool is_video(const QString& path) { return is_video_file(path); }
    static bool is_gif(const QString& path) { return is_gif_file(path); }
    static bool is_audio(const QString& path) { return is_audio_file(path); }
    static bool is_supported(const QString& path) { return is_supported_file(path); }

    // Tools and probes. Probes never throw and give their default on any failure.
    struct ToolPaths {
        QString ffmpeg;
        QString ffprobe;
    };
    static ToolPaths _find_ffmpeg_tools(const QString& application_dir);
    // marlinto-probe beside the program (the build tree) or in ../libexec/marlinto (installed);
    // "" when neither has it.
    static QString _find_probe_helper(const QString& application_dir);
    // The helper media probes use; "" makes them run ffprobe. Set it before probing starts.
    void set_probe_helper(const QString& helper_path);
    QString probe_helper() const;
    // Process id of the running probe helper, 0 when none.
    qint64 probe_helper_pid() const;
    bool is_available() const;
    double _get_video_duration(const QString& path) const;
    QString _get_input_audio_codec(const QString& path) const;
    // Everything a conversion needs to know of its input, from one probe: the probe helper's
    // when there is one, else ffprobe's. Never throws; MediaFacts{} (probed false) when the
    // file cannot be read or the probe passes its limit. Ends early on a cancel.
    // _get_video_duration and _get_input_audio_codec take the same route.
    MediaFacts _probe_media(const QString& path) const;
    QMap<QString, bool> _check_gpu_support() const;
    QString get_gpu_name() const;
    // Whether h264_nvenc and hevc_nvenc really encode with this ffmpeg: a test encode of a few
    // frames each. Takes up to seconds on its first call, so a window calls it off its own
    // thread; the answer is kept for the engine's life. Safe from any thread.
    GpuEncoders detect_gpu_encoders() const;
    // Test seam: shorter probe limits so a hanging tool does not hold a test for 15 s.
    void set_probe_time_limits(int short_limit_ms, int media_limit_ms);

    // Setting translation; pure. _get_resolution_scale throws SettingError for a width that
    // is not a whole number.
    static int _get_quality_crf(const QString& quality) {
        return settings_text::quality_crf(quality);
    }
    static QString _get_resolution_scale(const QString& resolution) {
        return settings_text::resolution_scale(resolution);
    }
    static QString _get_speed_factor(const QString& speed) {
        return settings_text::speed_factor(speed);
    }
    static QString _get_audio_bitrate(const QString& bitrate) {
        return settings_text::audio_bitrate(bitrate);
    }
    static QString _format_size(qint64 bytes) { return settings_text::size_text(bytes); }

    // First free "<stem>_converted[_n].<format>" in the destination folder; names reserved by
    // running tasks, and names whose partial file exists (another program's conversion),
    // count as taken.
    QString _generate_output_path(const ConvertTask& task) const;

    // Conversion. convert_single and convert_batch block the calling thread.
    ConvertResult convert_single(int task_id, const ConvertTask& task);
    // Starts a batch on a thread of its own and returns at once; see BatchHandle. Its stop
    // switches exist before its thread, so a cancel from the return on reaches it; the
    // engine's cancel() and cancel_task() reach it too. Its events go to the handlers
    // set_callback gave, or, when events are given, to those alone (on the pool's threads).
    std::unique_ptr<BatchHandle> start_batch(const TaskList& tasks, int max_parallel = MAX_PARALLEL,
                                             std::function<void()> finished = {});
    std::unique_ptr<BatchHandle> start_batch(const TaskList& tasks, ConversionEvents events,
                                             int max_parallel = MAX_PARALLEL,
                                             std::function<void()> finished = {});
    // Runs a batch of up to MAX_PARALLEL files at once on the calling thread (see BatchRun).
    void convert_batch(const TaskList& tasks);
    // Cancels every conversion started before this call: waiting tasks never start, running
    // encoders are stopped, and each cancelled task ends with the error "转换已取消".
    void cancel();
    // Cancels only the conversions of this task id started before this call, the same way:
    // waiting ones never start, a running encoder is stopped and its partial output removed.
    // A task that has ended is not touched; tasks started later with the id are not affected.
    void cancel_task(int task_id);
    // Pauses everything the engine runs: running encoders are suspended (SIGSTOP; see
    // PauseBoard for Windows), waiting tasks and further steps of started ones are held.
    // cancel() and cancel_task() still work while paused. resume() lets it all go on.
    void pause();
    void resume();
    bool paused() const;

    // One step of a conversion on its own (see Conversion), for a task id that cancel() and
    // cancel_task() reach: runs one encoder command with progress events (see EncoderRun::run).
    std::pair<bool, QString> _execute(const QStringList& command, const QString& output_path,
                                      int task_id, double duration_scale = 1.0,
                                      double input_duration = -1.0,
                                      const ProgressSpan& span = {});
    // Decoded frames a reversing run may hold; tests lower it so short clips span stretches.
    void set_reverse_buffer_limit(qint64 bytes);

    // Raise an event to the handler set_callback gave.
    void _emit_progress(int task_id, int percent, const QString& message);
    void _emit_complete(int task_id, bool success, const QString& output_path,
                        const QString& message);
    void _emit_error(int task_id, const QString& error);

private:
    explicit ConverterEngine(const ToolPaths& tools);
    void _emit_stage(int task_id, const TaskStage& stage);

    std::unique_ptr<EngineParts> parts_;
    std::atomic<int> short_probe_limit_ms_{SHORT_PROBE_LIMIT_MS};

    mutable QMutex gpu_mutex_; // guards gpu_encoders_; held through the test encodes
    mutable std::optional<GpuEncoders> gpu_encoders_;

    mutable QMutex callbacks_mutex_; // guards handlers_ and other_callbacks_
    ConversionEvents handlers_;
    QMap<QString, Callback> other_callbacks_; // names that are no event: kept, never called
};
