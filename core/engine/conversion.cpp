#include "core/engine/conversion.h"

#include "core/checks/failure_text.h"
#include "core/checks/result_check.h"
#include "core/checks/task_check.h"
#include "core/commands/burn_subtitles.h"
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
#include "core/engine/crop_detection.h"
#include "core/engine/engine_parts.h"
#include "core/engine/interlace_check.h"
#include "core/files/file_entry.h"
#include "core/files/final_rename.h"
#include "core/files/input_snapshot.h"
#include "core/files/work_folder.h"
#include "core/task/choice_texts.h"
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

// Keeps the tail of a run's error stream: loudnorm's JSON and ffmpeg's sizes come last.
void keep_tail_of(QByteArray& said, const QByteArray& bytes) {
    said.append(bytes);
    if (said.size() > 256 * 1024)
        said.remove(0, said.size() - 64 * 1024);
}

// A size in the target size's unit (1 MB = 1000 * 1000 bytes), to set beside it.
QString megabytes_text(qint64 bytes) {
    return QStringLiteral("%1 MB").arg(QString::number(double(bytes) / 1e6, 'f', 2));
}

// How far a result is from the target, in percent with its sign.
QString percent_off(qint64 bytes, const PassPlan& plan) {
    return QString::number((double(bytes) / double(plan.target_bytes()) - 1.0) * 100.0, 'f', 1);
}

// Puts the copy's bytes back into the partial file: written in place, so the partial file
// keeps its lock (see OutputNames). "" when done, else why not.
QString copy_back(const QString& copy, const QString& partial) {
    QFile from(copy);
    QFile to(partial);
    if (from.open(QIODevice::ReadOnly) && to.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        QByteArray chunk;
        while (!(chunk = from.read(1 << 20)).isEmpty())
            if (to.write(chunk) != chunk.size())
                break;
        if (from.atEnd() && from.error() == QFile::NoError && to.flush() &&
            to.error() == QFile::NoError)
            return {};
    }
    return user_text("Conversion", "无法写回按目标大小编码的结果，请检查磁盘空间后重试: %1")
        .arg(QDir::toNativeSeparators(partial));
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
    Probed probed = probe(input_path, copies_all(route_for(job, input_path), job));
    probed.facts =
        interlace::with_checked_fields(parts_.ffmpeg, route_for(job, input_path), job, input_path,
                                       probed.facts, [this] { return stopped(); });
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
    if (planned.refusal.isEmpty())
        planned.refusal = crop_refusal(planned.route, job, facts);
    if (planned.refusal.isEmpty())
        planned.refusal = burn_refusal(planned.route, job, input_path, facts);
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

std::pair<bool, QString> Conversion::encode(const ConvertTask& asked, const QString& input_path,
                                            const Plan& plan, const MediaFacts& facts,
                                            const QString& partial) {
    if (!plan.refusal.isEmpty())
        return {false, plan.refusal};
    // 自动去黑边 is measured before the command is built, which takes the rectangle.
    ConvertTask job = asked;
    if (job.crop == choice::CROP_AUTO && crops(plan.route, job)) {
        const CropDetection found =
            detect_crop(parts_.ffmpeg, input_path, facts, job.trim, [this] { return stopped(); });
        if (found.stopped)
            return {false, failure_text::cancelled()};
        job = crop::with_area(job, found.rect);
    }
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
            const QString size = settings_text::size_text(result.output_size);
            QString message = note_.isEmpty()
                                  ? user_text("Conversion", "转换成功 (%1)").arg(size)
                                  : user_text("Conversion", "转换成功 (%1，%2)").arg(size, note_);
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
                                             const std::function<void(const QByteArray&)>& errors,
                                             const std::function<bool()>& enough) {
    EncoderRunHooks hooks;
    hooks.error_stream = errors;
    hooks.enough = enough;
    hooks.progress = [this](int percent, const QString& message) { progress(percent, message); };
    hooks.input_duration = [this](const QString& input) {
        return parts_.prober.duration(input, stop_);
    };
    position_ = span.from;
    hooks.encoding = [this](int percent) {
        position_ = percent;
        stage(run_kind_, percent);
    };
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

// A target size's runs and what they share.
struct Conversion::TargetRun {
    const ConvertTask& task;
    const VideoCommand& built;
    const MediaFacts& facts;
    const std::optional<loudness::Measure>& measure;
    const QString& output_path;
    double input_duration;
    ProgressSpan span;
    PassPlan plan;
    const WorkFolder& logs;
    QByteArray said = {}; // the tail of the last run's error stream: ffmpeg's sizes come last

    QString log_prefix() const { return logs.filePath(QStringLiteral("pass")); }
    QString target_text() const { return QString::number(plan.target_mb, 'g', 10); }
    // The runs at the plan's rate as it is now, the quality run first.
    QList<QStringList> runs() const {
        return encoder_runs(plan, task, built.command, measure, facts, log_prefix());
    }
    // The picture's bytes the last run reported.
    qint64 video_bytes() const {
        return target_size::video_bytes_reported(QString::fromUtf8(said));
    }
};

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

    QByteArray said;
    const auto keep_tail = [&said](const QByteArray& bytes) { keep_tail_of(said, bytes); };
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

    if (plan.video_kbps <= 0) {
        run_kind_ = TaskStage::Kind::Encoding;
        return execute(encoder_runs(plan, task, built.command, measure, facts, QString()).first(),
                       output_path, built.duration_scale, input_duration, span);
    }
    const std::unique_ptr<WorkFolder> logs = WorkFolder::beside(output_path, WorkFolder::Kind::PassLog);
    if (!logs)
        return {false, user_text("Conversion",
                                 "无法创建两遍编码所需的临时文件夹，请检查输出目录是否可写: %1")
                           .arg(QDir::toNativeSeparators(QFileInfo(output_path).absolutePath()))};
    TargetRun run{task, built, facts, measure, output_path, input_duration, span, plan, *logs};
    return to_target(run);
}

std::pair<bool, QString> Conversion::run_for_target(TargetRun& run, const QStringList& command,
                                                    const QString& output_path, ProgressSpan span,
                                                    const std::function<bool()>& enough) {
    run.said.clear();
    return execute(
        command, output_path, run.built.duration_scale, run.input_duration, span,
        [&said = run.said](const QByteArray& bytes) { keep_tail_of(said, bytes); }, enough);
}

std::pair<bool, QString> Conversion::to_target(TargetRun& run) {
    // A target is a ceiling: the chosen quality is tried first and kept when it fits, so a
    // target that leaves more than the quality needs never makes a larger file or asks the
    // encoder for a rate the picture cannot use. x264 and x265 write their rate log in that
    // run, which then serves as the first of the two passes when it does not fit.
    QList<QStringList> runs = run.runs();
    const bool quality_logs = runs.size() == 2;
    const ProgressSpan& span = run.span;
    // The quality run costs about what the second pass does; libvpx's and SVT-AV1's first
    // passes (VP9: a fast analysis; SVT-AV1: a run at the rate) come between them.
    const int quality_end = span.from + (span.to - span.from) * (quality_logs ? 5 : 4) / 10;
    note_.clear();
    run_kind_ = TaskStage::Kind::Quality;
    step_ = steps_ = 0;
    stage(run_kind_);
    // The quality run's file only grows: once it passes the target the result cannot fit, and
    // the run stops there rather than spend the rest of its time for nothing; x264's and
    // x265's past their middle go on, their rate log costing less to finish than a first pass
    // of its own.
    const qint64 target_bytes = run.plan.target_bytes();
    const int quality_middle = span.from + (quality_end - span.from) / 2;
    const auto over_target = [&] {
        return QFileInfo(run.output_path).size() > target_bytes &&
               !(quality_logs && position_ >= quality_middle);
    };
    const std::pair<bool, QString> quality =
        run_for_target(run, runs.first(), run.output_path,
                       {span.from, quality_end, span.opens, false}, over_target);
    if (!quality.first && stopped())
        return {false, failure_text::cancelled()};
    const bool cut = !quality.first && quality.second.isEmpty();
    if (!quality.first && !cut)
        return quality;
    int from = quality_end;
    if (cut) {
        from = std::clamp(position_, span.from, quality_end);
        progress(from, user_text("Conversion", "按所选质量编码的结果还没编码完就已大于目标大小 "
                                               "%1 MB，改为两遍编码到目标大小")
                           .arg(run.target_text()));
        run.plan.quality_log = false;
    } else {
        const qint64 reached = QFileInfo(run.output_path).size();
        if (reached <= target_bytes) {
            note_ = user_text("Conversion", "按所选质量编码，小于目标大小 %1 MB")
                        .arg(run.target_text());
            progress(quality_end,
                     user_text("Conversion", "按所选质量编码的结果（%1）已小于目标大小 %2 MB，"
                                             "不再按目标大小编码")
                         .arg(megabytes_text(reached), run.target_text()));
            if (span.closes)
                progress(100, user_text("EncoderRun", "转换完成"));
            return quality;
        }
        progress(quality_end,
                 user_text("Conversion", "按所选质量编码的结果（%1）大于目标大小 %2 MB，"
                                         "改为两遍编码到目标大小")
                     .arg(megabytes_text(reached), run.target_text()));
        // x264's and x265's quality run wrote the rate log the second pass reads.
        if (quality_logs)
            if (const Failure lost = first_pass_log_failure(quality, run.logs.path()))
                return {false, *lost};
        // The passes' rate from what the sound and the container really weighed in that
        // result: a quiet or mono sound takes far less than its nominal rate.
        if (const qint64 video = run.video_bytes(); video > 0) {
            run.plan = plan_with_rest(run.plan, reached - video);
            if (!run.plan.refusal.isEmpty())
                return {false, run.plan.refusal};
        }
    }
    runs = run.runs();
    if (stopped())
        return {false, failure_text::cancelled()};

    run_kind_ = TaskStage::Kind::Pass;
    steps_ = 2;
    if (runs.size() == 3) {
        const int middle = from + (span.to - from) * 2 / 5;
        step_ = 1;
        stage(run_kind_);
        const std::pair<bool, QString> first =
            run_for_target(run, runs.at(1), NO_OUTPUT_FILE, {from, middle, false, false});
        if (!first.first || (run.plan.rate_log && !stopped()))
            if (const Failure lost = first_pass_log_failure(first, run.logs.path()))
                return {false, *lost};
        const int asked = run.plan.video_kbps;
        // A quality run stopped early showed nothing of the sound: the first pass's report
        // does (without the container, which the aim leaves room for).
        if (const qint64 other = target_size::other_bytes_reported(QString::fromUtf8(run.said));
            cut && other >= 0) {
            run.plan = plan_with_rest(run.plan, other);
            if (!run.plan.refusal.isEmpty())
                return {false, run.plan.refusal};
        }
        // SVT-AV1 keeps no log: its first run's miss sets the second's rate.
        if (!run.plan.rate_log)
            run.plan.video_kbps = target_size::scaled_by_miss(
                run.plan.video_kbps, asked, run.plan.seconds, run.video_bytes());
        runs = run.runs();
        if (stopped())
            return {false, failure_text::cancelled()};
        from = middle;
    }
    if (run.plan.capped)
        qCInfo(lcEngine).noquote()
            << QStringLiteral("[目标大小] 码率限制在画面能用到的 %1 kbps，结果会小于目标大小")
                   .arg(run.plan.video_kbps);
    step_ = 2;
    stage(run_kind_);
    const std::pair<bool, QString> made =
        run_for_target(run, runs.last(), run.output_path, {from, span.to, false, false});
    if (!made.first)
        return made;
    if (const Failure lost = correct_miss(run, from))
        return {false, *lost};
    if (span.closes)
        progress(100, user_text("EncoderRun", "转换完成"));
    return made;
}

Conversion::Failure Conversion::correct_miss(TargetRun& run, int from) {
    // The encoders miss most on short clips, where rate control runs behind the frames in
    // flight on other threads (x264: -11 % on 10 s of 360p with 8 threads). The miss mostly
    // repeats at the next rate, so the pass runs again, at most twice: at the target less what
    // the rest of the last result weighed, scaled by how far its picture missed its rate. A
    // long clip, where a run costs most, rarely misses. The best result is kept aside and is
    // the one that stays: a correction never puts a result over the target.
    PassPlan& plan = run.plan;
    const QString& output_path = run.output_path;
    qint64 kept = QFileInfo(output_path).size(); // the best so far
    qint64 last = kept;                          // what output_path holds
    const QString best = run.logs.filePath(QStringLiteral("best.") + QFileInfo(output_path).suffix());
    bool best_aside = false;
    for (int again = 0; again < 2 && !plan.capped && !stopped() &&
                        !target_size::within_band(kept, plan.target_mb);
         ++again) {
        const qint64 video = run.video_bytes();
        if (video <= 0)
            break;
        const PassPlan replanned = plan_with_rest(plan, last - video);
        if (!replanned.refusal.isEmpty())
            break;
        const int corrected = std::min(target_size::scaled_by_miss(replanned.video_kbps,
                                                                   plan.video_kbps, plan.seconds,
                                                                   video),
                                       int(target_size::most_kbps(plan.video_encoder, plan.output)));
        if (corrected == plan.video_kbps)
            break;
        if (last == kept) { // output_path holds the best: it goes aside before it is overwritten
            QFile::remove(best);
            if (!QFile::copy(output_path, best))
                break;
            best_aside = true;
        }
        progress(highest_percent_,
                 user_text("Conversion", "结果（%1）偏离目标大小 %2 MB 的 %3%，按偏差校正码率"
                                         "后再编码一次")
                     .arg(megabytes_text(last), run.target_text(), percent_off(last, plan)));
        plan.video_kbps = corrected;
        stage(run_kind_);
        const std::pair<bool, QString> made = run_for_target(
            run, run.runs().last(), output_path,
            {std::clamp(highest_percent_, from, run.span.to), run.span.to, false, false});
        if (!made.first && stopped())
            return made.second;
        if (!made.first) {
            qCWarning(lcEngine).noquote()
                << QStringLiteral("[目标大小] 校正码率的一遍失败，保留之前的结果: ") + made.second;
            last = -1;
            break;
        }
        last = QFileInfo(output_path).size();
        if (target_size::second_is_better(kept, last, plan.target_mb))
            kept = last;
    }
    if (best_aside && last != kept)
        if (const QString unkept = copy_back(best, output_path); !unkept.isEmpty())
            return unkept;
    if (target_size::within_band(kept, plan.target_mb))
        return std::nullopt;
    qCWarning(lcEngine).noquote() << QStringLiteral("[目标大小] 结果偏离目标: %1 字节，目标 %2 MB")
                                         .arg(kept)
                                         .arg(run.target_text());
    // Over it, the file may not go where the target was meant for: the completion says so.
    if (double(kept) > plan.target_mb * 1e6 * target_size::MOST_SHARE) {
        note_ = user_text("Conversion", "比目标大小 %1 MB 大 %2%：画面太复杂，编码器压不到这个"
                                        "大小，请调大目标大小或降低分辨率")
                    .arg(run.target_text(), percent_off(kept, plan));
        progress(highest_percent_, note_);
    } else {
        progress(
            highest_percent_,
            user_text("Conversion", "结果（%1）比目标大小 %2 MB 小 %3%：编码器在这段视频上"
                                    "达不到目标码率")
                .arg(megabytes_text(kept), run.target_text(),
                     QString::number(100.0 - double(kept) * 100.0 / plan.target_bytes(), 'f', 1)));
    }
    return std::nullopt;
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
    // The joining run reads the reversed stretches, whose times are no longer the subtitle's.
    if (route_for(task, input_path) == Route::Video &&
        burn_subtitles::parse(task.burn_subtitles).kind != burn_subtitles::Choice::Kind::Off)
        return std::pair<bool, QString>{
            false, user_text("Conversion", "较长的视频倒放时分段处理，不能同时烧录字幕：请关闭"
                                           "“烧录字幕”，或先烧录字幕转换一次，再倒放结果")};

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
