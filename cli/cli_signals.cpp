#include "cli/cli_signals.h"
#include "core/common/child_process.h"

#include <QObject>
#include <QSocketNotifier>

#ifdef MARLINTO_CLI_SIGNALS
#include <csignal>
#include <initializer_list>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>
#endif

namespace {

#ifdef MARLINTO_CLI_SIGNALS
sigset_t set_of(std::initializer_list<int> signal_numbers) {
    sigset_t set;
    sigemptyset(&set);
    for (int signal_number : signal_numbers)
        sigaddset(&set, signal_number);
    return set;
}

// A closed terminal (SIGHUP) or a reader of the output that went away (SIGPIPE, "| head")
// ends the batch as Ctrl+C does, with its partial files removed.
sigset_t ending_signals() {
    return set_of({SIGINT, SIGTERM, SIGHUP, SIGPIPE});
}

sigset_t all_signals() {
    return set_of({SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGTSTP, SIGCONT});
}

sigset_t pending_signals() {
    sigset_t pending;
    sigemptyset(&pending);
    ::sigpending(&pending);
    return pending;
}

bool any_of(const sigset_t& set, const sigset_t& wanted) {
    for (int signal_number = 1; signal_number < NSIG; ++signal_number)
        if (sigismember(&wanted, signal_number) == 1 && sigismember(&set, signal_number) == 1)
            return true;
    return false;
}

// Reads, and so takes away, every pending signal of the descriptor's set.
void drain(int fd) {
    signalfd_siginfo read_signals[8];
    while (::read(fd, read_signals, sizeof read_signals) > 0) {
    }
}

// Stops the program as SIGTSTP's default does, if the Ctrl+Z is still the last signal sent.
// Unblocking SIGTSTP lets the kernel deliver the pending one on the way back from the call,
// on this thread, where its default action stops every thread; execution goes on here after
// fg. An fg sent since the Ctrl+Z was seen has dropped it: then nothing stops, and the fg
// waits in the signalfd. A check followed by raise(SIGSTOP) would leave a gap: an fg between
// the two would be dropped by the stop, and the program left stopped. In a process group no
// shell can continue (orphaned) the kernel discards SIGTSTP: the batch then stays paused, the
// program running, until SIGCONT.
void stop_as_sigtstp() {
    if (any_of(pending_signals(), ending_signals()))
        return; // about to end: the ending signal is read next, not after an fg
    const sigset_t stop = set_of({SIGTSTP});
    ::pthread_sigmask(SIG_UNBLOCK, &stop, nullptr);
    ::pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    // Stopped and continued, the fg is pending here (SIGCONT stays blocked). Without one the
    // kernel discarded the Ctrl+Z, as it does in an orphaned process group (a program started
    // by a detached script or service): SIGSTOP is never discarded, so stop with it instead;
    // only an fg in the moment between this check and the stop is lost there.
    const sigset_t after = pending_signals();
    if (sigismember(&after, SIGCONT) != 1 && !any_of(after, ending_signals()))
        ::raise(SIGSTOP);
}
#endif

} // namespace

namespace cli_signals {

bool block() {
#ifdef MARLINTO_CLI_SIGNALS
    const sigset_t taken = all_signals();
    sigset_t before;
    if (::pthread_sigmask(SIG_BLOCK, &taken, &before) != 0)
        return false;
    child_signals::set_child_signals(before, taken);
    // Stopping relies on SIGTSTP's default action, also when the program was started with it
    // ignored.
    struct sigaction default_action = {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    return ::sigaction(SIGTSTP, &default_action, nullptr) == 0;
#else
    return false;
#endif
}

bool stop_pending() {
#ifdef MARLINTO_CLI_SIGNALS
    return any_of(pending_signals(), ending_signals());
#else
    return false;
#endif
}

void send_reader_gone() {
#ifdef MARLINTO_CLI_SIGNALS
    // To the process, not this thread: blocked everywhere, it waits for the main thread.
    ::kill(::getpid(), SIGPIPE);
#endif
}

} // namespace cli_signals

SignalReader::SignalReader(Actions actions) : actions_(std::move(actions)) {
#ifdef MARLINTO_CLI_SIGNALS
    const sigset_t all = all_signals();
    const sigset_t resume = set_of({SIGCONT});
    all_fd_ = ::signalfd(-1, &all, SFD_NONBLOCK | SFD_CLOEXEC);
    continue_fd_ = ::signalfd(-1, &resume, SFD_NONBLOCK | SFD_CLOEXEC);
    if (!reading()) {
        // Unread, they would stay blocked for good: this thread takes them at their default
        // actions instead, so Ctrl+C still ends the program and Ctrl+Z still stops it.
        ::pthread_sigmask(SIG_UNBLOCK, &all, nullptr);
        return;
    }
    // A signal that came before the event loop runs is read as soon as it does.
    notifier_ = std::make_unique<QSocketNotifier>(all_fd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                     [this] { take(); });
#endif
}

SignalReader::~SignalReader() {
    notifier_.reset();
#ifdef MARLINTO_CLI_SIGNALS
    for (int fd : {all_fd_, continue_fd_})
        if (fd >= 0)
            ::close(fd);
#endif
}

bool SignalReader::reading() const {
    return all_fd_ >= 0 && continue_fd_ >= 0;
}

// What is pending now, not what was read, decides: an ending signal whatever else came, else
// the one of SIGTSTP and SIGCONT the kernel kept, the last sent.
void SignalReader::take() {
#ifdef MARLINTO_CLI_SIGNALS
    for (;;) {
        const sigset_t pending = pending_signals();
        if (any_of(pending, ending_signals())) {
            drain(all_fd_);
            if (!ended_) {
                ended_ = true;
                actions_.stop();
            }
        } else if (ended_) {
            // Ending promptly already: a Ctrl+Z now would only stop a program on its way out.
            drain(all_fd_);
            return;
        } else if (sigismember(&pending, SIGCONT) == 1) {
            drain(continue_fd_); // a Ctrl+Z sent since then stays pending for the next round
            actions_.resume();
        } else if (sigismember(&pending, SIGTSTP) == 1) {
            actions_.pause(); // encoders suspended and waiting files held first
            stop_as_sigtstp();
        } else {
            return;
        }
    }
#endif
}
