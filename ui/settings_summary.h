#pragma once

#include "core/checks/task_check.h"
#include "core/task/convert_task.h"

#include <QList>
#include <QString>

// A setting the user moved away from the window's opening choice.
struct ChangedSetting {
    QString field;   // the ConvertTask field, e.g. "volume"
    QString text;    // as the summary names it, e.g. "音量 50%"
    bool in_effect;  // whether a file on the route gets it
};

// The settings of task (output format and folder aside) that differ from
// window_opening_task(), in the panel's order.
QList<ChangedSetting> changed_settings(Route route, const ConvertTask& task);

// The line by Start: "将应用: 音量 50%，2x，倒放", or that the batch uses the defaults.
QString applied_summary(const QList<ChangedSetting>& changed);
