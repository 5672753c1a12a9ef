#pragma once

#include "core/commands/command_builder.h"
#include "core/commands/route.h"
#include "core/commands/segmented_reverse.h"
#include "core/engine/encoder_run.h"
#include "core/files/input_snapshot.h"
#include "core/task/conversion_events.h"
#include "core/task/convert_task.h"
#include "core/task/media_facts.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <utility>

struct EngineParts;
class OutputReservation;

// One file's conversion: the checks, the output name, the probe, the route's command, a
// second CPU run when the GPU encoder cannot run, the check that the input stayed the same,
// the probe of the result, and the final rename. run() ends the task with exactly one "complete" or "error" event and
// never throws; a stop request ends it with "转换已取消".
class Conversion {
public:
    Conversion(EngineParts& parts, int task_id, std::stop_token stop);
    // The same with its events going to events (a batch's own) instead of the engine's.
    Conversion(EngineParts& parts, const ConversionEvents& events, int task_id,
               std::stop_token stop);

    ConvertResult run(const ConvertTask& task);

    // The steps run() takes, each usable alone. A SettingError from a builder propagates.
    // A route's conversion of input_path into output_path: builds the command, logs it on the
    // diagnostic channel and runs it; without facts the input is probed first.
    std::pair<bool, QString> convert_route(Route route, const ConvertTask& task,
                                           const QString& input_path, const QString& output_path,
                                           const MediaFacts* facts = nullptr);
    // One encoder run of command with this conversion's progress and stop (see EncoderRun;
    // enough: EncoderRunHooks::enough).
    std::pair<bool, QString> execute(const QStringList& command, const QString& output_path,
                                     double duration_scale = 1.0, double input_duration = -1.0,
                                     const ProgressSpan& span = {},
                                     const std::function<void(const QByteArray&)>& errors = {},
                                     const std::function<bool()>& enough = {});
    // The route's built command run into output_path with the runs the task adds around it
    // (pass_plan.h): the loudness measured on measured_input first; a target size at the
    // chosen quality, then in two passes when that result is larger. A setting the input
    // cannot meet fails here, before any encoder starts.
    std::pair<bool, QString> run_passes(const ConvertTask& task, Route route,
                                        const VideoCommand& built, const QString& measured_input,
                                        const QString& output_path, const MediaFacts& facts,
                                        double input_duration, ProgressSpan span = {});

    // A route's command for input_path with the given facts.
    using RouteBuilder = std::function<VideoCommand(const ConvertTask&, const QString& input_path,
                                                    const QString& output_path,
                                                    const MediaFacts&)>;
    // A reversed task whose input is longer than one stretch (see segmented_reverse.h):
    // reverses the stretches into a private temporary folder, then runs the route's own
    // command on them. nullopt when the task needs no stretches.
    std::optional<std::pair<bool, QString>>
    reverse_in_segments(const ConvertTask& task, const QString& input_path,
                        const QString& output_path, const MediaFacts& facts,
                        ReverseStreams streams, const RouteBuilder& build);

private:
    // run()'s steps, in the order it takes them. A step that ends the task returns its
    // failure text; nullopt lets the next step go on.
    using Failure = std::optional<QString>;
    // What the probe found before any encoder runs.
    struct Probed {
        InputSnapshot before; // the input as it was, to see it change during the runs
        MediaFacts facts;
    };
    // The route and, when the input lacks what the route needs, why no encoder runs.
    struct Plan {
        Route route = Route::Video;
        QString refusal;
        // A start the input's length could not be checked against, even from its packets: an
        // empty result then most likely means the start lies past the end.
        bool start_unchecked = false;
        bool copies_all = false; // every stream copied as it is, nothing encoded
    };

    // The steps inside run()'s guard; reserved holds the output's name until run() returns.
    ConvertResult steps(const ConvertTask& task, const QString& input_path,
                        std::unique_ptr<OutputReservation>& reserved);
    // Refusals before any name is reserved or any encoder starts, in this order: a stop, an
    // input that is gone, the task's own settings, an input that is no regular file or
    // cannot be read.
    Failure refuse(const ConvertTask& task, const QString& input_path);
    // The output folder, made when missing, and the output's name with its partial file.
    Failure reserve(const ConvertTask& job, std::unique_ptr<OutputReservation>& reserved);
    // The preparing stage, the input's snapshot and its one probe; an input copied as it is
    // is read to its first packets, not decoded.
    Probed probe(const QString& input_path, bool copies_all);
    // The route for the job and the refusals the probe's facts lead to.
    Plan plan(const ConvertTask& job, const QString& input_path, const MediaFacts& facts) const;
    // The route's runs into partial; again on the CPU when the GPU encoder cannot run.
    // 自动去黑边 is measured first (crop_detection.h).
    std::pair<bool, QString> encode(const ConvertTask& asked, const QString& input_path,
                                    const Plan& plan, const MediaFacts& facts,
                                    const QString& partial);
    // Whether the runs left a usable result with the input unchanged meanwhile.
    Failure check_result(const QString& input_path, const Probed& probed, const Plan& plan,
                         const std::pair<bool, QString>& outcome, const QString& partial);
    // The finished file takes the output's name and, when asked, the input's date.
    Failure place(const ConvertTask& job, const QString& partial, const QString& output_path);
    // The one closing event, "complete" or "error", for result.
    void announce(const ConvertResult& result);

    // What a two-pass encode's first run (first) means once its log in folder is looked at:
    // a full disk, an empty log; nullopt when the second pass can go on.
    Failure first_pass_log_failure(const std::pair<bool, QString>& first,
                                   const QString& folder) const;
    // Raises a progress event; once a GPU-failed file converts again on the CPU, values below
    // the highest one reported are held back so its progress never goes backwards.
    void progress(int percent, const QString& message);
    // Something the user should know of a file that still converts (a loudness the peak held
    // back, a date not kept): logged now, and told with the task's closing message.
    void add_note(const QString& note);
    // Raises a stage event; percentages are held back like progress's.
    void stage(TaskStage::Kind kind, int percent = -1);
    bool stopped() const { return stop_.stop_requested(); }
    // A target size (pass_plan.h): the run at the chosen quality, kept when it fits, else the
    // passes at the target's rate, the second once more when it missed.
    struct TargetRun;
    std::pair<bool, QString> to_target(TargetRun& run);
    // The last pass run again at a rate corrected by its miss, the better result kept; the
    // completion's note when the result stays over the target. A failure only when the better
    // result cannot be put back, or the task was stopped.
    Failure correct_miss(TargetRun& run, int from);
    // One run of a target size, the tail of its error stream kept in run.
    std::pair<bool, QString> run_for_target(TargetRun& run, const QStringList& command,
                                            const QString& output_path, ProgressSpan span,
                                            const std::function<bool()>& enough = {});
    // Probes the encoder's finished file: "" when it holds what the route makes (see
    // result_check.h), else the task's failure. A stream copy's file is read as far as its
    // header and first packets: nothing in it was encoded, and its packets show its data is
    // there.
    QString unplayable_result(const Plan& plan, const MediaFacts& input, const QString& partial);

    EngineParts& parts_;
    const ConversionEvents& events_; // outlives the conversion: the engine's or its batch's
    const int task_id_;
    const std::stop_token stop_;
    QStringList notes_; // add_note's, for the closing message
    int highest_percent_ = -1;
    bool hold_lower_ = false;
    // The run in progress, for stage events: its kind and, reversing in stretches, which.
    TaskStage::Kind run_kind_ = TaskStage::Kind::Encoding;
    int step_ = 0;
    int steps_ = 0;
    int position_ = 0; // the task's percentage from the running encoder's last position
    // What the completion says beside the size: a target size met at the chosen quality.
    QString note_;
};
