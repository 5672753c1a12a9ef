#pragma once
// Small pieces the measurements share.

#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>

namespace bench {

// Runs a tool command as a user would from a shell, its output discarded.
inline bool run_directly(const QStringList& command) {
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(command.first(), command.mid(1));
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// Mean wall time of runs calls in milliseconds, or -1 as soon as one fails.
template <typename F> double mean_ms(int runs, F&& run) {
    QElapsedTimer elapsed;
    elapsed.start();
    for (int i = 0; i < runs; ++i)
        if (!run())
            return -1;
    return double(elapsed.nsecsElapsed()) / 1e6 / runs;
}

} // namespace bench
