// The application log ("Quabbet") and the engine's diagnostic channel.
//
// The channel is set up once per process, so every scenario that sets it up runs in a child
// copy of this executable with its own HOME; the parent checks the child's standard output,
// standard error and log files.
#include "core/common/engine_log.h"
#include "utils/logger.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <spdlog/logger.h>

namespace {

// main and run_child share this name: a non-empty value turns the process into a child that runs
// one scenario, and an unset or empty one leaves it the parent that runs the tests.
const char* const SCENARIO_VARIABLE = "TST_LOGGER_SCENARIO";

// ---- child side ---------------------------------------------------------------------------

int child_main(const QByteArray& scenario) {
    if (scenario == "records") {
        // The three handles are compared below, so a set-up that built a new logger on a repeated
        // call would print same=0.
        const auto first = get_logger();
        const auto second = get_logger();
        const auto third = setup_logger();
        // Goes to standard error because the console records go to standard output; the parent can
        // then compare each stream line by line.
        std::fprintf(stderr, "same=%d sinks=%d name=%s\n", int(first == second && first == third),
                     int(first->sinks().size()), first->name().c_str());
        // The order, levels and texts of these five records are repeated in the parent's expected
        // lists, so both sides change together.
        first->debug("only in the file");
        first->info("信息 {}", 1);
        first->warn("a warning");
        first->error("an error");
        first->critical("critical");
        return 0;
    }
    if (scenario == "no_file") {
        // Two set-ups, two records: the console still works and the warning comes once.
        setup_logger()->info("first");
        get_logger()->info("second");
        // Printed after both records, so the missing-file warning is the first line of standard
        // error and this one the second.
        std::fprintf(stderr, "sinks=%d\n", int(get_logger()->sinks().size()));
        return 0;
    }
    if (scenario == "engine_channel") {
        // "[DEBUG]" is only message text here. The record has info severity, and that is what the
        // logging rule in engine_channel_data switches on.
        qCInfo(lcEngine).noquote() << "[DEBUG] engine info line";
        qCCritical(lcEngine).noquote() << "engine error line";
        return 0;
    }
    std::fprintf(stderr, "unknown scenario %s\n", scenario.constData());
    // Non-zero, so a misspelt scenario name fails the parent's exit code check.
    return 2;
}

// ---- parent side --------------------------------------------------------------------------

struct ChildRun {
    // Stays -1 when the child could not start, ran out of time or crashed, so a comparison with 0
    // fails in each of those cases.
    int exit_code = -1;
    QStringList out;
    QStringList err;
};

QStringList lines_of(const QByteArray& bytes) {
    // Skipping empty parts drops the empty piece after the last newline, and blank lines with it:
    // "a\n\nb\n" gives two lines.
    return QString::fromUtf8(bytes).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Starts this same executable with the scenario in its environment, waits for it to end and
// returns its exit code and both output streams as lines. The call blocks for up to 20 seconds.
ChildRun run_child(const QString& scenario, const QString& home,
                   const QString& logging_rules = {}) {
    QProcess child;
    // Starts from the parent's environment so that whatever the executable needs to load still
    // applies; only the variables below differ.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(SCENARIO_VARIABLE), scenario);
    env.insert(QStringLiteral("HOME"), home);
    // Logging settings from the developer's shell would change which engine records appear and how
    // they are laid out, and engine_channel compares whole lines.
    env.remove(QStringLiteral("QT_LOGGING_RULES"));
    env.remove(QStringLiteral("QT_MESSAGE_PATTERN"));
    if (!logging_rules.isEmpty())
        env.insert(QStringLiteral("QT_LOGGING_RULES"), logging_rules);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    ChildRun run;
    if (!child.waitForFinished(20000)) {
        // The second wait lets the killed process end before the QProcess is destroyed. The result
        // returned keeps exit code -1 and empty output.
        child.kill();
        child.waitForFinished();
        return run;
    }
    // QProcess gives a meaningful exit code only after a normal exit, so a crash is mapped to -1.
    run.exit_code = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    run.out = lines_of(child.readAllStandardOutput());
    run.err = lines_of(child.readAllStandardError());
    return run;
}

QString todays_log(const QString& home) {
    return QDir(home).filePath(QStringLiteral(".quabbet/logs/") +
                               log_file_name(QDate::currentDate()));
}

QStringList read_lines(const QString& path) {
    QFile file(path);
    // A file that cannot be opened reads as no lines, which the caller sees as a wrong line count.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return lines_of(file.readAll());
}

bool touch(const QString& path, const QDateTime& modified) {
    QFile file(path);
    // Append creates a missing file but keeps the content of an existing one. The file has to be
    // open for setFileTime to work.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    return file.setFileTime(modified, QFileDevice::FileModificationTime);
}

QDateTime days_ago(double days) {
    // Takes fractions of a day: 0.05 of a day is 4320 seconds, or 72 minutes.
    return QDateTime::currentDateTime().addSecs(qint64(-days * 24 * 60 * 60));
}

} // namespace

// A slot whose name ends in _data fills the table for the slot of the same name, which Qt Test
// then runs once for each row. The parent calls the naming and clean-up functions directly but
// leaves get_logger and setup_logger to children, since a set-up here would last for the rest of
// the process.
class TestLogger : public QObject {
    Q_OBJECT

private slots:
    void file_name_and_folder() {
        QCOMPARE(log_file_name(QDate(2024, 3, 7)), QStringLiteral("app_20240307.log"));
        QCOMPARE(log_file_name(QDate(1999, 12, 31)), QStringLiteral("app_19991231.log"));
#ifdef Q_OS_WIN
        QCOMPARE(log_folder(), QDir::homePath() + QStringLiteral("/AppData/Roaming/Quabbet/logs"));
#else
        QCOMPARE(log_folder(), QDir::homePath() + QStringLiteral("/.quabbet/logs"));
#endif
    }

    // One set-up per process: the same channel every time, with exactly a file sink and a
    // console sink. Info and up reach the console as "[LEVEL] message"; every record reaches
    // the day's file as "[LEVEL] date time - Quabbet - message", appended to what was there.
    void records_reach_file_and_console() {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QString log = todays_log(home.path());
        // QFile does not create missing folders, so the log folder has to exist before the earlier
        // line can be written.
        QVERIFY(QDir().mkpath(QFileInfo(log).path()));
        QFile earlier(log);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("[INFO] 2000-01-01 00:00:00 - Quabbet - from an earlier run\n");
        earlier.close();

        // Log stamps hold whole seconds: a record made at 12:00:00.7 reads 12:00:00, which would
        // fall before an unadjusted start time of 12:00:00.5.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        const ChildRun run = run_child(QStringLiteral("records"), home.path());
        const QDateTime after = QDateTime::currentDateTime().addSecs(1);
        QCOMPARE(run.exit_code, 0);
        QCOMPARE(run.err, QStringList{QStringLiteral("same=1 sinks=2 name=Quabbet")});
        QCOMPARE(run.out, (QStringList{QStringLiteral("[INFO] 信息 1"),
                                       QStringLiteral("[WARNING] a warning"),
                                       QStringLiteral("[ERROR] an error"),
                                       QStringLiteral("[CRITICAL] critical")}));

        const QStringList lines = read_lines(log);
        // One line from the earlier run plus the child's five, the debug record included although
        // it is absent from standard output.
        QCOMPARE(lines.size(), 6);
        QCOMPARE(lines.first(),
                 QStringLiteral("[INFO] 2000-01-01 00:00:00 - Quabbet - from an earlier run"));
        const QRegularExpression format(QStringLiteral(
            R"(^\[([A-Z]+)\] (\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}) - Quabbet - (.*)$)"));
        const QStringList expected_levels{"DEBUG", "INFO", "WARNING", "ERROR", "CRITICAL"};
        const QStringList expected_messages{"only in the file", "信息 1", "a warning", "an error",
                                            "critical"};
        for (int i = 0; i < 5; ++i) {
            // Index 0 is the earlier run's line, so the child's records start at 1.
            const QRegularExpressionMatch match = format.match(lines.at(i + 1));
            QVERIFY2(match.hasMatch(), qPrintable(lines.at(i + 1)));
            QCOMPARE(match.captured(1), expected_levels.at(i));
            QCOMPARE(match.captured(3), expected_messages.at(i));
            const QDateTime stamp =
                QDateTime::fromString(match.captured(2), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            QVERIFY2(stamp >= before && stamp <= after, qPrintable(match.captured(2)));
        }
    }

    // Start-up removes ".log" files last changed more than 7 days ago and nothing else.
    void setup_cleans_old_logs() {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QDir logs(QDir(home.path()).filePath(QStringLiteral(".quabbet/logs")));
        QVERIFY(logs.mkpath(QStringLiteral(".")));
        // 8 and 6 days lie on either side of the 7-day limit; the text file is far older but has
        // another ending.
        QVERIFY(touch(logs.filePath("app_old.log"), days_ago(8)));
        QVERIFY(touch(logs.filePath("app_recent.log"), days_ago(6)));
        QVERIFY(touch(logs.filePath("notes.txt"), days_ago(30)));

        QCOMPARE(run_child(QStringLiteral("records"), home.path()).exit_code, 0);
        QVERIFY(!logs.exists("app_old.log"));
        QVERIFY(logs.exists("app_recent.log"));
        QVERIFY(logs.exists("notes.txt"));
        QVERIFY(QFile::exists(todays_log(home.path())));
    }

    void cleanup_old_logs_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("age_days");
        QTest::addColumn<int>("keep_days");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("8 days, keep 7") << "a.log" << 8.0 << 7 << true;
        QTest::newRow("6 days, keep 7") << "a.log" << 6.0 << 7 << false;
        // These ages are 7 days 1 h 12 min and, in the next row, 6 days 22 h 48 min. Rounded to
        // whole days both would be 7 and could not give different results.
        QTest::newRow("7 days and an hour") << "a.log" << 7.05 << 7 << true;
        QTest::newRow("6 days 23 hours") << "a.log" << 6.95 << 7 << false;
        QTest::newRow("2 days, keep 1") << "a.log" << 2.0 << 1 << true;
        QTest::newRow("other ending") << "a.txt" << 30.0 << 7 << false;
        QTest::newRow("ending is case-sensitive") << "a.LOG" << 30.0 << 7 << false;
        QTest::newRow(".log inside the name") << "a.log.1" << 30.0 << 7 << false;
        // QDir leaves hidden files out of a listing unless asked for them, so this row fails if
        // the clean-up relies on the default.
        QTest::newRow("hidden .log file") << ".old.log" << 30.0 << 7 << true;
    }

    // This slot hides the free function of the same name, so the call below needs its leading
    // "::".
    void cleanup_old_logs() {
        QFETCH(QString, name);
        QFETCH(double, age_days);
        QFETCH(int, keep_days);
        QFETCH(bool, deleted);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = QDir(folder.path()).filePath(name);
        QVERIFY(touch(path, days_ago(age_days)));
        ::cleanup_old_logs(folder.path(), keep_days);
        QCOMPARE(!QFile::exists(path), deleted);
    }

    void cleanup_skips_folders_and_survives_a_missing_folder() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QDir dir(folder.path());
        QVERIFY(dir.mkdir("old.log"));
        QVERIFY(touch(dir.filePath("old.log/inner.log"), days_ago(9)));
        // Shows that the clean-up really ran on this folder; without it, the surviving inner file
        // would prove nothing.
        QVERIFY(touch(dir.filePath("gone.log"), days_ago(9)));
        ::cleanup_old_logs(folder.path(), 7);
        QVERIFY(dir.exists("old.log/inner.log")); // one folder only, folders untouched
        QVERIFY(!dir.exists("gone.log"));
        ::cleanup_old_logs(dir.filePath("missing"), 7); // returns quietly
    }

    // When the day's file cannot be made, the program runs on with the console sink alone and
    // says so once on standard error.
    void runs_on_without_the_file_data() {
        QTest::addColumn<QString>("blocker"); // a file that stands where a folder must go
        QTest::newRow("log folder blocked") << ".quabbet";
        // A marker, not a path: the real name depends on the date, so the test works it out when
        // it runs.
        QTest::newRow("day's file is a folder") << "day-file-folder";
    }

    void runs_on_without_the_file() {
        QFETCH(QString, blocker);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        if (blocker == QLatin1String("day-file-folder")) {
            QVERIFY(QDir().mkpath(todays_log(home.path()))); // a folder with the file's name
        } else {
            QFile file(QDir(home.path()).filePath(blocker));
            // Opening creates an empty file where the .quabbet folder should go, so no logs folder
            // can be made beneath it.
            QVERIFY(file.open(QIODevice::WriteOnly));
        }

        const ChildRun run = run_child(QStringLiteral("no_file"), home.path());
        QCOMPARE(run.exit_code, 0);
        QCOMPARE(run.out,
                 (QStringList{QStringLiteral("[INFO] first"), QStringLiteral("[INFO] second")}));
        // Exactly two lines: one warning, despite two set-up calls and two records, and the
        // scenario's own sink count.
        QCOMPARE(run.err.size(), 2);
        QVERIFY2(run.err.at(0).startsWith(QStringLiteral("[WARNING] 无法创建日志文件 ")),
                 qPrintable(run.err.at(0)));
        QVERIFY2(run.err.at(0).contains(log_file_name(QDate::currentDate())),
                 qPrintable(run.err.at(0)));
        QCOMPARE(run.err.at(1), QStringLiteral("sinks=1"));
    }

    // The engine's channel is silent at info level unless enabled, and its errors reach
    // standard error.
    void engine_channel_data() {
        QTest::addColumn<QString>("rules");
        QTest::addColumn<QStringList>("expected");
        // With an empty rule run_child leaves QT_LOGGING_RULES unset, so the channel's built-in
        // level decides. The category name before the colon comes from Qt's default message
        // pattern.
        QTest::newRow("default") << QString()
                                 << QStringList{"core.converter_engine: engine error line"};
        QTest::newRow("info enabled")
            << QStringLiteral("core.converter_engine.info=true")
            << QStringList{"core.converter_engine: [DEBUG] engine info line",
                           "core.converter_engine: engine error line"};
    }

    void engine_channel() {
        QFETCH(QString, rules);
        QFETCH(QStringList, expected);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const ChildRun run = run_child(QStringLiteral("engine_channel"), home.path(), rules);
        QCOMPARE(run.exit_code, 0);
        QCOMPARE(run.err, expected);
        QVERIFY(run.out.isEmpty());
        // The engine never touches the application log.
        QVERIFY(!QDir(home.path()).exists(QStringLiteral(".quabbet")));
    }
};

int main(int argc, char** argv) {
    // Checked before anything else, because a child that went on to the tests would start children
    // of its own without end.
    const QByteArray scenario = qgetenv(SCENARIO_VARIABLE);
    if (!scenario.isEmpty())
        return child_main(scenario);
    // Has to exist before the tests run: run_child finds the executable through
    // applicationFilePath, which needs an application object.
    QCoreApplication app(argc, argv);
    TestLogger test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_logger.moc"
