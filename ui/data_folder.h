#pragma once

#include <QString>

// The folder the program loads its own data files (the icon) from: share/marlinto under the
// installation prefix for an installed build, the project root in a development run.
QString program_data_folder();
