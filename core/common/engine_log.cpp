/*
 * Defines the engine's logging category, silent below warning level by default.
 */
#include "core/common/engine_log.h"

Q_LOGGING_CATEGORY(lcEngine, "core.converter_engine", QtWarningMsg)
