#pragma once

#include <QString>
#include <functional>

// What a task is doing beside its percentage, for callers that show preparation as a state
// and name the steps of a task made of several encoder runs.
struct TaskStage {
    enum class Kind {
        Preparing, // checks, name, probe, the encoder starting: no figure yet
        Encoding,  // the encoder reports its position
        Reversing, // a long reversed input: one stretch of it (step of steps)
        Joining,   // ... then the stretches joined into the output
        Measuring, // the sound's loudness measured before the conversion
        Pass,      // a two-pass encode to a target size: pass step of steps
        Quality,   // a target size's run at the chosen quality, kept when it fits
    };
    Kind kind = Kind::Preparing;
    // The task's percentage from the encoder's own position; -1 when this event brings none
    // (a stretch that has not reported yet).
    int percent = -1;
    int step = 0;  // Reversing: the stretch, from 1; Pass: the pass
    int steps = 0; // Reversing: how many stretches; Pass: how many passes
};

// What a conversion tells its caller, on the thread it runs on. Each task ends with exactly
// one on_complete or on_error. An empty handler is not called.
struct ConversionEvents {
    std::function<void(int task_id, int percent, const QString& message)> on_progress;
    std::function<void(int task_id, bool success, const QString& output_path,
                       const QString& message)>
        on_complete;
    std::function<void(int task_id, const QString& error)> on_error;
    // Stages arrive between a task's start and its closing event; they add no log line.
    std::function<void(int task_id, const TaskStage& stage)> on_stage;
};
