#include "core/engine/batch_runner.h"

#include "core/checks/failure_text.h"
#include "core/common/user_text.h"
#include "core/engine/conversion.h"
#include "core/engine/engine_parts.h"

#include <QThreadPool>
#include <algorithm>

BatchRun::BatchRun(EngineParts& parts, TaskList tasks, int max_parallel)
    : BatchRun(parts, std::move(tasks), max_parallel, parts.events) {}

BatchRun::BatchRun(EngineParts& parts, TaskList tasks, int max_parallel, ConversionEvents events)
    : parts_(parts), working_(parts.work), tasks_(std::move(tasks)),
      max_parallel_(max_parallel), events_(std::move(events)) {
    for (const auto& [task_id, task] : tasks_)
        tickets_.push_back(std::make_unique<StopBoard::Ticket>(parts_.stops, task_id));
}

void BatchRun::cancel() {
    for (const auto& ticket : tickets_)
        ticket->request_stop();
}

void BatchRun::cancel_task(int task_id) {
    for (const auto& ticket : tickets_)
        if (ticket->task_id() == task_id)
            ticket->request_stop();
}

void BatchRun::run() {
    if (tasks_.isEmpty())
        return;
    const int total = int(tasks_.size());
    // The pool's own threads, not the global pool's: the batch's limit is its own, and every
    // thread has ended when the pool goes out of scope.
    QThreadPool pool;
    pool.setMaxThreadCount(std::clamp(max_parallel_, 1, total));
    for (int i = 0; i < total; ++i) {
        // Queued in list order; the pool starts them in that order as threads come free.
        pool.start([this, i, total] {
            const int task_id = tasks_.at(i).first;
            const std::stop_token stop = tickets_.at(size_t(i))->token();
            try {
                if (stop.stop_requested()) {
                    // Never started, yet it ends like every other task: with one event.
                    if (events_.on_error)
                        events_.on_error(task_id, failure_text::cancelled());
                    return;
                }
                // A paused batch starts no task; a stop lets it go, to end as cancelled.
                parts_.pauses.wait_while_paused(stop);
                if (events_.on_stage)
                    events_.on_stage(task_id, TaskStage{});
                if (events_.on_progress)
                    events_.on_progress(
                        task_id, 0,
                        user_text("BatchRun", "等待转换 %1/%2...").arg(i + 1).arg(total));
                Conversion(parts_, events_, task_id, stop).run(tasks_.at(i).second);
            } catch (...) {
                // A handler's failure stays in its task.
            }
        });
    }
    pool.waitForDone();
}

BatchHandle::BatchHandle(EngineParts& parts, TaskList tasks, int max_parallel,
                         std::function<void()> finished)
    : BatchHandle(parts, std::move(tasks), max_parallel, parts.events, std::move(finished)) {}

BatchHandle::BatchHandle(EngineParts& parts, TaskList tasks, int max_parallel,
                         ConversionEvents events, std::function<void()> finished)
    : parts_(parts), batch_(parts, std::move(tasks), max_parallel, std::move(events)),
      thread_([this, finished = std::move(finished)] { run(finished); }) {}

BatchHandle::~BatchHandle() { wait(); }

void BatchHandle::run(const std::function<void()>& finished) {
    batch_.run();
    if (finished)
        finished();
    const std::lock_guard lock(ended_mutex_);
    ended_ = true;
    ended_changed_.notify_all();
}

bool BatchHandle::wait_for(std::chrono::milliseconds limit) {
    std::unique_lock lock(ended_mutex_);
    if (!ended_changed_.wait_for(lock, limit, [this] { return ended_; }))
        return false;
    lock.unlock();
    wait(); // the thread is ending: only its return is left
    return true;
}

bool BatchHandle::ended() const {
    const std::lock_guard lock(ended_mutex_);
    return ended_;
}

void BatchHandle::pause() { parts_.pauses.pause(); }

void BatchHandle::resume() { parts_.pauses.resume(); }

void BatchHandle::wait() {
    if (thread_.joinable())
        thread_.join();
}
