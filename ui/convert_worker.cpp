#include "ui/convert_worker.h"

ConvertWorker::ConvertWorker(ConverterEngine& engine, ConverterEngine::TaskList tasks,
                             QObject* parent)
    : QThread(parent), engine_(engine), tasks_(std::move(tasks)),
      cancellation_point_(engine.cancellation_point()),
      task_cancellation_point_(engine.task_cancellation_point()) {}

ConvertWorker::~ConvertWorker() {
    // Destroying a running QThread aborts the program; the owner cancels first, so this
    // wait is short.
    wait();
}

void ConvertWorker::run() {
    // The relays replace whatever handlers the engine had: only this batch reports now.
    // Signals may be emitted from any thread; Qt queues them to the receivers' threads.
    engine_.set_callback(
        QStringLiteral("progress"),
        ConverterEngine::ProgressCallback([this](int task_id, int percent, const QString& message) {
            emit progress(task_id, percent, message);
        }));
    engine_.set_callback(
        QStringLiteral("complete"),
        ConverterEngine::CompleteCallback(
            [this](int task_id, bool success, const QString& output_path, const QString& message) {
                emit complete(task_id, success, output_path, message);
            }));
    engine_.set_callback(QStringLiteral("error"),
                         ConverterEngine::ErrorCallback([this](int task_id, const QString& text) {
                             emit error(task_id, text);
                         }));
    engine_.set_callback(QStringLiteral("stage"),
                         ConverterEngine::StageCallback([this](int task_id, const TaskStage& s) {
                             emit stage(task_id, int(s.kind), s.percent, s.step, s.steps);
                         }));
    engine_.convert_batch(tasks_, cancellation_point_, task_cancellation_point_);
}
