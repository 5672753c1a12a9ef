// Run control: Start and Stop, the engine's events in the table, closing during a batch.
// Real batches use tiny clips; Stop and close use a fake encoder that reports progress and
// then hangs, so there is always something running to stop.
#include "ui_test_fixture.h"
#include "ui/queued_events.h"

#include <QComboBox>
#include <QDirIterator>
#include <QLineEdit>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>
#include <chrono>
#include <thread>

using namespace ui_test;

namespace {

constexpr int BATCH_TIMEOUT_MS = 60000;

// Reports part of the (one-second) input as written, leaves a partial output, then hangs.
// Each clip reports its own share, so every row's percentage tells which file it came from:
// long0 20 %, long1 50 %, long2 80 %.
const QString HANGING_ENCODER = QStringLiteral(R"(
case "$1" in -version) echo "ffmpeg version fake"; exit 0;; esac
prev=""; input=""
for arg in "$@"; do [ "$prev" = "-i" ] && input="$arg"; prev="$arg"; last="$arg"; done
case "$input" in *long0*) t=00:00:00.20;; *long1*) t=00:00:00.50;; *) t=00:00:00.80;; esac
printf partial > "$last"
echo "frame=5 fps=0 q=0.0 size=1kB time=$t bitrate=1.0kbits/s speed=1x" >&2
exec sleep 60
)");
const QStringList RUNNING{"20%", "50%", "80%"};

// Outputs and the encoder's hidden partial files (".<name>_converted.partial.<ext>") alike.
QStringList converted_files(const QString& folder) {
    QStringList names;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.contains("_converted"))
            names << QFileInfo(path).fileName();
    }
    names.sort();
    return names;
}

// A folder with real one-second clips and a hanging fake encoder beside them.
struct HangingSetup {
    QTemporaryDir dir;
    QString encoder;
    QStringList clips;

    bool make(int count) {
        encoder = dir.filePath("fake-ffmpeg");
        if (!test_support::write_script(encoder, HANGING_ENCODER))
            return false;
        for (int i = 0; i < count; ++i) {
            clips << dir.filePath(QStringLiteral("long%1.mp4").arg(i));
            if (!test_support::make_clip(clips.last()))
                return false;
        }
        return true;
    }
    MainWindow::EngineFactory engine() const {
        const QString fake = encoder;
        return [fake] { return std::make_unique<ConverterEngine>(fake, test_support::ffprobe()); };
    }
};

} // namespace

class TestRun : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void start_with_an_empty_list_warns();
    void start_without_the_encoder_data();
    void start_without_the_encoder();
    void start_with_every_row_done_has_nothing_to_do();
    void events_for_rows_that_are_gone();
    void relayed_events_reach_the_table_later_on_the_window_thread();
    void real_batch_of_two_clips();
    void failed_row_is_converted_again_and_done_rows_are_skipped();
    void stop_cancels_the_batch();
    void stop_right_after_start_cancels_its_batch();
    void start_right_after_stop_ignores_the_stopped_batch();
    void rows_removed_during_a_batch_keep_their_events();
    void closing_while_converting_data();
    void closing_while_converting();
    void closing_while_real_encoders_run();
};

void TestRun::initTestCase() {
    if (test_support::ffmpeg().isEmpty() || test_support::ffprobe().isEmpty())
        QSKIP("ffmpeg and ffprobe are needed");
}

void TestRun::start_with_an_empty_list_warns() {
    Harness h;
    h->start_convert();
    QCOMPARE(h.dialogs->shown.size(), 1);
    QCOMPARE(h.dialogs->shown[0].kind, QStringLiteral("warning"));
    QCOMPARE(h.dialogs->shown[0].title, QStringLiteral("提示"));
    QCOMPARE(h.dialogs->shown[0].text, QStringLiteral("请先添加要转换的文件"));
    QVERIFY(!h->batch()->is_running());
    QVERIFY(!h->batch()->handle());
    QCOMPARE(h->settings_panel->btn_start()->text(), QStringLiteral("开始转换"));
}

void TestRun::start_without_the_encoder_data() {
    QTest::addColumn<int>("engine");
    QTest::newRow("encoder missing") << 0;
    QTest::newRow("engine could not be created") << 1;
}

void TestRun::start_without_the_encoder() {
    QFETCH(int, engine);
    const MainWindow::EngineFactory factories[] = {
        missing_engine(),
        []() -> std::unique_ptr<ConverterEngine> { throw std::runtime_error("broken"); }};
    Harness h(factories[engine]);
    QTemporaryDir dir;
    QVERIFY(write_file(dir.filePath("a.mp4")));
    h.add({dir.filePath("a.mp4")});
    h->batch()->show_error(0, "earlier failure");
    const int lines = h.console->lines.size();

    QTest::mouseClick(h->settings_panel->btn_start(), Qt::LeftButton);
    QCOMPARE(h.dialogs->message_boxes(), 1);
    const auto shown = h.dialogs->of_kind("critical");
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].title, QStringLiteral("错误"));
    QCOMPARE(shown[0].text, QStringLiteral("未检测到 FFmpeg！"));
    // Nothing changed: controls, rows, console.
    QVERIFY(!h->batch()->is_running());
    QVERIFY(h->settings_panel->btn_start()->isEnabled());
    QCOMPARE(h->settings_panel->btn_start()->text(), QStringLiteral("开始转换"));
    QVERIFY(!h->settings_panel->btn_stop()->isEnabled());
    QCOMPARE(h.statuses(), QStringList{"失败"});
    QCOMPARE(h.console->lines.size(), lines);
    QVERIFY(!h->batch()->handle());
}

void TestRun::start_with_every_row_done_has_nothing_to_do() {
    Harness h;
    QTemporaryDir dir;
    QVERIFY(write_file(dir.filePath("a.mp4")));
    QVERIFY(write_file(dir.filePath("b.mp4")));
    h.add({dir.filePath("a.mp4"), dir.filePath("b.mp4")});
    h->batch()->show_complete(0, true, dir.filePath("a_converted.mp4"), "");
    h->batch()->show_complete(1, true, dir.filePath("b_converted.mp4"), "");

    // Behind the box the controls stay idle: nothing started, so nothing flips.
    QStringList behind_the_box;
    h.dialogs->while_shown = [&] {
        behind_the_box << h->settings_panel->btn_start()->text()
                       << QString::number(h->settings_panel->btn_start()->isEnabled())
                       << QString::number(h->settings_panel->btn_stop()->isEnabled());
    };
    QSignalSpy running(h->batch(), &BatchController::running_changed);
    h->start_convert();
    QCOMPARE(behind_the_box, (QStringList{"开始转换", "1", "0"}));
    QCOMPARE(running.count(), 0);
    QCOMPARE(h.dialogs->message_boxes(), 1);
    const auto shown = h.dialogs->of_kind("information");
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].title, QStringLiteral("提示"));
    QCOMPARE(shown[0].text, QStringLiteral("没有需要转换的文件"));
    QVERIFY(!h->batch()->is_running());
    QVERIFY(h->settings_panel->btn_start()->isEnabled());
    QCOMPARE(h->settings_panel->btn_start()->text(), QStringLiteral("开始转换"));
    QVERIFY(!h->settings_panel->btn_stop()->isEnabled());
    QVERIFY(!h->batch()->handle());
    QVERIFY(!h.console->messages("INFO").last().startsWith("开始转换"));
}

void TestRun::events_for_rows_that_are_gone() {
    Harness h;
    QTemporaryDir dir;
    QVERIFY(write_file(dir.filePath("a.mp4")));
    h.add({dir.filePath("a.mp4")});
    h.set_status(0, "完成"); // the statistics have not seen this yet
    const int lines = h.console->lines.size();

    h->batch()->show_progress(7, 50, "转换中... 50%");
    QCOMPARE(h.console->lines.size(), lines); // only the statistics are refreshed
    QCOMPARE(h->lbl_stats->text(), QStringLiteral("总计: 1 | 待转换: 0 | 转换中: 0 | 成功: 1 | 失败: 0"));
    h->batch()->show_complete(7, true, dir.filePath("x_converted.mp4"), "");
    QCOMPARE(h.statuses(), QStringList{"完成"});
    QCOMPARE(h.cell(0, 4), QString());
    h->batch()->show_error(-1, "输入文件不存在");
    QCOMPARE(h.console->messages("ERROR"), QStringList{"输入文件不存在"});
    QCOMPARE(h.statuses(), QStringList{"完成"});

    // For a listed row the same events show.
    h->batch()->show_progress(0, 30, "");
    QCOMPARE(h.statuses(), QStringList{"30%"});
    QCOMPARE(h.console->lines.size(), lines + 1); // an empty message is not logged
    h->batch()->show_complete(0, false, QString(), "");
    QCOMPARE(h.statuses(), QStringList{"失败"});
}

void TestRun::relayed_events_reach_the_table_later_on_the_window_thread() {
    Harness h;
    QTemporaryDir dir;
    QVERIFY(write_file(dir.filePath("a.mp4")));
    QVERIFY(write_file(dir.filePath("b.mp4")));
    h.add({dir.filePath("a.mp4"), dir.filePath("b.mp4")});

    // The rows' relays, called from a pool-like thread as a batch's events are.
    const ConversionEvents relays = h->batch()->relays();
    std::thread pool_thread([&relays] {
        relays.on_progress(0, 42, "转换中... 42%");
        relays.on_complete(1, true, "/somewhere/b_converted.mp4", "转换成功");
    });
    pool_thread.join();
    // Queued: nothing has touched the table yet.
    QCOMPARE(h.statuses(), (QStringList{"待转换", "待转换"}));
    QTRY_COMPARE(h.statuses(), (QStringList{"42%", "完成"}));
    QCOMPARE(h.cell(1, 4), QStringLiteral("b_converted.mp4"));
    QCOMPARE(h.console->messages("INFO").last(), QStringLiteral("转换中... 42%"));

    std::thread other([&relays] { relays.on_error(0, "坏了"); });
    other.join();
    QTRY_COMPARE(h.status(0), QStringLiteral("失败"));
    // The line names the row's file.
    QCOMPARE(h.console->messages("ERROR"), QStringList{"a.mp4: 坏了"});
}

void TestRun::real_batch_of_two_clips() {
    Harness h;
    QTemporaryDir dir;
    const QString a = dir.filePath("a.avi");
    const QString b = dir.filePath("b.mkv");
    QVERIFY(test_support::make_clip(a, {1.0, true, "64x48", 10, {"-c:v", "mpeg4"}}));
    QVERIFY(test_support::make_clip(b));
    h.add({a, b});

    h->start_convert();
    QVERIFY(h->batch()->is_running());
    QVERIFY(!h->settings_panel->btn_start()->isEnabled());
    QCOMPARE(h->settings_panel->btn_start()->text(), QStringLiteral("正在转换中，请稍候..."));
    QVERIFY(h->settings_panel->btn_stop()->isEnabled());
    QCOMPARE(h.statuses(), (QStringList{"待转换", "待转换"}));

    QTRY_VERIFY_WITH_TIMEOUT(!h->batch()->is_running(), BATCH_TIMEOUT_MS);
    QCOMPARE(h.statuses(), (QStringList{"完成", "完成"}));
    QCOMPARE(h.cell(0, 4), QStringLiteral("a_converted.mp4"));
    QCOMPARE(h.cell(1, 4), QStringLiteral("b_converted.mp4"));
    QCOMPARE(converted_files(dir.path()), (QStringList{"a_converted.mp4", "b_converted.mp4"}));
    QVERIFY(QFileInfo(dir.filePath("a_converted.mp4")).size() > 0);
    QCOMPARE(h->lbl_stats->text(), QStringLiteral("总计: 2 | 待转换: 0 | 转换中: 0 | 成功: 2 | 失败: 0"));
    QVERIFY(h->settings_panel->btn_start()->isEnabled());
    QCOMPARE(h->settings_panel->btn_start()->text(), QStringLiteral("开始转换"));
    QVERIFY(!h->settings_panel->btn_stop()->isEnabled());

    const QStringList info = h.console->messages("INFO");
    QVERIFY(info.contains("开始转换 2 个文件..."));
    QVERIFY(info.contains("等待转换 1/2..."));
    QVERIFY(info.contains("等待转换 2/2..."));
    QCOMPARE(info.count("准备转换..."), 2);
    QCOMPARE(info.count("转换完成"), 2);
    QCOMPARE(info.last(), QStringLiteral("转换任务已完成"));
    QCOMPARE(info.count("转换任务已完成"), 1);
    QVERIFY(h.console->messages("ERROR").isEmpty());
    QCOMPARE(h.console->malformed, 0);
}

void TestRun::failed_row_is_converted_again_and_done_rows_are_skipped() {
    Harness h;
    QTemporaryDir dir;
    const QString good = dir.filePath("good.mp4");
    const QString bad = dir.filePath("bad.mp4");
    QVERIFY(test_support::make_clip(good));
    QVERIFY(write_file(bad, 4096)); // not a media file
    h.add({good, bad});

    h->start_convert();
    QTRY_VERIFY_WITH_TIMEOUT(!h->batch()->is_running(), BATCH_TIMEOUT_MS);
    QCOMPARE(h.statuses(), (QStringList{"完成", "失败"}));
    QCOMPARE(h.console->messages("ERROR").size(), 1);

    // The bad file is fixed; the next Start takes only that row.
    QVERIFY(QFile::remove(bad));
    QVERIFY(test_support::make_clip(bad));
    h->start_convert();
    QCOMPARE(h.statuses(), (QStringList{"完成", "待转换"}));
    QTRY_VERIFY_WITH_TIMEOUT(!h->batch()->is_running(), BATCH_TIMEOUT_MS);
    QCOMPARE(h.statuses(), (QStringList{"完成", "完成"}));
    QCOMPARE(h.cell(1, 4), QStringLiteral("bad_converted.mp4"));
    QVERIFY(h.console->messages("INFO").contains("开始转换 1 个文件..."));
    // The done row was not converted a second time.
    QCOMPARE(converted_files(dir.path()), (QStringList{"bad_converted.mp4", "good_converted.mp4"}));
}

void TestRun::stop_cancels_the_batch() {
    HangingSetup setup;
    QVERIFY(setup.make(3));
    Harness h(setup.engine());
    h.add(setup.clips);

    h->start_convert();
    QTRY_COMPARE_WITH_TIMEOUT(h.statuses(), RUNNING.mid(0, setup.clips.size()), 20000);
    QCOMPARE(child_processes().size(), 3);

    QTest::mouseClick(h->settings_panel->btn_stop(), Qt::LeftButton);
    // The controls are idle at once and the unfinished rows wait again.
    QVERIFY(!h->batch()->is_running());
    QVERIFY(h->settings_panel->btn_start()->isEnabled());
    QCOMPARE(h->settings_panel->btn_start()->text(), QStringLiteral("开始转换"));
    QVERIFY(!h->settings_panel->btn_stop()->isEnabled());
    QCOMPARE(h.statuses(), (QStringList{"待转换", "待转换", "待转换"}));
    QCOMPARE(h->lbl_stats->text(), QStringLiteral("总计: 3 | 待转换: 3 | 转换中: 0 | 成功: 0 | 失败: 0"));
    QCOMPARE(h.console->messages("INFO").last(), QStringLiteral("正在停止转换..."));

    // The batch ends by itself, soon, leaving no encoder and no partial file.
    QTRY_VERIFY_WITH_TIMEOUT(h->batch()->handle()->ended(), 5000);
    QCOMPARE(child_processes(), QStringList());
    QCOMPARE(converted_files(setup.dir.path()), QStringList());
    // Its cancellation events change nothing.
    QTest::qWait(200);
    QCOMPARE(h.statuses(), (QStringList{"待转换", "待转换", "待转换"}));
    QVERIFY(h.console->messages("ERROR").isEmpty());
    QVERIFY(!h.console->messages("INFO").contains("转换任务已完成"));
}

// Stop pressed right after Start, as the window does it: the batch's handle exists before its
// thread begins the batch, so the batch is cancelled all the same and no encoder starts.
void TestRun::stop_right_after_start_cancels_its_batch() {
    QTemporaryDir dir;
    const QString marker = dir.filePath("encoder_ran");
    const QString encoder = dir.filePath("fake-ffmpeg");
    QVERIFY(test_support::write_script(encoder, "touch '" + marker + "'\nexit 1\n"));
    ConverterEngine engine(encoder, test_support::ffprobe());
    ConverterEngine::TaskList tasks;
    for (int row = 0; row < 2; ++row) {
        ConvertTask task;
        task.file_path = dir.filePath(QStringLiteral("clip%1.mp4").arg(row));
        QVERIFY(write_file(task.file_path));
        tasks.append({row, task});
    }

    QStringList errors;
    QObject receiver;
    ConversionEvents events;
    events.on_error = [&errors](int, const QString& error) { errors << error; };
    const std::unique_ptr<BatchHandle> batch =
        engine.start_batch(tasks, queued_events(&receiver, events));
    batch->cancel(); // Stop
    QVERIFY(batch->wait_for(std::chrono::milliseconds(BATCH_TIMEOUT_MS)));
    QTRY_COMPARE(errors, (QStringList{"转换已取消", "转换已取消"}));
    QVERIFY(!QFile::exists(marker));
}

void TestRun::start_right_after_stop_ignores_the_stopped_batch() {
    HangingSetup setup;
    QVERIFY(setup.make(2));
    Harness h(setup.engine());
    h.add(setup.clips);

    h->start_convert();
    QTRY_COMPARE_WITH_TIMEOUT(h.statuses(), RUNNING.mid(0, setup.clips.size()), 20000);
    h->stop_convert();
    // The stopped batch is still ending: its encoders are being stopped right now.
    h->start_convert();
    QVERIFY(h->batch()->is_running());
    QCOMPARE(h.statuses(), (QStringList{"待转换", "待转换"}));
    QTRY_COMPARE_WITH_TIMEOUT(h.statuses(), RUNNING.mid(0, 2), 20000);
    // The first batch's "转换已取消" never reached the rows or the console.
    QVERIFY(h.console->messages("ERROR").isEmpty());
    QCOMPARE(child_processes().size(), 2);
    QCOMPARE(h.console->messages("INFO").count("开始转换 2 个文件..."), 2);

    h->stop_convert();
    QTRY_VERIFY_WITH_TIMEOUT(h->batch()->handle()->ended(), 5000);
    QCOMPARE(child_processes(), QStringList());
}

void TestRun::rows_removed_during_a_batch_keep_their_events() {
    HangingSetup setup;
    QVERIFY(setup.make(3));
    Harness h(setup.engine());
    h.add(setup.clips);

    h->start_convert();
    // The first file goes away before any event arrived: the others' events follow them.
    h->file_table->selectRow(0);
    h->remove_selected();
    QCOMPARE(h.names(), (QStringList{"long1.mp4", "long2.mp4"}));
    QTRY_COMPARE_WITH_TIMEOUT(h.statuses(), RUNNING.mid(1), 20000);
    QCOMPARE(h->file_table->model()->rowCount(), 2);

    h->stop_convert();
    QTRY_VERIFY_WITH_TIMEOUT(h->batch()->handle()->ended(), 5000);
}

void TestRun::closing_while_converting_data() {
    QTest::addColumn<bool>("confirm");
    QTest::newRow("yes closes and ends the batch") << true;
    QTest::newRow("no keeps converting") << false;
}

void TestRun::closing_while_converting() {
    QFETCH(bool, confirm);
    HangingSetup setup;
    QVERIFY(setup.make(2));
    Harness h(setup.engine());
    h.add(setup.clips);
    h->show();
    QVERIFY(QTest::qWaitForWindowExposed(h.window.get()));
    h->start_convert();
    QTRY_COMPARE_WITH_TIMEOUT(h.statuses(), RUNNING.mid(0, setup.clips.size()), 20000);

    h.dialogs->question_answer = confirm ? QMessageBox::Yes : QMessageBox::No;
    QCOMPARE(h->close(), confirm);
    const auto asked = h.dialogs->of_kind("question");
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].title, QStringLiteral("确认"));
    QCOMPARE(asked[0].text, QStringLiteral("正在转换中，确定要退出吗？"));
    QCOMPARE(h.scripted->last_buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(h.scripted->last_default, QMessageBox::No);

    if (confirm) {
        // By the time the window has closed, the encoders are gone.
        QVERIFY(!h->isVisible());
        QVERIFY(h->batch()->handle()->ended());
        QCOMPARE(child_processes(), QStringList());
        QCOMPARE(converted_files(setup.dir.path()), QStringList());
    } else {
        QVERIFY(h->isVisible());
        QVERIFY(h->batch()->is_running());
        QVERIFY(!h->batch()->handle()->ended());
        QCOMPARE(child_processes().size(), 2);
        h->stop_convert();
        QTRY_VERIFY_WITH_TIMEOUT(h->batch()->handle()->ended(), 5000);
    }
}

// The real encoder, busy on a slow encode, when the user closes and confirms: close returns
// with no encoder left and no partial output. (How long it takes is measured, not asserted.)
void TestRun::closing_while_real_encoders_run() {
    QTemporaryDir dir;
    QStringList clips;
    for (int i = 0; i < 2; ++i) {
        clips << dir.filePath(QStringLiteral("busy%1.mp4").arg(i));
        QVERIFY(test_support::make_clip(clips.last(), {.seconds = 3, .audio = true,
                                                       .size = QStringLiteral("320x240"),
                                                       .rate = 25}));
    }
    const QString out = dir.filePath("out");
    QVERIFY(QDir().mkpath(out));
    Harness h;
    h.add(clips);
    // Large H.265 frames keep the encoders busy for many seconds.
    h->settings_panel->control<QComboBox>("video_codec")->setCurrentText("H.265");
    h->settings_panel->control<QComboBox>("resolution")->setCurrentText("1920x1080");
    h->settings_panel->control<QLineEdit>("output_dir")->setText(out);
    h->show();
    QVERIFY(QTest::qWaitForWindowExposed(h.window.get()));
    h->start_convert();
    QTRY_COMPARE_WITH_TIMEOUT(child_processes().count("ffmpeg"), 2, 20000);
    // Both encoders have begun writing (their hidden partial files).
    QTRY_COMPARE_WITH_TIMEOUT(QDir(out).entryList(QDir::Files | QDir::Hidden).size(), 2, 20000);

    h.dialogs->question_answer = QMessageBox::Yes;
    QElapsedTimer closing;
    closing.start();
    QVERIFY(h->close());
    const qint64 took = closing.elapsed();
    QCOMPARE(child_processes(), QStringList());
    QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList());
    qInfo("closing during a batch took %lld ms", took);
}

QTEST_MAIN(TestRun)
#include "tst_ui_run.moc"
