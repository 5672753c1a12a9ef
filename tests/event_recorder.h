#pragma once

#include "core/engine/converter_engine.h"

#include <QElapsedTimer>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QString>

// Records the engine's events from whatever thread raises them.
class EventRecorder {
public:
    struct Event {
        QString kind; // "progress", "complete" or "error"
        int task_id = 0;
        int percent = 0;
        bool success = false;
        QString output_path;
        QString message;
        qint64 at_ms = 0; // since the recorder was made
    };

    // Records nothing until its handlers are given to a run.
    EventRecorder() { clock_.start(); }
    // Records the engine's events.
    explicit EventRecorder(ConverterEngine& engine) {
        clock_.start();
        engine.set_callback(QStringLiteral("progress"),
                            ConverterEngine::ProgressCallback(handlers().on_progress));
        engine.set_callback(QStringLiteral("complete"),
                            ConverterEngine::CompleteCallback(handlers().on_complete));
        engine.set_callback(QStringLiteral("error"),
                            ConverterEngine::ErrorCallback(handlers().on_error));
    }

    // Handlers that record progress, complete and error events; stages are not recorded.
    ConversionEvents handlers() {
        ConversionEvents recording;
        recording.on_progress = [this](int id, int percent, const QString& message) {
            add({"progress", id, percent, false, {}, message});
        };
        recording.on_complete = [this](int id, bool ok, const QString& path,
                                       const QString& message) {
            add({"complete", id, 0, ok, path, message});
        };
        recording.on_error = [this](int id, const QString& message) {
            add({"error", id, 0, false, {}, message});
        };
        return recording;
    }

    QList<Event> all() const {
        QMutexLocker lock(&mutex_);
        return events_;
    }

    QList<Event> of(int task_id) const {
        QList<Event> selected;
        for (const Event& event : all())
            if (event.task_id == task_id)
                selected << event;
        return selected;
    }

    // Percentages of the task's progress events, in order.
    QList<int> percents(int task_id) const {
        QList<int> values;
        for (const Event& event : of(task_id))
            if (event.kind == QLatin1String("progress"))
                values << event.percent;
        return values;
    }

    // "complete" and "error" events of the task.
    QList<Event> endings(int task_id) const {
        QList<Event> selected;
        for (const Event& event : of(task_id))
            if (event.kind != QLatin1String("progress"))
                selected << event;
        return selected;
    }

private:
    void add(Event event) {
        QMutexLocker lock(&mutex_);
        event.at_ms = clock_.elapsed();
        events_ << event;
    }

    mutable QMutex mutex_; // guards events_
    QList<Event> events_;
    QElapsedTimer clock_;
};
