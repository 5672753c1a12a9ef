#include "ui/batch_controller.h"

#include "core/common/user_text.h"
#include "core/task/choice_texts.h"
#include "core/task/stage_text.h"

#include "ui/file_list_model.h"
#include "ui/queued_events.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>

namespace {

const QString INFO = QStringLiteral("INFO");
const QString ERROR_LEVEL = QStringLiteral("ERROR");

// Handlers run from the event loop; a failure in one must not take the window down.
template <typename F> void guarded(F&& body) {
    try {
        body();
    } catch (...) {
    }
}

} // namespace

BatchController::BatchController(FileListModel& files, std::function<qint64()> clock_ms,
                                 QObject* parent)
    : QObject(parent), files_(files), clock_ms_(std::move(clock_ms)) {}

BatchController::~BatchController() {
    cancel_running(-1);
    if (gpu_detection_)
        gpu_detection_->wait();
    handle_.reset(); // before the engine it runs on
}

void BatchController::init_engine(const EngineFactory& make_engine, bool detect_gpu) {
    try {
        engine_ = make_engine();
        if (!engine_)
            throw std::runtime_error("no engine");
        emit message(INFO, user_text("BatchController", "转换引擎初始化完成"));
        if (detect_gpu)
            detect_gpu_encoders();
        emit message(INFO, user_text("BatchController", "FFmpeg可用: ") +
                               (engine_->is_available() ? user_text("BatchController", "是")
                                                        : user_text("BatchController", "否")));
    } catch (const std::exception& failure) {
        engine_.reset();
        emit message(ERROR_LEVEL, user_text("BatchController", "转换引擎初始化失败: %1")
                                      .arg(QString::fromUtf8(failure.what())));
    }
}

bool BatchController::engine_ready() const {
    return engine_ && engine_->is_available();
}

void BatchController::detect_gpu_encoders() {
    if (!engine_ || !engine_->is_available())
        return;
    // The test encodes take a while: they run on their own thread, once; until the answer
    // comes the GPU box follows the codec alone. The engine outlives the thread (the
    // destructor waits for it), and the answer is delivered on this object's thread.
    const ConverterEngine* engine = engine_.get();
    gpu_detection_.reset(QThread::create([this, engine] {
        const GpuEncoders found = engine->detect_gpu_encoders();
        QMetaObject::invokeMethod(
            this, [this, found] { emit gpu_support_known(found.h264, found.hevc); },
            Qt::QueuedConnection);
    }));
    gpu_detection_->start();
}

ConversionEvents BatchController::relays() {
    ConversionEvents rows;
    rows.on_progress = [this](int row, int percent, const QString& text) {
        show_progress(row, percent, text);
    };
    rows.on_complete = [this](int row, bool success, const QString& output, const QString& text) {
        show_complete(row, success, output, text);
    };
    rows.on_error = [this](int row, const QString& error) { show_error(row, error); };
    rows.on_stage = [this](int row, const TaskStage& s) {
        show_stage(row, int(s.kind), s.percent, s.step, s.steps);
    };
    return queued_events(this, std::move(rows));
}

void BatchController::set_running(bool running) {
    running_ = running;
    emit running_changed(running);
    if (!running) {
        lift_pause();
        files_.clear_time_left();
        update_overall();
    }
}

void BatchController::start(const ConvertTask& settings, const QList<int>& only_rows) {
    if (running_)
        return; // a second batch would share the engine
    // A stopped batch may still be ending: let it end, and show what it finished, before
    // the rows are read for the new one.
    wait_for_previous_batch();

    ConverterEngine::TaskList tasks = collect_tasks(settings, only_rows);
    // The controls stay idle behind the message: nothing runs.
    if (tasks.isEmpty()) {
        emit nothing_to_convert();
        return;
    }
    batch_ended_early_ = false;
    set_running(true);

    emit message(INFO, user_text("BatchController", "开始转换 %1 个文件...").arg(tasks.size()));

    // Events carry the batch's number; those of an older batch never reach the rows.
    const int serial = ++batch_serial_;
    current_batch_ = serial;
    batch_stopped_ = false;
    row_estimates_.clear();
    paused_total_ms_ = 0;
    emit rows_changed();
    // The handle exists before the batch's thread runs: a Stop from here on reaches it.
    // Its events and its end are queued onto this object's thread, which the destructor
    // outlives by waiting for the batch.
    handle_ = engine_->start_batch(
        tasks, queued_events(this, batch_events(serial)), ConverterEngine::MAX_PARALLEL,
        [this, serial] {
            QMetaObject::invokeMethod(
                this, [this, serial] { batch_ended(serial); }, Qt::QueuedConnection);
        });
}

ConversionEvents BatchController::batch_events(int serial) {
    ConversionEvents events;
    events.on_progress = [this, serial](int task_id, int percent, const QString& text) {
        if (serial == current_batch_ && !batch_stopped_ && task_pending(task_id))
            show_progress(row_of_task(task_id), percent, text);
    };
    events.on_stage = [this, serial](int task_id, const TaskStage& s) {
        if (serial == current_batch_ && !batch_stopped_ && task_pending(task_id))
            show_stage(row_of_task(task_id), int(s.kind), s.percent, s.step, s.steps);
    };
    // A file that finished just as Stop was pressed is done all the same.
    events.on_complete = [this, serial](int task_id, bool success, const QString& output_path,
                                        const QString& text) {
        if (serial == current_batch_)
            show_complete(row_of_task(task_id), success, output_path, text);
    };
    // After Stop, errors are the cancellation itself: those rows stay "待转换".
    events.on_error = [this, serial](int task_id, const QString& error) {
        // A file cancelled alone already shows it; its "转换已取消" is no failure.
        if (serial == current_batch_ && !batch_stopped_ && task_pending(task_id))
            show_error(row_of_task(task_id), error);
    };
    return events;
}

void BatchController::batch_ended(int serial) {
    if (serial != current_batch_)
        return;
    if (!batch_stopped_)
        all_complete();
    else if (!batch_ended_early_)
        emit message(INFO, user_text("BatchController", "转换已停止"));
}

ConverterEngine::TaskList BatchController::collect_tasks(const ConvertTask& settings,
                                                         const QList<int>& only_rows) {
    ConverterEngine::TaskList tasks;
    batch_row_keys_.clear();
    pending_keys_.clear();
    batch_percent_.clear();
    percent_sum_ = 0;
    batch_sizes_.clear();
    pending_bytes_ = 0;
    running_keys_.clear();
    QStringList unfit;
    for (int row = 0; row < files_.rowCount(); ++row) {
        if (files_.status(row) == FileListModel::Status::Done ||
            (!only_rows.isEmpty() && !only_rows.contains(row)))
            continue;
        if (!files_.unfit(row).isEmpty()) {
            unfit << files_.name(row);
            continue;
        }
        ConvertTask task = settings;
        task.file_path = files_.path(row);
        if (const std::optional<TrimRange> own = files_.trim(row))
            task.trim = *own; // the row's own range beats the batch's fields
        if (const std::optional<QString> own = files_.crop(row)) {
            task.crop = choice::CUSTOM; // and its own crop the settings' 裁剪
            task.crop_area = *own;
        }
        tasks.append({row, task});
        const quint64 key = files_.key(row);
        batch_row_keys_.insert(row, key);
        pending_keys_.insert(key);
        batch_percent_.insert(key, 0);
        batch_sizes_.insert(key, files_.size(row));
        pending_bytes_ += files_.size(row);
        files_.set_waiting(row);
    }
    if (!unfit.isEmpty())
        emit message(
            INFO, user_text("BatchController", "跳过 %1 个不适用于当前模式的文件: %2")
                      .arg(unfit.size())
                      .arg(UserText::pair(unfit.join(QStringLiteral("、")), unfit.join(tr("、")))));
    return tasks;
}

bool BatchController::task_pending(int task_id) const {
    const auto key = batch_row_keys_.constFind(task_id);
    return key != batch_row_keys_.constEnd() && pending_keys_.contains(*key);
}

int BatchController::task_of_row(int row) const {
    if (!files_.has_row(row))
        return -1;
    const quint64 key = files_.key(row);
    for (auto it = batch_row_keys_.cbegin(); it != batch_row_keys_.cend(); ++it)
        if (it.value() == key)
            return it.key();
    return -1;
}

int BatchController::row_of_task(int task_id) const {
    const auto key = batch_row_keys_.constFind(task_id);
    if (key == batch_row_keys_.constEnd())
        return -1;
    // Usually the row is still where it was when Start was pressed.
    return files_.row_of_key(*key, task_id);
}

bool BatchController::row_is_pending(int row) const {
    return running_ && files_.has_row(row) && pending_keys_.contains(files_.key(row));
}

bool BatchController::cancel_pending_row(int row) {
    if (!row_is_pending(row))
        return false;
    const quint64 key = files_.key(row);
    if (handle_)
        handle_->cancel_task(task_of_row(row));
    forget_pending(key);
    percent_sum_ -= batch_percent_.take(key);
    row_estimates_.remove(key);
    return true;
}

void BatchController::cancel_rows(const QList<int>& rows) {
    guarded([&] {
        for (int row : rows) {
            if (!cancel_pending_row(row))
                continue;
            files_.set_cancelled(row);
            files_.set_time_left(row, QString());
            emit file_message(INFO,
                              user_text("BatchController", "%1: 已取消转换").arg(files_.name(row)),
                              files_.path(row), files_.name(row), false);
        }
        emit rows_changed();
        end_if_nothing_left();
    });
}

void BatchController::remove_rows(const QList<int>& rows) {
    guarded([&] {
        // Files still converting or waiting are cancelled alone; the rest of the batch goes on.
        for (int row : rows)
            cancel_pending_row(row);
        files_.remove_rows(rows);
        emit rows_changed();
        end_if_nothing_left();
    });
}

void BatchController::end_if_nothing_left() {
    if (!running_ || !pending_keys_.isEmpty())
        return;
    // Every file of the batch was cancelled or removed: idle at once, while the cancelled
    // encoders end in the background.
    batch_stopped_ = true;
    batch_ended_early_ = true;
    all_complete();
}

void BatchController::stop() {
    guarded([this] {
        // Running encoders end, waiting tasks never start; the batch then ends by itself.
        if (handle_)
            handle_->cancel();
        batch_stopped_ = true;
        set_running(false);
        running_keys_.clear();
        emit message(INFO, user_text("BatchController", "正在停止转换..."));
        // What did not finish can be converted by the next Start.
        for (int row = 0; row < files_.rowCount(); ++row)
            if (files_.status(row) == FileListModel::Status::Running)
                files_.set_waiting(row);
        emit rows_changed();
    });
}

void BatchController::pause() {
    if (!running_ || paused_ || !handle_)
        return;
    handle_->pause();
    paused_ = true;
    paused_since_ms_ = clock_ms_();
    emit message(INFO, tr("已暂停转换"));
    emit paused_changed(true);
    update_overall();
}

void BatchController::resume() {
    if (!paused_)
        return;
    lift_pause();
    emit message(INFO, tr("继续转换"));
    update_overall();
}

void BatchController::toggle_pause() {
    if (paused_)
        resume();
    else
        pause();
}

// Ends a pause without a log line: after a resume, or once the batch was stopped (cancel
// first, so the files held at the pause end as cancelled rather than start).
void BatchController::lift_pause() {
    if (!paused_)
        return;
    if (handle_)
        handle_->resume();
    paused_total_ms_ += clock_ms_() - paused_since_ms_;
    paused_ = false;
    emit paused_changed(false);
}

qint64 BatchController::active_ms() const {
    const qint64 now = clock_ms_();
    return now - paused_total_ms_ - (paused_ ? now - paused_since_ms_ : 0);
}

void BatchController::wait_for_previous_batch() {
    if (!handle_)
        return;
    if (!handle_->ended())
        handle_->cancel(); // only a stopped batch can still run here
    handle_->wait();
    // Deliver the events it queued before it ended, under its own batch's rules.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    handle_.reset();
}

void BatchController::cancel_running(int wait_ms) {
    if (!handle_ || handle_->ended())
        return;
    handle_->cancel();
    batch_stopped_ = true;
    lift_pause(); // the cancelled encoders are woken, so they can end
    if (wait_ms < 0)
        handle_->wait();
    else
        handle_->wait_for(std::chrono::milliseconds(wait_ms));
}

void BatchController::show_progress(int row, int percent, const QString& text) {
    guarded([&] {
        if (files_.has_row(row)) {
            files_.set_progress(row, percent);
            mark_running(row);
            // Preparation is no encoding: the speed is measured from the first real position.
            if (!files_.preparing(row))
                update_time_left(row, percent);
            // "转换中... 42%" repeats what the row's bar shows.
            if (!text.isEmpty())
                emit file_message(INFO, text, files_.path(row), files_.name(row),
                                  text.endsWith(QString::number(percent) + QLatin1Char('%')));
        }
        emit rows_changed();
    });
}

QString BatchController::stage_label(int kind, int step, int steps) {
    TaskStage stage;
    stage.kind = TaskStage::Kind(kind);
    stage.step = step;
    stage.steps = steps;
    return stage_text(stage);
}

void BatchController::show_stage(int row, int kind, int percent, int step, int steps) {
    guarded([&] {
        if (!files_.has_row(row))
            return;
        mark_running(row);
        if (TaskStage::Kind(kind) == TaskStage::Kind::Preparing) {
            files_.set_preparing(row);
            row_estimates_.remove(files_.key(row));
            files_.set_time_left(row, QString());
        } else {
            files_.set_stage(row, stage_label(kind, step, steps), percent);
            if (percent >= 0)
                update_time_left(row, percent);
        }
        emit rows_changed();
    });
}

// An estimate is shown once this much encoding has been measured.
constexpr qint64 MEASURE_MS = 3000;
constexpr int MEASURE_PERCENT = 2;

void BatchController::update_time_left(int row, int percent) {
    const quint64 key = files_.key(row);
    auto estimate = row_estimates_.find(key);
    if (estimate == row_estimates_.end())
        estimate = row_estimates_.insert(key, TimeEstimate(MEASURE_MS, MEASURE_PERCENT));
    estimate->add(percent, active_ms());
    files_.set_time_left(row, estimate->text());
    set_batch_percent(key, percent);
}

void BatchController::set_batch_percent(quint64 key, int percent) {
    const auto it = batch_percent_.find(key);
    if (it == batch_percent_.end())
        return;
    percent_sum_ += percent - *it;
    *it = percent;
}

void BatchController::forget_pending(quint64 key) {
    if (pending_keys_.remove(key))
        pending_bytes_ -= batch_sizes_.value(key);
    running_keys_.remove(key);
}

void BatchController::mark_running(int row) {
    const quint64 key = files_.key(row);
    if (pending_keys_.contains(key))
        running_keys_.insert(key);
}

// Marks a batch file as ended for the overall progress.
void BatchController::file_ended(int row) {
    const quint64 key = files_.key(row);
    forget_pending(key);
    row_estimates_.remove(key);
    set_batch_percent(key, 100);
    files_.set_time_left(row, QString());
}

void BatchController::update_overall() {
    if (!running_ || batch_percent_.isEmpty()) {
        emit overall_changed(-1, QString());
        return;
    }
    const int overall = int(percent_sum_ / batch_percent_.size());
    emit overall_changed(overall, paused_ ? tr("已暂停") : batch_time_left());
}

// The files still converting take their own measured time left; the waiting ones their size
// at the bytes-per-second the running ones show. That work is shared by the files running at
// once. Until one running file has a measured speed there is no figure.
QString BatchController::batch_time_left() const {
    // Only the files an encoder works on are visited: at most the batch's parallel count.
    double running_left_ms = 0.0;
    double measured_ms = 0.0;    // whole-file times the measured speeds give
    double measured_bytes = 0.0; // the sizes of those files
    int running = 0;
    for (const quint64 key : running_keys_) {
        ++running;
        const auto estimate = row_estimates_.constFind(key);
        const std::optional<double> speed = estimate == row_estimates_.cend()
                                                ? std::nullopt
                                                : estimate->ms_per_percent();
        if (!speed)
            continue; // not measured yet: it counts like a waiting file
        running_left_ms += double(estimate->remaining_ms().value_or(0));
        measured_ms += *speed * 100.0;
        measured_bytes += double(batch_sizes_.value(key));
    }
    if (measured_ms <= 0.0)
        return running > 0 || !pending_keys_.isEmpty() ? tr("剩余时间：测量中") : QString();
    const double waiting_bytes = double(pending_bytes_) - measured_bytes;
    const double ms_per_byte = measured_bytes > 0.0 ? measured_ms / measured_bytes : 0.0;
    const double work_ms = running_left_ms + waiting_bytes * ms_per_byte;
    return TimeEstimate::format_remaining(qint64(work_ms / std::max(running, 1)));
}

void BatchController::show_complete(int row, bool success, const QString& output_path,
                                    const QString& message) {
    guarded([&] {
        if (files_.has_row(row)) {
            file_ended(row);
            if (success) {
                files_.set_done(row, output_path, message);
                emit output_finished(output_path);
            }
            else
                files_.set_failed(row, user_text("BatchController", "转换失败"));
        }
        emit rows_changed();
    });
}

void BatchController::show_error(int row, const QString& error) {
    guarded([&] {
        if (!files_.has_row(row)) {
            emit message(ERROR_LEVEL, error);
            emit rows_changed();
            return;
        }
        file_ended(row);
        files_.set_failed(row, error);
        // With several failures, each line says which file it belongs to.
        const QString name = files_.name(row);
        emit file_message(ERROR_LEVEL, UserText::plain(name + QStringLiteral(": ")) + error,
                          files_.path(row), name, false);
        emit rows_changed();
    });
}

void BatchController::all_complete() {
    guarded([this] {
        set_running(false);
        emit message(INFO, user_text("BatchController", "转换任务已完成"));
        int succeeded = 0;
        int failed = 0;
        for (auto task = batch_row_keys_.cbegin(); task != batch_row_keys_.cend(); ++task) {
            const int row = row_of_task(task.key());
            if (row < 0)
                continue; // removed from the list meanwhile
            succeeded += files_.status(row) == FileListModel::Status::Done;
            failed += files_.status(row) == FileListModel::Status::Failed;
        }
        emit finished(succeeded, failed);
    });
}

