/*
 * Lets ffmpeg examine a sample of the input when the task calls for it, and carries the verdict to
 * the command builders in the field order of the returned facts. A failed check is logged and
 * never stops the conversion.
 */
#include "core/engine/interlace_check.h"

#include "core/commands/picture_filters.h"
#include "core/common/engine_log.h"
#include "core/common/tool_runner.h"

namespace interlace {

MediaFacts with_checked_fields(const QString& ffmpeg, Route route, const ConvertTask& task,
                               const QString& input_path, MediaFacts facts,
                               const std::function<bool()>& stop_early) {
    if (!picture::needs_interlace_check(route, task, facts))
        return facts;
    const ToolRun run = run_tool(picture::interlace_check_command(ffmpeg, input_path, task, facts),
                                 CHECK_LIMIT_MS, stop_early);
    // The verdict is read from the error stream, and only after a finished run with exit code 0,
    // so a timed-out or stopped check cannot pass off a partial report as a result.
    const QString found =
        run.finished && run.exit_code == 0
            ? picture::field_order_from_check(decode_tool_text(run.standard_error))
            : QString();
    if (found.isEmpty()) {
        qCInfo(lcEngine).noquote() << QStringLiteral("[去隔行] 无法检测是否隔行，按逐行处理");
        return facts;
    }
    qCInfo(lcEngine).noquote() << (found != QLatin1String("progressive")
                                       ? QStringLiteral("[去隔行] 检测到隔行画面（%1），去隔行")
                                       : QStringLiteral("[去隔行] 检测为逐行画面（%1），不处理"))
                                      .arg(found);
    facts.field_order = found;
    return facts;
}

} // namespace interlace
