#pragma once

#include "core/task/conversion_events.h"

#include <QString>

// What a task is doing, in the user's language, where it is more than encoding: a stretch of
// a reverse, the join, the loudness measurement, a target size's run at the quality, a pass
// of two. "" for preparing and encoding, which the percentage alone shows. The window's rows
// and marlinto-cli's progress show it.
QString stage_text(const TaskStage& stage);
