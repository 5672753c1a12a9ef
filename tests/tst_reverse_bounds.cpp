// A header can claim any length, rate or picture size. Reversing in stretches plans from what
// can be checked: the plan never has more stretches than the file's size allows or than a
// fixed bound, never reaches past the content's measured end, and stays small and quick to
// make whatever the header says.
#include "core/commands/reverse_bounds.h"
#include "core/commands/segmented_reverse.h"
#include "test_support.h"

#include <QTest>
#include <climits>
#include <cmath>
#include <limits>

// Checks, from invented media facts, the three steps that keep a false header from blowing up a
// reverse plan: a file size becomes a stretch limit, a measured content end shortens the claimed
// duration, and the planner works within both. Qt Test runs a slot once per row of the table its
// _data slot fills, and the metatype declarations let the two structs travel as table columns. The
// tests share no state, so their order does not matter.
Q_DECLARE_METATYPE(MediaFacts)
Q_DECLARE_METATYPE(ReverseStreams)

using test_support::facts_for;

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

} // namespace

class TestReverseBounds : public QObject {
    Q_OBJECT

private slots:
    void stretch_limit_by_file_size_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<qsizetype>("limit");
        // A size of -1 stands for a file that could not be read; the limit of 0 then rules out a
        // plan, as the "no limit" row further down shows.
        QTest::newRow("unreadable") << qint64(-1) << qsizetype(0);
        QTest::newRow("empty") << qint64(0) << qsizetype(0);
        // The limit counts whole kilobytes and rounds down: 2047 / 1024 gives 1, and 61440 / 1024
        // in the next row gives 60.
        QTest::newRow("one stretch's worth") << qint64(2047) << qsizetype(1);
        QTest::newRow("60 KB") << qint64(60 * 1024) << qsizetype(60);
        // At 1024 bytes a stretch this size would allow 2^30 stretches, so the fixed bound decides
        // instead.
        QTest::newRow("1 TB") << (qint64(1) << 40) << MAX_REVERSE_STRETCHES;
    }

    void stretch_limit_by_file_size() {
        QFETCH(qint64, bytes);
        QFETCH(qsizetype, limit);
        QCOMPARE(stretch_limit(bytes), limit);
    }

    // The planned length is the smaller of the two values when the measured end is finite and
    // above zero; otherwise the header's length stays.
    void duration_within_content_data() {
        QTest::addColumn<double>("header");
        QTest::addColumn<double>("content_end");
        QTest::addColumn<double>("planned");
        QTest::newRow("header claims 10^12 s") << 1e12 << 2.0 << 2.0;
        QTest::newRow("header claims 500000 s") << 500000.0 << 2.04 << 2.04;
        QTest::newRow("infinite header") << INF << 3.0 << 3.0;
        // Comparisons with NaN are false, so a plain "header > content_end" test would let this
        // header through; the measured end has to replace it.
        QTest::newRow("header not a number") << std::nan("") << 3.0 << 3.0;
        // A content that runs past the header's end keeps the header's length: the last
        // stretch is open at its end and takes the rest.
        QTest::newRow("content longer than the header") << 10.0 << 12.0 << 10.0;
        QTest::newRow("header exact") << 10.0 << 10.0 << 10.0;
        // Zero means that nothing was measured, not that the content is empty: content_end_seconds
        // also returns 0 for a packet list without usable times.
        QTest::newRow("nothing measured") << 1e12 << 0.0 << 1e12;
        QTest::newRow("content unreadable") << 1e12 << -1.0 << 1e12;
        QTest::newRow("measure not a number") << 1e12 << std::nan("") << 1e12;
        QTest::newRow("measure infinite") << 1e12 << INF << 1e12;
    }

    void duration_within_content() {
        QFETCH(double, header);
        QFETCH(double, content_end);
        QFETCH(double, planned);
        MediaFacts facts = facts_for(header, 64, 48, 10, 8000, 1);
        const MediaFacts checked = facts_within_content(facts, content_end);
        QCOMPARE(checked.duration, planned);
        // Only the length is judged.
        QCOMPARE(checked.width, facts.width);
        QCOMPARE(checked.frame_rate, facts.frame_rate);
        QCOMPARE(checked.sample_rate, facts.sample_rate);
    }

    void absurd_header_data() {
        QTest::addColumn<MediaFacts>("facts");
        QTest::addColumn<ReverseStreams>("streams");
        QTest::addColumn<qint64>("buffer");
        QTest::addColumn<qsizetype>("limit");
        const ReverseStreams both{true, true};
        const qint64 tiny = 64 * 48 * 3 * 2; // two frames of the 64x48 clips a stretch
        // Comes to 60, far fewer stretches than the tiny buffer would ask for, so here the limit
        // has to win over the buffer size.
        const qsizetype small_file = stretch_limit(60 * 1024);
        QTest::newRow("10^12 s") << facts_for(1e12, 64, 48, 10, 8000, 1) << both << tiny
                                 << MAX_REVERSE_STRETCHES;
        QTest::newRow("10^12 s, 60 KB file") << facts_for(1e12, 64, 48, 10, 8000, 1) << both
                                             << tiny << small_file;
        // In microseconds this length is far beyond qint64, so it must be cut down before any
        // conversion to an integer.
        QTest::newRow("10^300 s") << facts_for(1e300, 1920, 1080, 30, 48000, 2) << both
                                  << DEFAULT_REVERSE_BUFFER_BYTES << MAX_REVERSE_STRETCHES;
        // Multiplying this by a frame rate or by 1e6 overflows to infinity, even in double.
        QTest::newRow("largest double") << facts_for(std::numeric_limits<double>::max(), 64, 48,
                                                     10, 8000, 1)
                                        << both << tiny << MAX_REVERSE_STRETCHES;
        // A buffer of one byte is smaller than a single frame, so the budget alone would push
        // towards the shortest possible stretches.
        QTest::newRow("10^12 s, 1000 fps") << facts_for(1e12, 64, 48, 1000, 0, 0)
                                           << ReverseStreams{true, false} << qint64(1)
                                           << MAX_REVERSE_STRETCHES;
        // A frame here lasts 0.001 us, so boundaries placed a few frames apart would round to the
        // same microsecond and fail the rising check in absurd_header.
        QTest::newRow("10^12 s, frame rate 10^9") << facts_for(1e12, 64, 48, 1e9, 0, 0)
                                                  << ReverseStreams{true, false} << tiny
                                                  << MAX_REVERSE_STRETCHES;
        QTest::newRow("10^12 s, largest picture")
            << facts_for(1e12, LARGEST_PICTURE_SIDE, LARGEST_PICTURE_SIDE, 60, 0, 0)
            << ReverseStreams{true, false} << DEFAULT_REVERSE_BUFFER_BYTES << MAX_REVERSE_STRETCHES;
        // INT_MAX * INT_MAX overflows int, and times 60 it overflows 64 bits too, so the data rate
        // cannot be worked out in integers.
        QTest::newRow("10^12 s, INT_MAX picture")
            << facts_for(1e12, INT_MAX, INT_MAX, 60, INT_MAX, INT_MAX) << both
            << DEFAULT_REVERSE_BUFFER_BYTES << MAX_REVERSE_STRETCHES;
        QTest::newRow("10^12 s, audio only, huge rate")
            << facts_for(1e12, 0, 0, 0, INT_MAX, INT_MAX) << ReverseStreams{false, true}
            << qint64(1) << MAX_REVERSE_STRETCHES;
        MediaFacts unknown = facts_for(1e12, 0, 0, 0, 0, 0);
        // The flags mark both streams as present although their sizes and rates are 0, which makes
        // the planner cope with zeros instead of skipping the streams.
        unknown.has_video = unknown.has_audio = true;
        QTest::newRow("10^12 s, unknown rate and size") << unknown << both << qint64(1)
                                                        << small_file;
        // Sits exactly on the longest plannable length, the edge that the boundary check in
        // absurd_header compares against.
        QTest::newRow("longest plannable, default buffer")
            << facts_for(MAX_PLANNED_SECONDS, 3840, 2160, 120, 192000, 8) << both
            << DEFAULT_REVERSE_BUFFER_BYTES << MAX_REVERSE_STRETCHES;
    }

    // Bounded and well formed whatever the header claims: no more stretches than the limit,
    // each following the last without gap, boundaries rising and inside the plannable span.
    void absurd_header() {
        QFETCH(MediaFacts, facts);
        QFETCH(ReverseStreams, streams);
        QFETCH(qint64, buffer);
        QFETCH(qsizetype, limit);

        const QList<ReverseSegment> segments =
            plan_reverse_segments(facts, streams, buffer, limit);
        // Fewer than two stretches would mean falling back to the single filter, which has to hold
        // the whole input in memory.
        QVERIFY2(segments.size() >= 2, "a long claim is still reversed in stretches");
        QVERIFY2(segments.size() <= limit, qPrintable(QString::number(segments.size())));
        // -1 marks an open side: the first stretch has no start bound and the last no end bound,
        // so nothing at either edge is cut off.
        QCOMPARE(segments.first().start_us, qint64(-1));
        QCOMPARE(segments.last().end_us, qint64(-1));
        // Starting from 0 also requires the first boundary to lie after the input's beginning, so
        // the first stretch cannot be empty.
        qint64 previous = 0;
        for (qsizetype i = 0; i < segments.size(); ++i) {
            if (i > 0)
                QCOMPARE(segments.at(i).start_us, segments.at(i - 1).end_us);
            const qint64 end = segments.at(i).end_us;
            // An open end is not a boundary, so it takes no part in the rising and range checks.
            if (end < 0)
                continue;
            QVERIFY2(end > previous, qPrintable(QStringLiteral("boundary %1: %2").arg(i).arg(end)));
            QVERIFY(double(end) <= MAX_PLANNED_SECONDS * 1e6);
            previous = end;
        }
    }

    // Claims that say nothing usable keep the single-filter command; a limit below two
    // stretches (a tiny file) does too.
    void nothing_to_plan_data() {
        QTest::addColumn<MediaFacts>("facts");
        QTest::addColumn<qsizetype>("limit");
        QTest::newRow("infinite") << facts_for(INF, 64, 48, 10, 8000, 1) << MAX_REVERSE_STRETCHES;
        QTest::newRow("minus infinite")
            << facts_for(-INF, 64, 48, 10, 8000, 1) << MAX_REVERSE_STRETCHES;
        QTest::newRow("not a number")
            << facts_for(std::nan(""), 64, 48, 10, 8000, 1) << MAX_REVERSE_STRETCHES;
        QTest::newRow("negative") << facts_for(-1e12, 64, 48, 10, 8000, 1) << MAX_REVERSE_STRETCHES;
        // Positive, so a mere "duration > 0" test accepts it, yet far below one microsecond;
        // dividing by it can overflow to infinity.
        QTest::newRow("denormal") << facts_for(1e-310, 64, 48, 10, 8000, 1) << MAX_REVERSE_STRETCHES;
        // 1024 bytes allow one stretch, and a plan needs at least two.
        QTest::newRow("10^12 s in a 1 KB file") << facts_for(1e12, 64, 48, 10, 8000, 1)
                                                << stretch_limit(1024);
        QTest::newRow("no limit") << facts_for(1e12, 64, 48, 10, 8000, 1) << qsizetype(0);
    }

    void nothing_to_plan() {
        QFETCH(MediaFacts, facts);
        QFETCH(qsizetype, limit);
        // With a one-byte buffer no clip passes as small enough for a single stretch, so an empty
        // plan comes from the duration or the limit.
        QVERIFY(plan_reverse_segments(facts, {true, true}, 1, limit).isEmpty());
    }
};

// Runs without a GUI application, so no display is needed; the moc include below is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestReverseBounds)
#include "tst_reverse_bounds.moc"
