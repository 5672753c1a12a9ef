// The time-left estimate from a synthetic progress sequence.
#include "ui/time_estimate.h"

#include <QList>
#include <QTest>

// Feeds a TimeEstimate whole lists of percent and time pairs and checks only the answer after the
// last one. The rows come from sequences_data, where an empty text stands for no estimate, so the
// same column also tells whether remaining_ms may hold a value. Each row gets a fresh estimate,
// and its two lists must be equally long because one index walks both.
class TestTimeEstimate : public QObject {
    Q_OBJECT

private slots:
    void sequences_data();
    void sequences();
};

void TestTimeEstimate::sequences_data() {
    QTest::addColumn<QList<int>>("percents");
    QTest::addColumn<QList<int>>("times_ms");
    QTest::addColumn<QString>("text"); // after the last sample

    QTest::newRow("no sample") << QList<int>{} << QList<int>{} << "";
    QTest::newRow("one sample has no rate") << QList<int>{10} << QList<int>{1000} << "";
    QTest::newRow("no progress yet") << QList<int>{5, 5} << QList<int>{0, 3000} << "";
    QTest::newRow("steady ten percent a second")
        << QList<int>{0, 10, 50} << QList<int>{0, 1000, 5000} << "剩余 0:05";
    // 85 percent took 10 s, so the 10 left need about 1.18 s, shown as 0:02. The last step alone,
    // 80 percent in 1 s, would give 0:01.
    QTest::newRow("rate from the first sample, not the last step")
        << QList<int>{5, 10, 90} << QList<int>{0, 9000, 10000} << "剩余 0:02";
    QTest::newRow("part of a second counts as one") << QList<int>{0, 30} << QList<int>{0, 1000}
                                                     << "剩余 0:03";
    QTest::newRow("minutes") << QList<int>{0, 10} << QList<int>{0, 20000} << "剩余 3:00";
    QTest::newRow("hours") << QList<int>{0, 1} << QList<int>{0, 60000} << "剩余 1:39:00";
    QTest::newRow("done") << QList<int>{0, 100} << QList<int>{0, 3000} << "剩余 0:00";
    // A file converted again starts over: the old rate no longer holds.
    QTest::newRow("going back starts over")
        << QList<int>{0, 50, 10} << QList<int>{0, 5000, 6000} << "";
    // Counting restarts at 10 percent and 6000 ms: ten percent a second with 80 left makes 8 s.
    QTest::newRow("after starting over")
        << QList<int>{0, 50, 10, 20} << QList<int>{0, 5000, 6000, 7000} << "剩余 0:08";
}

void TestTimeEstimate::sequences() {
    QFETCH(QList<int>, percents);
    QFETCH(QList<int>, times_ms);
    QFETCH(QString, text);
    TimeEstimate estimate;
    for (int i = 0; i < percents.size(); ++i)
        estimate.add(percents[i], times_ms[i]);
    QCOMPARE(estimate.text(), text);
    QCOMPARE(estimate.remaining_ms().has_value(), !text.isEmpty());
}

QTEST_GUILESS_MAIN(TestTimeEstimate)
#include "tst_ui_time_estimate.moc"
