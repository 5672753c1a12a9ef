#pragma once

#include <QLoggingCategory>

// The engine's diagnostic channel. Threshold warning: its info lines are dropped unless a
// user enables them (QT_LOGGING_RULES="core.converter_engine.info=true"); errors reach stderr.
Q_DECLARE_LOGGING_CATEGORY(lcEngine)
