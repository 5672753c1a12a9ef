#include "core/tool_runner.h"

#include <QElapsedTimer>
#include <QProcess>

QString decode_tool_text(const QByteArray& bytes) {
    QString text = QString::fromUtf8(bytes);
    // fromUtf8 marks undecodable bytes with U+FFFD; the tools' text drops them instead.
    text.remove(QChar(QChar::ReplacementCharacter));
    return text;
}

ToolRun run_tool(const QStringList& command, int time_limit_ms) {
    ToolRun run;
    if (command.isEmpty())
        return run;
    QElapsedTimer clock;
    clock.start();
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(command.first(), command.mid(1));
    if (!process.waitForStarted(time_limit_ms))
        return run;
    // One limit for the whole run: a slow start leaves less time to finish.
    const int remaining_ms = time_limit_ms < 0 ? -1 : qMax(0, time_limit_ms - int(clock.elapsed()));
    if (!process.waitForFinished(remaining_ms)) {
        process.kill();
        process.waitForFinished(1000);
        return run;
    }
    run.finished = process.exitStatus() == QProcess::NormalExit;
    run.exit_code = process.exitCode();
    run.standard_output = process.readAllStandardOutput();
    return run;
}
