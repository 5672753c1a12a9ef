#pragma once

#include <QProcess>

#ifdef Q_OS_UNIX
#include <csignal>
#endif

// Signals a program takes on one path (marlinto-cli blocks Ctrl+C, Ctrl+Z, fg and the other
// ends in every thread and reads them from a signalfd) must not reach the tools it starts in
// that state: an encoder with them blocked would sit through Ctrl+Z and Ctrl+C. A child
// started as a ChildProcess gets the mask the program had before it blocked them, and those
// signals at their default action, before exec.
namespace child_signals {

// Called once, first thing in main and before any thread starts, by a program about to block
// signals: `mask` is what its threads had before, which the children get back; `taken` the
// signals the program reads itself, which go back to their default action in the children.
// Without this call children keep what they inherit.
#ifdef Q_OS_UNIX
void set_child_signals(const sigset_t& mask, const sigset_t& taken);
#endif

// In the child between fork and exec (async-signal-safe): the mask and default actions above.
void restore_in_child();

} // namespace child_signals

// A QProcess whose child gets its signals back (above) and, where asked on Linux, dies with
// the program: when the program is killed outright, such a child is killed too rather than
// left running on.
class ChildProcess : public QProcess {
public:
    enum class Ending { Alone, WithProgram };
    explicit ChildProcess(Ending ending = Ending::Alone, QObject* parent = nullptr);

#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
protected:
    // Qt 5 has no child process modifier; its hook is this virtual function.
    void setupChildProcess() override;
#endif

private:
    const qint64 parent_pid_;
    const bool with_program_;
};
