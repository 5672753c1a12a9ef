#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

// Text from the tools is UTF-8; bytes that do not decode are dropped.
QString decode_tool_text(const QByteArray& bytes);

struct ToolRun {
    bool finished = false; // started and ended by itself within the time limit
    int exit_code = -1;    // valid when finished and it exited normally
    QByteArray standard_output;
    QByteArray standard_error; // what a filter reports at its end (idet's counts) comes here
};

// Runs command[0] with the other elements as its arguments (no shell), waits at most
// time_limit_ms, and kills the child when the limit passes or, checked every 100 ms, when
// stop_early says so (a cancelled conversion must not wait for a hanging probe). Never throws.
ToolRun run_tool(const QStringList& command, int time_limit_ms,
                 const std::function<bool()>& stop_early = {});
