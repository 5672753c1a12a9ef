/*
 * Probes media files one by one on a worker thread and keeps each result by path. A lookup that
 * finds nothing queues the path and wakes the worker, which takes from the front of the queue,
 * probes, stores the facts and then emits known. The queue, the path in progress and the results
 * are shared between threads and used only under mutex_.
 */
#include "ui/input_facts.h"

#include <memory>
#include <utility>

InputFacts::InputFacts(const QString& ffprobe, const QString& helper, QObject* parent)
    : QObject(parent), prober_(ffprobe, helper),
      worker_([this](std::stop_token stop) { run(stop); }) {}

InputFacts::~InputFacts() {
    worker_.request_stop();
    if (worker_.joinable())
        worker_.join();
}

std::optional<MediaFacts> InputFacts::facts(const QString& path) {
    std::lock_guard lock(mutex_);
    if (const auto it = known_.constFind(path); it != known_.constEnd())
        return *it;
    // A path being probed right now is not queued again; its answer is already on the way.
    if (!queue_.contains(path) && probing_ != path) {
        queue_ << path;
        wake_.notify_one();
    }
    return std::nullopt;
}

void InputFacts::refresh(const QString& path) {
    std::lock_guard lock(mutex_);
    known_.remove(path);
    // Unlike facts, this queues the path even while it is being probed: run sees it in the queue
    // and drops the older result.
    if (!queue_.contains(path)) {
        queue_ << path;
        wake_.notify_one();
    }
}

void InputFacts::when_known(const QString& path, QObject* context,
                            std::function<void(const MediaFacts&)> then) {
    // Connected before the look into known_, so a probe ending in between is not missed; the
    // shared state makes then run once, both paths being on context's thread.
    struct Waiting {
        QMetaObject::Connection connection;
        std::function<void(const MediaFacts&)> then;
    };
    auto waiting = std::make_shared<Waiting>();
    waiting->then = std::move(then);
    const auto answer = [this, path, waiting] {
        if (!waiting->then)
            return true;
        std::optional<MediaFacts> facts;
        {
            // Held only for the copy, so then runs unlocked and may itself call facts or refresh.
            std::lock_guard lock(mutex_);
            if (const auto it = known_.constFind(path); it != known_.constEnd())
                facts = *it;
        }
        if (!facts) // not yet, or refreshed since: the newer probe's answer follows
            return false;
        disconnect(waiting->connection);
        const auto then_once = std::exchange(waiting->then, nullptr);
        then_once(*facts);
        return true;
    };
    waiting->connection = connect(this, &InputFacts::known, context,
                                  [path, answer](const QString& done) {
                                      if (done == path)
                                          answer();
                                  });
    if (answer())
        return;
    std::lock_guard lock(mutex_);
    if (probing_ != path) {
        queue_.removeAll(path);
        queue_.prepend(path);
        wake_.notify_one();
    }
}

void InputFacts::run(std::stop_token stop) {
    while (!stop.stop_requested()) {
        QString path;
        {
            std::unique_lock lock(mutex_);
            // False means a stop with an empty queue. With paths left a stop gives true, and the
            // check after the probe ends the loop.
            if (!wake_.wait(lock, stop, [this] { return !queue_.isEmpty(); }))
                return; // stopped
            path = queue_.takeFirst();
            probing_ = path;
        }
        const MediaFacts facts = prober_.probe(path, stop);
        if (stop.stop_requested())
            return;
        {
            std::lock_guard lock(mutex_);
            probing_.clear();
            // Refreshed while this probe ran: the probe queued since tells what it holds now.
            if (queue_.contains(path))
                continue;
            known_.insert(path, facts);
        }
        // Emitted with the lock released, since a directly connected slot may call facts.
        emit known(path);
    }
}
