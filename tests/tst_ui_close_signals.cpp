// The window as a desktop session ends it: the built program, offscreen, with its own settings
// folder, is sent SIGTERM, SIGINT or SIGHUP. It closes as its close button closes it: the
// unfinished list and the settings are saved, and it exits cleanly.
#include "test_support.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

class TestCloseSignals : public QObject {
    Q_OBJECT

private slots:
    void a_signal_closes_the_window_data() {
        QTest::addColumn<int>("signal_number");
        // A logout or kill sent SIGTERM: the window died without its close path.
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }

    void a_signal_closes_the_window() {
        QFETCH(int, signal_number);
        if (test_support::ffmpeg().isEmpty())
            QSKIP("ffmpeg is needed");
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QString clip = home.filePath(QStringLiteral("clip.mp4"));
        QVERIFY(test_support::make_clip(clip, {}));

        QProcess window;
        // The file named on the command line is the change: a row of the unfinished list.
        test_support::start_program(window, QStringLiteral(MARLINTO_WINDOW), {clip},
                                    {{}, home.path()});
        QVERIFY(window.waitForStarted());
        // Its first line comes once the handlers are in and the row is listed.
        QByteArray said;
        QElapsedTimer waited;
        waited.start();
        while (said.isEmpty() && waited.elapsed() < 20000 && window.state() == QProcess::Running) {
            window.waitForReadyRead(200);
            said += window.readAllStandardOutput();
        }
        QVERIFY2(!said.isEmpty(), "the window said nothing");
        ::kill(pid_t(window.processId()), signal_number);
        QVERIFY2(window.waitForFinished(10000), "the window did not close");

        QCOMPARE(window.exitStatus(), QProcess::NormalExit);
        QCOMPARE(window.exitCode(), 0);
        const QString file = home.filePath(QStringLiteral("config/Ostrelin/Marlinto.conf"));
        QVERIFY2(QFile::exists(file), "nothing was saved");
        const QSettings saved(file, QSettings::IniFormat);
        QCOMPARE(saved.value(QStringLiteral("files/unfinished")).toStringList(), QStringList{clip});
        QVERIFY(saved.value(QStringLiteral("settings/mode")).isValid());
        QVERIFY(saved.value(QStringLiteral("window/geometry")).isValid());
    }
};

QTEST_GUILESS_MAIN(TestCloseSignals)
#include "tst_ui_close_signals.moc"
