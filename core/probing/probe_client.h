#pragma once

#include "core/task/media_facts.h"

#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

// Talks to one marlinto-probe helper process: started on the first probe, reused for every
// file, restarted after it dies. A worker thread of this client owns the process (a QProcess
// is used only on the thread that made it); callers on any thread hand it one request at a
// time.
class ProbeClient {
public:
    explicit ProbeClient(QString helper_path);
    // Ends the helper and the worker; a probe still waiting gets the defaults.
    ~ProbeClient();
    ProbeClient(const ProbeClient&) = delete;
    ProbeClient& operator=(const ProbeClient&) = delete;

    const QString& helper_path() const { return helper_path_; }

    // The helper's facts of path (absolute, without line breaks). Never throws; MediaFacts{}
    // when the file is not media, when the helper cannot start or dies on the file, and when
    // the answer takes longer than time_limit_ms or stop_early (checked every 50 ms) says so:
    // the helper is then killed, and the next probe starts a new one. Time spent waiting for
    // another thread's probe does not count against the limit. Safe from any thread.
    // packets_only: a stream copy's input or result, read as far as its header and first
    // packets (see probe_protocol::PACKETS_ONLY).
    MediaFacts probe(const QString& path, int time_limit_ms,
                     const std::function<bool()>& stop_early = {}, bool packets_only = false);

    // Process id of the running helper, 0 when none (for checks that it really ends).
    qint64 helper_pid() const { return helper_pid_.load(); }
    // True once the helper has shown it cannot run at all: it never answered, and a freshly
    // started one failed to start or left by itself without an answer (a missing library
    // ends it at once). A helper that crashes or hangs on a file does not count.
    bool cannot_start() const { return cannot_start_.load(); }

private:
    struct Request {
        QString path;
        int time_limit_ms = 0;
        std::function<bool()> stop_early;
        bool packets_only = false;
    };
    void work();

    const QString helper_path_;
    std::atomic<qint64> helper_pid_{0};
    std::atomic<bool> stopping_{false};
    std::atomic<bool> cannot_start_{false};
    bool ever_answered_ = false; // the worker's own

    // Standard primitives rather than Qt's: ThreadSanitizer sees every unlock inside a wait.
    std::mutex mutex_;                    // guards busy_, request_, answer_ (the request in flight)
    std::condition_variable slot_free_;   // busy_ became false
    std::condition_variable has_request_; // request_ was set, or stopping_
    std::condition_variable has_answer_;  // answer_ was set
    bool busy_ = false;          // a caller owns the request slot until it takes its answer
    std::optional<Request> request_;
    std::optional<MediaFacts> answer_;

    std::thread worker_; // last: starts once everything above exists
};
