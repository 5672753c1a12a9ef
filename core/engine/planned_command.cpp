/*
 * Works out the commands a conversion would run, without running the encodes themselves. The
 * overload that probes settles the facts and the crop first, the other takes its facts as given,
 * and both end in plan_from, which names the output, builds the command and splits the passes into
 * earlier runs and a final one. shell_line() prints those runs, with notes at the positions
 * plan_from recorded.
 */
#include "core/engine/planned_command.h"

#include "core/checks/task_check.h"
#include "core/commands/pass_plan.h"
#include "core/commands/picture_filters.h"
#include "core/commands/route.h"
#include "core/common/shell_quote.h"
#include "core/common/user_text.h"
#include "core/engine/converter_engine.h"
#include "core/engine/crop_detection.h"
#include "core/engine/interlace_check.h"
#include "core/files/work_folder.h"
#include "core/task/choice_texts.h"

#include <QFileInfo>

QString PlannedCommand::shell_line() const {
    QStringList lines;
    // Goes one step past the end of before: the index before.size() stands for command itself, so
    // a larger_than_target_from that points at command still gets its note.
    for (qsizetype i = 0; i <= before.size(); ++i) {
        if (i == larger_than_target_from)
            lines << QStringLiteral("# ") +
                         user_text("PlannedCommand",
                                   "以下命令仅在按所选质量编码的结果大于目标大小 %1 MB 时运行")
                             .arg(QString::number(target_mb, 'g', 10));
        // The check sits at index 0, so its note belongs between it and the run at index 1.
        if (i == 1 && interlace_checked_first)
            lines << QStringLiteral("# ") + user_text("PlannedCommand",
                                                      "以上命令检测画面是否隔行；检测为隔行时，"
                                                      "下面的命令在滤镜开头加入 bwdif 去隔行");
        lines << shell_command(i < before.size() ? before.at(i) : command);
    }
    return lines.join(QLatin1Char('\n'));
}

namespace {
PlannedCommand plan_from(const ConverterEngine& engine, ConvertTask task, const MediaFacts& facts,
                         bool fields_checked);
} // namespace

PlannedCommand plan_command(const ConverterEngine& engine, ConvertTask task) {
    // The interlace check and 自动去黑边's reads too, so that the dry run shows the command the
    // conversion runs.
    const MediaFacts facts =
        interlace::with_checked_fields(engine.ffmpeg_cmd(), route_for(task, task.file_path), task,
                                       task.file_path, engine._probe_media(task.file_path));
    // Comes after the interlace check because the picture is sampled with the facts that check
    // returned.
    if (task.crop == choice::CROP_AUTO && crops(route_for(task, task.file_path), task))
        task = crop::with_area(
            task, detect_crop(engine.ffmpeg_cmd(), task.file_path, facts, task.trim).rect);
    return plan_from(engine, std::move(task), facts, true);
}

PlannedCommand plan_command(const ConverterEngine& engine, ConvertTask task,
                            const MediaFacts& facts) {
    return plan_from(engine, std::move(task), facts, false);
}

namespace {

PlannedCommand plan_from(const ConverterEngine& engine, ConvertTask task, const MediaFacts& facts,
                         bool fields_checked) {
    if (!task.output_dir.isEmpty())
        task.output_dir = QFileInfo(task.output_dir).absoluteFilePath();
    PlannedCommand planned;
    planned.output_path = engine._generate_output_path(task);
    // The same refusal a conversion makes once it knows the input's length.
    if (facts.probed)
        if (const QString outside = trim::outside_refusal(task.trim, facts.duration, false);
            !outside.isEmpty())
            throw SettingError(outside);
    if (const QString area = crop_refusal(route_for(task, task.file_path), task, facts);
        !area.isEmpty())
        throw SettingError(area);
    const RouteCommand built =
        build_command(task, engine.ffmpeg_cmd(), task.file_path, planned.output_path, facts);
    planned.command = built.built.command;
    planned.refusal = copy_refusal(built.route, task, facts);
    // The first refusal that applies is kept and the later checks are skipped. The plan then goes
    // back with its command but with before empty, whereas an unusable setting throws.
    if (planned.refusal.isEmpty())
        planned.refusal = short_sound_refusal(built.route, task, facts);
    if (planned.refusal.isEmpty())
        planned.refusal = burn_refusal(built.route, task, task.file_path, facts);
    if (!planned.refusal.isEmpty())
        return planned;
    const PassPlan plan =
        plan_passes(task, built.route, built.built.command, built.built.duration_scale,
                    engine.ffmpeg_cmd(), task.file_path, facts);
    if (!plan.refusal.isEmpty())
        throw SettingError(plan.refusal);
    // The first pass's log goes to a work folder made when the task runs.
    const QString log_prefix = QFileInfo(planned.output_path).absolutePath() + QLatin1Char('/') +
                               WorkFolder::hidden_pattern(WorkFolder::Kind::PassLog) +
                               QStringLiteral("/pass");
    QList<QStringList> runs =
        encoder_runs(plan, task, built.built.command, std::nullopt, facts, log_prefix);
    // The last run becomes command and the others go into before, so the order of these takes
    // matters. With a target size and runs {quality, first pass, second pass}, command is the
    // second pass, before is {quality, first pass} and larger_than_target_from is 1. With runs
    // {quality, final} it is also 1, which equals before.size() and so means command.
    planned.command = runs.takeLast();
    if (!plan.measure_command.isEmpty())
        planned.before << plan.measure_command;
    if (plan.video_kbps > 0) {
        planned.before << runs.takeFirst();
        planned.larger_than_target_from = planned.before.size();
        planned.target_mb = plan.target_mb;
    }
    planned.before << runs;
    // Facts given without the check: the check comes first, and the command shown is the one
    // for an input it finds progressive.
    if (!fields_checked && picture::needs_interlace_check(built.route, task, facts)) {
        // Must lead the list, since it decides the filters of what follows.
        planned.before.prepend(
            picture::interlace_check_command(engine.ffmpeg_cmd(), task.file_path, task, facts));
        // The prepended check moves each run up by one, so an index of 1 becomes 2; -1 means no
        // target and has to stay.
        if (planned.larger_than_target_from >= 0)
            ++planned.larger_than_target_from;
        planned.interlace_checked_first = true;
    }
    return planned;
}

} // namespace
