#pragma once

#include <condition_variable>
#include <mutex>

// Counts the conversions and batches in progress so that their owner can wait until none is.
class WorkCounter {
public:
    // Counts as in progress from construction to destruction.
    class Hold {
    public:
        explicit Hold(WorkCounter& counter) : counter_(counter) {
            const std::lock_guard lock(counter_.mutex_);
            ++counter_.count_;
        }
        ~Hold() {
            const std::lock_guard lock(counter_.mutex_);
            if (--counter_.count_ == 0)
                counter_.idle_.notify_all();
        }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        WorkCounter& counter_;
    };

    void wait_until_idle() {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return count_ == 0; });
    }

private:
    std::mutex mutex_; // guards count_
    std::condition_variable idle_;
    int count_ = 0;
};
