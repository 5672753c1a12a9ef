// A batch that ends while the user is in another window sends one desktop notification with
// how many files succeeded and failed; none while the window is in front, none per file.
#include "ui/batch_notifier.h"
#include "private_bus.h"
#include "ui_test_fixture.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#ifdef MARLINTO_HAVE_DBUS
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#endif

using namespace ui_test;

namespace {

constexpr int BATCH_TIMEOUT_MS = 60000;

// The counts a notification text gives: {succeeded, failed}, or {-1, -1}.
QPair<int, int> counts_in(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("成功 (\\d+) 个，失败 (\\d+) 个"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return {-1, -1};
    return {match.captured(1).toInt(), match.captured(2).toInt()};
}

// good real clips and bad files that are not media, listed in the window.
bool list_files(Harness& h, const QTemporaryDir& dir, int good, int bad) {
    QStringList paths;
    for (int i = 0; i < good; ++i) {
        paths << dir.filePath(QStringLiteral("good%1.mp4").arg(i));
        if (!test_support::make_clip(paths.last()))
            return false;
    }
    for (int i = 0; i < bad; ++i) {
        paths << dir.filePath(QStringLiteral("bad%1.mp4").arg(i));
        if (!write_file(paths.last(), 3000))
            return false;
    }
    h.add(paths);
    return h->file_model()->paths().size() == good + bad;
}

bool run_batch(Harness& h) {
    h->start_convert();
    if (!QTest::qWaitFor([&h] { return !h->batch()->is_running(); }, BATCH_TIMEOUT_MS))
        return false;
    QTest::qWait(50); // anything queued after the end would show up now
    return true;
}

} // namespace

#ifdef MARLINTO_HAVE_DBUS
// Stands in for the desktop's notification service on a private bus.
class FakeNotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    QList<QStringList> received; // {application, summary, body}

public slots:
    uint Notify(const QString& application, uint /*replaces*/, const QString& /*icon*/,
                const QString& summary, const QString& body, const QStringList& /*actions*/,
                const QVariantMap& /*hints*/, int /*timeout*/) {
        received.append({application, summary, body});
        return static_cast<uint>(received.size());
    }
};
#endif

class TestBatchNotifier : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void one_notification_per_batch_data();
    void one_notification_per_batch();
    void none_while_the_window_is_active();
    void none_for_a_stopped_batch();
    void desktop_service_receives_it();

private:
    PrivateBus bus_; // a private session bus for the desktop service test
};

void TestBatchNotifier::initTestCase() {
    QVERIFY2(!test_support::ffmpeg().isEmpty(), "ffmpeg is needed");
    // The desktop test talks to its own bus, never to the user's desktop.
    if (bus_.start())
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus_.address().toLocal8Bit());
}

void TestBatchNotifier::one_notification_per_batch_data() {
    QTest::addColumn<int>("good");
    QTest::addColumn<int>("bad");
    QTest::newRow("two converted, one failed") << 2 << 1;
    QTest::newRow("all converted") << 3 << 0;
    QTest::newRow("all failed") << 0 << 2;
}

void TestBatchNotifier::one_notification_per_batch() {
    QFETCH(int, good);
    QFETCH(int, bad);
    QTemporaryDir dir;
    Harness h;
    QVERIFY(list_files(h, dir, good, bad));
    QVERIFY(!h->isActiveWindow()); // never shown: the user is elsewhere
    QVERIFY(run_batch(h));

    QCOMPARE(h.notifications->size(), 1);
    const QStringList note = h.notifications->first();
    QVERIFY(note[0].contains("Marlinto"));
    QCOMPARE(counts_in(note[1]), qMakePair(good, bad));
    // Where failures are, the note says where to look.
    QCOMPARE(note[1].contains("查看"), bad > 0);

    // A second batch (the failed files again) sends its own, counting only its files.
    if (bad > 0) {
        QVERIFY(run_batch(h));
        QCOMPARE(h.notifications->size(), 2);
        QCOMPARE(counts_in(h.notifications->last()[1]), qMakePair(0, bad));
    }
}

void TestBatchNotifier::none_while_the_window_is_active() {
    QTemporaryDir dir;
    Harness h;
    QVERIFY(list_files(h, dir, 1, 1));
    h->show();
    h->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
    QVERIFY(run_batch(h));
    QCOMPARE(h.statuses(), QStringList({STATUS_DONE, STATUS_FAILED}));
    QVERIFY(h.notifications->isEmpty());
}

void TestBatchNotifier::none_for_a_stopped_batch() {
    // The user pressed Stop, so they are there: no note, even with the window behind.
    QTemporaryDir dir;
    const QString encoder = dir.filePath("fake-ffmpeg");
    QVERIFY(test_support::write_script(encoder, QStringLiteral(R"(
case "$1" in -version) echo "ffmpeg version fake"; exit 0;; esac
echo "frame=5 fps=0 q=0.0 size=1kB time=00:00:00.30 bitrate=1.0kbits/s speed=1x" >&2
exec sleep 60
)")));
    Harness h(
        [encoder] { return std::make_unique<ConverterEngine>(encoder, test_support::ffprobe()); });
    QVERIFY(list_files(h, dir, 2, 0));
    h->start_convert();
    QTRY_COMPARE_WITH_TIMEOUT(h.status(0), QStringLiteral("30%"), BATCH_TIMEOUT_MS);
    h->stop_convert();
    QTRY_VERIFY_WITH_TIMEOUT(h->batch()->handle()->ended(), BATCH_TIMEOUT_MS);
    QTest::qWait(50);
    QVERIFY(h.notifications->isEmpty());
}

void TestBatchNotifier::desktop_service_receives_it() {
#ifndef MARLINTO_HAVE_DBUS
    QSKIP("built without Qt D-Bus: notifications go through the tray icon");
#else
    if (!bus_.running())
        QSKIP("dbus-daemon is not installed");
    QWidget window; // never shown, so never active
    QDBusConnection bus = QDBusConnection::sessionBus();
    QVERIFY(bus.isConnected());

    // No service yet: the window goes on as if nothing happened.
    BatchNotifier notifier(&window);
    QVERIFY(notifier.batch_ended(1, 0));
    QTest::qWait(200); // the bus's "no such service" answer arrives and is dealt with

    FakeNotificationService service;
    QDBusConnection service_side = QDBusConnection::connectToBus(
        QString::fromLocal8Bit(qgetenv("DBUS_SESSION_BUS_ADDRESS")), QStringLiteral("service"));
    QVERIFY(service_side.isConnected());
    QVERIFY(service_side.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &service,
                                        QDBusConnection::ExportAllSlots));
    QVERIFY(service_side.registerService(QStringLiteral("org.freedesktop.Notifications")));

    QVERIFY(notifier.batch_ended(4, 2));
    QTRY_COMPARE(service.received.size(), 1);
    QCOMPARE(counts_in(service.received.first()[2]), qMakePair(4, 2));
    QVERIFY(service.received.first()[1].contains("Marlinto"));
    QTest::qWait(100);
    QCOMPARE(service.received.size(), 1); // the first note was not kept back and resent
    QDBusConnection::disconnectFromBus(QStringLiteral("service"));
#endif
}

QTEST_MAIN(TestBatchNotifier)
#include "tst_ui_batch_notifier.moc"
