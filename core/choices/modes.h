#pragma once

#include "core/checks/task_check.h"

#include <QString>
#include <QStringList>

// The window's conversion modes by their defined names, which presets store. The mode decides
// the offered formats and the route the engine takes for the mode's files.
namespace mode {

inline const QString VIDEO_TO_VIDEO = QStringLiteral("视频转视频");
inline const QString VIDEO_TO_GIF = QStringLiteral("视频转GIF");
inline const QString VIDEO_TO_AUDIO = QStringLiteral("视频转音频");
inline const QString GIF_TO_VIDEO = QStringLiteral("GIF转视频");

// The four, in the window's order.
const QStringList& all();
// The output formats the mode offers: its favourite first, then the rest alphabetically.
QStringList formats(const QString& mode);
Route route(const QString& mode);

} // namespace mode
