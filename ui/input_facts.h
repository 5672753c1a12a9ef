#pragma once

#include "core/probing/media_prober.h"
#include "core/task/media_facts.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

// What the listed files hold, probed one at a time on a thread of its own so the window never
// waits: the window greys a stream copy a row's input cannot give once its probe is known.
// The probe ends early and the thread is joined when the object goes.
class InputFacts : public QObject {
    Q_OBJECT
public:
    // helper: the probe helper the engine uses ("" : ffprobe), so both read files alike.
    explicit InputFacts(const QString& ffprobe, const QString& helper = {},
                        QObject* parent = nullptr);
    ~InputFacts() override;

    // The facts of path once probed; before that nullopt, and path is queued for a probe.
    std::optional<MediaFacts> facts(const QString& path);
    // Forgets what is known of path and queues a new probe: the file may have changed since.
    void refresh(const QString& path);
    // Calls then with path's facts: at once when known, else once its probe ends, the path
    // moved to the front of the queue since the user waits for it. then runs on context's
    // thread and not at all once context is gone.
    void when_known(const QString& path, QObject* context,
                    std::function<void(const MediaFacts&)> then);

signals:
    // A probe of path ended (its facts may say it could not be read).
    void known(const QString& path);

private:
    void run(std::stop_token stop);

    const MediaProber prober_;
    std::mutex mutex_; // guards queue_, probing_ and known_
    std::condition_variable_any wake_;
    QStringList queue_;
    QString probing_; // the path being probed now, out of queue_
    QHash<QString, MediaFacts> known_;
    std::jthread worker_; // last: it starts once the rest exists
};
