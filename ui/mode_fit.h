#pragma once

#include "core/checks/task_check.h"

#include <QString>

// Why a mode cannot take a file, or "" when it can: the mode's route must be the route the
// engine would take for the file and the chosen output format.
QString mode_unfit_reason(const QString& mode, Route mode_route, const QString& path,
                          const QString& output_format);
