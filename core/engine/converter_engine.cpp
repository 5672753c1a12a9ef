/*
 * Builds the shared EngineParts and passes conversions, pauses, stops and output naming on to
 * them. Events from running work enter through four lambdas set in the constructor, go to the
 * _emit_ methods, and from there to whichever handler set_callback stored last. Conversions may
 * raise events on several threads at once, so handlers_ is read and written under
 * callbacks_mutex_. A single conversion or encoder run first takes a work hold and a stop ticket,
 * which let the destructor wait for it and a cancel reach it.
 */
#include "core/engine/converter_engine.h"

#include "core/engine/conversion.h"
#include "core/engine/engine_parts.h"

#include <QMutexLocker>

// The facade: every operation hands its work to the classes below it. The string-keyed
// events are kept here only for the callers that use them.

ConverterEngine::ConverterEngine(QString ffmpeg_cmd, QString ffprobe_cmd)
    : parts_(std::make_unique<EngineParts>(std::move(ffmpeg_cmd), std::move(ffprobe_cmd))) {
    // Handlers are copied out and called without the lock: a handler may register another one.
    parts_->events.on_progress = [this](int task_id, int percent, const QString& message) {
        // The handler is looked up at each event and not bound here, so one registered after
        // construction still gets the events that follow. Capturing this is sound because the
        // engine cannot be copied and its destructor waits for the work that raises them.
        _emit_progress(task_id, percent, message);
    };
    parts_->events.on_complete = [this](int task_id, bool success, const QString& output_path,
                                        const QString& message) {
        _emit_complete(task_id, success, output_path, message);
    };
    parts_->events.on_error = [this](int task_id, const QString& error) {
        _emit_error(task_id, error);
    };
    parts_->events.on_stage = [this](int task_id, const TaskStage& stage) {
        _emit_stage(task_id, stage);
    };
}

ConverterEngine::~ConverterEngine() {
    // Stop first, then wait: in the other order the wait would last until the conversions ended by
    // themselves. Both must happen in the body, since handlers_ and callbacks_mutex_ are destroyed
    // before parts_ and closing events still use them.
    cancel();
    parts_->work.wait_until_idle();
}

// The reference points into parts_, so a caller that may outlive the engine has to copy the
// string.
const QString& ConverterEngine::ffmpeg_cmd() const { return parts_->ffmpeg; }
const QString& ConverterEngine::ffprobe_cmd() const { return parts_->prober.ffprobe_cmd(); }

// ---- events ----

void ConverterEngine::set_callback(const QString& event, Callback handler) {
    QMutexLocker lock(&callbacks_mutex_);
    // A handler of the wrong kind for its event replaces the earlier one and is never called.
    if (event == QLatin1String("progress")) {
        // get_if gives null when the variant holds another kind: an ErrorCallback passed for
        // "progress" leaves on_progress empty, and _emit_progress then returns without a call. An
        // empty ProgressCallback clears the handler the same way.
        const auto* typed = std::get_if<ProgressCallback>(&handler);
        handlers_.on_progress = typed ? *typed : ProgressCallback{};
    } else if (event == QLatin1String("complete")) {
        const auto* typed = std::get_if<CompleteCallback>(&handler);
        handlers_.on_complete = typed ? *typed : CompleteCallback{};
    } else if (event == QLatin1String("error")) {
        const auto* typed = std::get_if<ErrorCallback>(&handler);
        handlers_.on_error = typed ? *typed : ErrorCallback{};
    } else if (event == QLatin1String("stage")) {
        const auto* typed = std::get_if<StageCallback>(&handler);
        handlers_.on_stage = typed ? *typed : StageCallback{};
    } else {
        // Names match exactly, case included, so "Progress" lands here and leaves the "progress"
        // handler as it was.
        other_callbacks_.insert(event, std::move(handler));
    }
}

void ConverterEngine::_emit_progress(int task_id, int percent, const QString& message) {
    QMutexLocker lock(&callbacks_mutex_);
    // The copy keeps the handler's captured state alive through the call even if set_callback
    // replaces it meanwhile. The old handler can therefore still be running just after
    // set_callback has returned.
    const ProgressCallback handler = handlers_.on_progress;
    lock.unlock();
    if (handler)
        handler(task_id, percent, message);
}

void ConverterEngine::_emit_complete(int task_id, bool success, const QString& output_path,
                                     const QString& message) {
    QMutexLocker lock(&callbacks_mutex_);
    const CompleteCallback handler = handlers_.on_complete;
    lock.unlock();
    if (handler)
        handler(task_id, success, output_path, message);
}

void ConverterEngine::_emit_error(int task_id, const QString& error) {
    QMutexLocker lock(&callbacks_mutex_);
    const ErrorCallback handler = handlers_.on_error;
    lock.unlock();
    if (handler)
        handler(task_id, error);
}

void ConverterEngine::_emit_stage(int task_id, const TaskStage& stage) {
    QMutexLocker lock(&callbacks_mutex_);
    const StageCallback handler = handlers_.on_stage;
    lock.unlock();
    if (handler)
        handler(task_id, stage);
}

// ---- cancellation ----

void ConverterEngine::pause() { parts_->pauses.pause(); }

void ConverterEngine::resume() { parts_->pauses.resume(); }

bool ConverterEngine::paused() const { return parts_->pauses.paused(); }

void ConverterEngine::cancel() { parts_->stops.stop_all(); }

void ConverterEngine::cancel_task(int task_id) { parts_->stops.stop_task(task_id); }

// ---- conversion ----

ConvertResult ConverterEngine::convert_single(int task_id, const ConvertTask& task) {
    // Declared before the ticket, so it is released after it: the destructor's wait ends only once
    // the ticket is gone too.
    const WorkCounter::Hold working(parts_->work);
    const StopBoard::Ticket ticket(parts_->stops, task_id);
    return Conversion(*parts_, task_id, ticket.token()).run(task);
}

std::unique_ptr<BatchHandle> ConverterEngine::start_batch(const TaskList& tasks, int max_parallel,
                                                          std::function<void()> finished) {
    return std::make_unique<BatchHandle>(*parts_, tasks, max_parallel, std::move(finished));
}

std::unique_ptr<BatchHandle> ConverterEngine::start_batch(const TaskList& tasks,
                                                          ConversionEvents events,
                                                          int max_parallel,
                                                          std::function<void()> finished) {
    return std::make_unique<BatchHandle>(*parts_, tasks, max_parallel, std::move(events),
                                         std::move(finished));
}

void ConverterEngine::convert_batch(const TaskList& tasks) {
    // The BatchRun lives only for this statement, and run() keeps the caller here until the batch
    // is done.
    BatchRun(*parts_, tasks, MAX_PARALLEL).run();
}

std::pair<bool, QString> ConverterEngine::_execute(const QStringList& command,
                                                   const QString& output_path, int task_id,
                                                   double duration_scale, double input_duration,
                                                   const ProgressSpan& span) {
    // Takes the same hold and ticket as convert_single but calls execute() alone, so none of
    // run()'s checks, name reservation or final rename take place; output_path is the caller's to
    // choose.
    const WorkCounter::Hold working(parts_->work);
    const StopBoard::Ticket ticket(parts_->stops, task_id);
    return Conversion(*parts_, task_id, ticket.token())
        .execute(command, output_path, duration_scale, input_duration, span);
}

void ConverterEngine::set_reverse_buffer_limit(qint64 bytes) {
    parts_->reverse_buffer_bytes.store(bytes);
}

QString ConverterEngine::_generate_output_path(const ConvertTask& task) const {
    return parts_->outputs.pick(task);
}
