/*
 * Decides which ffmpeg runs a built command needs and writes their argument lists. plan_passes
 * settles loudness first, then the size target; a request that cannot be met ends as refusal text
 * in the plan. plan_with_rest reworks the video rate from a measured size, and encoder_runs turns
 * the plan into ordered runs. Codecs are read back from the command, whose last argument is taken
 * to be the output.
 */
#include "core/commands/pass_plan.h"

#include "core/commands/effort.h"
#include "core/commands/target_size.h"
#include "core/common/user_text.h"

#include <algorithm>

namespace {

// The last occurrence counts, as in ffmpeg. The bound keeps the output argument from being read as
// a value: of six arguments, -c:v at index 3 gives index 4, but -c:v at index 4 gives an empty
// string.
QString value_after(const QStringList& command, const QString& option) {
    const qsizetype at = command.lastIndexOf(option);
    return at >= 0 && at + 1 < command.size() - 1 ? command.at(at + 1) : QString();
}

// An unprobed input counts as having sound, since only a probe can rule it out.
bool has_sound(const QStringList& command, const MediaFacts& facts) {
    return !command.contains(QStringLiteral("-an")) && (!facts.probed || facts.has_audio);
}

} // namespace

QString effort_effect(const QStringList& command) {
    if (effort::has_effort(value_after(command, QStringLiteral("-c:v"))))
        return {};
    return user_text("PassPlan", "编码速度仅用于 H.264、H.265、VP9 和 AV1 编码");
}

QString target_size_effect(Route route, const QStringList& command) {
    if ((route == Route::Video || route == Route::GifToVideo) &&
        target_size::has_two_pass(value_after(command, QStringLiteral("-c:v"))))
        return {};
    return user_text("PassPlan", "目标大小仅用于 H.264、H.265、VP9 和 AV1 编码（两遍编码）");
}

QString loudness_effect(Route route, const QStringList& command) {
    if (route == Route::ToGif || route == Route::GifToVideo)
        return user_text("PassPlan", "GIF 没有声音");
    // A copied stream is not decoded, so a volume filter has nothing to work on.
    if (value_after(command, QStringLiteral("-c:a")) == QLatin1String("copy"))
        return user_text("PassPlan", "音频直接复制时不能标准化音量");
    return {};
}

PassPlan plan_passes(const ConvertTask& task, Route route, const QStringList& command,
                     double duration_scale, const QString& ffmpeg, const QString& input_path,
                     const MediaFacts& facts) {
    PassPlan plan;
    // Every track kept: the first track's measure would be applied to all of them.
    const int audio_tracks = task.all_tracks && !task.reverse && route == Route::Video
                                 ? std::max<int>(1, int(facts.audio_codecs.size()))
                                 : 1;
    if (task.loudness_lufs != 0 && has_sound(command, facts)) {
        if (audio_tracks > 1) {
            plan.refusal = user_text("PassPlan", "输入有 %1 条音轨，音量标准化只能用于一条音轨：请取消“保留所有音轨和字幕”，或关闭音量标准化")
                               .arg(audio_tracks);
            return plan;
        }
        plan.refusal = loudness_effect(route, command);
        if (!plan.refusal.isEmpty())
            return plan;
        plan.measure_command = loudness::measure_command(task, ffmpeg, input_path, facts);
    }
    if (task.target_size_mb > 0.0) {
        plan.refusal = target_size_effect(route, command);
        if (!plan.refusal.isEmpty())
            return plan;
        const QString encoder = value_after(command, QStringLiteral("-c:v"));
        target_size::Output output = target_size::output_of(task, facts, duration_scale);
        output.audio_kbps = target_size::audio_kbps(command, facts);
        // Only a positive rate is scaled, so the negative answer for an unknown rate reaches the
        // next test unchanged; two tracks at 128 kbps count as 256.
        if (output.audio_kbps > 0)
            output.audio_kbps *= audio_tracks;
        if (output.audio_kbps < 0) {
            plan.refusal = user_text("PassPlan", "目标大小需要已知码率的音频，请选择 AAC、MP3 或 Opus 音频编码");
            return plan;
        }
        const target_size::Budget budget = target_size::budget(task.target_size_mb, output, encoder);
        // The fields below are filled even when the budget refuses; plan_with_rest reads
        // target_mb, output and video_encoder from them.
        plan.refusal = budget.refusal;
        plan.video_kbps = budget.video_kbps;
        plan.seconds = output.seconds;
        plan.rate_log = encoder != QLatin1String("libsvtav1");
        plan.target_mb = task.target_size_mb;
        plan.video_encoder = encoder;
        plan.output = output;
        plan.capped = budget.capped;
    }
    return plan;
}

// Needs the target fields plan_passes filled. The measured rest replaces the estimated audio rate
// instead of adding to it, so a repeated call starts afresh from target_mb.
PassPlan plan_with_rest(PassPlan plan, qint64 rest_bytes) {
    plan.output.audio_kbps = target_size::rest_kbps(rest_bytes, plan.output.seconds);
    const target_size::Budget budget =
        target_size::budget(plan.target_mb, plan.output, plan.video_encoder);
    plan.refusal = budget.refusal;
    plan.video_kbps = budget.video_kbps;
    plan.capped = budget.capped;
    return plan;
}

QList<QStringList> encoder_runs(const PassPlan& plan, const ConvertTask& task,
                                const QStringList& command,
                                const std::optional<loudness::Measure>& measure,
                                const MediaFacts& facts, const QString& log_prefix) {
    QStringList final_command = command;
    // A filled measure_command is the sign that loudness applies. The filter goes in first, so the
    // runs below are all built from the filtered command.
    if (!plan.measure_command.isEmpty())
        final_command = loudness::with_filter(
            final_command,
            loudness::apply_filter(task.loudness_lufs, measure,
                                   loudness::output_sample_rate(command, facts)));
    if (plan.video_kbps <= 0)
        return {final_command};
    const target_size::TwoPass runs =
        target_size::two_pass(final_command, plan.video_kbps, log_prefix);
    const QStringList quality = target_size::quality_run(final_command, log_prefix);
    // A log left by the quality run lets the second pass follow directly; otherwise the first pass
    // stays in between. The runs share log_prefix, so their order matters.
    if (plan.quality_log &&
        target_size::quality_run_logs(value_after(final_command, QStringLiteral("-c:v"))))
        return {quality, runs.second};
    return {quality, runs.first, runs.second};
}
