// Times as typed, ranges, their refusals and encoder options, and the reverse plan over a
// range: all pure.

#include "core/commands/range_cut.h"
#include "core/commands/segmented_reverse.h"
#include "core/task/trim_range.h"
#include "test_support.h"

#include <QTest>

// Checks the functions that turn typed times into a range, and a range into ffmpeg options,
// reverse stretches or a rewritten command line. Qt Test runs each slot that has a matching _data
// function once per row of that table, fetching columns by name and type, so a renamed or retyped
// column must change in both places. In the tables an end of -1 stands for an open range, and the
// slots turn it into an empty optional. Refusals are compared by the start of their text, so a row
// need not hold the whole sentence.
class TestTrimRange : public QObject {
    Q_OBJECT

private slots:
    void parse_time_data();
    void parse_time();
    void time_text_reads_back_data();
    void time_text_reads_back();
    void parse_range_data();
    void parse_range();
    void outside_data();
    void outside();
    void kept_seconds_data();
    void kept_seconds();
    void input_options_data();
    void input_options();
    void reverse_plan_covers_the_range_alone();
    void cut_while_decoding_data();
    void cut_while_decoding();
};

// Rows have three outcomes: a value, nothing typed (no value and no error), or a refusal. In
// refusal rows the seconds column is only a filler that the test never reads.
void TestTrimRange::parse_time_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("seconds"); // -1: empty (nullopt, no error)
    QTest::addColumn<QString>("error");  // the start of the reason; "" when read

    QTest::newRow("empty") << "" << -1.0 << "";
    QTest::newRow("blank") << "   " << -1.0 << "";
    QTest::newRow("whole seconds") << "12" << 12.0 << "";
    QTest::newRow("decimal seconds") << "12.5" << 12.5 << "";
    QTest::newRow("leading point") << ".25" << 0.25 << "";
    QTest::newRow("trailing point") << "3." << 3.0 << "";
    QTest::newRow("zero") << "0" << 0.0 << "";
    QTest::newRow("spaces around") << " 7.5 " << 7.5 << "";
    QTest::newRow("minutes and seconds") << "01:02" << 62.0 << "";
    QTest::newRow("minutes, seconds, milliseconds") << "01:02.500" << 62.5 << "";
    QTest::newRow("one-digit minutes") << "1:02.5" << 62.5 << "";
    QTest::newRow("hours") << "1:00:00" << 3600.0 << "";
    // 1 x 3600 + 2 x 60 + 3.004 = 3723.004.
    QTest::newRow("hours with milliseconds") << "01:02:03.004" << 3723.004 << "";
    // Minutes are limited to 59 only when hours are given: "90:00" reads as 5400 s, while
    // "1:60:00" below is refused.
    QTest::newRow("many minutes without hours") << "90:00" << 5400.0 << "";
    // Times are kept to the millisecond, so the 0.49 ms beyond 1 s is rounded away.
    QTest::newRow("beyond milliseconds rounds") << "1.00049" << 1.0 << "";
    QTest::newRow("negative") << "-5" << 0.0 << "时间不能为负数";
    // The first part equals zero as a number, so the minus sign has to be noticed in the text and
    // not in the value.
    QTest::newRow("negative clock") << "-0:05" << 0.0 << "时间不能为负数";
    QTest::newRow("letters") << "abc" << 0.0 << "无法识别的时间";
    QTest::newRow("unit") << "12s" << 0.0 << "无法识别的时间";
    QTest::newRow("decimal comma") << "12,5" << 0.0 << "无法识别的时间";
    // A general number parser would accept this as 1000, so the accepted form has to be narrower
    // than what converts to a double.
    QTest::newRow("exponent") << "1e3" << 0.0 << "无法识别的时间";
    QTest::newRow("too many parts") << "1:2:3:4" << 0.0 << "无法识别的时间";
    QTest::newRow("empty part") << "1::30" << 0.0 << "无法识别的时间";
    QTest::newRow("seconds of 60") << "01:60" << 0.0 << "秒数必须小于 60";
    QTest::newRow("seconds past 60") << "1:00:75.5" << 0.0 << "秒数必须小于 60";
    QTest::newRow("minutes of 60 with hours") << "1:60:00" << 0.0 << "分钟数必须小于 60";
    // 100 hours are 360000 s, so this is one second over.
    QTest::newRow("over 100 hours") << "360001" << 0.0 << "时间过长";
    // Four hundred nines are beyond the range of a double. The answer must still be that the time
    // is too long, not that it is unrecognised.
    QTest::newRow("huge") << QString(400, QLatin1Char('9')) << 0.0 << "时间过长";
}

void TestTrimRange::parse_time() {
    QFETCH(QString, text);
    QFETCH(double, seconds);
    QFETCH(QString, error);
    // Starts non-empty so that the check after a successful read proves parse_time clears the
    // reason itself.
    QString why = QStringLiteral("not cleared");
    const std::optional<double> value = trim::parse_time(text, &why);
    if (!error.isEmpty()) {
        QVERIFY(!value);
        QVERIFY2(why.startsWith(error), qPrintable(why));
        // Only the first 20 characters are looked for, which leaves the message free to shorten a
        // long entry such as the 400 digits.
        QVERIFY2(why.contains(text.trimmed().left(20)), qPrintable(why)); // names what was typed
        return;
    }
    QVERIFY2(why.isEmpty(), qPrintable(why));
    // The negative marker means empty input: no value, and by the check above no reason either.
    if (seconds < 0) {
        QVERIFY(!value);
        return;
    }
    QVERIFY(value);
    QCOMPARE(*value, seconds);
}

// The expected texts pad minutes and seconds to two digits, show hours only when there are some
// and without padding, and drop trailing zeros of the fraction: 3723.25 is 3600 + 2 x 60 + 3.25,
// hence "1:02:03.25".
void TestTrimRange::time_text_reads_back_data() {
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0.0 << "00:00";
    QTest::newRow("fraction") << 12.5 << "00:12.5";
    QTest::newRow("milliseconds") << 61.004 << "01:01.004";
    QTest::newRow("minutes") << 599.0 << "09:59";
    QTest::newRow("hours") << 3723.25 << "1:02:03.25";
}

void TestTrimRange::time_text_reads_back() {
    QFETCH(double, seconds);
    QFETCH(QString, text);
    QCOMPARE(trim::time_text(seconds), text);
    QString why;
    // A failed read becomes -1, which matches no row, so the comparison fails cleanly instead of
    // dereferencing an empty optional.
    QCOMPARE(trim::parse_time(text, &why).value_or(-1.0), seconds);
}

void TestTrimRange::parse_range_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to"); // -1: open
    QTest::addColumn<QString>("error");

    QTest::newRow("both empty: whole file") << "" << "" << 0.0 << -1.0 << "";
    QTest::newRow("start only") << "10" << "" << 10.0 << -1.0 << "";
    QTest::newRow("end only") << "" << "00:20" << 0.0 << 20.0 << "";
    QTest::newRow("both") << "1:00" << "1:30.5" << 60.0 << 90.5 << "";
    // The reason shows both times in clock form however they were typed: "20" appears as 00:20.
    QTest::newRow("end before start") << "20" << "10" << 0.0 << -1.0 << "结束时间（00:10）必须晚于开始时间（00:20）";
    QTest::newRow("end at start") << "5" << "0:05" << 0.0 << -1.0 << "结束时间（00:05）必须晚于";
    // An empty start counts as 0, so an end of 0 leaves nothing and is refused like any end that
    // is not later.
    QTest::newRow("end zero") << "" << "0" << 0.0 << -1.0 << "结束时间（00:00）必须晚于";
    // When one field cannot be read, the reason is the one parse_time gives for that field.
    QTest::newRow("bad start") << "x" << "10" << 0.0 << -1.0 << "无法识别的时间“x”";
    QTest::newRow("bad end") << "1" << "1:99" << 0.0 << -1.0 << "秒数必须小于 60";
}

void TestTrimRange::parse_range() {
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(QString, error);
    QString why;
    const TrimRange range = trim::parse_range(start, end, &why);
    if (!error.isEmpty()) {
        QVERIFY2(why.startsWith(error), qPrintable(why));
        // A refused entry must give back the whole range, so no half-read start or end reaches a
        // caller.
        QVERIFY(range.whole());
        return;
    }
    QVERIFY2(why.isEmpty(), qPrintable(why));
    QCOMPARE(range.start, from);
    // Whether an end exists is settled before its value is compared, as reading an empty optional
    // is undefined.
    QCOMPARE(range.end.has_value(), to >= 0);
    if (to >= 0)
        QCOMPARE(*range.end, to);
    // What parse_range accepts must also pass the separate check on a finished range, so the two
    // cannot drift apart.
    QVERIFY(trim::range_refusal(range).isEmpty());
}

// The end_too column decides whether an end past the file's length is refused as well; a start
// outside the file is refused either way.
void TestTrimRange::outside_data() {
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("end"); // -1: open
    QTest::addColumn<double>("length");
    QTest::addColumn<bool>("end_too");
    QTest::addColumn<QString>("error");

    QTest::newRow("inside") << 1.0 << 2.0 << 3.0 << true << "";
    QTest::newRow("to the very end") << 1.0 << 3.0 << 3.0 << true << "";
    // The end is 0.0006 s past the real length and must still pass, so the comparison needs some
    // slack.
    QTest::newRow("end typed from the rounded length") << 1.0 << 3.001 << 3.0004 << true << "";
    // A start equal to the length is already outside, since nothing would be left to keep.
    QTest::newRow("start at the end") << 3.0 << -1.0 << 3.0 << false << "剪辑的开始时间 00:03 不在文件内：文件只有 00:03";
    QTest::newRow("start past the end") << 4.0 << 5.0 << 3.0 << false << "剪辑的开始时间 00:04 不在文件内";
    // Same numbers as the next row; only the flag differs, and with it the verdict.
    QTest::newRow("end past the end, batch") << 1.0 << 5.0 << 3.0 << false << "";
    QTest::newRow("end past the end, dialog") << 1.0 << 5.0 << 3.0 << true << "剪辑的结束时间 00:05 超出了文件的长度 00:03";
    // A length of 0 means unknown, so there is nothing to hold the start of 100 s against.
    QTest::newRow("length unknown") << 100.0 << -1.0 << 0.0 << true << "";
}

void TestTrimRange::outside() {
    QFETCH(double, start);
    QFETCH(double, end);
    QFETCH(double, length);
    QFETCH(bool, end_too);
    QFETCH(QString, error);
    TrimRange range{start, end >= 0 ? std::optional<double>(end) : std::nullopt};
    const QString why = trim::outside_refusal(range, length, end_too);
    if (error.isEmpty())
        QVERIFY2(why.isEmpty(), qPrintable(why));
    else
        QVERIFY2(why.startsWith(error), qPrintable(why));
}

// The kept time runs from the start to the end or the file's length, whichever comes first: 50 to
// 90 in a 60 s file keeps 60 - 50 = 10 s.
void TestTrimRange::kept_seconds_data() {
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("end");
    QTest::addColumn<double>("length");
    QTest::addColumn<double>("kept");
    QTest::newRow("whole") << 0.0 << -1.0 << 60.0 << 60.0;
    QTest::newRow("middle") << 25.0 << 35.0 << 60.0 << 10.0;
    QTest::newRow("to the end") << 50.0 << -1.0 << 60.0 << 10.0;
    QTest::newRow("end past the length") << 50.0 << 90.0 << 60.0 << 10.0;
    QTest::newRow("length unknown, end known") << 5.0 << 8.0 << 0.0 << 3.0;
    // With neither an end nor a length the answer is 0, which here means unknown and not an empty
    // result.
    QTest::newRow("length unknown, open") << 5.0 << -1.0 << 0.0 << 0.0;
    // 60 - 70 would be negative; the result stops at 0.
    QTest::newRow("start past the length") << 70.0 << -1.0 << 60.0 << 0.0;
}

void TestTrimRange::kept_seconds() {
    QFETCH(double, start);
    QFETCH(double, end);
    QFETCH(double, length);
    QFETCH(double, kept);
    const TrimRange range{start, end >= 0 ? std::optional<double>(end) : std::nullopt};
    QCOMPARE(trim::kept_seconds(range, length), kept);
}

// The -t option takes a duration, not an end time, so 25 to 35.25 gives "-t 10.25". A start of 0
// adds no -ss, and an open end adds no -t.
void TestTrimRange::input_options_data() {
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("end");
    QTest::addColumn<QStringList>("options");
    QTest::newRow("whole") << 0.0 << -1.0 << QStringList{};
    QTest::newRow("start") << 12.5 << -1.0 << QStringList{"-ss", "12.5"};
    QTest::newRow("end") << 0.0 << 20.0 << QStringList{"-t", "20"};
    QTest::newRow("both") << 25.0 << 35.25 << QStringList{"-ss", "25", "-t", "10.25"};
    // In doubles 0.3 - 0.1 comes out slightly below 0.2, so the difference has to be rounded
    // before it is written as text.
    QTest::newRow("milliseconds") << 0.1 << 0.3 << QStringList{"-ss", "0.1", "-t", "0.2"};
}

void TestTrimRange::input_options() {
    QFETCH(double, start);
    QFETCH(double, end);
    QFETCH(QStringList, options);
    const TrimRange range{start, end >= 0 ? std::optional<double>(end) : std::nullopt};
    QCOMPARE(trim::input_options(range), options);
}

void TestTrimRange::reverse_plan_covers_the_range_alone() {
    // 60 s of 640x360 at 25 fps: stretches of a few seconds each.
    const MediaFacts facts = test_support::facts_for(60.0, 640, 360, 25.0, 0, 0);
    const ReverseStreams video{true, false};
    const qint64 buffer = 64LL * 1024 * 1024;
    const TrimRange range{20.0, 30.0};
    const QList<ReverseSegment> plan = plan_reverse_segments_in(facts, range, video, buffer);
    // Must come before first() and last(), which need a non-empty list. It also makes sure the
    // plan really was split, or the loops below would check nothing.
    QVERIFY(plan.size() >= 2);
    // Plan times are whole microseconds of the input's own timeline, so 20 s is 20000000 and not
    // 0.
    QCOMPARE(plan.first().start_us, qint64(20000000));
    QCOMPARE(plan.last().end_us, qint64(30000000));
    // Each stretch begins exactly where the one before it ended, so no frame is lost or doubled.
    // Inner borders lie strictly inside the range, which rules out an empty first or last stretch.
    for (qsizetype i = 1; i < plan.size(); ++i) {
        QCOMPARE(plan.at(i).start_us, plan.at(i - 1).end_us);
        QVERIFY(plan.at(i).start_us > 20000000 && plan.at(i).start_us < 30000000);
    }
    // The same stretches as for a 10 s input, moved by the start.
    MediaFacts ten = facts;
    ten.duration = 10.0;
    const QList<ReverseSegment> alone = plan_reverse_segments(ten, video, buffer);
    // Equal sizes are settled first because the loop uses one index for both lists.
    QCOMPARE(plan.size(), alone.size());
    // Only starts are compared: the plan for a whole input leaves its last end open, while the
    // range's plan ends at 30 s.
    for (qsizetype i = 1; i < plan.size(); ++i)
        QCOMPARE(plan.at(i).start_us, alone.at(i).start_us + 20000000);

    // Open at the end: the last stretch stays open, as for the whole input.
    const QList<ReverseSegment> open = plan_reverse_segments_in(facts, {50.0, {}}, video, buffer);
    QVERIFY(open.size() >= 2);
    QCOMPARE(open.first().start_us, qint64(50000000));
    // An end of -1 marks a stretch that runs to the end of the input.
    QCOMPARE(open.last().end_us, qint64(-1));
    // A range that fits in one stretch needs none.
    QVERIFY(plan_reverse_segments_in(facts, {20.0, 20.5}, video, buffer).isEmpty());
    // No range: the plain plan.
    QCOMPARE(plan_reverse_segments_in(facts, {}, video, buffer),
             plan_reverse_segments(facts, video, buffer));
    // An input of unknown length may not seek: its range is reversed in one run.
    MediaFacts unknown = facts;
    // A duration of 0 stands for an unknown length, and an empty plan tells the caller not to
    // split.
    unknown.duration = 0.0;
    QVERIFY(plan_reverse_segments_in(unknown, range, video, buffer).isEmpty());
}

void TestTrimRange::cut_while_decoding_data() {
    QTest::addColumn<QStringList>("command"); // with the range's seek options before -i
    QTest::addColumn<QStringList>("expected");
    // The range is 1 to 2.5 s, so the duration given to -t is 1.5.
    const QStringList seek = {"ffmpeg", "-y", "-ss", "1", "-t", "1.5", "-i", "/in.h264"};
    // The trim filters take the end as a time, 2.5, where -t takes the length, 1.5. They leave
    // timestamps as they were, so setpts moves the first kept frame back to zero.
    const QString video = QStringLiteral("trim=start=1:end=2.5,setpts=PTS-STARTPTS");
    const QString audio = QStringLiteral("atrim=start=1:end=2.5,asetpts=PTS-STARTPTS");
    // Placed after the input, just before the output path, -ss and -t make ffmpeg decode from the
    // beginning and discard what lies outside the range.
    QTest::newRow("no filter: output options")
        << seek + QStringList{"-c:v", "libx264", "-c:a", "aac", "/out.mp4"}
        << QStringList{"ffmpeg", "-y", "-i", "/in.h264", "-c:v", "libx264", "-c:a", "aac",
                       "-ss", "1", "-t", "1.5", "/out.mp4"};
    // The range goes ahead of the existing picture filter. The command had no audio filter, so an
    // -af is added; otherwise the sound would keep its full length beside a shortened picture.
    QTest::newRow("a picture filter: trims on both streams")
        << seek + QStringList{"-vf", "scale=640:-2", "-c:v", "libx264", "-c:a", "aac", "/out.mp4"}
        << QStringList{"ffmpeg", "-y", "-i", "/in.h264", "-vf", video + ",scale=640:-2", "-c:v",
                       "libx264", "-c:a", "aac", "-af", audio, "/out.mp4"};
    // The trim must be first in each chain: after "reverse" it would keep the wrong part, and
    // after "setpts=0.5*PTS" its times would meet halved timestamps. The second audio track,
    // [0:a:1], is cut as well.
    QTest::newRow("a graph: each chain from the input starts with the range")
        << seek + QStringList{"-filter_complex",
                              "[0:v]setpts=0.5*PTS,reverse[vout];[0:a]areverse,atempo=2.0[aout];"
                              "[0:a:1]anull[aout1]",
                              "-map", "[vout]", "-map", "[aout]", "/out.mp4"}
        << QStringList{"ffmpeg", "-y", "-i", "/in.h264", "-filter_complex",
                       "[0:v]" + video + ",setpts=0.5*PTS,reverse[vout];[0:a]" + audio +
                           ",areverse,atempo=2.0[aout];[0:a:1]" + audio + ",anull[aout1]",
                       "-map", "[vout]", "-map", "[aout]", "/out.mp4"};
    // A copied stream is never decoded and so cannot pass through a filter. One such stream sends
    // the whole command to output options, which cut all streams alike, even though the picture
    // has a filter.
    QTest::newRow("a copied stream: output options")
        << seek + QStringList{"-vf", "scale=640:-2", "-c:v", "libx264", "-c:a", "copy", "/out.mkv"}
        << QStringList{"ffmpeg", "-y", "-i", "/in.h264", "-vf", "scale=640:-2", "-c:v",
                       "libx264", "-c:a", "copy", "-ss", "1", "-t", "1.5", "/out.mkv"};
    // The picture and sound trims would leave the subtitles uncut, so here too the range becomes
    // output options.
    QTest::newRow("kept subtitles: output options")
        << seek + QStringList{"-vf", "scale=640:-2", "-map", "0:V:0?", "-map", "0:a?", "-map",
                              "0:s:0", "-c:v", "libx264", "-c:s:0", "srt", "/out.mkv"}
        << QStringList{"ffmpeg", "-y", "-i", "/in.h264", "-vf", "scale=640:-2", "-map", "0:V:0?",
                       "-map", "0:a?", "-map", "0:s:0", "-c:v", "libx264", "-c:s:0", "srt",
                       "-ss", "1", "-t", "1.5", "/out.mkv"};
    // The range joins the existing -af ahead of loudnorm instead of adding a second -af. With -vn
    // there is no picture to trim, so no -vf appears.
    QTest::newRow("the loudness measurement hears the range alone")
        << QStringList{"ffmpeg", "-hide_banner", "-nostdin", "-ss", "1", "-t", "1.5", "-i",
                       "/in.mkv", "-vn", "-sn", "-af", "loudnorm=I=-16:print_format=json", "-f",
                       "null", "-"}
        << QStringList{"ffmpeg", "-hide_banner", "-nostdin", "-i", "/in.mkv", "-vn", "-sn",
                       "-af", audio + ",loudnorm=I=-16:print_format=json", "-f", "null", "-"};
}

// A range on an input of unknown length is cut while decoding, never by a seek before it.
void TestTrimRange::cut_while_decoding() {
    QFETCH(QStringList, command);
    QFETCH(QStringList, expected);
    const TrimRange range{1.0, 2.5};
    // The range is passed beside the command because the filters need its end time, while the
    // command holds only the duration.
    QCOMPARE(range_cut::cut(command, range), expected);
    MediaFacts facts = test_support::facts_for(0.0, 640, 360, 25.0, 0, 0);
    QVERIFY(range_cut::while_decoding(range, facts));
    // Without a range there is nothing to cut, even when the length is unknown.
    QVERIFY(!range_cut::while_decoding({}, facts));
    // Once the length is known, the same range goes back to seeking before the input.
    facts.duration = 3.0;
    QVERIFY(!range_cut::while_decoding(range, facts));
}

QTEST_GUILESS_MAIN(TestTrimRange)
#include "tst_trim_range.moc"
