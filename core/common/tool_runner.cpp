/*
 * Runs an external program and collects its output, waiting in short slices so that the time limit
 * and the caller's stop check are both looked at between waits.
 */
#include "core/common/tool_runner.h"
#include "core/common/child_process.h"

#include <QElapsedTimer>
#include <QProcess>

QString decode_tool_text(const QByteArray& bytes) {
    QString text = QString::fromUtf8(bytes);
    // fromUtf8 marks undecodable bytes with U+FFFD; the tools' text drops them instead.
    text.remove(QChar(QChar::ReplacementCharacter));
    return text;
}

ToolRun run_tool(const QStringList& command, int time_limit_ms,
                 const std::function<bool()>& stop_early) {
    constexpr int CHECK_MS = 100;
    ToolRun run;
    if (command.isEmpty() || (stop_early && stop_early()))
        return run;
    QElapsedTimer clock;
    clock.start();
    ChildProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(command.first(), command.mid(1));
    if (!process.waitForStarted(time_limit_ms))
        return run;
    // One limit for the whole run: a slow start leaves less time to finish.
    for (;;) {
        // A negative limit never runs out: each round just waits another 100 ms. With a limit of
        // 250 and 180 ms gone, 70 remain, so the wait below is 70 ms.
        const qint64 remaining_ms = time_limit_ms < 0 ? CHECK_MS : time_limit_ms - clock.elapsed();
        if (remaining_ms <= 0 || (stop_early && stop_early())) {
            process.kill();
            process.waitForFinished(1000);
            return run;
        }
        if (process.waitForFinished(int(qMin<qint64>(remaining_ms, CHECK_MS))))
            break;
        // waitForFinished also returns false for a process that has already ended; without this
        // check the loop would go on until the limit.
        if (process.state() == QProcess::NotRunning)
            break;
    }
    run.finished = process.exitStatus() == QProcess::NormalExit;
    run.exit_code = process.exitCode();
    run.standard_output = process.readAllStandardOutput();
    run.standard_error = process.readAllStandardError();
    return run;
}
