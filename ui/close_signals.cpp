#include "ui/close_signals.h"

#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_UNIX
// [0] written by the handler, [1] read by the notifier; -1 until install().
int signal_pair[2] = {-1, -1};

void on_signal(int signal_number) {
    const int saved = errno;
    const char number = char(signal_number);
    // Nothing else is safe here; a full socket means a close is already on its way.
    [[maybe_unused]] const ssize_t written = ::write(signal_pair[0], &number, 1);
    errno = saved;
}
#endif

} // namespace

bool CloseSignals::install() {
#ifdef Q_OS_UNIX
    if (signal_pair[0] >= 0)
        return true;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signal_pair) != 0)
        return false;
    ::fcntl(signal_pair[0], F_SETFL, O_NONBLOCK);
    ::fcntl(signal_pair[1], F_SETFL, O_NONBLOCK);
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : {SIGTERM, SIGINT, SIGHUP})
        if (::sigaction(number, &action, nullptr) != 0)
            return false;
    return true;
#else
    return false;
#endif
}

CloseSignals::CloseSignals(QObject* parent) : QObject(parent) {
#ifdef Q_OS_UNIX
    if (signal_pair[1] < 0)
        return;
    notifier_ = new QSocketNotifier(signal_pair[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &CloseSignals::read_signals);
#endif
}

void CloseSignals::read_signals() {
#ifdef Q_OS_UNIX
    // Signals that came before the window was up are still in the socket: none is lost.
    char numbers[16];
    ssize_t count = 0;
    while ((count = ::read(signal_pair[1], numbers, sizeof numbers)) > 0)
        for (ssize_t i = 0; i < count; ++i)
            emit received(int(numbers[i]));
#endif
}
