#pragma once

#include <QtGlobal>
#include <map>
#include <mutex>
#include <optional>
#include <stop_token>

// The stop switches of the runs an engine has started. A run takes its ticket when it starts
// (a batch takes all of its tickets before its thread runs), so stop_all and stop_task reach
// exactly the runs started before them, and a Stop can never fall between taking a point
// and starting.
class StopBoard {
public:
    // One run's switch; leaves the board when destroyed.
    class Ticket {
    public:
        Ticket(StopBoard& board, std::optional<int> task_id);
        ~Ticket();
        Ticket(const Ticket&) = delete;
        Ticket& operator=(const Ticket&) = delete;

        std::stop_token token() const { return source_.get_token(); }
        void request_stop() { source_.request_stop(); }
        const std::optional<int>& task_id() const { return task_id_; }

    private:
        StopBoard& board_;
        const std::optional<int> task_id_; // none: only stop_all reaches it (probes)
        std::stop_source source_;
        quint64 key_ = 0;
    };

    void stop_all();
    void stop_task(int task_id);

private:
    std::mutex mutex_; // guards tickets_ and next_key_
    std::map<quint64, Ticket*> tickets_;
    quint64 next_key_ = 0;
};
