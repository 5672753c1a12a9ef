#pragma once

#include <QString>

// The folder the program loads its own data files (the icon) from: share/marlinto under the
// installation prefix for an installed build, the project root in a development run.
QString program_data_folder();

// The same for a program living in program_dir.
QString data_folder_for(const QString& program_dir);

// The user guide the About box links to: docs/guide.md in data_folder (installed beside the
// icon, the project's own in a development run); "" when it is not there.
QString user_guide_in(const QString& data_folder);
