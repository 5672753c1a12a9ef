// How marlinto-cli shows a batch: the redrawn block of running files on a terminal, one line
// per event otherwise, and the shell quoting of dry-run commands.
#include "cli/progress_report.h"
#include "core/common/shell_quote.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <cstdio>
#include <memory>

namespace {

// The tests drive a ProgressReport whose two output streams are temporary files, then read the
// bytes back. contents returns what a stream has received so far, and screen replays the cursor
// escapes in it, so the assertions compare what a person would see rather than raw control codes.
// File numbers passed to progress, complete and error start at 1 and follow the order of the path
// list. summary comes last and returns the exit status of the program. The quoting tests build no
// report: they hand the quoted text to a real /bin/sh and check what comes back.
struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// The flush pushes out what still sits in the stream's buffer. Reading runs to end of file, which
// leaves the position at the end, so a report can go on writing afterwards and a later call again
// returns everything from the start.
QByteArray contents(FILE* file) {
    std::fflush(file);
    std::rewind(file);
    QByteArray bytes;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        bytes.append(buffer, qsizetype(n));
    return bytes;
}

// What a terminal shows after these bytes: "ESC[1A ESC[2K" moves up one line and clears it,
// which (always used at the end of the written lines here) takes the last line away.
QStringList screen(const QByteArray& bytes) {
    QStringList lines;
    const QByteArray up_and_clear = "\x1b[1A\x1b[2K";
    QByteArray line;
    // Example: "a\nb\n" followed by the escape pair and "c\n" gives the lines a and c, because the
    // pair removed b.
    for (qsizetype i = 0; i < bytes.size();) {
        if (bytes.mid(i, up_and_clear.size()) == up_and_clear) {
            if (!lines.isEmpty())
                lines.removeLast();
            i += up_and_clear.size();
        } else if (bytes.at(i) == '\n') {
            // Decoding waits for the whole line, since a UTF-8 character spans several bytes and
            // the loop advances one byte at a time.
            lines << QString::fromUtf8(line);
            line.clear();
            ++i;
        } else {
            line += bytes.at(i++);
        }
    }
    // Text after the last newline is not returned, so a line counts only once it is finished.
    return lines;
}

} // namespace

class TestCliReport : public QObject {
    Q_OBJECT

private slots:
    void terminal_keeps_one_line_per_running_file() {
        File err(std::tmpfile());
        File out(std::tmpfile());
        QVERIFY(err && out);
        ProgressReport report(ProgressReport::Style::Terminal, false,
                              {"/v/a.mp4", "/v/b.mp4", "/v/c.mp4"}, out.get(), err.get());
        report.progress(1, 0, "等待转换 1/3...");
        report.progress(2, 0, "等待转换 2/3...");
        report.progress(1, 50, "转换中... 50%");
        // Two updates for file 1 must leave one line for it, hence two lines and not three.
        const QStringList running = screen(contents(err.get()));
        QCOMPARE(running.size(), 2);
        // Time left follows the pace so far: a clock reading once there is one.
        QVERIFY2(QRegularExpression("^\\[1/3\\] a\\.mp4   50%  剩余 \\d+:\\d\\d$")
                     .match(running[0])
                     .hasMatch(),
                 qPrintable(running[0]));
        // At 0% there is no pace to extrapolate from, so the time stays a placeholder.
        QCOMPARE(running[1], QStringLiteral("[2/3] b.mp4    0%  剩余 --:--"));

        report.complete(1, "/v/a_converted.mp4", "转换成功 (1 KB)");
        report.progress(3, 5, "准备转换...");
        report.error(2, "输入文件不存在");
        // Finished files move above the running block in the order they ended, while file 3 stays
        // at the bottom.
        QCOMPARE(screen(contents(err.get())),
                 (QStringList{"[1/3] a.mp4 完成 -> /v/a_converted.mp4 转换成功 (1 KB)",
                              "[2/3] b.mp4 失败: 输入文件不存在 (/v/b.mp4)",
                              "[3/3] c.mp4    5%  剩余 --:--"}));

        report.complete(3, "/v/c_converted.mp4", "转换成功 (1 KB)");
        QCOMPARE(report.summary(false), 1);
        const QStringList last = screen(contents(err.get()));
        // Three finished files plus the summary line make four.
        QCOMPARE(last.size(), 4); // no running line is left behind
        QCOMPARE(last.last(), QStringLiteral("成功 2，失败 1"));
        QVERIFY(contents(out.get()).isEmpty());
    }

    void quiet_shows_failures_only_data() {
        QTest::addColumn<int>("style");
        // The enum travels as an int, which the column type can hold without registration, and is
        // cast back in the test.
        QTest::newRow("terminal") << int(ProgressReport::Style::Terminal);
        QTest::newRow("lines") << int(ProgressReport::Style::Lines);
    }

    void quiet_shows_failures_only() {
        QFETCH(int, style);
        File err(std::tmpfile());
        File out(std::tmpfile());
        ProgressReport report(ProgressReport::Style(style), true, {"/v/a.mp4", "/v/b.mp4"},
                              out.get(), err.get());
        report.progress(1, 50, "转换中... 50%");
        report.complete(1, "/v/a_converted.mp4", "转换成功 (1 KB)");
        report.error(2, "转换已取消");
        // 130 is the shell convention for an end by Ctrl+C, 128 plus signal number 2. The hidden
        // success still counts in the totals.
        QCOMPARE(report.summary(true), 130);
        QCOMPARE(screen(contents(err.get())),
                 (QStringList{"[2/2] b.mp4 失败: 转换已取消 (/v/b.mp4)", "成功 1，失败 1（已中断）"}));
    }

    void exit_status_data() {
        QTest::addColumn<int>("successes");
        QTest::addColumn<int>("failures");
        QTest::addColumn<bool>("interrupted");
        QTest::addColumn<int>("status");
        QTest::newRow("all converted") << 2 << 0 << false << 0;
        QTest::newRow("one failed") << 1 << 1 << false << 1;
        QTest::newRow("interrupted") << 1 << 0 << true << 130;
        // An interruption outranks failures: 130 and not 1.
        QTest::newRow("interrupted with failures") << 0 << 2 << true << 130;
    }

    void exit_status() {
        QFETCH(int, successes);
        QFETCH(int, failures);
        QFETCH(bool, interrupted);
        QFETCH(int, status);
        File err(std::tmpfile());
        File out(std::tmpfile());
        ProgressReport report(ProgressReport::Style::Json, false, {"/v/a.mp4", "/v/b.mp4"},
                              out.get(), err.get());
        for (int i = 0; i < successes; ++i)
            report.complete(i + 1, "/v/x", "ok");
        // Failures continue the numbering after the successes, so with one of each the error goes
        // to file 2.
        for (int i = 0; i < failures; ++i)
            report.error(successes + i + 1, "bad");
        QCOMPARE(report.summary(interrupted), status);
        QVERIFY(contents(err.get()).isEmpty()); // JSON leaves standard error alone
        QVERIFY(contents(out.get()).endsWith(
            QStringLiteral("\"exit_code\":%1,\"failed\":%2,\"interrupted\":%3,\"succeeded\":%4}\n")
                .arg(status)
                .arg(failures)
                .arg(interrupted ? "true" : "false")
                .arg(successes)
                .toUtf8()));
    }

    void shell_quoting_survives_the_shell_data() {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<bool>("bare"); // needs no quotes
        QTest::newRow("plain") << "-c:v" << true;
        QTest::newRow("path") << "/v/clip_converted.mp4" << true;
        QTest::newRow("filter with brackets") << "[0:v]scale=1280:-1[vout]" << false;
        QTest::newRow("space") << "my clip.mp4" << false;
        QTest::newRow("single quote") << "it's.mp4" << false;
        QTest::newRow("dollar and backquote") << "$HOME `id`.mp4" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("CJK") << QStringLiteral("旅行.mp4") << false;
        QTest::newRow("newline") << "a\nb" << false;
        QTest::newRow("tilde first") << "~x" << false;
    }

    void shell_quoting_survives_the_shell() {
        QFETCH(QString, argument);
        QFETCH(bool, bare);
        // Checked in both directions: a bare argument must come back unchanged, and one that needs
        // quotes must not.
        QCOMPARE(shell_quote(argument) == argument, bare);
        QProcess shell;
        // The word sh becomes $0 and the quoted command $1. eval parses that command as if it had
        // been typed, and set makes its words the new parameters, so $1 is then the argument under
        // test. printf adds no newline, which would spoil the comparison.
        shell.start("/bin/sh", {"-c", "eval \"set -- $1\"; printf '%s' \"$1\"", "sh",
                                shell_command({argument, "next"})});
        QVERIFY(shell.waitForFinished(10000));
        QCOMPARE(QString::fromUtf8(shell.readAllStandardOutput()), argument);
    }
};

QTEST_GUILESS_MAIN(TestCliReport)
#include "tst_cli_report.moc"
