// The file rows during and after a batch: per-file actions (cancel, remove, clear, open,
// convert again), how done and failed rows look, the log pane, time left and overall progress.
// Real clips go through the real ffmpeg; inputs named "hang*" go to a fake encoder that
// writes a partial file and keeps running, so there is always something to cancel.
#include "ui/file_table.h"
#include "ui/log_pane.h"
#include "ui/row_actions.h"
#include "ui/styles.h"
#include "ui_test_fixture.h"

#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QToolButton>

using namespace ui_test;

namespace {

// "hang*" inputs: a partial output, then 2 s of work ending in success; the rest: real ffmpeg.
QString wrapper_body(const QString& ffmpeg) {
    return QStringLiteral(R"(
case "$1" in -version) exec '%1' -version;; esac
for out; do :; done
case "$*" in *hang*)
  printf partial > "$out"
  echo "frame=5 fps=0 q=0.0 size=1kB time=00:00:00.30 bitrate=1.0kbits/s speed=1x" >&2
  sleep 2 & wait; %2; exit 0;;
esac
exec '%1' "$@"
)")
        .arg(ffmpeg, test_support::write_playable());
}

struct Setup {
    QTemporaryDir dir;
    QString out;
    QString encoder;

    bool make(const QStringList& names) {
        out = dir.filePath("out");
        encoder = dir.filePath("ffmpeg-wrapper");
        if (!QDir().mkpath(out) || !test_support::write_script(encoder, wrapper_body(test_support::ffmpeg())))
            return false;
        for (const QString& name : names)
            if (!test_support::make_clip(dir.filePath(name)))
                return false;
        return true;
    }
    QStringList paths(const QStringList& names) const {
        QStringList result;
        for (const QString& name : names)
            result << dir.filePath(name);
        return result;
    }
    MainWindow::EngineFactory engine() const {
        const QString fake = encoder;
        return [fake] { return std::make_unique<ConverterEngine>(fake, test_support::ffprobe()); };
    }
    QStringList outputs() const {
        QStringList names = QDir(out).entryList(QDir::Files | QDir::Hidden);
        names.sort();
        return names;
    }
};

bool is_running(const QString& status) {
    return status.endsWith('%');
}

QAction* action_of(QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

} // namespace

class TestRows : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void row_action_during_a_batch_data();
    void row_action_during_a_batch();
    void clearing_during_a_batch_returns_to_idle_at_once();
    void done_and_failed_rows_show_why();
    void menu_entries_follow_the_row();
    void converting_again_after_a_change_of_settings();
    void time_left_and_overall_progress();
    void stopped_batch_ends_with_one_line();
    void log_pane_keeps_the_newest_lines();
};

void TestRows::initTestCase() {
    if (test_support::ffmpeg().isEmpty() || test_support::ffprobe().isEmpty())
        QSKIP("ffmpeg and ffprobe are needed");
}

void TestRows::row_action_during_a_batch_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<int>("row");          // the row acted on, once every "hang" row runs
    QTest::addColumn<QString>("action");   // a context-menu entry
    QTest::addColumn<QStringList>("names");    // rows left
    QTest::addColumn<QStringList>("statuses"); // their statuses at the end
    QTest::addColumn<QStringList>("outputs");  // files in the output folder at the end

    QTest::newRow("remove a running file")
        << QStringList{"hang0.mp4", "hang1.mp4", "real2.mp4"} << 0 << RowActions::REMOVE
        << QStringList{"hang1.mp4", "real2.mp4"} << QStringList{"完成", "完成"}
        << QStringList{"hang1_converted.mp4", "real2_converted.mp4"};
    QTest::newRow("cancel a running file")
        << QStringList{"hang0.mp4", "hang1.mp4", "real2.mp4"} << 0 << RowActions::CANCEL
        << QStringList{"hang0.mp4", "hang1.mp4", "real2.mp4"}
        << QStringList{"已取消", "完成", "完成"}
        << QStringList{"hang1_converted.mp4", "real2_converted.mp4"};
    // Three run at a time: the fourth waits, and is never started.
    QTest::newRow("remove a waiting file")
        << QStringList{"hang0.mp4", "hang1.mp4", "hang2.mp4", "real3.mp4"} << 3 << RowActions::REMOVE
        << QStringList{"hang0.mp4", "hang1.mp4", "hang2.mp4"} << QStringList{"完成", "完成", "完成"}
        << QStringList{"hang0_converted.mp4", "hang1_converted.mp4", "hang2_converted.mp4"};
    QTest::newRow("cancel a waiting file")
        << QStringList{"hang0.mp4", "hang1.mp4", "hang2.mp4", "real3.mp4"} << 3 << RowActions::CANCEL
        << QStringList{"hang0.mp4", "hang1.mp4", "hang2.mp4", "real3.mp4"}
        << QStringList{"完成", "完成", "完成", "已取消"}
        << QStringList{"hang0_converted.mp4", "hang1_converted.mp4", "hang2_converted.mp4"};
}

void TestRows::row_action_during_a_batch() {
    QFETCH(QStringList, files);
    QFETCH(int, row);
    QFETCH(QString, action);
    QFETCH(QStringList, names);
    QFETCH(QStringList, statuses);
    QFETCH(QStringList, outputs);
    Setup setup;
    QVERIFY(setup.make(files));
    Harness h(setup.engine());
    h.add(setup.paths(files));
    h->settings_panel->control<QLineEdit>("output_dir")->setText(setup.out);
    h->start_convert();
    // Every "hang" file is running (and has written its partial output).
    const int hanging = int(files.filter("hang").size());
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (int i = 0; i < hanging; ++i)
                if (!is_running(h.status(i)) || h.status(i) == "0%" || h.status(i) == "5%")
                    return false;
            return true;
        }(),
        20000);

    const std::unique_ptr<QMenu> menu = h->row_actions->menu_for({row});
    QAction* entry = action_of(menu.get(), action);
    QVERIFY(entry);
    QVERIFY(entry->isEnabled());
    entry->trigger();
    QVERIFY(h->batch()->is_running()); // the rest of the batch goes on

    QTRY_VERIFY_WITH_TIMEOUT(!h->batch()->is_running(), 30000);
    QCOMPARE(h.names(), names);
    QCOMPARE(h.statuses(), statuses);
    QCOMPARE(setup.outputs(), outputs);
    QTRY_COMPARE(child_processes(), QStringList());
    // Cancelling is no failure: no ERROR line, and the batch ends as any other.
    QCOMPARE(h.console->messages("ERROR"), QStringList());
    QCOMPARE(h.console->messages("INFO").last(), QStringLiteral("转换任务已完成"));
    if (outputs.contains("real2_converted.mp4"))
        QVERIFY(test_support::probe_duration(QDir(setup.out).filePath("real2_converted.mp4")) > 0.5);
}

void TestRows::clearing_during_a_batch_returns_to_idle_at_once() {
    Setup setup;
    const QStringList files{"hang0.mp4", "hang1.mp4", "hang2.mp4", "real3.mp4"};
    QVERIFY(setup.make(files));
    Harness h(setup.engine());
    h.add(setup.paths(files));
    h->settings_panel->control<QLineEdit>("output_dir")->setText(setup.out);
    h->start_convert();
    QTRY_COMPARE_WITH_TIMEOUT(child_processes().size(), 3, 20000);

    h->clear_list();
    QVERIFY(!h->batch()->is_running());
    QVERIFY(h->settings_panel->btn_start()->isEnabled());
    QCOMPARE(h->settings_panel->btn_start()->text(), QStringLiteral("开始转换"));
    QCOMPARE(h->file_table->model()->rowCount(), 0);
    // The cancelled encoders end soon after, leaving nothing.
    QTRY_VERIFY_WITH_TIMEOUT(h->batch()->handle()->ended(), 5000);
    QCOMPARE(child_processes(), QStringList());
    QCOMPARE(setup.outputs(), QStringList());
    QCOMPARE(h.console->messages("ERROR"), QStringList());
}

void TestRows::done_and_failed_rows_show_why() {
    Setup setup;
    QVERIFY(setup.make({"good.mp4"}));
    const QString bad = setup.dir.filePath("bad.mp4");
    QVERIFY(write_file(bad, 4000)); // not media
    Harness h;
    h.add({setup.dir.filePath("good.mp4"), bad});
    h->settings_panel->control<QLineEdit>("output_dir")->setText(setup.out);
    h->start_convert();
    QTRY_VERIFY_WITH_TIMEOUT(!h->batch()->is_running(), 30000);
    QCOMPARE(h.statuses(), (QStringList{"完成", "失败"}));

    // The console line of the failure names its file; the row's tooltip holds the reason.
    const QStringList errors = h.console->messages("ERROR");
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].startsWith("bad.mp4: "), qPrintable(errors[0]));
    const QString reason = errors[0].mid(QStringLiteral("bad.mp4: ").size());
    QVERIFY(!reason.isEmpty());
    const QColor error_colour(QLatin1String(COLORS.error));
    const QColor success_colour(QLatin1String(COLORS.success));
    for (int column = 0; column < 5; ++column) {
        const QString failed_tip = h.data(1, column, Qt::ToolTipRole).toString();
        QCOMPARE(h.data(1, column, Qt::ForegroundRole).value<QBrush>().color(), error_colour);
        QVERIFY2(failed_tip.contains(reason), qPrintable(failed_tip));
        QCOMPARE(h.data(0, column, Qt::ForegroundRole).value<QBrush>().color(), success_colour);
    }
    // Full paths: the input's on the name, the output's on the output cell.
    const QString output = QDir(setup.out).filePath("good_converted.mp4");
    QVERIFY(h.data(0, 0, Qt::ToolTipRole).toString().startsWith(setup.dir.filePath("good.mp4")));
    QCOMPARE(h.cell(0, 4), QStringLiteral("good_converted.mp4"));
    QCOMPARE(h.data(0, 4, Qt::ToolTipRole).toString(), output);
    // The done row's other cells show what the engine said on finishing (the size; a target
    // size met at the chosen quality or missed says so there too).
    const QString done_tip = h.data(0, 3, Qt::ToolTipRole).toString();
    QVERIFY2(done_tip.endsWith(QStringLiteral("\n转换成功 (") +
                               FileListModel::size_text(QFileInfo(output).size()) + ")"),
             qPrintable(done_tip));

    // The log pane holds the console's lines, newest last; a line about a file names it
    // there, and mere percentages stay on the row. The console keeps its own texts.
    QPlainTextEdit* pane = h->log_pane->text();
    const QString pane_text = pane->toPlainText();
    const QStringList pane_lines = pane_text.split('\n');
    qsizetype shown = 0; // how much of the pane's text the console's lines account for
    int naming_good = 0;
    for (const QString& line : h.console->lines) {
        const qsizetype dash = line.indexOf(QStringLiteral(" - ")) + 3;
        QStringList forms{line};
        for (const QString& name : {QStringLiteral("good.mp4: "), QStringLiteral("bad.mp4: ")})
            forms << line.left(dash) + name + line.mid(dash);
        bool found = false;
        for (const QString& form : forms) {
            const qsizetype end = shown + form.size();
            if (pane_text.mid(shown).startsWith(form) &&
                (end == pane_text.size() || pane_text.at(end) == '\n')) {
                naming_good += form.contains(QStringLiteral(" - good.mp4: "));
                shown = end + 1;
                found = true;
                break;
            }
        }
        if (!found)
            QVERIFY2(QRegularExpression(QStringLiteral("\\d+%$")).match(line).hasMatch(),
                     qPrintable(QStringLiteral("not in the pane: ") + line));
    }
    QCOMPARE(shown, pane_text.size() + 1);
    QVERIFY2(naming_good >= 2, qPrintable(pane->toPlainText())); // its start and its end
    for (const QString& line : pane_lines)
        QVERIFY2(!QRegularExpression(QStringLiteral("\\d+%$")).match(line).hasMatch(),
                 qPrintable(line));

    // The ERROR line (all of its text lines) in the error colour.
    QList<bool> error_blocks;
    bool in_error = false;
    for (const QString& line : pane_lines) {
        if (QRegularExpression(QStringLiteral("^\\[(INFO|ERROR)\\] ")).match(line).hasMatch())
            in_error = line.startsWith("[ERROR]");
        error_blocks << in_error;
    }
    QCOMPARE(pane->document()->blockCount(), error_blocks.size());
    int index = 0;
    for (QTextBlock block = pane->document()->begin(); block.isValid(); block = block.next()) {
        const QColor colour = block.begin().fragment().charFormat().foreground().color();
        QVERIFY2((colour == error_colour) == error_blocks[index], qPrintable(block.text()));
        ++index;
    }

    // Selecting a row can narrow the pane to that file's lines; unchecking brings all back.
    QToolButton* filter = h->log_pane->filter();
    h->file_table->setCurrentIndex(h->file_table->model()->index(1, 0));
    QVERIFY(filter->isEnabled());
    QVERIFY(filter->text().contains("bad.mp4"));
    filter->click();
    const QStringList bad_lines = pane->toPlainText().split('\n');
    QVERIFY(!bad_lines.isEmpty());
    // Each line's first text line names the file (an error's further text lines follow it).
    const QRegularExpression head(QStringLiteral("^\\[(INFO|ERROR)\\] "));
    for (const QString& line : bad_lines)
        if (head.match(line).hasMatch())
            QVERIFY2(line.contains(" - bad.mp4: "), qPrintable(line));
    QVERIFY(head.match(bad_lines.first()).hasMatch());
    QVERIFY(bad_lines.size() < pane_lines.size());
    h->file_table->setCurrentIndex(h->file_table->model()->index(0, 0));
    for (const QString& line : pane->toPlainText().split('\n'))
        if (head.match(line).hasMatch())
            QVERIFY2(line.contains(" - good.mp4: "), qPrintable(line));
    filter->click();
    QCOMPARE(pane->toPlainText().split('\n'), pane_lines);
}

void TestRows::menu_entries_follow_the_row() {
    Setup setup;
    QVERIFY(setup.make({"good.mp4"}));
    Harness h;
    h.add({setup.dir.filePath("good.mp4")});
    h->settings_panel->control<QLineEdit>("output_dir")->setText(setup.out);

    // Before a batch: open the input and its folder; nothing to cancel.
    std::unique_ptr<QMenu> menu = h->row_actions->menu_for({0});
    QVERIFY(!action_of(menu.get(), RowActions::CANCEL)->isEnabled());
    // Assistive tools find the menu, its items and which of them are disabled.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(menu.get());
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("文件操作"));
    QCOMPARE(accessible->childCount(), int(menu->actions().size()));
    int items = 0;
    for (int i = 0; i < accessible->childCount(); ++i) {
        QAction* action = menu->actions().at(i);
        if (action->isSeparator())
            continue;
        ++items;
        QCOMPARE(accessible->child(i)->text(QAccessible::Name), action->text());
        QCOMPARE(bool(accessible->child(i)->state().disabled), !action->isEnabled());
    }
    QCOMPARE(items, 9);
    action_of(menu.get(), RowActions::OPEN_FILE)->trigger();
    action_of(menu.get(), RowActions::OPEN_FOLDER)->trigger();
    QCOMPARE(*h.opened, (QList<QUrl>{QUrl::fromLocalFile(setup.dir.filePath("good.mp4")),
                                      QUrl::fromLocalFile(setup.dir.path())}));

    // 重新转换 converts the row now; afterwards open shows the output and its folder.
    action_of(menu.get(), RowActions::RECONVERT)->trigger();
    QVERIFY(h->batch()->is_running());
    QVERIFY(!action_of(h->row_actions->menu_for({0}).get(), RowActions::RECONVERT)->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!h->batch()->is_running(), 30000);
    QCOMPARE(h.statuses(), QStringList{"完成"});
    h.opened->clear();
    menu = h->row_actions->menu_for({0});
    QVERIFY(!action_of(menu.get(), RowActions::CANCEL)->isEnabled());
    action_of(menu.get(), RowActions::OPEN_FILE)->trigger();
    action_of(menu.get(), RowActions::OPEN_FOLDER)->trigger();
    QCOMPARE(*h.opened,
             (QList<QUrl>{QUrl::fromLocalFile(QDir(setup.out).filePath("good_converted.mp4")),
                          QUrl::fromLocalFile(setup.out)}));

    // Converting a done row again makes a second output beside the first.
    action_of(menu.get(), RowActions::RECONVERT)->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!h->batch()->is_running(), 30000);
    QCOMPARE(setup.outputs(), (QStringList{"good_converted.mp4", "good_converted_1.mp4"}));
}

// After a change of settings, done and failed rows convert again at once: the chosen ones
// (重新转换) or every row (全部重新转换). Earlier results stay; new ones take new names.
void TestRows::converting_again_after_a_change_of_settings() {
    Setup setup;
    QVERIFY(setup.make({"one.mp4", "two.mp4"}));
    const QString broken = setup.dir.filePath("broken.mp4");
    QVERIFY(write_file(broken, 2000));
    Harness h;
    h.add(setup.paths({"one.mp4", "two.mp4", "broken.mp4"}));
    h->settings_panel->control<QLineEdit>("output_dir")->setText(setup.out);
    h->start_convert();
    QTRY_VERIFY_WITH_TIMEOUT(!h->batch()->is_running(), 60000);
    QCOMPARE(h.statuses(), (QStringList{"完成", "完成", "失败"}));
    QCOMPARE(h.console->messages("ERROR").size(), 1);

    // A start the window refuses leaves the rows as they were.
    auto* speed = h->settings_panel->control<QComboBox>("speed_change");
    speed->setCurrentText(QStringLiteral("fast"));
    action_of(h->row_actions->menu_for({0}).get(), RowActions::RECONVERT_ALL)->trigger();
    QCOMPARE(h.dialogs->of_kind("warning").size(), 1);
    QVERIFY(!h->batch()->is_running());
    QCOMPARE(h.statuses(), (QStringList{"完成", "完成", "失败"}));
    speed->setCurrentText(QStringLiteral("2x"));

    std::unique_ptr<QMenu> menu = h->row_actions->menu_for({1});
    QAction* all = action_of(menu.get(), RowActions::RECONVERT_ALL);
    QVERIFY(all && all->isEnabled());
    all->trigger();
    QVERIFY(h->batch()->is_running());
    QVERIFY(!action_of(h->row_actions->menu_for({0}).get(), RowActions::RECONVERT_ALL)->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!h->batch()->is_running(), 60000);
    QCOMPARE(h.statuses(), (QStringList{"完成", "完成", "失败"}));
    QCOMPARE(h.console->messages("ERROR").size(), 2); // the broken file was tried again
    QCOMPARE(setup.outputs(), (QStringList{"one_converted.mp4", "one_converted_1.mp4",
                                           "two_converted.mp4", "two_converted_1.mp4"}));

    // 重新转换 takes every chosen row, and only those.
    menu = h->row_actions->menu_for({0, 1});
    QAction* chosen = action_of(menu.get(), RowActions::RECONVERT);
    QVERIFY(chosen && chosen->isEnabled());
    chosen->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!h->batch()->is_running(), 60000);
    QCOMPARE(h.console->messages("ERROR").size(), 2);
    QCOMPARE(setup.outputs(),
             (QStringList{"one_converted.mp4", "one_converted_1.mp4", "one_converted_2.mp4",
                          "two_converted.mp4", "two_converted_1.mp4", "two_converted_2.mp4"}));
}

// The window's clock is the test's: progress events at known times give known estimates.
void TestRows::time_left_and_overall_progress() {
    Setup setup;
    QVERIFY(setup.make({"hang0.mp4", "hang1.mp4"}));
    Harness h(setup.engine());
    h.add(setup.paths({"hang0.mp4", "hang1.mp4"}));
    h->settings_panel->control<QLineEdit>("output_dir")->setText(setup.out);
    h->start_convert();
    QTRY_COMPARE_WITH_TIMEOUT(child_processes().size(), 2, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(h.statuses(), (QStringList{"30%", "30%"}), 20000);
    QVERIFY(h->lbl_stats->text().contains(QStringLiteral("转换中: 2")));

    // Until now the clock stood at 0: the encoder's first position (30 %) came at 0 ms; the
    // speed is measured from there. Then a synthetic sequence.
    const struct {
        qint64 at;
        int percent;
        QString left;
    } steps[] = {{10000, 40, "剩余 1:00"}, {20000, 80, "剩余 0:08"}};
    for (const auto& step : steps) {
        *h.now_ms = step.at;
        h->batch()->show_progress(0, step.percent, QString());
        QCOMPARE(h.data(0, FileListModel::STATUS, FileListModel::TIME_LEFT_ROLE).toString(),
                 step.left);
    }
    // Overall: the mean of the files (80 % and 30 %), in the status bar and the title.
    QVERIFY2(h->lbl_overall->text().startsWith(QStringLiteral("总进度: 55%")),
             qPrintable(h->lbl_overall->text()));
    QCOMPARE(h->windowTitle(), QStringLiteral("Marlinto - 55%"));

    QTRY_VERIFY_WITH_TIMEOUT(!h->batch()->is_running(), 30000);
    QCOMPARE(h->windowTitle(), QStringLiteral("Marlinto"));
    QCOMPARE(h->lbl_overall->text(), QString());
    QVERIFY(h.data(0, FileListModel::STATUS, FileListModel::TIME_LEFT_ROLE).toString().isEmpty());
}

void TestRows::stopped_batch_ends_with_one_line() {
    Setup setup;
    QVERIFY(setup.make({"hang0.mp4", "hang1.mp4"}));
    Harness h(setup.engine());
    h.add(setup.paths({"hang0.mp4", "hang1.mp4"}));
    h->settings_panel->control<QLineEdit>("output_dir")->setText(setup.out);
    h->start_convert();
    QTRY_COMPARE_WITH_TIMEOUT(child_processes().size(), 2, 20000);
    h->stop_convert();
    QTRY_VERIFY_WITH_TIMEOUT(h->batch()->handle()->ended(), 5000);
    QTRY_COMPARE(h.console->messages("INFO").last(), QStringLiteral("转换已停止"));
    QCOMPARE(h.console->messages("INFO").count(QStringLiteral("转换已停止")), 1);
    QCOMPARE(h.console->messages("ERROR"), QStringList());
    QCOMPARE(setup.outputs(), QStringList());
}

// A long session does not grow the pane without end: the oldest lines go first.
void TestRows::log_pane_keeps_the_newest_lines() {
    Harness h(missing_engine());
    const int total = LogPane::MAX_LINES + 250;
    for (int i = 0; i < total; ++i)
        h->log(i % 100 == 0 ? "ERROR" : "INFO", QStringLiteral("line %1").arg(i));
    QPlainTextEdit* pane = h->log_pane->text();
    QCOMPARE(pane->document()->blockCount(), LogPane::MAX_LINES);
    QVERIFY(pane->document()->lastBlock().text().endsWith(QStringLiteral("line %1").arg(total - 1)));
    QVERIFY(pane->document()->firstBlock().text().endsWith(
        QStringLiteral("line %1").arg(total - LogPane::MAX_LINES)));
    // The console keeps every line.
    QCOMPARE(h.console->lines.size(), total + 2); // with the engine's two start-up lines

    // Collapsing hides the text and keeps the title bar.
    h->show();
    QVERIFY(QTest::qWaitForWindowExposed(h.window.get()));
    h->log_pane->toggle()->click();
    QVERIFY(!pane->isVisible());
    QVERIFY(h->log_pane->toggle()->isVisible());
    h->log_pane->toggle()->click();
    QVERIFY(pane->isVisible());
}

QTEST_MAIN(TestRows)
#include "tst_ui_rows.moc"
