#pragma once

#include "core/engine/stop_board.h"
#include "core/engine/work_counter.h"
#include "core/task/convert_task.h"

#include <QList>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

struct EngineParts;

using TaskList = QList<std::pair<int, ConvertTask>>;

// A batch of conversions, up to max_parallel at once (at least one), run in list order on the
// thread that calls run(). Its stop switches exist from construction: a cancel made at any
// point after it cancels the batch, even before run() is called. Every task ends with one
// event; a task cancelled before it started ends with the error "转换已取消".
class BatchRun {
public:
    BatchRun(EngineParts& parts, TaskList tasks, int max_parallel);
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
    std::vector<std::unique_ptr<StopBoard::Ticket>> tickets_; // one per task, in list order
};

// A batch on a thread of its own, started by the constructor; finished (when given) runs on
// that thread once every task has ended. The destructor waits for the batch. A handle must
// not outlive its engine: the engine's destructor waits for every handle to go.
class BatchHandle {
public:
    BatchHandle(EngineParts& parts, TaskList tasks, int max_parallel,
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

private:
    EngineParts& parts_;
    BatchRun batch_;
    std::thread thread_; // last: starts once the batch exists
};
