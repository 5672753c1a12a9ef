#include "core/converter_engine.h"
#include "core/engine_log.h"
#include "core/failure_text.h"
#include "core/input_snapshot.h"
#include "core/task_check.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QThreadPool>
#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

const QString CANCELLED = QStringLiteral("转换已取消");
const QString INPUT_CHANGED = QStringLiteral(
    "输入文件在转换期间被改动（大小或修改时间变了），结果不完整，已删除。请等文件写完、不再变化后重新转换。");

// Runs a callable when the scope ends, however it ends.
template <typename F> class ScopeExit {
public:
    explicit ScopeExit(F f) : f_(std::move(f)) {}
    ~ScopeExit() { f_(); }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    F f_;
};

// The conversion running on this thread and the cancellation epoch it started under. A batch
// sets it on each pool thread so that convert_single and _execute judge cancellation against
// the batch's start, not their own.
struct RunContext {
    const ConverterEngine* engine = nullptr;
    quint64 epoch = 0;
    // The task it runs and the per-task cancellation point it started under (task_id < 0:
    // not set).
    int task_id = -1;
    quint64 task_point = 0;
};
thread_local RunContext current_run;

class RunScope {
public:
    RunScope(const ConverterEngine* engine, quint64 epoch, int task_id = -1,
             quint64 task_point = 0)
        : saved_(current_run) {
        current_run = {engine, epoch, task_id, task_point};
    }
    ~RunScope() { current_run = saved_; }
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;

private:
    RunContext saved_;
};

// The highest percentage a conversion on this thread has reported. While a GPU-failed file
// converts again on the CPU, lower values are held back so its progress never goes backwards.
struct ProgressTrack {
    int task_id = 0;
    int highest = -1;
    bool hold_lower = false;
};
thread_local ProgressTrack* progress_track = nullptr;

class ProgressScope {
public:
    explicit ProgressScope(int task_id) : saved_(progress_track) {
        track_.task_id = task_id;
        progress_track = &track_;
    }
    ~ProgressScope() { progress_track = saved_; }
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;
    void hold_lower() { track_.hold_lower = true; }

private:
    ProgressTrack track_;
    ProgressTrack* saved_;
};

QString exception_text(const std::exception& e) {
    if (const auto* setting = dynamic_cast<const SettingError*>(&e))
        return setting->text;
    return QString::fromUtf8(e.what());
}

// Creates folder with its missing parents; on failure returns the reason ("" on success).
QString create_folder(const QString& folder) {
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(folder.toStdU16String()), error);
    if (!error)
        return {};
    return QStringLiteral("%1: %2").arg(QString::fromLocal8Bit(error.message().c_str()), folder);
}

} // namespace

ConverterEngine::~ConverterEngine() {
    cancel();
    QMutexLocker lock(&work_mutex_);
    while (active_work_ > 0)
        work_done_.wait(&work_mutex_);
}

void ConverterEngine::_begin_work() {
    QMutexLocker lock(&work_mutex_);
    ++active_work_;
}

void ConverterEngine::_end_work() {
    QMutexLocker lock(&work_mutex_);
    if (--active_work_ == 0)
        work_done_.wakeAll();
}

quint64 ConverterEngine::_run_epoch() const {
    return current_run.engine == this ? current_run.epoch : cancel_epoch_.load();
}

void ConverterEngine::cancel() { cancel_epoch_.fetch_add(1); }

void ConverterEngine::cancel_task(int task_id) {
    QMutexLocker lock(&task_cancel_mutex_);
    task_cancels_.insert(task_id, ++task_cancel_serial_);
}

quint64 ConverterEngine::task_cancellation_point() const {
    QMutexLocker lock(&task_cancel_mutex_);
    return task_cancel_serial_;
}

bool ConverterEngine::_run_cancelled(quint64 epoch) const {
    if (_is_cancelled(epoch))
        return true;
    if (current_run.engine != this || current_run.task_id < 0)
        return false;
    QMutexLocker lock(&task_cancel_mutex_);
    return task_cancels_.value(current_run.task_id, 0) > current_run.task_point;
}

// ---- events ----

void ConverterEngine::set_callback(const QString& event, Callback handler) {
    QMutexLocker lock(&callbacks_mutex_);
    _callbacks.insert(event, std::move(handler));
}

template <typename F> F ConverterEngine::_callback(const QString& event) const {
    QMutexLocker lock(&callbacks_mutex_);
    const auto it = _callbacks.constFind(event);
    if (it == _callbacks.cend())
        return {};
    const F* handler = std::get_if<F>(&it.value());
    return handler ? *handler : F{};
}

// Handlers are copied out and called without the lock: a handler may register another one.
void ConverterEngine::_emit_progress(int task_id, int percent, const QString& message) {
    if (ProgressTrack* track = progress_track; track && track->task_id == task_id) {
        if (track->hold_lower && percent < track->highest)
            return;
        track->highest = std::max(track->highest, percent);
    }
    if (const auto handler = _callback<ProgressCallback>(QStringLiteral("progress")))
        handler(task_id, percent, message);
}

void ConverterEngine::_emit_complete(int task_id, bool success, const QString& output_path,
                                     const QString& message) {
    if (const auto handler = _callback<CompleteCallback>(QStringLiteral("complete")))
        handler(task_id, success, output_path, message);
}

void ConverterEngine::_emit_error(int task_id, const QString& error) {
    if (const auto handler = _callback<ErrorCallback>(QStringLiteral("error")))
        handler(task_id, error);
}

// ---- dispatch ----

ConvertResult ConverterEngine::convert_single(int task_id, const ConvertTask& task) {
    _begin_work();
    const ScopeExit work_ended([this] { _end_work(); });
    const quint64 epoch = _run_epoch();
    // Inside a batch the task's point is the batch's; called alone, it starts now.
    const bool in_batch = current_run.engine == this && current_run.task_id == task_id;
    const RunScope run(this, epoch, task_id,
                       in_batch ? current_run.task_point : task_cancellation_point());

    const QString input_path =
        task.file_path.isEmpty() ? QString() : QFileInfo(task.file_path).absoluteFilePath();
    ConvertResult result{false, input_path, {}, {}, 0};
    QString reserved;
    // Whatever way the conversion ends, a partial file never stays behind.
    const ScopeExit release([this, &reserved] {
        if (reserved.isEmpty())
            return;
        QFile::remove(partial_output_path(reserved));
        _release_output_path(reserved);
    });

    try {
        if (_run_cancelled(epoch)) {
            result.message = CANCELLED;
        } else if (!QFileInfo::exists(input_path)) {
            result.message = QStringLiteral("输入文件不存在");
        } else if (const QString refusal = task_refusal(task); !refusal.isEmpty()) {
            // Refused before any name is reserved or any encoder starts.
            result.message = refusal;
        } else {
            ConvertTask job = task;
            job.file_path = input_path;
            if (!job.output_dir.isEmpty())
                job.output_dir = QFileInfo(job.output_dir).absoluteFilePath();

            const QString folder =
                job.output_dir.isEmpty() ? QFileInfo(input_path).absolutePath() : job.output_dir;
            QString reason = QFileInfo(folder).isDir() ? QString() : create_folder(folder);
            if (!reason.isEmpty()) {
                result.message = QStringLiteral("无法创建输出目录: ") + reason;
            } else if (reserved = _reserve_output_path(job, &reason); reserved.isEmpty()) {
                // The same advice as when the encoder meets the folder or the system's reason
                // ("Permission denied", "No space left on device").
                const QString why = failure_text::output_folder_problem(
                    QDir(folder).filePath(QStringLiteral("x")));
                result.message =
                    !why.isEmpty()
                        ? why
                        : failure_text::failure_message(
                              {QStringLiteral("%1: %2").arg(folder, reason)},
                              QStringLiteral("无法在输出目录中创建文件: %1 (%2)").arg(folder, reason),
                              input_path);
            } else {
                const QString output_path = reserved;
                // The encoder writes the partial file; only a finished one takes the name.
                const QString partial = partial_output_path(output_path);
                _emit_progress(task_id, 5, QStringLiteral("准备转换..."));
                const InputSnapshot input_before = InputSnapshot::of(input_path);
                // One probe serves the builder and the progress of the run.
                const MediaFacts facts = _probe_media(input_path);
                const Route route = route_for(job, input_path);
                const auto convert = [&](const ConvertTask& t) {
                    return _convert_route(route, t, input_path, partial, task_id, &facts);
                };
                ProgressScope progress(task_id);
                std::pair<bool, QString> outcome = convert(job);
                // A GPU encoder the machine cannot run is no reason to fail the file: the
                // CPU encoder converts it again, over the failed run's partial file.
                if (!outcome.first && job.gpu_accel && !_run_cancelled(epoch) &&
                    failure_text::is_gpu_unavailable(outcome.second)) {
                    qCInfo(lcEngine).noquote()
                        << QStringLiteral("[GPU] 显卡编码失败，改用CPU重新转换: ") +
                               outcome.second.section(QLatin1Char('\n'), 1).simplified();
                    job.gpu_accel = false;
                    progress.hold_lower();
                    outcome = convert(job);
                }

                const QFileInfo written(partial);
                if (!_run_cancelled(epoch) && changed_in_place(input_before, input_path))
                    result.message = INPUT_CHANGED;
                else if (!outcome.first)
                    result.message = outcome.second;
                else if (!written.exists())
                    result.message = QStringLiteral("未生成输出文件");
                else if (!QFile::rename(partial, output_path)) { // never replaces a file
                    // The folder went away or stopped taking files while the encoder wrote.
                    const QString why = failure_text::output_folder_problem(output_path);
                    result.message = why.isEmpty()
                                         ? QStringLiteral("无法保存输出文件: %1").arg(output_path)
                                         : why;
                    QFile::remove(partial);
                }
                else
                    result = {true, input_path, output_path, QStringLiteral("转换成功"),
                              QFileInfo(output_path).size()};
            }
        }
    } catch (const std::exception& e) {
        result = {false, input_path, {}, exception_text(e), 0};
        qCCritical(lcEngine).noquote() << QStringLiteral("转换异常: ") + result.message;
    } catch (...) {
        result = {false, input_path, {}, QStringLiteral("未知错误"), 0};
        qCCritical(lcEngine).noquote() << QStringLiteral("转换异常: ") + result.message;
    }

    // Exactly one closing event; a handler that throws must not make a second one, nor
    // escape to the caller.
    try {
        if (result.success)
            _emit_complete(task_id, true, result.output_path,
                           QStringLiteral("转换成功 (%1)").arg(_format_size(result.output_size)));
        else
            _emit_error(task_id, result.message);
    } catch (...) {
    }
    return result;
}

void ConverterEngine::convert_batch(const TaskList& tasks) {
    convert_batch(tasks, _run_epoch(), task_cancellation_point());
}

void ConverterEngine::convert_batch(const TaskList& tasks, quint64 epoch) {
    convert_batch(tasks, epoch, task_cancellation_point());
}

void ConverterEngine::convert_batch(const TaskList& tasks, quint64 epoch, quint64 task_point) {
    convert_batch(tasks, epoch, task_point, MAX_PARALLEL);
}

void ConverterEngine::convert_batch(const TaskList& tasks, quint64 epoch, quint64 task_point,
                                    int max_parallel) {
    _begin_work();
    const ScopeExit work_ended([this] { _end_work(); });
    if (tasks.isEmpty())
        return;
    const int total = int(tasks.size());

    // The pool's own threads, not the global pool's: the batch's limit is its own, and every
    // thread has ended when the pool goes out of scope.
    QThreadPool pool;
    pool.setMaxThreadCount(std::clamp(max_parallel, 1, total));
    for (int i = 0; i < total; ++i) {
        const int task_id = tasks.at(i).first;
        const ConvertTask task = tasks.at(i).second;
        // Queued in list order; the pool starts them in that order as threads come free.
        pool.start([this, epoch, task_point, i, total, task_id, task] {
            try {
                const RunScope run(this, epoch, task_id, task_point);
                if (_run_cancelled(epoch)) {
                    // Never started, yet it ends like every other task: with one event.
                    _emit_error(task_id, CANCELLED);
                    return;
                }
                _emit_progress(task_id, 0,
                               QStringLiteral("等待转换 %1/%2...").arg(i + 1).arg(total));
                convert_single(task_id, task);
            } catch (...) {
                // A handler's failure stays in its task.
            }
        });
    }
    pool.waitForDone();
}
