// 烧录字幕 in the window: its group box, the task its items give, the summary, 恢复默认,
// and the reason it is greyed where nothing burns.
#include "ui/choice_combo.h"
#include "ui_test_fixture.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace ui_test;

// Takes the burn-subtitles choice of the settings panel through a whole window, in two data-driven
// tests. The first selects an item and follows its value into the task, the summary label, a reset
// and a task applied again. The second switches mode and codec, and expects the combo to be
// enabled exactly where setting_effects gives no reason against it. Each data row builds a Harness
// of its own, so no choice carries over to the next.
class TestUiBurnSubtitles : public QObject {
    Q_OBJECT
private slots:
    void items_give_the_task_data();
    void items_give_the_task();
    void greyed_where_nothing_burns_data();
    void greyed_where_nothing_burns();
};

// The stored value is shorter than the shown text: "第 2 条字幕" becomes "2" and "按语言: eng（英语）"
// becomes "eng". The summary repeats the shown text, so each row names both.
void TestUiBurnSubtitles::items_give_the_task_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("summary");
    QTest::newRow("auto") << "自动"
                          << "自动"
                          << "将应用: 烧录字幕 自动";
    QTest::newRow("second") << "第 2 条字幕"
                            << "2"
                            << "将应用: 烧录字幕 第 2 条字幕";
    QTest::newRow("language") << "按语言: eng（英语）"
                              << "eng"
                              << "将应用: 烧录字幕 按语言: eng（英语）";
}

void TestUiBurnSubtitles::items_give_the_task() {
    QFETCH(QString, item);
    QFETCH(QString, value);
    QFETCH(QString, summary);
    Harness h;
    SettingsPanel* panel = h->settings_panel;
    auto* combo = panel->control<QComboBox>(QStringLiteral("burn_subtitles"));
    QVERIFY(combo);
    // On a tab of its own, opening at 关闭.
    show_tab_of(panel, combo);
    QCOMPARE(panel->tabs()->tabText(panel->tabs()->currentIndex()), QStringLiteral("字幕"));
    QCOMPARE(choice_value(combo), QStringLiteral("关闭"));
    QCOMPARE(panel->settings_task().burn_subtitles, QStringLiteral("关闭"));

    QVERIFY(select_choice(combo, item));
    QCOMPARE(panel->settings_task().burn_subtitles, value);
    QCOMPARE(panel->lbl_applied()->text(), summary);
    QVERIFY(panel->findChild<QWidget*>(QStringLiteral("label_cmb_burn_subtitles"))
                ->property("changed")
                .toBool());
    // Set back from a task (a preset, the remembered settings) and reset.
    ConvertTask task = panel->settings_task();
    // The task was copied while the choice was set, so the reset leaves the copy alone. Applying
    // it must find the item again from its value, such as "2" back to "第 2 条字幕".
    panel->btn_reset_defaults()->click();
    QCOMPARE(panel->settings_task().burn_subtitles, QStringLiteral("关闭"));
    panel->apply_choices(panel->current_mode(), task);
    QCOMPARE(choice_value(combo), item);
}

void TestUiBurnSubtitles::greyed_where_nothing_burns_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("codec");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("video to video") << 0 << "H.264" << true;
    QTest::newRow("stream copy") << 0 << "直接复制（不重新编码）" << false;
    QTest::newRow("video to GIF") << 1 << "H.264" << false;
    QTest::newRow("video to audio") << 2 << "H.264" << false;
    QTest::newRow("GIF to video") << 3 << "H.264" << false;
}

void TestUiBurnSubtitles::greyed_where_nothing_burns() {
    QFETCH(int, mode);
    QFETCH(QString, codec);
    QFETCH(bool, enabled);
    Harness h;
    SettingsPanel* panel = h->settings_panel;
    panel->mode_group()->button(mode)->click();
    // The rows of the other modes carry "H.264" only to fill the column; the mode alone greys the
    // combo there.
    if (mode == 0)
        select_choice(panel->control<QComboBox>(QStringLiteral("video_codec")), codec);
    auto* combo = panel->control<QComboBox>(QStringLiteral("burn_subtitles"));
    QCOMPARE(combo->isEnabled(), enabled);
    const QString reason = setting_effects(panel->current_route(), panel->settings_task())
                               .of(QStringLiteral("burn_subtitles"));
    // The flag is held against both the widget and the reason, so a greyed combo without a reason
    // fails, and so does a reason on an enabled one.
    QCOMPARE(reason.isEmpty(), enabled);
    if (!enabled)
        QCOMPARE(combo->toolTip(), reason);
}

QTEST_MAIN(TestUiBurnSubtitles)
#include "tst_ui_burn_subtitles.moc"
