/*
 * Joins a command into one readable line, finding paths by position alone, so the output path must
 * come last; quotes inside arguments stay unescaped.
 */
#include "core/commands/command_builder.h"

QString display_command(const QStringList& command) {
    QStringList parts;
    parts.reserve(command.size());
    for (qsizetype i = 0; i < command.size(); ++i) {
        const bool is_path = i == 0 || i == command.size() - 1 ||
                             command.at(i - 1) == QLatin1String("-i");
        parts << (is_path ? QLatin1Char('"') + command.at(i) + QLatin1Char('"') : command.at(i));
    }
    return parts.join(QLatin1Char(' '));
}
