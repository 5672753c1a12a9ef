// The incremental reading of the encoder's standard error must give what a scan of the whole
// text gives, however the text is cut into reads.
#include "core/engine/encoder_output.h"

#include <QTest>
#include <functional>

namespace {

// Feeds text in every way that matters for a parser that carries state between reads: at
// once, one byte at a time, and cut in two at every position.
void for_each_chunking(const QByteArray& text,
                       const std::function<void(const QString&, EncoderOutput&)>& check) {
    {
        EncoderOutput output;
        output.append(text);
        output.finish();
        check(QStringLiteral("whole"), output);
    }
    {
        EncoderOutput output;
        for (char c : text)
            output.append(QByteArray(1, c));
        output.finish();
        check(QStringLiteral("byte by byte"), output);
    }
    for (int cut = 1; cut < text.size(); ++cut) {
        EncoderOutput output;
        output.append(text.left(cut));
        output.append(text.mid(cut));
        output.finish();
        check(QStringLiteral("cut at %1").arg(cut), output);
    }
}

} // namespace

class TestEncoderOutput : public QObject {
    Q_OBJECT

private slots:
    void error_lines_data();
    void error_lines();
    void overlong_line_data();
    void overlong_line();
    void newest_time_data();
    void newest_time();
    void stamp_cut_between_reads_is_not_read_short();
    void stamp_outlives_later_text();
};

void TestEncoderOutput::error_lines_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("four kept lines give the first three")
        << QByteArray("ffmpeg version 5.1 Copyright (c) the FFmpeg developers\n"
                      "  built with gcc 12\n"
                      "[in#0] Error opening input: No such file or directory\n"
                      "Invalid argument\n"
                      "Conversion failed!\n"
                      "Cannot allocate memory\n")
        << QStringList{"[in#0] Error opening input: No such file or directory",
                       "Invalid argument", "Conversion failed!"};
    QTest::newRow("version banner with a key word is not an error")
        << QByteArray("ffmpeg version n5 --enable-error-resilience\nreal error\n")
        << QStringList{"real error"};
    QTest::newRow("case folded, trimmed, CRLF")
        << QByteArray("  ERROR: disk full \r\n\tCANNOT write\r\n")
        << QStringList{"ERROR: disk full", "CANNOT write"};
    QTest::newRow("last line without line feed")
        << QByteArray("frame=1\nfatal: encoding failed") << QStringList{"fatal: encoding failed"};
    QTest::newRow("progress records joined by carriage returns are one line")
        << QByteArray("frame=1 time=00:00:01.00\rframe=2 failed\n")
        << QStringList{"frame=1 time=00:00:01.00\rframe=2 failed"};
    QTest::newRow("no key word") << QByteArray("frame= 10 fps=0.0\nall good\n") << QStringList{};
    QTest::newRow("blank lines skipped")
        << QByteArray("\n \n\t\n\nfailed\n\n") << QStringList{"failed"};
    QTest::newRow("non-ASCII text") << QByteArray("无法打开文件: Invalid data\n")
                                    << QStringList{"无法打开文件: Invalid data"};
    // Undecodable bytes are dropped before the search, as when decoding the whole text.
    QTest::newRow("undecodable byte inside a word")
        << QByteArray("err\xff" "or here\n") << QStringList{"error here"};
}

void TestEncoderOutput::error_lines() {
    QFETCH(QByteArray, text);
    QFETCH(QStringList, expected);
    for_each_chunking(text, [&](const QString& how, EncoderOutput& output) {
        QVERIFY2(output.error_lines() == expected,
                 qPrintable(how + QStringLiteral(": ") + output.error_lines().join(" | ")));
    });
}

void TestEncoderOutput::overlong_line_data() {
    QTest::addColumn<qsizetype>("word_at");   // where the word starts, from the line's start
    QTest::addColumn<QByteArray>("word");
    QTest::addColumn<bool>("kept");

    const qsizetype cap = EncoderOutput::MAX_LINE_BYTES;
    QTest::newRow("key word in the head") << qsizetype(10) << QByteArray("error") << true;
    QTest::newRow("key word across the head's end") << cap - 2 << QByteArray("error") << true;
    QTest::newRow("key word far beyond the head") << 3 * cap + 7 << QByteArray("FAILED") << true;
    QTest::newRow("banner across the head's end") << cap - 5 << QByteArray("ffmpeg version error")
                                                  << false;
    QTest::newRow("banner far beyond the head")
        << 3 * cap + 1 << QByteArray("error ffmpeg VERSION") << false;
    QTest::newRow("no key word") << cap << QByteArray("fine") << false;
}

// A damaged input can make the encoder write one endless line: memory stays bounded and the
// key words are still found anywhere in it.
void TestEncoderOutput::overlong_line() {
    QFETCH(qsizetype, word_at);
    QFETCH(QByteArray, word);
    QFETCH(bool, kept);

    QByteArray line(word_at, 'x');
    line += word;
    line += QByteArray(EncoderOutput::MAX_LINE_BYTES, 'y');
    // Reads of an awkward size, so words fall across read boundaries at varying places.
    for (const qsizetype read_size : {qsizetype(4093), qsizetype(65536), qsizetype(7)}) {
        if (read_size == 7 && line.size() > 300000)
            continue; // byte-level cutting is covered by the shorter rows
        EncoderOutput output;
        for (qsizetype at = 0; at < line.size(); at += read_size)
            output.append(line.mid(at, read_size));
        output.append("\nnext line\n");
        output.finish();
        QCOMPARE(output.error_lines().size(), kept ? 1 : 0);
        if (kept) {
            const QString text = output.error_lines().first();
            QVERIFY(text.startsWith(QLatin1String("xxxx")));
            QVERIFY(text.size() <= EncoderOutput::MAX_LINE_BYTES);
        }
    }
}

void TestEncoderOutput::newest_time_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<double>("expected"); // -1: no stamp

    QTest::newRow("last of several")
        << QByteArray("frame=1 time=00:00:01.00 bitrate=1\rframe=2 time=00:00:02.50 bitrate=1\r")
        << 2.5;
    QTest::newRow("hours and minutes") << QByteArray("size=1kB time=01:02:03.5 speed=1x\r")
                                       << 3723.5;
    QTest::newRow("whole seconds") << QByteArray("time=00:00:07 x") << 7.0;
    QTest::newRow("N/A after a stamp")
        << QByteArray("time=00:00:03.00 x\rtime=N/A x\r") << 3.0;
    QTest::newRow("no stamp") << QByteArray("frame=1 fps=0\n") << -1.0;
    QTest::newRow("stamp at the very end of the stream") << QByteArray("a time=00:00:04.25")
                                                         << 4.25;
    // Undecodable bytes after a stamp end it like any other byte, however many follow.
    QTest::newRow("stamp followed by undecodable bytes")
        << QByteArray("time=00:00:06.00") + QByteArray(300, '\xff') << 6.0;
    QTest::newRow("undecodable byte inside a stamp cuts it")
        << QByteArray("time=00:00:02.00 x\rtime=00:\xff" "00:09.00 x\r") << 2.0;
    QTest::newRow("a stamp longer than any real one is noise")
        << QByteArray("time=00:00:03.00 x\rtime=00:00:") + QByteArray(260, '7') + " x" << 3.0;
}

void TestEncoderOutput::newest_time() {
    QFETCH(QByteArray, text);
    QFETCH(double, expected);
    for_each_chunking(text, [&](const QString& how, EncoderOutput& output) {
        const std::optional<double> time = output.newest_time();
        if (expected < 0)
            QVERIFY2(!time, qPrintable(how));
        else
            QVERIFY2(time && qFuzzyCompare(*time, expected),
                     qPrintable(how + QStringLiteral(": %1").arg(time.value_or(-1))));
    });
}

// "time=00:00:1" is the start of "time=00:00:12.00": reading it early would show 1 s.
void TestEncoderOutput::stamp_cut_between_reads_is_not_read_short() {
    EncoderOutput output;
    output.append("time=00:00:05.00 bitrate=1\rtime=00:00:1");
    QCOMPARE(output.newest_time().value_or(-1), 5.0);
    output.append("2.00 bitrate=1\r");
    QCOMPARE(output.newest_time().value_or(-1), 12.0);
}

void TestEncoderOutput::stamp_outlives_later_text() {
    EncoderOutput output;
    output.append("time=00:00:05.00 bitrate=1\r");
    for (int i = 0; i < 100; ++i)
        output.append(QByteArray(10000, 'w') + '\n');
    QCOMPARE(output.newest_time().value_or(-1), 5.0);
}

QTEST_GUILESS_MAIN(TestEncoderOutput)
#include "tst_encoder_output.moc"
