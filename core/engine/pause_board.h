#pragma once

#include <QtGlobal>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stop_token>

// Pausing an engine's work: while paused, waiting tasks and new encoder runs are held at the
// gate, and every running encoder process is suspended so it takes no CPU time. Resuming
// lets them all go on where they were.
//
// On Linux and macOS an encoder is suspended with SIGSTOP and resumed with SIGCONT. Windows
// has no such signal; its way would be NtSuspendProcess / NtResumeProcess (ntdll) on the
// encoder's process handle, not done here: there pause only holds waiting tasks.
class PauseBoard {
public:
    // One running encoder process; leaves the board when destroyed. A process that joins a
    // paused board is suspended at once.
    class Entry {
    public:
        Entry(PauseBoard& board, qint64 pid);
        ~Entry();
        Entry(const Entry&) = delete;
        Entry& operator=(const Entry&) = delete;

    private:
        PauseBoard& board_;
        quint64 key_ = 0;
    };

    void pause();
    void resume();
    bool paused() const;
    // Returns at once when not paused; else blocks until resumed or stop is requested.
    void wait_while_paused(std::stop_token stop);

    // SIGSTOP / SIGCONT to one process; false where the platform cannot.
    static bool suspend_process(qint64 pid);
    static bool resume_process(qint64 pid);

private:
    mutable std::mutex mutex_; // guards paused_, pids_ and next_key_
    std::condition_variable_any resumed_;
    bool paused_ = false;
    std::map<quint64, qint64> pids_; // entry key -> encoder process id
    quint64 next_key_ = 0;
};
