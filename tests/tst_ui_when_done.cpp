// 完成后: after a batch that ran to its end, a countdown the user can cancel, then suspend or
// power off through a stand-in logind on a private bus, or the window closes. Refusals from
// logind come back as the program's sentences.
#include "private_bus.h"
#include "ui/when_done.h"
#include "ui_test_fixture.h"

#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>

#include <csignal>

#ifdef MARLINTO_HAVE_DBUS
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#endif

using namespace ui_test;

#ifdef MARLINTO_HAVE_DBUS
// Stands in for logind's manager on the test's bus: answers as told, counts the requests.
class FakeLogind : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    QString can = QStringLiteral("yes"); // what CanSuspend / CanPowerOff answer
    QString refuse;                      // an error the requests answer with, when set
    QStringList requests;                // "Suspend true", "PowerOff true"

public slots:
    QString CanSuspend() { return can; }
    QString CanPowerOff() { return can; }
    void Suspend(bool interactive) { take(QStringLiteral("Suspend"), interactive); }
    void PowerOff(bool interactive) { take(QStringLiteral("PowerOff"), interactive); }

private:
    void take(const QString& what, bool interactive) {
        requests << what + (interactive ? QStringLiteral(" true") : QStringLiteral(" false"));
        if (!refuse.isEmpty())
            sendErrorReply(QDBusError::AccessDenied, refuse);
    }
};
#endif

class TestWhenDone : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void countdown_then_logind_data();
    void countdown_then_logind();
    void cancelled_countdown_does_nothing();
    void logind_refusals_are_told_data();
    void logind_refusals_are_told();
    void quit_closes_the_window();
    void window_counts_down_after_a_whole_batch_only();
    void command_line_asks_first_and_ctrl_c_cancels();

private:
    struct Outcome {
        QWidget window;
        WhenDone when_done{&window, 1};
        QStringList lines; // "LEVEL text"
        Outcome() {
            QObject::connect(&when_done, &WhenDone::message, &window,
                             [this](const QString& level, const QString& text) {
                                 lines << level + ' ' + text;
                             });
        }
        QStringList at(const QString& level) const { return lines.filter(level + ' '); }
    };

    PrivateBus bus_;
#ifdef MARLINTO_HAVE_DBUS
    std::unique_ptr<FakeLogind> logind_;
#endif
};

void TestWhenDone::initTestCase() {
#ifndef MARLINTO_HAVE_DBUS
    QSKIP("built without Qt D-Bus: no suspend or power off");
#else
    // logind lives on the system bus: here the test's own bus stands in for it.
    if (!bus_.start())
        QSKIP("dbus-daemon is not installed");
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", bus_.address().toLocal8Bit());
#endif
}

void TestWhenDone::init() {
#ifdef MARLINTO_HAVE_DBUS
    logind_ = std::make_unique<FakeLogind>();
    QDBusConnection service = QDBusConnection::connectToBus(bus_.address(), QStringLiteral("logind"));
    QVERIFY(service.isConnected());
    QVERIFY(service.registerObject(QStringLiteral("/org/freedesktop/login1"), logind_.get(),
                                   QDBusConnection::ExportAllSlots));
    QVERIFY(service.registerService(QStringLiteral("org.freedesktop.login1")));
#endif
}

void TestWhenDone::cleanup() {
#ifdef MARLINTO_HAVE_DBUS
    QDBusConnection::disconnectFromBus(QStringLiteral("logind"));
    logind_.reset();
#endif
}

void TestWhenDone::countdown_then_logind_data() {
    QTest::addColumn<int>("choice");
    QTest::addColumn<QString>("request");
    QTest::newRow("suspend") << int(WhenDone::Choice::Suspend) << "Suspend true";
    QTest::newRow("power off") << int(WhenDone::Choice::PowerOff) << "PowerOff true";
}

// The countdown shows what will happen; at its end logind is asked once, interactively (polkit
// may ask for a password), and the choice is gone for the next batch.
void TestWhenDone::countdown_then_logind() {
#ifdef MARLINTO_HAVE_DBUS
    QFETCH(int, choice);
    QFETCH(QString, request);
    Outcome o;
    o.when_done.set_choice(WhenDone::Choice(choice));
    QVERIFY(o.when_done.menu()->title().startsWith(QStringLiteral("完成后: ")));
    o.when_done.batch_ended();
    QVERIFY(o.when_done.countdown());
    QVERIFY(o.when_done.countdown()->text().contains(
        choice == int(WhenDone::Choice::Suspend) ? QStringLiteral("秒后休眠") : QStringLiteral("秒后关机")));
    QVERIFY(logind_->requests.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(logind_->requests, QStringList{request}, 5000);
    QVERIFY(!o.when_done.countdown());
    QCOMPARE(o.when_done.choice(), WhenDone::Choice::Nothing);
    QCOMPARE(o.when_done.menu()->title(), QStringLiteral("完成后"));
    QVERIFY(o.at("ERROR").isEmpty());
    o.when_done.batch_ended(); // the next batch: nothing chosen, nothing happens
    QVERIFY(!o.when_done.countdown());
#endif
}

void TestWhenDone::cancelled_countdown_does_nothing() {
#ifdef MARLINTO_HAVE_DBUS
    Outcome o;
    o.when_done.set_choice(WhenDone::Choice::PowerOff);
    o.when_done.batch_ended();
    QVERIFY(o.when_done.countdown());
    o.when_done.countdown()->reject(); // 取消, Esc or the close button
    QTest::qWait(1500);
    QVERIFY(logind_->requests.isEmpty());
    QCOMPARE(o.when_done.choice(), WhenDone::Choice::Nothing);
    QVERIFY(o.at("INFO").contains(QStringLiteral("INFO 已取消完成后的操作")));
#endif
}

void TestWhenDone::logind_refusals_are_told_data() {
    QTest::addColumn<QString>("can");
    QTest::addColumn<QString>("refuse");
    QTest::addColumn<QString>("told");
    QTest::newRow("not for this user") << "no" << "" << "系统不允许当前用户这样做（logind 回答 no）";
    QTest::newRow("not on this machine") << "na" << "" << "这台机器不支持";
    QTest::newRow("the request itself refused")
        << "challenge" << "Interactive authentication required." << "Interactive authentication required.";
}

// A refusal when chosen, so the user knows before the batch; a request refused at the end is
// told too. Never silent, never a second try.
void TestWhenDone::logind_refusals_are_told() {
#ifdef MARLINTO_HAVE_DBUS
    QFETCH(QString, can);
    QFETCH(QString, refuse);
    QFETCH(QString, told);
    logind_->can = can;
    logind_->refuse = refuse;
    Outcome o;
    o.when_done.set_choice(WhenDone::Choice::Suspend);
    if (refuse.isEmpty()) {
        QTRY_COMPARE(o.at("ERROR").size(), 1);
        QVERIFY2(o.at("ERROR").first().contains(told), qPrintable(o.at("ERROR").first()));
        QCOMPARE(o.when_done.choice(), WhenDone::Choice::Nothing);
        o.when_done.batch_ended();
        QVERIFY(!o.when_done.countdown());
    } else {
        QTest::qWait(200); // "challenge" is no refusal: the choice stays
        QCOMPARE(o.when_done.choice(), WhenDone::Choice::Suspend);
        o.when_done.batch_ended();
        QTRY_COMPARE_WITH_TIMEOUT(o.at("ERROR").size(), 1, 5000);
        QVERIFY2(o.at("ERROR").first().contains(told), qPrintable(o.at("ERROR").first()));
        QCOMPARE(logind_->requests, QStringList{"Suspend true"});
    }
#endif
}

void TestWhenDone::quit_closes_the_window() {
    Outcome o;
    o.window.show();
    o.when_done.set_choice(WhenDone::Choice::Quit);
    o.when_done.batch_ended();
    QVERIFY(o.window.isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!o.window.isVisible(), 5000);
}

// In the window: the menu sets it; a batch that ran to its end counts down, one the user
// stopped does not (they are there).
void TestWhenDone::window_counts_down_after_a_whole_batch_only() {
    QTemporaryDir dir;
    const QString clip = dir.filePath("clip.mp4");
    QVERIFY(test_support::make_clip(clip));
    Harness h;
    h.add({clip});
    QMenu* menu = h->findChild<QMenu*>(QStringLiteral("when_done_menu"));
    QVERIFY(menu);
    QVERIFY(h->menuBar()->actions().contains(menu->menuAction()));
    const auto choose = [menu](const QString& text) {
        for (QAction* action : menu->actions())
            if (action->text() == text)
                action->trigger();
    };
    choose(QStringLiteral("退出程序"));
    QCOMPARE(menu->title(), QStringLiteral("完成后: 退出程序"));
    h->start_convert();
    QTRY_VERIFY_WITH_TIMEOUT(!h->batch()->is_running(), 60000);
    QMessageBox* countdown = h->findChild<QMessageBox*>(QStringLiteral("when_done_countdown"));
    QVERIFY(countdown);
    QVERIFY(countdown->isVisible());
    countdown->reject();
    QCOMPARE(menu->title(), QStringLiteral("完成后"));

    // Stopped by the user: nothing follows.
    choose(QStringLiteral("退出程序"));
    const QString second = dir.filePath("second.mp4");
    QVERIFY(test_support::make_clip(second));
    h.add({second});
    h->start_convert();
    QVERIFY(h->batch()->is_running());
    h->stop_convert();
    QTRY_VERIFY_WITH_TIMEOUT(!h->batch()->is_running(), 60000);
    QTest::qWait(100);
    const QList<QMessageBox*> boxes = h->findChildren<QMessageBox*>(QStringLiteral("when_done_countdown"));
    QVERIFY(std::none_of(boxes.cbegin(), boxes.cend(), [](QMessageBox* box) { return box->isVisible(); }));
}

// marlinto-cli --when-done: a refusal ends the run before any file is converted; after the
// batch the countdown is announced, and Ctrl+C then cancels it with the batch's own status.
void TestWhenDone::command_line_asks_first_and_ctrl_c_cancels() {
#ifdef MARLINTO_HAVE_DBUS
    QTemporaryDir dir;
    QVERIFY(test_support::make_clip(dir.filePath("clip.mp4")));
    const auto run = [&dir](QProcess& cli) {
        cli.setWorkingDirectory(dir.path());
        cli.start(QStringLiteral(MARLINTO_CLI), {"--when-done", "suspend", "clip.mp4"});
        // The test's event loop must run meanwhile: the stand-in logind answers on it.
        return QTest::qWaitFor([&cli] { return cli.state() == QProcess::NotRunning; }, 60000);
    };
    logind_->can = QStringLiteral("no");
    QProcess refused;
    QVERIFY(run(refused));
    QCOMPARE(refused.exitCode(), 2);
    QVERIFY(QString::fromUtf8(refused.readAllStandardError()).contains(QStringLiteral("不允许")));
    QVERIFY(!QFile::exists(dir.filePath("clip_converted.mp4")));

    logind_->can = QStringLiteral("yes");
    QProcess cli;
    cli.setWorkingDirectory(dir.path());
    cli.start(QStringLiteral(MARLINTO_CLI), {"--when-done", "suspend", "clip.mp4"});
    QByteArray err;
    QVERIFY(QTest::qWaitFor(
        [&] {
            err += cli.readAllStandardError();
            return err.contains(QStringLiteral("秒后休眠").toUtf8()) || cli.state() == QProcess::NotRunning;
        },
        60000));
    QVERIFY2(cli.state() == QProcess::Running, err.constData());
    QVERIFY(QFile::exists(dir.filePath("clip_converted.mp4")));
    ::kill(pid_t(cli.processId()), SIGINT);
    QVERIFY(QTest::qWaitFor([&cli] { return cli.state() == QProcess::NotRunning; }, 10000));
    QCOMPARE(cli.exitCode(), 0);
    QVERIFY(cli.readAllStandardError().contains(QStringLiteral("已取消休眠").toUtf8()));
    QVERIFY(logind_->requests.isEmpty());
#endif
}

QTEST_MAIN(TestWhenDone)
#include "tst_ui_when_done.moc"
