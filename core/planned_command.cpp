/*
 * Works out the command line and output path a task would get, without converting anything, and
 * throws SettingError when the trim does not fit the input's probed length.
 */
#include "core/planned_command.h"

#include "core/converter_engine.h"
#include "core/route.h"
#include "core/shell_quote.h"

#include <QFileInfo>

QString PlannedCommand::shell_line() const {
    return shell_command(command);
}

PlannedCommand plan_command(const ConverterEngine& engine, ConvertTask task) {
    if (!task.output_dir.isEmpty())
        task.output_dir = QFileInfo(task.output_dir).absoluteFilePath();
    PlannedCommand planned;
    // The name is picked but not reserved, so a conversion started later may be given another.
    planned.output_path = engine._generate_output_path(task);
    const MediaFacts facts = engine._probe_media(task.file_path);
    // The same refusal a conversion makes once it knows the input's length.
    if (facts.probed)
        if (const QString outside = trim::outside_refusal(task.trim, facts.duration, false);
            !outside.isEmpty())
            throw SettingError(outside);
    const RouteCommand built =
        build_command(task, engine.ffmpeg_cmd(), task.file_path, planned.output_path, facts);
    planned.command = built.built.command;
    // Handed back as data rather than thrown, so the caller still gets the command.
    planned.refusal = copy_refusal(built.route, task, facts);
    return planned;
}
