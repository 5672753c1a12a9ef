#pragma once

#include "core/engine/converter_engine.h"

#include <QObject>
#include <QString>
#include <QThread>

// Carries the engine's events as signals. Emitted from the engine's pool threads; the batch
// controller connects to it with queued delivery so its handlers run on the window's thread.
class ConvertSignals : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void progress(int row, int percent, const QString& message);
    void complete(int row, bool success, const QString& output_path, const QString& message);
    void error(int row, const QString& error);
    // A TaskStage as plain values: kind (TaskStage::Kind), percent, step, steps.
    void stage(int row, int kind, int percent, int step, int steps);
};

// Runs one batch on its own thread: registers relays for the engine's events and blocks in
// convert_batch until every task has ended. Cancelling goes through the engine.
class ConvertWorker : public QThread {
    Q_OBJECT
public:
    ConvertWorker(ConverterEngine& engine, ConverterEngine::TaskList tasks,
                  QObject* parent = nullptr);
    ~ConvertWorker() override;

    const ConverterEngine::TaskList& tasks() const { return tasks_; }

signals:
    void progress(int row, int percent, const QString& message);
    void complete(int row, bool success, const QString& output_path, const QString& message);
    void error(int row, const QString& error);
    void stage(int row, int kind, int percent, int step, int steps);

protected:
    void run() override;

private:
    ConverterEngine& engine_;
    const ConverterEngine::TaskList tasks_;
    // Taken when Start made the worker, so a Stop pressed before run() begins still counts.
    const quint64 cancellation_point_;
    // Likewise for cancelling single files.
    const quint64 task_cancellation_point_;
};
