#include "core/common/child_process.h"

#ifdef Q_OS_UNIX
#include <csignal>
#include <cstring>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

namespace {

#ifdef Q_OS_UNIX
// Written once in main before any thread exists, then only read (also in forked children).
bool registered = false;
sigset_t children_mask;
sigset_t children_default;
#endif

// In the child: the program's death kills it; a parent that died before prctl took effect
// leaves nothing to wait for.
void child_setup(pid_t parent, bool with_program) {
    child_signals::restore_in_child();
#ifdef Q_OS_LINUX
    if (with_program) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(127);
    }
#else
    Q_UNUSED(parent);
    Q_UNUSED(with_program);
#endif
}

} // namespace

namespace child_signals {

#ifdef Q_OS_UNIX
void set_child_signals(const sigset_t& mask, const sigset_t& taken) {
    children_mask = mask;
    children_default = taken;
    registered = true;
}
#endif

void restore_in_child() {
#ifdef Q_OS_UNIX
    if (!registered)
        return;
    // Default actions first, while the signals are still blocked, then the mask: a signal
    // that comes between the two waits instead of running a handler copied from the program.
    struct sigaction default_action;
    std::memset(&default_action, 0, sizeof default_action);
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    for (int signal_number = 1; signal_number < NSIG; ++signal_number)
        if (sigismember(&children_default, signal_number) == 1)
            sigaction(signal_number, &default_action, nullptr);
    sigprocmask(SIG_SETMASK, &children_mask, nullptr);
#endif
}

} // namespace child_signals

ChildProcess::ChildProcess(Ending ending, QObject* parent)
    : QProcess(parent),
#ifdef Q_OS_UNIX
      parent_pid_(getpid()),
#else
      parent_pid_(0),
#endif
      with_program_(ending == Ending::WithProgram) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0) && defined(Q_OS_UNIX)
    const pid_t parent_pid = pid_t(parent_pid_);
    const bool with_program = with_program_;
    setChildProcessModifier([parent_pid, with_program] { child_setup(parent_pid, with_program); });
#endif
}

#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
void ChildProcess::setupChildProcess() {
#ifdef Q_OS_UNIX
    child_setup(pid_t(parent_pid_), with_program_);
#endif
}
#endif
