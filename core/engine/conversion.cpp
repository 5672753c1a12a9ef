#include "core/engine/conversion.h"

#include "core/checks/failure_text.h"
#include "core/checks/result_check.h"
#include "core/checks/task_check.h"
#include "core/commands/pass_plan.h"
#include "core/commands/range_cut.h"
#include "core/commands/reverse_bounds.h"
#include "core/commands/settings_text.h"
#include "core/commands/target_size.h"
#include "core/common/engine_log.h"
#include "core/common/media_path.h"
#include "core/common/system_text.h"
#include "core/common/tool_runner.h"
#include "core/common/user_text.h"
#include "core/engine/engine_parts.h"
#include "core/files/file_entry.h"
#include "core/files/final_rename.h"
#include "core/files/input_snapshot.h"
#include "core/files/work_folder.h"
#include "core/task/formats.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <new>
#include <system_error>

namespace {

// Every stream of the task copied as it is, nothing decoded or encoded.
bool copies_all(Route route, const ConvertTask& task) {
    return copies_audio(route, task) && (route == Route::ToAudio || copies_video(route, task));
}

QString input_changed_text() {
    return user_text("Conversion", "输入文件在转换期间被改动（大小或修改时间变了），结果不完整，已"
                                   "删除。请等文件写完、不再变化后重新转换。");
}

QString exception_text(const std::exception& e) {
    if (const auto* setting = dynamic_cast<const SettingError*>(&e))
        return setting->text;
    if (dynamic_cast<const std::bad_alloc*>(&e))
        return failure_text::advice(failure_text::Cause::OutOfMemory);
    return QString::fromUtf8(e.what());
}

// Creates folder with its missing parents; on failure returns the reason ("" on success).
QString create_folder(const QString& folder) {
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(folder.toStdU16String()), error);
    if (!error)
        return {};
    return QStringLiteral("%1: %2").arg(system_reason(error.value()), folder);
}

// Reversing a long input in stretches: one run per stretch, last stretch first, each writing a
// reversed lossless file; then the route's normal command on the list of those files.
// The stretches take the progress from 5 to here, the final encode the rest: measured on
// 360p and 720p clips of 30 s to 10 min, the stretch runs take 45 to 65 % of the task's time.
constexpr int STRETCHES_END_PERCENT = 55;
const QString LIST_NAME = QStringLiteral("segments.ffconcat");

double stretch_seconds(const ReverseSegment& segment, double input_seconds) {
    const double start = segment.start_us < 0 ? 0.0 : double(segment.start_us) / 1e6;
    const double end = segment.end_us < 0 ? input_seconds : double(segment.end_us) / 1e6;
    return std::max(0.0, end - start);
}

// What the final command reads: the input's streams that the stretches carry. The codec
// names stay the input's, so the route decides everything (pixel format for a GIF source,
// re-encoding filtered audio) exactly as it does for the same task in one run.
MediaFacts reversed_facts(const MediaFacts& facts, ReverseStreams streams) {
    MediaFacts reversed = facts;
    if (!streams.video) {
        reversed.has_video = false;
        reversed.video_codec.clear();
        reversed.width = reversed.height = 0;
        reversed.frame_rate = 0.0;
    }
    if (!streams.audio) {
        reversed.has_audio = false;
        reversed.audio_codec.clear();
        reversed.sample_rate = reversed.channels = 0;
    }
    return reversed;
}

// A file system with less than this free cannot take the next write of an encoder's log.
constexpr qint64 FULL_DISK_BYTES = 4 * 1024 * 1024;

bool disk_full(const QString& folder) {
    const QStorageInfo storage(folder);
    return storage.isValid() && storage.bytesAvailable() >= 0 &&
           storage.bytesAvailable() < FULL_DISK_BYTES;
}

// Whether the first pass left a log with something in it.
bool holds_a_log(const QString& folder) {
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden);
    return std::any_of(files.cbegin(), files.cend(),
                       [](const QFileInfo& file) { return file.size() > 0; });
}

// Builds a route's command and logs the builder's lines, also those up to a failure.
VideoCommand logged_build(const Conversion::RouteBuilder& build, const ConvertTask& task,
                          const QString& input_path, const QString& output_path,
                          const MediaFacts& facts) {
    const auto log = [](const QStringList& lines) {
        for (const QString& line : lines)
            qCInfo(lcEngine).noquote() << line;
    };
    try {
        VideoCommand built = build(task, input_path, output_path, facts);
        log(built.log_lines);
        return built;
    } catch (const SettingError& error) {
        log(error.log_lines);
        throw;
    }
}

// The task with its paths absolute: the input as checked, the output folder as given.
ConvertTask absolute_job(const ConvertTask& task, const QString& input_path) {
    ConvertTask job = task;
    job.file_path = input_path;
    if (!job.output_dir.isEmpty())
        job.output_dir = QFileInfo(job.output_dir).absoluteFilePath();
    return job;
}

} // namespace

Conversion::Conversion(EngineParts& parts, int task_id, std::stop_token stop)
    : Conversion(parts, parts.events, task_id, std::move(stop)) {}

Conversion::Conversion(EngineParts& parts, const ConversionEvents& events, int task_id,
                       std::stop_token stop)
    : parts_(parts), events_(events), task_id_(task_id), stop_(std::move(stop)) {}

void Conversion::progress(int percent, const QString& message) {
    if (hold_lower_ && percent < highest_percent_)
        return;
    highest_percent_ = std::max(highest_percent_, percent);
    if (events_.on_progress)
        events_.on_progress(task_id_, percent, message);
}

void Conversion::add_note(const QString& note) {
    qCWarning(lcEngine).noquote() << QStringLiteral("[注意] ") + note;
    notes_ << note;
}

void Conversion::stage(TaskStage::Kind kind, int percent) {
    if (percent >= 0 && hold_lower_ && percent < highest_percent_)
        return;
    if (events_.on_stage)
        events_.on_stage(task_id_, TaskStage{kind, percent, step_, steps_});
}

ConvertResult Conversion::run(const ConvertTask& task) {
    const QString input_path =
        task.file_path.isEmpty() ? QString() : QFileInfo(task.file_path).absoluteFilePath();
    ConvertResult result{false, input_path, {}, {}, 0};
    // Whatever way the conversion ends, its partial file never stays behind.
    std::unique_ptr<OutputReservation> reserved;
    try {
        result = steps(task, input_path, reserved);
    } catch (const std::exception& e) {
        result = {false, input_path, {}, exception_text(e), 0};
        qCCritical(lcEngine).noquote() << QStringLiteral("转换异常: ") + result.message;
    } catch (...) {
        result = {false, input_path, {}, user_text("Conversion", "未知错误"), 0};
        qCCritical(lcEngine).noquote() << QStringLiteral("转换异常: ") + result.message;
    }
    announce(result);
    return result;
}

ConvertResult Conversion::steps(const ConvertTask& task, const QString& input_path,
                                std::unique_ptr<OutputReservation>& reserved) {
    const auto failed = [&input_path](const QString& message) {
        return ConvertResult{false, input_path, {}, message, 0};
    };
    if (const Failure refusal = refuse(task, input_path))
        return failed(*refusal);
    const ConvertTask job = absolute_job(task, input_path);
    if (const Failure unreserved = reserve(job, reserved))
        return failed(*unreserved);
    const QString output_path = reserved->path();
    // The encoder writes the partial file; only a finished one takes the name.
    const QString partial = reserved->partial_path();
    const Probed probed = probe(input_path, copies_all(route_for(job, input_path), job));
    const Plan planned = plan(job, input_path, probed.facts);
    const std::pair<bool, QString> outcome =
        encode(job, input_path, planned, probed.facts, partial);
    if (const Failure fault = check_result(input_path, probed, planned, outcome, partial)) {
        if (planned.start_unchecked &&
            *fault == failure_text::advice(failure_text::Cause::ResultUnreadable))
            return failed(user_text("Conversion", "结果里没有内容，已删除：剪辑的开始时间 %1 可能在"
                                                  "文件结尾之后（这个文件的长度无法事先读出）。"
                                                  "请把开始时间改早后重试。")
                              .arg(trim::time_text(job.trim.start)));
        return failed(*fault);
    }
    if (const Failure misplaced = place(job, partial, output_path))
        return failed(*misplaced);
    return {true, input_path, output_path, user_text("Conversion", "转换成功"),
            QFileInfo(output_path).size()};
}

Conversion::Failure Conversion::refuse(const ConvertTask& task, const QString& input_path) {
    if (stopped())
        return failure_text::cancelled();
    if (!QFileInfo::exists(input_path))
        return missing_input_text(input_path);
    // Refused before any name is reserved or any encoder starts.
    if (QString refusal = task_refusal(task); !refusal.isEmpty())
        return refusal;
    // A pipe or a device would block the probe and the encoder.
    if (QString odd = non_regular_input_text(input_path); !odd.isEmpty())
        return odd;
    if (QString closed = unreadable_input_text(input_path); !closed.isEmpty())
        return closed;
    return std::nullopt;
}

Conversion::Failure Conversion::reserve(const ConvertTask& job,
                                        std::unique_ptr<OutputReservation>& reserved) {
    const QString folder =
        job.output_dir.isEmpty() ? QFileInfo(job.file_path).absolutePath() : job.output_dir;
    QString reason = QFileInfo(folder).isDir() ? QString() : create_folder(folder);
    if (!reason.isEmpty())
        return user_text("Conversion", "无法创建输出目录: ") + reason;
    reserved = parts_.outputs.reserve(job, &reason);
    if (reserved)
        return std::nullopt;
    // The same advice as when the encoder meets the folder or the system's reason
    // ("Permission denied", "No space left on device").
    const QString why =
        failure_text::output_folder_problem(QDir(folder).filePath(QStringLiteral("x")));
    if (!why.isEmpty())
        return why;
    return failure_text::failure_message(
        {QStringLiteral("%1: %2").arg(folder, reason)},
        user_text("Conversion", "无法在输出目录中创建文件: %1 (%2)").arg(folder, reason),
        job.file_path);
}

Conversion::Probed Conversion::probe(const QString& input_path, bool copies_all) {
    stage(TaskStage::Kind::Preparing);
    progress(5, user_text("Conversion", "准备转换..."));
    Probed probed;
    probed.before = InputSnapshot::of(input_path);
    // One probe serves the builder and the progress of the run.
    probed.facts = parts_.prober.probe(input_path, stop_, copies_all);
    return probed;
}

Conversion::Plan Conversion::plan(const ConvertTask& job, const QString& input_path,
                                  const MediaFacts& facts) const {
    Plan planned;
    planned.route = route_for(job, input_path);
    planned.copies_all = copies_all(planned.route, job);
    planned.refusal = stream_refusal(planned.route, facts);
    if (planned.refusal.isEmpty()) // a stream copy the container cannot take
        planned.refusal = copy_refusal(planned.route, job, facts);
    if (planned.refusal.isEmpty())
        planned.refusal = short_sound_refusal(planned.route, job, facts);
    if (planned.refusal.isEmpty() && facts.probed) {
        double length = facts.duration;
        // Without a length from the container, the packets tell it: a start past the end is
        // refused here rather than making an empty file.
        if (job.trim.start > 0.0 && range_cut::while_decoding(job.trim, facts)) {
            length = parts_.prober.packet_length(input_path, facts, stop_);
            planned.start_unchecked = !(length > 0.0) && !stopped();
        }
        planned.refusal = trim::outside_refusal(job.trim, length, false);
    }
    return planned;
}

std::pair<bool, QString> Conversion::encode(const ConvertTask& job, const QString& input_path,
                                            const Plan& plan, const MediaFacts& facts,
                                            const QString& partial) {
    if (!plan.refusal.isEmpty())
        return {false, plan.refusal};
    const std::pair<bool, QString> outcome =
        convert_route(plan.route, job, input_path, partial, &facts);
    // A GPU encoder the machine cannot run is no reason to fail the file: the CPU encoder
    // converts it again, over the failed run's partial file.
    if (outcome.first || !job.gpu_accel || stopped() ||
        !failure_text::is_gpu_unavailable(outcome.second))
        return outcome;
    qCInfo(lcEngine).noquote() << QStringLiteral("[GPU] 显卡编码失败，改用CPU重新转换");
    ConvertTask on_cpu = job;
    on_cpu.gpu_accel = false;
    hold_lower_ = true;
    return convert_route(plan.route, on_cpu, input_path, partial, &facts);
}

Conversion::Failure Conversion::check_result(const QString& input_path, const Probed& probed,
                                             const Plan& plan,
                                             const std::pair<bool, QString>& outcome,
                                             const QString& partial) {
    if (!stopped() && changed_in_place(probed.before, input_path))
        return input_changed_text();
    if (!outcome.first)
        return outcome.second;
    if (!QFileInfo(partial).exists())
        return user_text("Conversion", "未生成输出文件");
    // An unusable result's partial file goes with the reservation.
    if (QString unplayable = unplayable_result(plan, probed.facts, partial); !unplayable.isEmpty())
        return unplayable;
    return std::nullopt;
}

Conversion::Failure Conversion::place(const ConvertTask& job, const QString& partial,
                                      const QString& output_path) {
    // Never replaces, follows or copies.
    if (QString why = place_finished_output(partial, output_path); !why.isEmpty()) {
        QFile::remove(partial);
        return why;
    }
    // A date that cannot be kept is no reason to fail the file: the log and the task's
    // closing message say so.
    if (job.keep_dates)
        if (const QString why = keep_modification_time(job.file_path, output_path); !why.isEmpty())
            add_note(why);
    return std::nullopt;
}

void Conversion::announce(const ConvertResult& result) {
    // Exactly one closing event; a handler that throws must not make a second one, nor
    // escape to the caller.
    try {
        if (result.success) {
            QString message = user_text("Conversion", "转换成功 (%1)")
                                  .arg(settings_text::size_text(result.output_size));
            for (const QString& note : notes_)
                message = user_text("Conversion", "%1；%2").arg(message, note);
            if (events_.on_complete)
                events_.on_complete(task_id_, true, result.output_path, message);
        } else if (events_.on_error) {
            events_.on_error(task_id_, result.message);
        }
    } catch (...) {
    }
}

QString Conversion::unplayable_result(const Plan& plan, const MediaFacts& input,
                                      const QString& partial) {
    const MediaProber::Verdict verdict =
        parts_.prober.result_facts(partial, stop_, plan.copies_all);
    if (!verdict.known) {
        if (stopped())
            return failure_text::cancelled();
        // The probe tool failed, not the file: the encoder's success stands.
        qCWarning(lcEngine).noquote()
            << QStringLiteral("[检查] 无法探测结果文件，未检查: ") + partial;
        return {};
    }
    const MediaFacts& written = verdict.facts;
    const QString fault = result_fault(plan.route, input, written);
    if (fault.isEmpty())
        return {};
    qCWarning(lcEngine).noquote() << QStringLiteral(
                                         "[检查] 结果文件不可用（%1）: %2, %3 字节, 时长 %4 s")
                                         .arg(fault, partial)
                                         .arg(QFileInfo(partial).size())
                                         .arg(written.duration);
    return failure_text::advice(failure_text::Cause::ResultUnreadable);
}

std::pair<bool, QString> Conversion::execute(const QStringList& command, const QString& output_path,
                                             double duration_scale, double input_duration,
                                             const ProgressSpan& span,
                                             const std::function<void(const QByteArray&)>& errors) {
    EncoderRunHooks hooks;
    hooks.error_stream = errors;
    hooks.progress = [this](int percent, const QString& message) { progress(percent, message); };
    hooks.input_duration = [this](const QString& input) {
        return parts_.prober.duration(input, stop_);
    };
    hooks.encoding = [this](int percent) { stage(run_kind_, percent); };
    hooks.pause = &parts_.pauses;
    hooks.stop = stop_;
    return EncoderRun(command, output_path).run(hooks, duration_scale, input_duration, span);
}

// A route's conversion: build the command (pure, see route.h), log it on the diagnostic
// channel and run it. A SettingError from a builder propagates to run(), which reports it as
// the task's failure.
std::pair<bool, QString> Conversion::convert_route(Route route, const ConvertTask& task,
                                                   const QString& input_path,
                                                   const QString& output_path,
                                                   const MediaFacts* known) {
    // The caller's probe, or a new one of the input in the absolute form the encoder gets, so
    // that "-x" is never read as an option.
    const MediaFacts facts =
        known ? *known : parts_.prober.probe(encoder_file_path(input_path), stop_);
    const QString ffmpeg = parts_.ffmpeg;
    const auto build = [route, ffmpeg](const ConvertTask& t, const QString& in, const QString& out,
                                       const MediaFacts& f) {
        return route_command(route, t, ffmpeg, in, out, f);
    };
    if (reverses(route, task))
        if (auto reversed = reverse_in_segments(task, input_path, output_path, facts,
                                                reversed_streams(route), build))
            return *reversed;
    const VideoCommand built = logged_build(build, task, input_path, output_path, facts);
    // The video route's choices depend on the probe, so its log shows the command it chose.
    if (route == Route::Video)
        qCInfo(lcEngine).noquote()
            << QStringLiteral("[DEBUG] 生成的FFmpeg命令: ") + display_command(built.command);
    // Percentages and time left follow the part of the input the range keeps.
    return run_passes(task, route, built, input_path, output_path, facts,
                      trim::kept_seconds(task.trim, facts.probed ? facts.duration : 0.0));
}

std::pair<bool, QString> Conversion::run_passes(const ConvertTask& task, Route route,
                                                const VideoCommand& built,
                                                const QString& measured_input,
                                                const QString& output_path, const MediaFacts& facts,
                                                double input_duration, ProgressSpan span) {
    PassPlan plan = plan_passes(task, route, built.command, built.duration_scale, parts_.ffmpeg,
                                measured_input, facts);
    if (!plan.refusal.isEmpty())
        return {false, plan.refusal};
    if (plan.measure_command.isEmpty() && plan.video_kbps <= 0)
        return execute(built.command, output_path, built.duration_scale, input_duration, span);

    // The tail of a run's error stream: loudnorm's JSON and ffmpeg's sizes come last.
    QByteArray said;
    const auto keep_tail = [&said](const QByteArray& bytes) {
        said.append(bytes);
        if (said.size() > 256 * 1024)
            said.remove(0, said.size() - 64 * 1024);
    };
    std::optional<loudness::Measure> measure;
    if (!plan.measure_command.isEmpty()) {
        const ProgressSpan part{span.from, span.from + 10, span.opens, false};
        run_kind_ = TaskStage::Kind::Measuring;
        step_ = steps_ = 0;
        stage(run_kind_);
        const std::pair<bool, QString> measured =
            execute(plan.measure_command, NO_OUTPUT_FILE, 1.0, input_duration, part, keep_tail);
        if (!measured.first)
            return measured;
        measure = loudness::parse_measure(QString::fromUtf8(said));
        if (!measure) {
            // Silence measures as -inf: there is no loudness to bring anywhere.
            qCInfo(lcEngine).noquote() << QStringLiteral("[音量] 没有可测量的声音，不调整音量");
            plan.measure_command.clear();
        } else if (const auto gain = loudness::plain_gain(task.loudness_lufs, *measure);
                   gain && gain->limited()) {
            // The user hears a quieter result than asked for: the file's log line and the
            // task's closing message say why.
            const QString note =
                gain->gain_db < 0.05
                    ? user_text("Conversion", "峰值已到上限，音量没有提高（目标需要提高 %1 dB），"
                                              "保持原来的响度")
                          .arg(QString::number(gain->wanted_db, 'f', 1))
                    : user_text("Conversion", "峰值已接近上限，音量只提高了 %1 dB（目标需要 %2 dB）")
                          .arg(QString::number(gain->gain_db, 'f', 1),
                               QString::number(gain->wanted_db, 'f', 1));
            progress(span.from + 10, note);
            add_note(note);
        }
        span.from = part.to;
        span.opens = false;
    }

    std::unique_ptr<WorkFolder> logs;
    if (plan.video_kbps > 0 && !(logs = WorkFolder::beside(output_path, WorkFolder::Kind::PassLog)))
        return {false, user_text("Conversion",
                                 "无法创建两遍编码所需的临时文件夹，请检查输出目录是否可写: %1")
                           .arg(QDir::toNativeSeparators(QFileInfo(output_path).absolutePath()))};
    const QString log_prefix = logs ? logs->filePath(QStringLiteral("pass")) : QString();
    QList<QStringList> runs = encoder_runs(plan, task, built.command, measure, facts, log_prefix);
    if (runs.size() == 1) {
        run_kind_ = TaskStage::Kind::Encoding;
        return execute(runs.first(), output_path, built.duration_scale, input_duration, span);
    }

    // The first pass takes about as long as the second with the encoders' fast first passes.
    const int middle = span.from + (span.to - span.from) * 2 / 5;
    run_kind_ = TaskStage::Kind::Pass;
    step_ = 1;
    steps_ = 2;
    stage(run_kind_);
    said.clear();
    const std::pair<bool, QString> first =
        execute(runs.first(), NO_OUTPUT_FILE, built.duration_scale, input_duration,
                {span.from, middle, span.opens, false}, keep_tail);
    if (!first.first || (plan.rate_log && !stopped()))
        if (Failure lost = first_pass_log_failure(first, logs->path()))
            return {false, *lost};
    if (!plan.rate_log) {
        plan.video_kbps =
            target_size::corrected_kbps(plan.video_kbps, plan.seconds,
                                        target_size::video_bytes_reported(QString::fromUtf8(said)));
        runs = encoder_runs(plan, task, built.command, measure, facts, log_prefix);
    }
    if (stopped())
        return {false, failure_text::cancelled()};
    step_ = 2;
    stage(run_kind_);
    return execute(runs.last(), output_path, built.duration_scale, input_duration,
                   {middle, span.to, false, span.closes});
}

// The first pass writes its log into the work folder, and a full disk there shows in ways
// that name no disk: x264 fails with "stats file could not be written", VP9 and x265 end with
// status 0 and an empty log, and the second pass then fails as if the encoder refused its
// settings. The folder's disk tells.
Conversion::Failure Conversion::first_pass_log_failure(const std::pair<bool, QString>& first,
                                                       const QString& folder) const {
    if (first.first && holds_a_log(folder))
        return std::nullopt;
    if (first.second == failure_text::cancelled())
        return first.second;
    if (disk_full(folder))
        return failure_text::advice(failure_text::Cause::DiskFull);
    if (!first.first)
        return first.second;
    qCWarning(lcEngine).noquote()
        << QStringLiteral("[两遍编码] 第一遍结束后记录文件是空的: ") + folder;
    return user_text("Conversion", "两遍编码的第一遍没有写出记录文件，无法进行第二遍。请检查这个"
                                   "文件夹所在的磁盘是否已满、能否写入后重试: %1")
        .arg(QDir::toNativeSeparators(QFileInfo(folder).absolutePath()));
}

std::optional<std::pair<bool, QString>>
Conversion::reverse_in_segments(const ConvertTask& task, const QString& input_path,
                                const QString& output_path, const MediaFacts& header_facts,
                                ReverseStreams streams, const RouteBuilder& build) {
    if (!task.reverse)
        return std::nullopt;
    streams.video = streams.video && header_facts.has_video;
    streams.audio = streams.audio && header_facts.has_audio;
    // A header may claim any length: the plan holds to the file's size and, once the header
    // asks for stretches, to where the content really ends.
    const qsizetype limit = stretch_limit(QFileInfo(input_path).size());
    const qint64 buffer = parts_.reverse_buffer_bytes.load();
    MediaFacts facts = header_facts;
    QList<ReverseSegment> segments =
        plan_reverse_segments_in(facts, task.trim, streams, buffer, limit);
    if (segments.size() >= 2) {
        const double video_end =
            streams.video ? parts_.prober.content_end(input_path, {true, false}, stop_) : 0.0;
        const double audio_end =
            streams.audio ? parts_.prober.content_end(input_path, {false, true}, stop_) : 0.0;
        facts = facts_within_content(facts, std::max(video_end, audio_end));
        segments = plan_reverse_segments_in(facts, task.trim, streams, buffer, limit);
    }
    if (segments.size() < 2)
        return std::nullopt;

    const std::unique_ptr<WorkFolder> folder =
        WorkFolder::beside(output_path, WorkFolder::Kind::Reverse);
    if (!folder)
        return std::pair<bool, QString>{
            false,
            user_text("Conversion", "无法创建倒放所需的临时文件夹，请检查输出目录是否可写: %1")
                .arg(QDir::toNativeSeparators(QFileInfo(output_path).absolutePath()))};
    const QString list_path = folder->filePath(LIST_NAME);

    // The final command is built first: a setting it cannot read fails the task before any
    // stretch is spent.
    // The stretches hold the range alone: the joining run reads all of them.
    ConvertTask joined = task;
    joined.trim = {};
    const VideoCommand final_command =
        logged_build(build, joined, list_path, output_path, reversed_facts(facts, streams));
    const QStringList command = without_reverse_filters(final_command.command);
    // A target the input cannot meet fails before the stretches are spent.
    if (const QString refusal =
            plan_passes(task, route_for(task, input_path), command, final_command.duration_scale,
                        parts_.ffmpeg, input_path, facts)
                .refusal;
        !refusal.isEmpty())
        return std::pair<bool, QString>{false, refusal};
    qCInfo(lcEngine).noquote() << QStringLiteral("[DEBUG] 分段倒放: %1 段, 临时目录 %2")
                                      .arg(segments.size())
                                      .arg(folder->path());

    const double kept = trim::kept_seconds(task.trim, facts.duration);
    const double total = std::max(kept, 1e-6);
    double done = 0.0;
    int shown = 5;
    QList<ConcatEntry> entries;
    for (qsizetype i = segments.size() - 1; i >= 0; --i) {
        if (stopped())
            return std::pair<bool, QString>{false, failure_text::cancelled()};
        const ReverseSegment& segment = segments.at(i);
        const QString name = QStringLiteral("segment_%1.nut").arg(i, 5, 10, QLatin1Char('0'));
        const QString path = folder->filePath(name);
        const double seconds = stretch_seconds(segment, facts.duration);
        ProgressSpan span;
        span.from = 5 + int((STRETCHES_END_PERCENT - 5) * (done / total));
        span.to = 5 + int((STRETCHES_END_PERCENT - 5) * std::min(1.0, (done + seconds) / total));
        span.opens = i == segments.size() - 1;
        span.closes = false;
        run_kind_ = TaskStage::Kind::Reversing;
        step_ = int(segments.size() - i);
        steps_ = int(segments.size());
        stage(run_kind_);
        const std::pair<bool, QString> step = execute(
            build_reverse_segment_command(parts_.ffmpeg, input_path, segment, streams, path), path,
            1.0, seconds, span);
        if (!step.first)
            return step;
        done += seconds;
        // The stated length makes the next file start where this one's content ends. A
        // stretch past the end of every stream (a container longer than its streams) holds
        // nothing and is left out; when the file cannot be read, its planned length serves.
        const double end = parts_.prober.content_end(path, streams, stop_);
        if (end != 0.0)
            entries << ConcatEntry{name, end > 0.0 ? end : seconds};
        if (span.to > shown) {
            shown = span.to;
            progress(shown, user_text("Conversion", "转换中... %1%").arg(shown));
        }
    }

    QFile list(list_path);
    if (!list.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        list.write(concat_list_text(entries).toUtf8()) < 0 || !list.flush())
        return std::pair<bool, QString>{
            false, user_text("Conversion", "无法写入倒放所需的临时文件，请检查磁盘空间: %1")
                       .arg(QDir::toNativeSeparators(list_path))};
    list.close();
    if (stopped())
        return std::pair<bool, QString>{false, failure_text::cancelled()};

    ProgressSpan span;
    span.from = STRETCHES_END_PERCENT;
    span.opens = false;
    run_kind_ = TaskStage::Kind::Joining;
    step_ = steps_ = 0;
    stage(run_kind_);
    VideoCommand joining = final_command;
    joining.command = command;
    return run_passes(task, route_for(task, input_path), joining, input_path, output_path, facts,
                      kept, span);
}
