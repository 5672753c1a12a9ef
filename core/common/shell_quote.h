#pragma once

#include <QString>
#include <QStringList>

// One POSIX shell line that gives exactly these arguments when pasted: arguments made only of
// safe characters stay as they are, the others go in single quotes.
QString shell_command(const QStringList& arguments);
QString shell_quote(const QString& argument);
