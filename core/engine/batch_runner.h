#pragma once

#include "core/engine/stop_board.h"
#include "core/engine/work_counter.h"
#include "core/task/conversion_events.h"
#include "core/task/convert_task.h"

#include <QList>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

struct EngineParts;

using TaskList = QList<std::pair<int, ConvertTask>>;

// A batch of conversions, up to max_parallel at once (at least one), run in list order on the
// thread that calls run(). Its stop switches exist from construction: a cancel made at any
// point after it cancels the batch, even before run() is called. Every task ends with one
// event; a task cancelled before it started ends with the error "转换已取消". Its events go to
// the engine's handlers, or to the batch's own when given.
class BatchRun {
public:
    BatchRun(EngineParts& parts, TaskList tasks, int max_parallel);
    BatchRun(EngineParts& parts, TaskList tasks, int max_parallel, ConversionEvents events);
    BatchRun(const BatchRun&) = delete;
    BatchRun& operator=(const BatchRun&) = delete;

    void run();
    void cancel();
    void cancel_task(int task_id);

private:
    EngineParts& parts_;
    WorkCounter::Hold working_; // the engine waits for the batch from its construction
    const TaskList tasks_;
    const int max_parallel_;
    const ConversionEvents events_; // called on the pool's threads
    std::vector<std::unique_ptr<StopBoard::Ticket>> tickets_; // one per task, in list order
};

// A batch on a thread of its own, started by the constructor; finished (when given) runs on
// that thread once every task has ended. The destructor waits for the batch. A handle must
// not outlive its engine: the engine's destructor waits for every handle to go.
class BatchHandle {
public:
    BatchHandle(EngineParts& parts, TaskList tasks, int max_parallel,
                std::function<void()> finished = {});
    // The batch's events go to events alone, not to the engine's handlers.
    BatchHandle(EngineParts& parts, TaskList tasks, int max_parallel, ConversionEvents events,
                std::function<void()> finished = {});
    ~BatchHandle();
    BatchHandle(const BatchHandle&) = delete;
    BatchHandle& operator=(const BatchHandle&) = delete;

    void cancel() { batch_.cancel(); }
    void cancel_task(int task_id) { batch_.cancel_task(task_id); }
    // Pauses / resumes the engine's work (see PauseBoard): running encoders are suspended,
    // waiting tasks held. The pause is the engine's, so it reaches its other runs too.
    void pause();
    void resume();
    // Blocks until every task has ended. Call it from one thread.
    void wait();
    // Blocks until every task has ended or the time is up; true when the batch has ended.
    bool wait_for(std::chrono::milliseconds limit);
    // Every task has ended and finished has run: no encoder of the batch is left.
    bool ended() const;

private:
    void run(const std::function<void()>& finished);

    EngineParts& parts_;
    BatchRun batch_;
    mutable std::mutex ended_mutex_; // guards ended_
    std::condition_variable ended_changed_;
    bool ended_ = false;
    std::thread thread_; // last: starts once the batch exists
};
