#pragma once

#include "core/command_builder.h"
#include "core/convert_task.h"
#include "core/formats.h"
#include "core/media_facts.h"
#include "core/probe_client.h"
#include "core/segmented_reverse.h"

#include <QFile>
#include <QHash>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWaitCondition>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

// What a GPU test encode showed the engine's ffmpeg can do.
struct GpuEncoders {
    bool h264 = false; // h264_nvenc encoded a few frames
    bool hevc = false; // hevc_nvenc did
};

// The share of a task's progress one encoder run covers, for tasks made of several runs:
// its percentages map into [from, to]; only the opening run says "开始转换..." and only
// the closing one ends with 100 "转换完成".
struct ProgressSpan {
    int from = 0;
    int to = 100;
    bool opens = true;
    bool closes = true;
};

// Drives ffmpeg and ffprobe to convert files. Never throws to its caller: every conversion
// ends in a ConvertResult and exactly one "complete" or "error" event.
class ConverterEngine {
public:
    using ProgressCallback = std::function<void(int task_id, int percent, const QString& message)>;
    using CompleteCallback = std::function<void(int task_id, bool success,
                                                const QString& output_path, const QString& message)>;
    using ErrorCallback = std::function<void(int task_id, const QString& error)>;
    using Callback = std::variant<ProgressCallback, CompleteCallback, ErrorCallback>;
    using TaskList = QList<std::pair<int, ConvertTask>>;

    static constexpr int MAX_PARALLEL = 3;
    static constexpr int SHORT_PROBE_LIMIT_MS = 10000; // -version, -hwaccels, nvidia-smi
    static constexpr int MEDIA_PROBE_LIMIT_MS = 15000; // ffprobe duration and audio codec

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

    const QString& ffmpeg_cmd() const { return ffmpeg_cmd_; }
    const QString& ffprobe_cmd() const { return ffprobe_cmd_; }

    // Events: "progress", "complete", "error". Replaces an earlier handler; other names are
    // stored and never called. Handlers run synchronously on the raising (pool) thread.
    void set_callback(const QString& event, Callback handler);

    // Classification by extension; pure.
    static QString get_format(const QString& path);
    static bool is_video(const QString& path);
    static bool is_gif(const QString& path);
    static bool is_audio(const QString& path);
    static bool is_supported(const QString& path);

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
    AudioFacts _probe_input_audio(const QString& path) const;
    // Everything a conversion needs to know of its input, from one probe: the probe helper's
    // when there is one, else ffprobe's. Never throws; MediaFacts{} (probed false) when the
    // file cannot be read or the probe passes its limit. Ends early on a cancel.
    // _get_video_duration and _probe_input_audio take the same route.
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
    static int _get_quality_crf(const QString& quality);
    static QString _get_resolution_scale(const QString& resolution);
    static QString _get_speed_factor(const QString& speed);
    static QString _get_audio_bitrate(const QString& bitrate);
    static QString _format_size(qint64 bytes);

    // First free "<stem>_converted[_n].<format>" in the destination folder; names reserved by
    // running tasks, and names whose partial file exists (another program's conversion),
    // count as taken.
    QString _generate_output_path(const ConvertTask& task) const;
    // Where the encoder writes until the conversion succeeds: a hidden name beside the output
    // (".<name>.partial.<ext>"), renamed to output_path only once the encoder has finished.
    static QString partial_output_path(const QString& output_path);

    // Conversion. convert_single and convert_batch block the calling thread.
    ConvertResult convert_single(int task_id, const ConvertTask& task);
    void convert_batch(const TaskList& tasks);
    // The cancellation point of this moment. A batch run with it counts as started now: a
    // cancel() made after this call cancels it even when it comes before the batch is run
    // on its thread.
    quint64 cancellation_point() const { return cancel_epoch_.load(); }
    void convert_batch(const TaskList& tasks, quint64 started_at);
    // Cancels every conversion started before this call: waiting tasks never start, running
    // encoders are stopped, and each cancelled task ends with the error "转换已取消".
    void cancel();
    // Cancels only the conversions of this task id started before this call, the same way:
    // waiting ones never start, a running encoder is stopped and its partial output removed.
    // A task that has ended is not touched; tasks started later with the id are not affected.
    void cancel_task(int task_id);
    // The per-task cancellation point of this moment; a batch run with it counts as started
    // now for cancel_task, as cancellation_point() does for cancel().
    quint64 task_cancellation_point() const;
    void convert_batch(const TaskList& tasks, quint64 started_at, quint64 task_point);
    // The same with up to max_parallel files converting at once (at least one; the others
    // take MAX_PARALLEL).
    void convert_batch(const TaskList& tasks, quint64 started_at, quint64 task_point,
                       int max_parallel);

    // Builders: build the command, log it on the diagnostic channel and run it. facts is the
    // input's probe when the caller has it; without it the builder probes the input itself.
    std::pair<bool, QString> _convert_video(const ConvertTask& task, const QString& input_path,
                                            const QString& output_path, int task_id,
                                            const MediaFacts* facts = nullptr);
    std::pair<bool, QString> _convert_to_gif(const ConvertTask& task, const QString& input_path,
                                             const QString& output_path, int task_id,
                                             const MediaFacts* facts = nullptr);
    std::pair<bool, QString> _convert_to_audio(const ConvertTask& task, const QString& input_path,
                                               const QString& output_path, int task_id,
                                               const MediaFacts* facts = nullptr);
    std::pair<bool, QString> _convert_gif_to_video(const ConvertTask& task,
                                                   const QString& input_path,
                                                   const QString& output_path, int task_id,
                                                   const MediaFacts* facts = nullptr);
    // Runs one encoder command with progress events. duration_scale is the expected output
    // length over the input length (speed changes), so percentages track the output.
    // input_duration is the input's length when already known; below 0 the run probes it.
    std::pair<bool, QString> _execute(const QStringList& command, const QString& output_path,
                                      int task_id, double duration_scale = 1.0,
                                      double input_duration = -1.0,
                                      const ProgressSpan& span = {});

    // A route's command for input_path with the given facts (the builders above, wrapped).
    using RouteBuilder = std::function<VideoCommand(const ConvertTask&, const QString& input_path,
                                                    const QString& output_path,
                                                    const MediaFacts&)>;
    // A reversed task whose input is longer than one stretch (see segmented_reverse.h):
    // reverses the stretches into a private temporary folder, then runs the route's own
    // command on them. nullopt when the task needs no stretches; the caller then runs its
    // single-filter command.
    std::optional<std::pair<bool, QString>>
    _reverse_in_segments(const ConvertTask& task, const QString& input_path,
                         const QString& output_path, int task_id, const MediaFacts& facts,
                         ReverseStreams streams, const RouteBuilder& build);
    // A route whose command is a plain argument list: in stretches when a long input is
    // reversed, otherwise one run of the builder's command.
    std::pair<bool, QString> _convert_with(const ConvertTask& task, const QString& input_path,
                                           const QString& output_path, int task_id,
                                           const MediaFacts* facts, ReverseStreams streams,
                                           CommandListBuilder build);
    // Decoded frames a reversing run may hold; tests lower it so short clips span stretches.
    void set_reverse_buffer_limit(qint64 bytes) { reverse_buffer_bytes_.store(bytes); }

    void _emit_progress(int task_id, int percent, const QString& message);
    void _emit_complete(int task_id, bool success, const QString& output_path,
                        const QString& message);
    void _emit_error(int task_id, const QString& error);

private:
    template <typename F> F _callback(const QString& event) const;

    QString ffmpeg_cmd_;
    QString ffprobe_cmd_;
    int short_probe_limit_ms_ = SHORT_PROBE_LIMIT_MS;
    int media_probe_limit_ms_ = MEDIA_PROBE_LIMIT_MS;

    mutable QMutex probe_client_mutex_; // guards probe_helper_ and probe_client_
    QString probe_helper_;
    // Made on the first probe; its destruction ends the helper process.
    mutable std::unique_ptr<ProbeClient> probe_client_;
    // The helper's client, made on first use; nullptr when probes run ffprobe.
    ProbeClient* _probe_client() const;

    mutable QMutex gpu_mutex_; // guards gpu_encoders_; held through the test encodes
    mutable std::optional<GpuEncoders> gpu_encoders_;

    mutable QMutex callbacks_mutex_; // guards _callbacks
    QMap<QString, Callback> _callbacks;

    mutable QMutex reserved_mutex_; // guards reserved_outputs_ and claims_
    QSet<QString> reserved_outputs_;
    // The open partial file of each reserved name: its lock tells other programs that the
    // name is in use, and ends with this program however it ends.
    std::map<QString, std::unique_ptr<QFile>> claims_;
    // Picks the first free name; the caller holds reserved_mutex_.
    QString _pick_output_path(const ConvertTask& task) const;
    // Picks a name and reserves it in one step, so no running task is given the same path,
    // and claims it on disk by creating its partial file exclusively, so no other program is
    // either. On failure returns "" and sets error.
    QString _reserve_output_path(const ConvertTask& task, QString* error);
    void _release_output_path(const QString& path);

    std::atomic<qint64> reverse_buffer_bytes_{DEFAULT_REVERSE_BUFFER_BYTES};
    // The end of the first stream's content in an intermediate file: 0 when it holds no
    // packet, below 0 when it cannot be read.
    double _content_end(const QString& path, ReverseStreams streams) const;

    // cancel() advances the epoch; a conversion is cancelled once the epoch differs from the
    // one it started under.
    std::atomic<quint64> cancel_epoch_{0};
    // The epoch of the conversion running on the calling thread (the current one if none).
    quint64 _run_epoch() const;
    bool _is_cancelled(quint64 epoch) const { return cancel_epoch_.load() != epoch; }
    // True once the conversion running on the calling thread is cancelled, as a whole batch
    // (epoch) or alone (cancel_task).
    bool _run_cancelled(quint64 epoch) const;
    std::function<bool()> _cancelled_check() const;

    mutable QMutex task_cancel_mutex_; // guards task_cancels_ and task_cancel_serial_
    QHash<int, quint64> task_cancels_; // task id -> serial of its latest cancel_task
    quint64 task_cancel_serial_ = 0;

    // Counts running convert_single / convert_batch calls so the destructor can wait for them.
    void _begin_work();
    void _end_work();
    QMutex work_mutex_; // guards active_work_
    QWaitCondition work_done_;
    int active_work_ = 0;
};
