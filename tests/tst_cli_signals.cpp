// marlinto-cli's signal reader in this very process. The signals are blocked here as in the
// program, and sent to this process while the event loop is not reading: which of them are
// pending together is up to the test, not to the scheduler, and the reader must act on the
// last of them (an ending signal before anything else).
#include "cli/cli_signals.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>
#include <csignal>
#include <unistd.h>

namespace {

// Ctrl+C and the other ends, Ctrl+Z and fg not yet read.
bool any_of_ours_pending() {
    sigset_t pending;
    sigemptyset(&pending);
    ::sigpending(&pending);
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGTSTP, SIGCONT})
        if (sigismember(&pending, signal_number) == 1)
            return true;
    return false;
}

} // namespace

class TestCliSignals : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void the_last_signal_wins_data();
    void the_last_signal_wins();
    void after_an_end_ctrl_z_changes_nothing();
    void an_end_waits_for_the_event_loop();

private:
    // Continues this process whenever it stops, saying so first: the Ctrl+Z the reader passes
    // on really stops it.
    QProcess watcher_;
};

void TestCliSignals::initTestCase() {
#ifndef MARLINTO_CLI_SIGNALS
    QSKIP("marlinto-cli reads its signals from a signalfd on Linux only");
#endif
    const QString pid = QString::number(::getpid());
    watcher_.start(
        QStringLiteral("/bin/sh"),
        {"-c", QStringLiteral("while kill -0 %1 2>/dev/null; do\n"
                              "  state=$(sed 's/.*) //' /proc/%1/stat | cut -c1)\n"
                              "  if [ \"$state\" = T ]; then echo stopped; kill -CONT %1; fi\n"
                              "  sleep 0.01\n"
                              "done")
                   .arg(pid)});
    QVERIFY(watcher_.waitForStarted());
}

void TestCliSignals::cleanupTestCase() {
    watcher_.kill();
    watcher_.waitForFinished(5000);
}

void TestCliSignals::the_last_signal_wins_data() {
    QTest::addColumn<QList<int>>("sent");
    QTest::addColumn<int>("ends");
    QTest::addColumn<int>("pauses");
    QTest::addColumn<int>("resumes"); // an fg, or the one that continued the stopped program
    QTest::addColumn<bool>("stops");
    QTest::newRow("Ctrl+Z, fg") << QList<int>{SIGTSTP, SIGCONT} << 0 << 0 << 1 << false;
    QTest::newRow("fg, Ctrl+Z") << QList<int>{SIGCONT, SIGTSTP} << 0 << 1 << 1 << true;
    QList<int> burst;
    for (int i = 0; i < 300; ++i)
        burst << SIGTSTP << SIGCONT;
    QTest::newRow("300 Ctrl+Z and fg") << burst << 0 << 0 << 1 << false;
    QTest::newRow("300 Ctrl+Z and fg, Ctrl+Z")
        << burst + QList<int>{SIGTSTP} << 0 << 1 << 1 << true;
    QTest::newRow("Ctrl+Z, Ctrl+C") << QList<int>{SIGTSTP, SIGINT} << 1 << 0 << 0 << false;
    QTest::newRow("Ctrl+C, Ctrl+Z") << QList<int>{SIGINT, SIGTSTP} << 1 << 0 << 0 << false;
    QTest::newRow("300 Ctrl+Z and fg, Ctrl+Z, Ctrl+C")
        << burst + QList<int>{SIGTSTP, SIGINT} << 1 << 0 << 0 << false;
    QTest::newRow("Ctrl+Z, SIGTERM, fg")
        << QList<int>{SIGTSTP, SIGTERM, SIGCONT} << 1 << 0 << 0 << false;
    QTest::newRow("fg, terminal closed") << QList<int>{SIGCONT, SIGHUP} << 1 << 0 << 0 << false;
    QTest::newRow("Ctrl+Z, reader gone") << QList<int>{SIGTSTP, SIGPIPE} << 1 << 0 << 0 << false;
}

void TestCliSignals::the_last_signal_wins() {
    QFETCH(QList<int>, sent);
    QFETCH(int, ends);
    QFETCH(int, pauses);
    QFETCH(int, resumes);
    QFETCH(bool, stops);
    watcher_.readAllStandardOutput();
    int ended = 0;
    int paused = 0;
    int resumed = 0;
    SignalReader::Actions actions;
    actions.stop = [&] { ++ended; };
    actions.pause = [&] { ++paused; };
    actions.resume = [&] { ++resumed; };
    const SignalReader reader(std::move(actions));
    QVERIFY(reader.reading());

    for (int signal_number : sent)
        QCOMPARE(::kill(::getpid(), signal_number), 0);
    QVERIFY(any_of_ours_pending()); // nothing read before the event loop runs
    QTRY_VERIFY_WITH_TIMEOUT(!any_of_ours_pending(), 10000);
    QCoreApplication::processEvents();

    QCOMPARE(ended, ends);
    QCOMPARE(paused, pauses);
    QCOMPARE(resumed, resumes);
    // The watcher says so before it continues this process.
    QCOMPARE(watcher_.readAllStandardOutput().count("stopped"), stops ? 1 : 0);
}

// Once the batch is ending, a Ctrl+Z neither pauses it nor stops the program on its way out.
void TestCliSignals::after_an_end_ctrl_z_changes_nothing() {
    watcher_.readAllStandardOutput();
    int ended = 0;
    int paused = 0;
    SignalReader::Actions actions;
    actions.stop = [&] { ++ended; };
    actions.pause = [&] { ++paused; };
    actions.resume = [] {};
    const SignalReader reader(std::move(actions));
    QCOMPARE(::kill(::getpid(), SIGINT), 0);
    QTRY_COMPARE_WITH_TIMEOUT(ended, 1, 10000);
    QCOMPARE(::kill(::getpid(), SIGTSTP), 0);
    QCOMPARE(::kill(::getpid(), SIGTERM), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!any_of_ours_pending(), 10000);
    QCOMPARE(ended, 1);
    QCOMPARE(paused, 0);
    QCOMPARE(watcher_.readAllStandardOutput().count("stopped"), 0);
}

// Before the event loop runs (the tool checks, a dry run), an ending signal is seen waiting
// and ends the run there; Ctrl+Z and fg are not endings.
void TestCliSignals::an_end_waits_for_the_event_loop() {
    QVERIFY(!cli_signals::stop_pending());
    QCOMPARE(::kill(::getpid(), SIGCONT), 0);
    QVERIFY(!cli_signals::stop_pending());
    QCOMPARE(::kill(::getpid(), SIGTERM), 0);
    QVERIFY(cli_signals::stop_pending());
    int ended = 0;
    SignalReader::Actions actions;
    actions.stop = [&] { ++ended; };
    actions.pause = [] {};
    actions.resume = [] {};
    const SignalReader reader(std::move(actions));
    QTRY_COMPARE_WITH_TIMEOUT(ended, 1, 10000);
    QVERIFY(!cli_signals::stop_pending());
}

// As marlinto-cli does, before Qt starts a thread. In a process group of its own, which has a
// parent in another group of the session: the kernel would discard the reader's Ctrl+Z stop in
// a group without one (orphaned), and the group the tests run in may be one.
int main(int argc, char** argv) {
    ::setpgid(0, 0);
    if (!cli_signals::block())
        return 1;
    QCoreApplication app(argc, argv);
    TestCliSignals test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_cli_signals.moc"
