/*
 * Keeps the paused flag and the table of encoder processes under one mutex, so a process that
 * registers around the moment of a pause is still suspended: by pause() if it is in the table
 * already, by its own Entry if it comes later.
 */
#include "core/engine/pause_board.h"

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/types.h>
#endif

PauseBoard::Entry::Entry(PauseBoard& board, qint64 pid) : board_(board) {
    const std::lock_guard lock(board_.mutex_);
    key_ = ++board_.next_key_;
    board_.pids_.emplace(key_, pid);
    if (board_.paused_)
        suspend_process(pid);
}

PauseBoard::Entry::~Entry() {
    const std::lock_guard lock(board_.mutex_);
    board_.pids_.erase(key_);
}

void PauseBoard::pause() {
    const std::lock_guard lock(mutex_);
    if (paused_)
        return;
    paused_ = true;
    for (const auto& [key, pid] : pids_)
        suspend_process(pid);
}

void PauseBoard::resume() {
    {
        const std::lock_guard lock(mutex_);
        if (!paused_)
            return;
        paused_ = false;
        for (const auto& [key, pid] : pids_)
            resume_process(pid);
    }
    resumed_.notify_all();
}

bool PauseBoard::paused() const {
    const std::lock_guard lock(mutex_);
    return paused_;
}

void PauseBoard::wait_while_paused(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    // A stop request ends the wait with paused_ still true, so the caller has to look at its token
    // afterwards.
    resumed_.wait(lock, stop, [this] { return !paused_; });
}

bool PauseBoard::suspend_process(qint64 pid) {
#ifdef Q_OS_UNIX
    // kill() reads 0 and negative numbers as process groups; 0 would suspend this program's own
    // group.
    return pid > 0 && ::kill(pid_t(pid), SIGSTOP) == 0;
#else
    Q_UNUSED(pid);
    return false;
#endif
}

bool PauseBoard::resume_process(qint64 pid) {
#ifdef Q_OS_UNIX
    return pid > 0 && ::kill(pid_t(pid), SIGCONT) == 0;
#else
    Q_UNUSED(pid);
    return false;
#endif
}
