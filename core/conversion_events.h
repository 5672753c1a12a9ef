#pragma once

#include <QString>
#include <functional>

// What a conversion tells its caller, on the thread it runs on. Each task ends with exactly
// one on_complete or on_error. An empty handler is not called.
struct ConversionEvents {
    std::function<void(int task_id, int percent, const QString& message)> on_progress;
    std::function<void(int task_id, bool success, const QString& output_path,
                       const QString& message)>
        on_complete;
    std::function<void(int task_id, const QString& error)> on_error;
};
