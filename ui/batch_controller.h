#pragma once

#include "core/engine/converter_engine.h"
#include "ui/time_estimate.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>

class FileListModel;
class QThread;

// Runs batches of the listed files: owns the engine, the running batch's BatchHandle and its
// bookkeeping (which row each task came from, which have not ended, their percentages and
// time left), and shows the engine's events on the list's rows. Every call into the engine is
// made here, on the window's thread; the batch's events come from the engine's pool threads
// queued onto that thread (queued_events.h). No widgets: the window follows the signals.
class BatchController : public QObject {
    Q_OBJECT
public:
    using EngineFactory = std::function<std::unique_ptr<ConverterEngine>()>;

    // clock_ms: a monotonic clock for the time estimates.
    BatchController(FileListModel& files, std::function<qint64()> clock_ms,
                    QObject* parent = nullptr);
    // No encoder outlives the controller: cancels what still runs and waits for it.
    ~BatchController() override;

    // Makes the engine (logging how that went) and, when detect_gpu, starts the GPU test
    // encodes; their answer comes as gpu_support_known.
    void init_engine(const EngineFactory& make_engine, bool detect_gpu);
    // The engine exists and found its tools.
    bool engine_ready() const;
    ConverterEngine* engine() const { return engine_.get(); }
    // Events for rows (the task id is the row), callable from any thread: each is shown on
    // its row later, on this object's thread. A batch's own events go through its serial.
    ConversionEvents relays();
    // The running (or last) batch; none before the first batch.
    const BatchHandle* handle() const { return handle_.get(); }

    bool is_running() const { return running_; }
    // Marks a batch running or idle; the window's controls follow running_changed.
    void set_running(bool running);

    // Starts a batch of every row not yet done (or only these rows), each with the settings
    // and its own input. Waits first for a stopped batch that is still ending.
    void start(const ConvertTask& settings, const QList<int>& only_rows = {});
    // The tasks of such a batch; marks those rows waiting and makes them the batch's rows.
    ConverterEngine::TaskList collect_tasks(const ConvertTask& settings,
                                            const QList<int>& only_rows = {});
    // Running encoders end, waiting files never start; unfinished rows wait again. Works
    // while paused too.
    void stop();
    // Pause: running encoders are suspended, waiting files do not start, and the time left
    // stands still (paused time is not counted as encoding time). Only while running.
    void pause();
    void resume();
    void toggle_pause();
    bool is_paused() const { return paused_; }
    // Cancels the running batch and waits up to wait_ms (all of it when negative).
    void cancel_running(int wait_ms);

    // The rows in the running batch that have not ended yet.
    bool row_is_pending(int row) const;
    // Cancels the rows' files in the running batch (running or waiting); the rest go on.
    void cancel_rows(const QList<int>& rows);
    // Removes the rows; those still running or waiting in the batch are cancelled alone.
    void remove_rows(const QList<int>& rows);

    // An engine event shown on a row (out-of-range rows only refresh the counts).
    void show_progress(int row, int percent, const QString& message);
    void show_complete(int row, bool success, const QString& output_path, const QString& message);
    void show_error(int row, const QString& error);
    // A stage event (see TaskStage) shown on a row: preparing, or the step and percentage.
    void show_stage(int row, int kind, int percent, int step, int steps);
    // The text a stage shows before its percentage ("" for a plain encode).
    static QString stage_label(int kind, int step, int steps);

    // Emits overall_changed with the batch's progress now.
    void update_overall();

signals:
    void message(const QString& level, const QString& text);
    // A line about one file: its path and name; percentage marks a mere progress figure.
    void file_message(const QString& level, const QString& text, const QString& path,
                      const QString& name, bool percentage);
    void running_changed(bool running);
    void paused_changed(bool paused);
    // A file's output was finished at this path.
    void output_finished(const QString& output_path);
    // Start found no row to convert.
    void nothing_to_convert();
    // Rows changed status: the counts shown need refreshing.
    void rows_changed();
    // The batch's mean percentage and time left (or why there is none yet); -1 when no
    // batch runs.
    void overall_changed(int percent, const QString& time_left);
    // A batch ended by itself (not by Stop), with how its files ended.
    void finished(int succeeded, int failed);
    void gpu_support_known(bool h264, bool hevc);

private:
    void detect_gpu_encoders();
    // What the batch with this serial does with its events, on this object's thread.
    ConversionEvents batch_events(int serial);
    void batch_ended(int serial);
    bool cancel_pending_row(int row);
    int task_of_row(int row) const;
    int row_of_task(int task_id) const;
    bool task_pending(int task_id) const;
    void update_time_left(int row, int percent);
    // The clock without the time spent paused: what the estimates measure speed against.
    qint64 active_ms() const;
    void lift_pause();
    QString batch_time_left() const;
    void file_ended(int row);
    void set_batch_percent(quint64 key, int percent);
    void forget_pending(quint64 key);
    void mark_running(int row);
    void end_if_nothing_left();
    void wait_for_previous_batch();
    void all_complete();

    FileListModel& files_;
    std::function<qint64()> clock_ms_;
    // Declared before the batch and the thread that use it, so they go first.
    std::unique_ptr<ConverterEngine> engine_;
    std::unique_ptr<BatchHandle> handle_;
    // The GPU test encodes, run once off the window's thread.
    std::unique_ptr<QThread> gpu_detection_;

    bool running_ = false;
    QHash<int, quint64> batch_row_keys_; // task id -> key of the row it was taken from
    QHash<quint64, int> batch_percent_;  // row key -> percent of each file in the batch
    QHash<quint64, TimeEstimate> row_estimates_; // row key -> its file's time left
    QSet<quint64> pending_keys_;                 // row keys of batch files not ended yet
    // Kept as events arrive, so no event costs more with a longer list: the sum of
    // batch_percent_, the sizes of the batch's files and of those pending, the pending files
    // an encoder works on.
    qint64 percent_sum_ = 0;
    QHash<quint64, qint64> batch_sizes_;
    qint64 pending_bytes_ = 0;
    QSet<quint64> running_keys_;
    bool paused_ = false;
    qint64 paused_since_ms_ = 0; // clock_ms_ when the pause began
    qint64 paused_total_ms_ = 0; // clock time spent paused before that
    int batch_serial_ = 0;  // one number per started batch
    int current_batch_ = 0; // the batch whose events still reach the rows
    bool batch_stopped_ = false;
    bool batch_ended_early_ = false; // every file was cancelled or removed before the end
};
