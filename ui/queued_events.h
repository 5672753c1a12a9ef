#pragma once

#include "core/task/conversion_events.h"

class QObject;

// Engine events raised on any thread (the batch's pool) handled on the receiver's thread: each
// handler of on_receiver_thread is posted to receiver's event loop with its arguments copied,
// in the order the events were raised. An empty handler stays empty. The receiver must outlive
// every call of the returned handlers; events still queued when it is deleted are dropped.
ConversionEvents queued_events(QObject* receiver, ConversionEvents on_receiver_thread);
