#pragma once

#include <QString>
#include <QStringList>

// The choices the window's lists offer, by the task field they set ("video_codec",
// "frame_rate", ...), in the window's order; empty for a field without a list. The window
// builds its lists from these and presets are checked against them.
const QStringList& offered_choices(const QString& field);

// The loudness list's choices and their targets in LUFS (0: off).
QString loudness_choice(int lufs);
// The target of a loudness choice; 0 for "关闭" and texts not offered.
int loudness_value(const QString& choice);
const QList<int>& loudness_targets();
