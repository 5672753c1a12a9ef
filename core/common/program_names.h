#pragma once

#include <QString>

// The names the window registers with Qt: its settings file and config folder follow them,
// and the command-line program finds the window's presets by them.
inline const QString PROGRAM_ORGANISATION = QStringLiteral("Ostrelin");
inline const QString PROGRAM_NAME = QStringLiteral("Marlinto");
