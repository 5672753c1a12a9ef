#pragma once

#include <QString>

// The output folder as typed: "" (beside each input), "~" or "~/..." for the home folder, or
// a full path. A relative path is refused: it would depend on the folder the program was
// started from, which a desktop user never sees.

// "~" and "~/rest" become the home folder (and rest); anything else is returned trimmed.
QString expand_output_folder(const QString& typed);
// "" when the typed folder can be used, otherwise the message shown at Start.
QString output_folder_problem(const QString& typed);
