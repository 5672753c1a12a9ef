/*
 * Builds a shell line by quoting the arguments one at a time and joining the results with spaces.
 */
#include "core/common/shell_quote.h"

#include <QRegularExpression>

QString shell_quote(const QString& argument) {
    // The + asks for at least one character, so an empty argument fails the match and comes out as
    // ''.
    static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9_./:=,+%@-]+$"));
    if (safe.match(argument).hasMatch())
        return argument;
    // Inside single quotes nothing is special but the quote itself: close, escape, reopen.
    QString quoted = argument;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString shell_command(const QStringList& arguments) {
    QStringList parts;
    parts.reserve(arguments.size());
    for (const QString& argument : arguments)
        parts << shell_quote(argument);
    return parts.join(QLatin1Char(' '));
}
