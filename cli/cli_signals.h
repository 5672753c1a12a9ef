#pragma once

#include <QtGlobal>
#include <functional>
#include <memory>

class QSocketNotifier;

// How marlinto-cli takes its signals: Ctrl+C, SIGTERM, SIGHUP and SIGPIPE end the batch,
// Ctrl+Z (SIGTSTP) pauses it and stops the program, fg (SIGCONT) resumes it.
//
// They are blocked in every thread from the first instruction of main, so no handler ever runs
// on whichever thread the kernel picks: they stay pending until the main thread reads them
// from a signalfd, on one path. The kernel keeps at most one of SIGTSTP and SIGCONT pending (a
// stop signal drops a pending SIGCONT, SIGCONT drops a pending stop signal), so after any
// burst of Ctrl+Z and fg the one left is the last one sent. Linux only (signalfd).
#ifdef Q_OS_LINUX
#define MARLINTO_CLI_SIGNALS 1
#endif

namespace cli_signals {

// Blocks those signals in the calling thread, which every thread started later inherits. Call
// it before Qt or any thread starts. The tools the program runs get the mask it had before and
// the default actions (child_signals). False where it cannot.
bool block();

// Whether an ending signal (Ctrl+C, TERM, HUP, PIPE) waits unread: for the parts of a run that
// come before the event loop reads them.
bool stop_pending();

// Ends the batch as SIGPIPE does, from any thread: the reader of the program's output is gone.
void send_reader_gone();

} // namespace cli_signals

// Reads the blocked signals on the thread that makes it, through its event loop, and acts on
// the last of them.
class SignalReader {
public:
    struct Actions {
        std::function<void()> stop;   // Ctrl+C, TERM, HUP, PIPE: end the batch
        std::function<void()> pause;  // Ctrl+Z, just before the program stops
        std::function<void()> resume; // fg, or an fg that came before the program stopped
    };

    explicit SignalReader(Actions actions);
    ~SignalReader();
    SignalReader(const SignalReader&) = delete;
    SignalReader& operator=(const SignalReader&) = delete;

    // False when the signalfd could not be made: the signals then take their default actions
    // on this thread (Ctrl+C ends the program with its partial files left behind).
    bool reading() const;

private:
    void take();

    Actions actions_;
    int all_fd_ = -1;      // every signal above: its readiness wakes take()
    int continue_fd_ = -1; // SIGCONT alone, so reading it never takes a later Ctrl+Z
    bool ended_ = false;   // an ending signal came: Ctrl+Z and fg change nothing any more
    std::unique_ptr<QSocketNotifier> notifier_;
};
