// The batch controller without a window: a real batch on the list model, reported through
// its signals only.
#include "test_support.h"
#include "ui/batch_controller.h"
#include "ui/file_list_model.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Upper bound for a whole batch of real ffmpeg runs. The wait that uses it returns as soon as the
// batch is idle, so a large value costs time only on failure.
constexpr int BATCH_TIMEOUT_MS = 60000;

// Handed to init_engine as a function, not as an engine: each call builds a fresh one and gives
// its ownership to the caller.
std::unique_ptr<ConverterEngine> real_engine() {
    return std::make_unique<ConverterEngine>(test_support::ffmpeg(), test_support::ffprobe());
}

} // namespace

class TestBatchController : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void a_batch_reports_through_signals();
    void removing_every_pending_row_ends_the_batch();
};

// A skip here skips every test of the class, since both convert with the real tools.
void TestBatchController::initTestCase() {
    if (test_support::ffmpeg().isEmpty() || test_support::ffprobe().isEmpty())
        QSKIP("ffmpeg and ffprobe are needed");
}

void TestBatchController::a_batch_reports_through_signals() {
    QTemporaryDir dir;
    const QString good = dir.filePath("good.mkv");
    const QString bad = dir.filePath("bad.mp4");
    QVERIFY(test_support::make_clip(good));
    QFile broken(bad);
    QVERIFY(broken.open(QIODevice::WriteOnly));
    // Filler with no container header, so ffmpeg cannot open it and this row has to fail. The
    // length matches the size given to the model below.
    broken.write(QByteArray(4096, 'x'));
    broken.close();

    FileListModel files;
    files.append({{good, QFileInfo(good).size()}, {bad, 4096}});
    qint64 now = 0;
    // A clock that moves on by 100 at each reading, so elapsed time is never zero and does not
    // hang on the machine's speed. It captures now by reference, so now must be declared before
    // the controller.
    BatchController batch(files, [&now] { return now += 100; });
    // Attached before init_engine, because both messages are expected as soon as that call
    // returns.
    QSignalSpy messages(&batch, &BatchController::message);
    batch.init_engine(real_engine, false);
    QVERIFY(batch.engine_ready());
    QCOMPARE(messages.size(), 2); // the engine is ready; whether it found its tools
    QCOMPARE(messages[0][1].toString(), QStringLiteral("转换引擎初始化完成"));
    QCOMPARE(messages[1][1].toString(), QStringLiteral("FFmpeg可用: 是"));

    QSignalSpy running(&batch, &BatchController::running_changed);
    QSignalSpy overall(&batch, &BatchController::overall_changed);
    QSignalSpy finished(&batch, &BatchController::finished);
    // The test does this wiring itself: each change of rows asks for a new overall figure, which
    // the overall spy then records.
    connect(&batch, &BatchController::rows_changed, &batch, &BatchController::update_overall);
    batch.start(test_support::window_task("mp4", [&](ConvertTask& task) {
        task.output_dir = dir.path();
    }));
    QVERIFY(batch.is_running());
    QCOMPARE(running.size(), 1);
    QCOMPARE(running[0][0].toBool(), true);
    QVERIFY(batch.row_is_pending(0));
    QVERIFY(batch.row_is_pending(1));
    QCOMPARE(messages.last()[1].toString(), QStringLiteral("开始转换 2 个文件..."));

    // The wait keeps the event loop turning, so events queued from other threads can arrive
    // meanwhile.
    QTRY_VERIFY_WITH_TIMEOUT(!batch.is_running(), BATCH_TIMEOUT_MS);
    QCOMPARE(files.status(0), FileListModel::Status::Done);
    QCOMPARE(files.output(0), dir.filePath("good_converted.mp4"));
    QVERIFY(QFileInfo(files.output(0)).size() > 0);
    QCOMPARE(files.status(1), FileListModel::Status::Failed);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished[0][0].toInt(), 1);
    QCOMPARE(finished[0][1].toInt(), 1);
    QCOMPARE(running.last()[0].toBool(), false);
    QCOMPARE(messages.last()[1].toString(), QStringLiteral("转换任务已完成"));
    // The overall figure went up to the end and was cleared once idle.
    QVERIFY(overall.size() >= 2);
    QCOMPARE(overall.last()[0].toInt(), -1);
    // Starts at the idle value, so a run that only ever cleared the figure fails the check below.
    // One finished file of two comes to 50.
    int highest = -1;
    for (const QList<QVariant>& shown : overall)
        highest = std::max(highest, shown[0].toInt());
    QVERIFY(highest >= 50);
    QVERIFY(!batch.row_is_pending(0));
    // Idle does not yet mean the handle has ended. Waiting here keeps the temporary directory in
    // place until it has.
    QTRY_VERIFY_WITH_TIMEOUT(batch.handle()->ended(), 5000);
}

void TestBatchController::removing_every_pending_row_ends_the_batch() {
    QTemporaryDir dir;
    const QString clip = dir.filePath("long.mkv");
    test_support::ClipOptions options;
    options.seconds = 3.0;
    QVERIFY(test_support::make_clip(clip, options));

    FileListModel files;
    files.append({{clip, QFileInfo(clip).size()}});
    BatchController batch(files, [] { return qint64(0); });
    batch.init_engine(real_engine, false);
    QSignalSpy finished(&batch, &BatchController::finished);
    batch.start(test_support::window_task("mp4", [&](ConvertTask& task) {
        task.output_dir = dir.path();
    }));
    QVERIFY(batch.is_running());
    // Called before control returns to the event loop, so no queued result can settle the row
    // first.
    batch.remove_rows({0});
    // Idle at once, the batch counted as ended with nothing done.
    QVERIFY(!batch.is_running());
    QCOMPARE(files.rowCount(), 0);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished[0][0].toInt(), 0);
    QCOMPARE(finished[0][1].toInt(), 0);
    // The batch is already idle, but its background work may still be stopping; it must end before
    // the directory is deleted.
    QTRY_VERIFY_WITH_TIMEOUT(batch.handle()->ended(), 10000);
}

QTEST_MAIN(TestBatchController)
#include "tst_ui_batch_controller.moc"
