// The range in the window: the batch's fields, a file's own range from its menu and dialog,
// which beats the fields, and both remembered.

#include "ui/row_actions.h"
#include "ui/settings_store.h"
#include "ui/trim_dialog.h"
#include "ui_test_fixture.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace ui_test;

// Follows a trim range from typed text to the tasks handed to the converter. The dialog is first
// tested alone, driven by data rows; the remaining tests build a whole window through Harness,
// where scripted answers replace the user and the questions asked are recorded. A range has three
// states that must stay apart: a part of the file, the whole file (a default TrimRange), and an
// empty optional, which means no range of its own for a file and unreadable fields for the batch.
// Expected answers have to be queued before the menu entry is triggered.
Q_DECLARE_METATYPE(std::optional<TrimRange>)

namespace {

// Matches the full text, ellipsis included, and returns null when the menu has no such entry.
QAction* action_named(QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

} // namespace

class TestTrimWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void dialog_checks_the_range_data();
    void dialog_checks_the_range();
    void dialog_shows_the_batch_range_data();
    void dialog_shows_the_batch_range();
    void batch_fields_are_summed_up_and_reset();
    void a_file_range_beats_the_batch_fields();
    void ranges_are_remembered();
    void length_is_read_off_the_window_thread();
};

void TestTrimWindow::initTestCase() {
    // A skip in initTestCase skips the whole class, the dialog tests included, though they make no
    // clips.
    if (test_support::ffmpeg().isEmpty() || test_support::ffprobe().isEmpty())
        QSKIP("ffmpeg and ffprobe are needed");
}

void TestTrimWindow::dialog_checks_the_range_data() {
    QTest::addColumn<double>("length");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("problem"); // the start of the reason; "" when OK closes it

    QTest::newRow("inside") << 60.0 << "10" << "00:20" << "";
    // The length itself is still a valid end: 1:00 is 60 s in a 60 s file, while 1:00.5 further
    // down is refused.
    QTest::newRow("up to the end") << 60.0 << "50" << "1:00" << "";
    QTest::newRow("start only") << 60.0 << "50" << "" << "";
    QTest::newRow("empty: the batch's range") << 60.0 << "" << "" << "";
    QTest::newRow("start past the end") << 60.0 << "61" << "" << "剪辑的开始时间 01:01 不在文件内";
    QTest::newRow("end past the end") << 60.0 << "10" << "1:00.5" << "剪辑的结束时间 01:00.5 超出了文件的长度 01:00";
    QTest::newRow("end before start") << 60.0 << "20" << "10" << "结束时间（00:10）必须晚于开始时间（00:20）";
    QTest::newRow("unreadable") << 60.0 << "ten" << "" << "无法识别的时间“ten”";
    // A length of 0 means unknown, so 500 to 600 passes with no upper bound to hold it against.
    QTest::newRow("length unknown: order only") << 0.0 << "500" << "600" << "";
}

// The dialog shows the file's length and stays open on a range outside it, with the reason.
void TestTrimWindow::dialog_checks_the_range() {
    QFETCH(double, length);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QString, problem);
    TrimDialog dialog("clip.mp4", length, std::nullopt, TrimRange{});
    // The rows use either 60 s or 0, so one fixed text covers every known length.
    QCOMPARE(dialog.lbl_length->text(),
             length > 0 ? QStringLiteral("文件长度: 01:00") : QStringLiteral("文件长度: 未知"));
    dialog.show();
    dialog.edit_start->setText(start);
    dialog.edit_end->setText(end);
    dialog.accept();
    if (problem.isEmpty()) {
        QVERIFY2(dialog.problem().isEmpty(), qPrintable(dialog.problem()));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!dialog.isVisible());
        QString why;
        const TrimRange typed = trim::parse_range(start, end, &why);
        // Only two empty fields give no range. One filled field is enough: "50" with an empty end
        // is a range from 50 s to the end of the file.
        QCOMPARE(dialog.range().has_value(), !start.isEmpty() || !end.isEmpty());
        if (dialog.range())
            QVERIFY(*dialog.range() == typed);
        return;
    }
    QVERIFY(dialog.isVisible());
    // isHidden() reads the label's own flag, so the result does not depend on the dialog being on
    // screen.
    QVERIFY(!dialog.lbl_problem->isHidden());
    QVERIFY2(dialog.lbl_problem->text().startsWith(problem), qPrintable(dialog.lbl_problem->text()));
    // Typing again takes the reason away.
    dialog.edit_start->setText(QStringLiteral("1"));
    QVERIFY(dialog.lbl_problem->isHidden());
}

void TestTrimWindow::dialog_shows_the_batch_range_data() {
    // An optional can be a data column only because of the metatype declaration at the top.
    QTest::addColumn<std::optional<TrimRange>>("batch");
    QTest::addColumn<QString>("shown");
    QTest::newRow("the whole file") << std::optional<TrimRange>(TrimRange{})
                                    << "设置中的剪辑范围: 整个文件";
    QTest::newRow("a part") << std::optional<TrimRange>(TrimRange{10.0, 20.0})
                            << "设置中的剪辑范围: 00:10 – 00:20";
    QTest::newRow("to the end") << std::optional<TrimRange>(TrimRange{10.0, std::nullopt})
                                << "设置中的剪辑范围: 00:10 – 结尾";
    // No value here means the settings' fields could not be read, which is not the same as the
    // whole file in the first row.
    QTest::newRow("fields not readable") << std::optional<TrimRange>()
                                         << "设置中的剪辑范围: 无法识别，请先改正设置中的时间";
}

// Empty fields mean the settings' range for this file: the dialog says which one that is.
void TestTrimWindow::dialog_shows_the_batch_range() {
    QFETCH(std::optional<TrimRange>, batch);
    QFETCH(QString, shown);
    TrimDialog dialog("clip.mp4", 60.0, std::nullopt, batch);
    QCOMPARE(dialog.lbl_batch_range->text(), shown);
}

void TestTrimWindow::batch_fields_are_summed_up_and_reset() {
    Harness h;
    SettingsPanel* panel = h->settings_panel;
    panel->control<QLineEdit>("trim")->setText(QStringLiteral("10"));
    panel->edit_trim_end()->setText(QStringLiteral("1:00.5"));
    // "1:00.5" is one minute and half a second, so the end becomes 60.5 s.
    QCOMPARE(panel->settings_task().trim, (TrimRange{10.0, 60.5}));
    QCOMPARE(panel->lbl_applied()->text(), QStringLiteral("将应用: 剪辑 00:10 – 01:00.5"));
    QVERIFY(panel->changed_controls().contains(panel->control<QLineEdit>("trim")));
    auto* label = panel->findChild<QLabel*>(QStringLiteral("label_edit_trim_start"));
    QVERIFY(label);
    QVERIFY(label->property("changed").toBool());

    // A text that cannot be read is marked, and Start refuses it with the reason.
    panel->edit_trim_end()->setText(QStringLiteral("5"));
    // "5" is a readable time by itself; it is invalid because the start is still 10, so the check
    // covers the pair.
    QVERIFY(panel->edit_trim_end()->property("invalid").toBool());
    QVERIFY(panel->trim_problem().startsWith(QStringLiteral("结束时间（00:05）必须晚于")));
    QTemporaryDir dir;
    const QString clip = dir.filePath("clip.mp4");
    QVERIFY(test_support::make_clip(clip));
    h.add({clip});
    h->start_convert();
    // Exactly one warning, carrying the same sentence the panel gives, and no batch running
    // afterwards.
    QCOMPARE(h.dialogs->of_kind("warning").size(), 1);
    QCOMPARE(h.dialogs->of_kind("warning").first().text, panel->trim_problem());
    QVERIFY(!h->batch()->is_running());

    // The reset has to clear the invalid and changed marks along with the texts, or the fields
    // would look wrong while holding defaults.
    panel->btn_reset_defaults()->click();
    QCOMPARE(panel->control<QLineEdit>("trim")->text(), QString());
    QCOMPARE(panel->edit_trim_end()->text(), QString());
    QVERIFY(!panel->edit_trim_end()->property("invalid").toBool());
    QVERIFY(panel->settings_task().trim.whole());
    QCOMPARE(panel->lbl_applied()->text(), QStringLiteral("将应用: 默认设置"));
    QVERIFY(!label->property("changed").toBool());
}

// "设置剪辑范围…" asks with the file's length; the range then shows in the row, and the
// file's task carries it whatever the batch's fields say. Its dry-run command too.
void TestTrimWindow::a_file_range_beats_the_batch_fields() {
    QTemporaryDir dir;
    const QString first = dir.filePath("first.mp4");
    const QString second = dir.filePath("second.mp4");
    // Two seconds leave room for both ranges used below, 0.5 to 1.5 and 1.0 to the end.
    QVERIFY(test_support::make_clip(first, {2.0, true, "64x48", 10, {}}));
    QVERIFY(test_support::make_clip(second, {2.0, true, "64x48", 10, {}}));
    Harness h;
    h.add({first, second});
    h->settings_panel->control<QLineEdit>("trim")->setText(QStringLiteral("0.5"));
    h->settings_panel->edit_trim_end()->setText(QStringLiteral("1.5"));

    // The first member says the dialog was accepted, the second is the range typed into it.
    h.dialogs->trim_answers << Dialogs::TrimChoice{true, TrimRange{1.0, std::nullopt}};
    {
        // Row 1 is second.mp4. The menu dies at the end of this block, before the dialog is waited
        // for, so the request must not depend on it.
        const std::unique_ptr<QMenu> menu = h->row_actions->menu_for({1});
        QAction* entry = action_named(menu.get(), QStringLiteral("设置剪辑范围…"));
        QVERIFY(entry);
        QVERIFY(entry->isEnabled());
        entry->trigger();
    }
    // The length is read in the background first, so the question may come only after the event
    // loop has run.
    QTRY_COMPARE(h.dialogs->trim_asked.size(), 1);
    QCOMPARE(h.dialogs->trim_asked.first().file_name, QStringLiteral("second.mp4"));
    QVERIFY(std::abs(h.dialogs->trim_asked.first().length_seconds - 2.0) < 0.1);
    QVERIFY(!h.dialogs->trim_asked.first().current);
    // It is told the fields' range, which the file follows without its own.
    QVERIFY(h.dialogs->trim_asked.first().batch_range == (TrimRange{0.5, 1.5}));
    QCOMPARE(h.cell(1, 0), QStringLiteral("second.mp4  [00:01 – 结尾]"));
    QVERIFY(h.data(1, 0, Qt::ToolTipRole).toString().contains(QStringLiteral("剪辑范围（只用于此文件）: 00:01 – 结尾")));
    QCOMPARE(h.cell(0, 0), QStringLiteral("first.mp4"));

    const ConverterEngine::TaskList tasks = h->collect_tasks();
    QCOMPARE(tasks.size(), 2);
    QCOMPARE(tasks.at(0).second.trim, (TrimRange{0.5, 1.5}));
    // The file's range replaces the batch's as a whole: the end stays open and does not take over
    // 1.5 from the fields.
    QCOMPARE(tasks.at(1).second.trim, (TrimRange{1.0, std::nullopt}));

    // Asked again, the dialog starts from the file's range; cancelling changes nothing, and
    // empty fields give the file back to the batch's range.
    {
        const std::unique_ptr<QMenu> menu = h->row_actions->menu_for({1});
        action_named(menu.get(), QStringLiteral("设置剪辑范围…"))->trigger();
    }
    // No waiting this time: the dialog has to open within the trigger itself. No answer is queued
    // either, which stands for cancelling.
    QCOMPARE(h.dialogs->trim_asked.size(), 2);
    QVERIFY(h.dialogs->trim_asked.last().current == (TrimRange{1.0, std::nullopt}));
    QVERIFY(h->file_model()->trim(1) == (TrimRange{1.0, std::nullopt}));
    // Accepted with empty fields, unlike a cancel: this removes the file's range, and its task
    // falls back to 0.5 to 1.5.
    h.dialogs->trim_answers << Dialogs::TrimChoice{true, std::nullopt};
    {
        const std::unique_ptr<QMenu> menu = h->row_actions->menu_for({1});
        action_named(menu.get(), QStringLiteral("设置剪辑范围…"))->trigger();
    }
    QVERIFY(!h->file_model()->trim(1));
    QCOMPARE(h->collect_tasks().at(1).second.trim, (TrimRange{0.5, 1.5}));
}

// A file whose probe is slow (a network share, a busy disk) does not freeze the window: the
// dialog opens once the length is read, and asking twice meanwhile opens one dialog.
void TestTrimWindow::length_is_read_off_the_window_thread() {
    QTemporaryDir dir;
    const QString clip = dir.filePath("clip.mp4");
    QVERIFY(test_support::make_clip(clip, {2.0, true, "64x48", 10, {}}));
    const QString slow_probe = dir.filePath("slow-ffprobe");
    // The script waits two seconds and then becomes the real ffprobe with the same arguments, so
    // only the timing differs from a normal probe.
    QVERIFY(test_support::write_script(
        slow_probe, QStringLiteral("sleep 2\nexec '%1' \"$@\"").arg(test_support::ffprobe())));
    Harness h([slow_probe] {
        return std::make_unique<ConverterEngine>(test_support::ffmpeg(), slow_probe);
    });
    h.add({clip});
    h.dialogs->trim_answers << Dialogs::TrimChoice{true, TrimRange{0.5, std::nullopt}};
    // Both requests fall within the two seconds of the probe, so the second arrives while the
    // first is still waiting for the length.
    for (int asked = 0; asked < 2; ++asked) {
        const std::unique_ptr<QMenu> menu = h->row_actions->menu_for({0});
        action_named(menu.get(), QStringLiteral("设置剪辑范围…"))->trigger();
    }
    // Checked straight after the triggers: had they waited for the probe, the dialog would already
    // have been asked for.
    QVERIFY(h.dialogs->trim_asked.isEmpty());
    QVERIFY(h.console->messages(QStringLiteral("INFO"))
                .contains(QStringLiteral("正在读取文件长度，读取完成后打开剪辑范围…")));
    QTRY_COMPARE_WITH_TIMEOUT(h.dialogs->trim_asked.size(), 1, 20000);
    QVERIFY(std::abs(h.dialogs->trim_asked.first().length_seconds - 2.0) < 0.1);
    QVERIFY(h->file_model()->trim(0) == (TrimRange{0.5, std::nullopt}));
    // A second dialog could still turn up a little later, so the count is taken again after a
    // pause.
    QTest::qWait(300);
    QCOMPARE(h.dialogs->trim_asked.size(), 1);
}

void TestTrimWindow::ranges_are_remembered() {
    QTemporaryDir dir;
    const QString file = dir.filePath("marlinto.conf");
    const QString clip = dir.filePath("clip.mp4");
    const QString other = dir.filePath("other.mp4");
    QVERIFY(test_support::make_clip(clip));
    QVERIFY(test_support::make_clip(other));
    {
        // The first window is closed and destroyed before the second is built on the same file, so
        // the second can know the ranges only from what was stored there.
        Harness first(real_engine(), std::make_shared<QSettings>(file, QSettings::IniFormat));
        first.add({clip, other});
        first->file_model()->set_trim(0, TrimRange{0.25, 0.75});
        first->settings_panel->control<QLineEdit>("trim")->setText(QStringLiteral("00:00.1"));
        first->settings_panel->edit_trim_end()->setText(QStringLiteral("0.9"));
        QVERIFY(first->close());
    }
    Harness second(real_engine(), std::make_shared<QSettings>(file, QSettings::IniFormat));
    QCOMPARE(second->file_model()->paths(), QStringList({clip, other}));
    QVERIFY(second->file_model()->trim(0) == (TrimRange{0.25, 0.75}));
    // A file without its own range must come back without one, not with a copy of the batch's.
    QVERIFY(!second->file_model()->trim(1));
    // The field returns as it was typed, "00:00.1" and not a tidied form, and still reads as 0.1 s
    // below.
    QCOMPARE(second->settings_panel->control<QLineEdit>("trim")->text(), QStringLiteral("00:00.1"));
    QCOMPARE(second->settings_panel->edit_trim_end()->text(), QStringLiteral("0.9"));
    QCOMPARE(second->settings_panel->settings_task().trim, (TrimRange{0.1, 0.9}));
}

QTEST_MAIN(TestTrimWindow)
#include "tst_ui_trim.moc"
