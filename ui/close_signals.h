#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP (a desktop session's logout, kill, Ctrl+C in the terminal that
// started the window) end the window through its normal close, so its batch stops, partial
// files go and settings are saved. The handler only writes the signal's number into a socket
// pair; a QSocketNotifier reads it on the GUI thread.
class CloseSignals : public QObject {
    Q_OBJECT
public:
    // Installs the handlers. Called first thing in main: a signal during start-up then waits
    // for the window instead of killing the program. False when that was not possible.
    static bool install();

    explicit CloseSignals(QObject* parent = nullptr);

signals:
    void received(int signal_number);

private:
    void read_signals();

    QSocketNotifier* notifier_ = nullptr;
};
