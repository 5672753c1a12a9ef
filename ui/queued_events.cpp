/*
 * Wraps conversion callbacks so that calling one posts the original handler to the receiver's
 * thread instead of running it in place. queued_events takes the handlers by value, moves each
 * into queued and returns the wrappers in a fresh ConversionEvents.
 */
#include "ui/queued_events.h"

#include <QMetaObject>
#include <QObject>
#include <utility>

namespace {

// Posts handler(args...) to the receiver's thread; the arguments are copied into the event.
template <typename Handler, typename... Args>
std::function<void(Args...)> queued(QObject* receiver, Handler handler) {
    // Wrapping an empty handler would give a wrapper that looks callable and fails only once its
    // event runs.
    if (!handler)
        return {};
    return [receiver, handler = std::move(handler)](Args... args) {
        // Queued even if the caller is already on the receiver's thread.
        QMetaObject::invokeMethod(
            receiver, [handler, args...] { handler(args...); }, Qt::QueuedConnection);
    };
}

} // namespace

ConversionEvents queued_events(QObject* receiver, ConversionEvents on_receiver_thread) {
    ConversionEvents events;
    events.on_progress =
        queued<decltype(events.on_progress), int, int, QString>(
            receiver, std::move(on_receiver_thread.on_progress));
    events.on_complete = queued<decltype(events.on_complete), int, bool, QString, QString>(
        receiver, std::move(on_receiver_thread.on_complete));
    events.on_error = queued<decltype(events.on_error), int, QString>(
        receiver, std::move(on_receiver_thread.on_error));
    events.on_stage = queued<decltype(events.on_stage), int, TaskStage>(
        receiver, std::move(on_receiver_thread.on_stage));
    return events;
}
