// The settings panel's rules and how its controls become the batch's tasks.
#include "ui/choice_combo.h"
#include "ui/file_table.h"
#include "ui_test_fixture.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QButtonGroup>
#include <QPushButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <QWheelEvent>
#include <QDir>
#include <QSignalSpy>

using namespace ui_test;

namespace {

// Reads the item texts in index order and includes greyed items, so comparing the result with a
// list checks the order as well as the content.
QStringList combo_entries(const QComboBox* combo) {
    QStringList entries;
    for (int i = 0; i < combo->count(); ++i)
        entries << combo->itemText(i);
    return entries;
}

// The formats that both modes with a video output (buttons 0 and 3) must offer, in the list's own
// order. mp4 has to stay first: a mode switch is expected to land on index 0, and mp4 is the
// format a reset brings back. The codec tests also take one data row per entry from here.
const QStringList VIDEO_LIST{"mp4", "asf", "avi", "f4v", "flv", "m2t", "m2ts", "m4v", "mkv",
                             "mov", "mts", "mxf", "ogv", "ts",  "vob", "webm", "wmv", "wtv"};

} // namespace

// Qt Test runs each private slot as a test of its own. A slot ending in _data fills the table for
// the slot of the same name, which then runs once per row. The tests build their Harness or
// SettingsTabs as local objects, so no choice made in one test carries over into the next.
class TestSettings : public QObject {
    Q_OBJECT

private slots:
    void mode_switch_data();
    void mode_switch();
    void switching_back_restores_formats_and_groups();
    void resolution_enables_width_box_only_for_custom();
    void keep_codec_unchecks_and_disables_gpu_box();
    void volume_label_follows_slider_data();
    void volume_label_follows_slider();
    void wheel_scrolls_the_panel_unless_the_control_has_focus();
    void browsing_sets_the_output_folder();
    void window_opens_with_the_shared_opening_task();
    void changed_settings_are_marked_and_summed_up_data();
    void changed_settings_are_marked_and_summed_up();
    void reset_restores_the_modes_format_data();
    void reset_restores_the_modes_format();
    void effort_size_and_loudness_data();
    void effort_size_and_loudness();
    void target_size_leaves_the_quality_on_data();
    void target_size_leaves_the_quality_on();
    void gif_mode_shows_its_own_settings();
    void tabs_are_made_from_their_lines();
    void gif_width_reaches_the_gif_data();
    void gif_width_reaches_the_gif();
    void files_the_mode_cannot_take_are_marked_and_skipped();
    void tasks_take_every_setting();
    void tasks_skip_done_rows_and_retry_failed_ones();
    void codec_items_follow_the_container_data();
    void codec_items_follow_the_container();
    void unusable_codec_moves_to_the_default_data();
    void unusable_codec_moves_to_the_default();
    void settings_without_effect_are_disabled_data();
    void settings_without_effect_are_disabled();
    void speed_text_data();
    void speed_text();
    void stream_copy_disables_what_needs_decoding();
    void copy_is_greyed_for_a_row_that_cannot_be_copied();
    void track_and_date_choices_are_marked_and_reset();
    void output_folder_data();
    void output_folder();
    void gpu_box_follows_the_detected_encoders_data();
    void gpu_box_follows_the_detected_encoders();
    void window_runs_the_gpu_test_encodes_data();
    void window_runs_the_gpu_test_encodes();
};

void TestSettings::mode_switch_data() {
    // The number is the id of the mode button and is used the same way throughout: 0 is 视频转视频, 1
    // is 视频转GIF, 2 is 视频转音频 and 3 is GIF转视频.
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("by_click"); // or by setChecked, as keyboard and assistive tools do
    QTest::addColumn<QStringList>("formats");
    QTest::addColumn<bool>("video_shown");
    QTest::addColumn<bool>("gif_shown");
    QTest::addColumn<bool>("audio_shown");
    // Two ways of switching times four modes gives eight rows. The way is part of the row's name,
    // so a failure tells which of the two broke.
    for (bool click : {true, false}) {
        const char* how = click ? "click" : "setChecked";
        QTest::addRow("video to video, %s", how) << 0 << click << VIDEO_LIST << true << false << true;
        QTest::addRow("video to gif, %s", how)
            << 1 << click << QStringList{"gif"} << false << true << false;
        QTest::addRow("video to audio, %s", how)
            << 2 << click << QStringList{"mp3", "flac", "m4a", "ogg", "wav", "wma"} << false << false
            << true;
        // GIF input brings no sound, so the audio tab is expected to be gone although the formats
        // are the same as in 视频转视频.
        QTest::addRow("gif to video, %s", how) << 3 << click << VIDEO_LIST << true << false << false;
    }
}

void TestSettings::mode_switch() {
    QFETCH(int, mode);
    QFETCH(bool, by_click);
    QFETCH(QStringList, formats);
    QFETCH(bool, video_shown);
    QFETCH(bool, gif_shown);
    QFETCH(bool, audio_shown);
    Harness h;
    h->show();
    QVERIFY(QTest::qWaitForWindowExposed(h.window.get()));
    // Start from another mode, so every row really switches.
    QTest::mouseClick(h->settings_panel->mode_group()->button(mode == 2 ? 1 : 2), Qt::LeftButton);
    // Moves the format off the first entry, so that index 0 after the switch shows a real return
    // to the top. From the audio list this leaves index 5 (wma). The row for mode 2 starts from
    // the GIF list, whose one entry is already index 0.
    h->settings_panel->control<QComboBox>("output_format")
        ->setCurrentIndex(h->settings_panel->control<QComboBox>("output_format")->count() - 1);

    // setChecked emits toggled but not clicked. A panel that listened to clicks alone would pass
    // the first kind of row and fail the second.
    if (by_click)
        QTest::mouseClick(h->settings_panel->mode_group()->button(mode), Qt::LeftButton);
    else
        h->settings_panel->mode_group()->button(mode)->setChecked(true);
    // The mode's name is the text of its button, so renaming a button renames the mode wherever
    // current_mode() is used.
    QCOMPARE(h->settings_panel->current_mode(),
             h->settings_panel->mode_group()->button(mode)->text());
    QCOMPARE(combo_entries(h->settings_panel->control<QComboBox>("output_format")), formats);
    QCOMPARE(h->settings_panel->control<QComboBox>("output_format")->currentIndex(), 0);
    SettingsTabs* tabs = h->settings_panel->tabs();
    QCOMPARE(tabs->shows(setting::Group::Video), video_shown);
    QCOMPARE(tabs->shows(setting::Group::Gif), gif_shown);
    QCOMPARE(tabs->shows(setting::Group::Audio), audio_shown);
    // The bar holds the tabs of the groups shown, in the table's order; the mode opens on its
    // own settings: the first of them.
    QStringList titles;
    // A hidden tab keeps its index and still counts in count(), so visibility has to be asked tab
    // by tab.
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->isTabVisible(i))
            titles << tabs->tabText(i);
    // Built from what the tabs object itself reports as shown, so this part checks the titles and
    // their order. Which of the video, GIF and audio groups are shown was checked against the data
    // row just above; the picture and subtitle groups have no column there.
    QStringList expected;
    for (const auto& [group, title] : {std::pair{setting::Group::Video, "视频"},
                                       {setting::Group::Gif, "GIF"},
                                       {setting::Group::Audio, "音频"},
                                       {setting::Group::Picture, "画面"},
                                       {setting::Group::Subtitles, "字幕"}})
        if (tabs->shows(group))
            expected << QString::fromUtf8(title);
    // The stream operator appends to expected itself, so the list used on the next line includes
    // 高级. Its first entry is still the mode's own tab, for example 音频 for mode 2, because each row
    // shows at least one of the first three groups.
    QCOMPARE(titles, expected << QStringLiteral("高级"));
    QCOMPARE(tabs->tabText(tabs->currentIndex()), expected.first());
    // The advanced tab, the mode and the output folder never hide.
    QVERIFY(tabs->shows(setting::Group::Advanced));
    // The search covers the whole window and not just the panel, so a group box added anywhere in
    // it must stay visible in all four modes or this check fails.
    for (QGroupBox* group : h->findChildren<QGroupBox*>())
        QVERIFY2(group->isVisible(), qPrintable(group->title()));
}

// The checks in the audio mode prove that the format and the tabs really changed on the way out.
// Without them the final checks would also pass if neither click did anything.
void TestSettings::switching_back_restores_formats_and_groups() {
    Harness h;
    h->show();
    QVERIFY(QTest::qWaitForWindowExposed(h.window.get()));
    QTest::mouseClick(h->settings_panel->mode_group()->button(2), Qt::LeftButton);
    QCOMPARE(h->settings_panel->control<QComboBox>("output_format")->currentText(),
             QStringLiteral("mp3"));
    QVERIFY(!h->settings_panel->tabs()->shows(setting::Group::Video));
    QTest::mouseClick(h->settings_panel->mode_group()->button(0), Qt::LeftButton);
    QCOMPARE(h->settings_panel->control<QComboBox>("output_format")->currentText(),
             QStringLiteral("mp4"));
    QVERIFY(h->settings_panel->tabs()->shows(setting::Group::Video));
    QVERIFY(h->settings_panel->tabs()->shows(setting::Group::Audio));
}

// The window is never shown here. Enabling is a matter of state and not of display, so these
// checks need no exposed window.
void TestSettings::resolution_enables_width_box_only_for_custom() {
    Harness h;
    h->settings_panel->control<QComboBox>("resolution")->setCurrentText("自定义");
    QVERIFY(h->settings_panel->control<QSpinBox>("custom_width")->isEnabled());
    h->settings_panel->control<QSpinBox>("custom_width")->setValue(333);
    h->settings_panel->control<QComboBox>("resolution")->setCurrentText("640x360");
    QVERIFY(!h->settings_panel->control<QSpinBox>("custom_width")->isEnabled());
    QCOMPARE(h->settings_panel->control<QSpinBox>("custom_width")->value(),
             333); // the value stays for the next custom choice
    h->settings_panel->control<QComboBox>("resolution")->setCurrentText("自定义");
    QVERIFY(h->settings_panel->control<QSpinBox>("custom_width")->isEnabled());
    // A second choice other than 自定义, so that the rule is tested as "off unless custom" and not
    // just for a fixed size such as 640x360.
    h->settings_panel->control<QComboBox>("resolution")->setCurrentText("保持原分辨率");
    QVERIFY(!h->settings_panel->control<QSpinBox>("custom_width")->isEnabled());
}

// No GPU test result has been handed to the panel here, so the box goes by the codec alone, as in
// the "not tested yet" rows of gpu_box_follows_the_detected_encoders.
void TestSettings::keep_codec_unchecks_and_disables_gpu_box() {
    Harness h;
    h->settings_panel->control<QComboBox>("video_codec")->setCurrentText("H.264");
    QVERIFY(h->settings_panel->control<QCheckBox>("gpu_accel")->isEnabled());
    h->settings_panel->control<QCheckBox>("gpu_accel")->setChecked(true);
    h->settings_panel->control<QComboBox>("video_codec")
        ->setCurrentText("H.265"); // another codec leaves the check alone
    QVERIFY(h->settings_panel->control<QCheckBox>("gpu_accel")->isChecked());
    h->settings_panel->control<QComboBox>("video_codec")->setCurrentText("保持原编码");
    // Unchecking matters as much as greying. A box left checked while disabled would still look
    // like a request for the GPU that the user has no way to take back.
    QVERIFY(!h->settings_panel->control<QCheckBox>("gpu_accel")->isChecked());
    QVERIFY(!h->settings_panel->control<QCheckBox>("gpu_accel")->isEnabled());
    // A codec without a hardware encoder cannot use the box either.
    h->settings_panel->control<QComboBox>("video_codec")->setCurrentText("VP9");
    QVERIFY(!h->settings_panel->control<QCheckBox>("gpu_accel")->isEnabled());
    QVERIFY(!h->settings_panel->control<QCheckBox>("gpu_accel")->isChecked());
}

void TestSettings::volume_label_follows_slider_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("label");
    QTest::newRow("silent") << 0 << "0%";
    QTest::newRow("louder") << 150 << "150%";
    QTest::newRow("loudest") << 200 << "200%";
    // The slider itself cuts the value to its range: setValue(500) stores 200, and the label is
    // written from what was stored.
    QTest::newRow("above the range is held at the top") << 500 << "200%";
}

// The slider counts in percent while the task holds a factor, so 150 here reads "150%" and becomes
// 1.5 in tasks_take_every_setting.
void TestSettings::volume_label_follows_slider() {
    QFETCH(int, value);
    QFETCH(QString, label);
    Harness h;
    h->settings_panel->control<QSlider>("volume")->setValue(value);
    QCOMPARE(h->settings_panel->lbl_volume()->text(), label);
}

void TestSettings::wheel_scrolls_the_panel_unless_the_control_has_focus() {
    Harness h;
    h->settings_panel->control<QComboBox>("video_codec")
        ->setCurrentText("H.264"); // quality takes effect, so it is enabled
    h->resize(1100, 700);
    h->show();
    // Waits for the window to be active and not merely exposed, because setFocus() at the end
    // gives real keyboard focus only inside an active window.
    QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
    // The settings pane dragged to its narrowest: the lines in one column, taller than the
    // window.
    h->splitter->setSizes({h->width(), 0});
    QScrollArea* area = h->settings_panel->scroll_area();
    QVERIFY(area);
    QScrollBar* bar = area->verticalScrollBar();
    // The new splitter sizes reach the layout through later events, so the range is polled. A
    // maximum of 0 would mean that there is nothing to scroll, and the loop below would prove
    // nothing.
    QTRY_VERIFY(bar->maximum() > 0);

    // Sends one notch of the wheel towards the user, 120 units in Qt's measure, at the middle of
    // the control. sendEvent delivers it before returning, so the values can be read straight
    // away. A wheel event that a widget ignores is passed on by QApplication to its parent, which
    // lets the scroll area receive it.
    auto turn_down = [](QWidget* target) {
        const QPointF inside(target->width() / 2.0, target->height() / 2.0);
        QWheelEvent wheel(inside, target->mapToGlobal(inside.toPoint()), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(target, &wheel);
    };
    // One control of each kind that would take the wheel for itself: a plain list, an editable
    // list, a spin box and a slider.
    const QList<QWidget*> controls{h->settings_panel->control<QComboBox>("quality"),
                                   h->settings_panel->control<QComboBox>("speed_change"),
                                   h->settings_panel->control<QSpinBox>("custom_width"),
                                   h->settings_panel->control<QSlider>("volume")};
    for (QWidget* control : controls) {
        // The width box is enabled just for the custom resolution, so it is switched on by hand. A
        // disabled spin box would ignore the wheel anyway, and its unchanged value would say
        // nothing about the rule under test.
        h->settings_panel->control<QSpinBox>("custom_width")->setEnabled(true);
        // All four values are noted in each round, not just the target's, so that a wheel turn
        // that lands in a neighbouring control is caught too.
        const int before = bar->value();
        const QString quality = h->settings_panel->control<QComboBox>("quality")->currentText();
        const QString speed = h->settings_panel->control<QComboBox>("speed_change")->currentText();
        const int width = h->settings_panel->control<QSpinBox>("custom_width")->value();
        const int volume = h->settings_panel->control<QSlider>("volume")->value();
        turn_down(control);
        QCOMPARE(h->settings_panel->control<QComboBox>("quality")->currentText(), quality);
        QCOMPARE(h->settings_panel->control<QComboBox>("speed_change")->currentText(), speed);
        QCOMPARE(h->settings_panel->control<QSpinBox>("custom_width")->value(), width);
        QCOMPARE(h->settings_panel->control<QSlider>("volume")->value(), volume);
        // The second condition accepts a bar that already stands at its end, where no further turn
        // can move it. The class name in the message tells which kind of control swallowed the
        // wheel.
        QVERIFY2(bar->value() > before || bar->value() == bar->maximum(),
                 qPrintable(control->metaObject()->className()));
        // Back to the top, so that the next control's turn has room to move the bar.
        bar->setValue(0);
    }

    // Once the user has picked a control, the wheel is its own again.
    h->settings_panel->control<QComboBox>("quality")->setCurrentText("低");
    h->settings_panel->control<QComboBox>("quality")->setFocus();
    QTRY_VERIFY(h->settings_panel->control<QComboBox>("quality")->hasFocus());
    // With focus the list handles the notch itself and steps one item down, from 低 to 中. This
    // relies on 中 coming directly after 低, so reordering the quality choices breaks the next
    // check.
    turn_down(h->settings_panel->control<QComboBox>("quality"));
    QCOMPARE(h->settings_panel->control<QComboBox>("quality")->currentText(), QStringLiteral("中"));
}

// The fake dialogs answer from a queue. With nothing queued the folder dialog counts as cancelled,
// and a cancelled dialog must leave both the window's folder and the field as they were.
void TestSettings::browsing_sets_the_output_folder() {
    Harness h;
    QTemporaryDir dir;
    h->browse_output_dir(); // cancelled
    QVERIFY(h->output_dir.isEmpty());
    QVERIFY(h->settings_panel->control<QLineEdit>("output_dir")->text().isEmpty());

    h.dialogs->directories << dir.path();
    h->browse_output_dir();
    QCOMPARE(h.dialogs->of_kind("directory").last().title, QStringLiteral("选择输出目录"));
    // The folder is held twice, as text in the panel's field and as output_dir in the window. Both
    // must carry the new path, since a reader of either one would otherwise work with an old
    // folder.
    QCOMPARE(h->settings_panel->control<QLineEdit>("output_dir")->text(), dir.path());
    QCOMPARE(h->output_dir, dir.path());
    QCOMPARE(h.console->messages("INFO").last(), QStringLiteral("输出目录已设置为: ") + dir.path());
}

// The command-line program and the tests start from window_opening_task(): it must be what a
// fresh window's controls really give.
void TestSettings::window_opens_with_the_shared_opening_task() {
    Harness h;
    // When a control gets another opening choice, window_opening_task() has to change with it.
    // Many expectations further down start from that function: the state after a reset, and the
    // values that hidden settings keep in a task.
    QVERIFY(h->settings_panel->settings_task() == window_opening_task());
}

void TestSettings::changed_settings_are_marked_and_summed_up_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QStringList>("marked"); // the labels and check boxes carrying the mark
    // The same changes in every mode; the line names only those the mode's files get.
    // A control the mode hides changes nothing there and carries no mark.
    const QStringList advanced{"label_cmb_speed", "chk_reverse"};
    // The quality is marked here but not named in the line. It was changed, yet with the codec
    // still on its opening choice it has no effect on the file. In the GIF转视频 row it does have an
    // effect, so there it is both marked and named.
    QTest::newRow("视频转视频") << 0 << "将应用: 音量 50%，2x，倒放"
                               << advanced + QStringList{"label_cmb_quality", "label_volumeSlider"};
    // Volume and quality are hidden in this mode, so what remains are the two changes on the
    // advanced tab, which is shown in all modes.
    QTest::newRow("视频转GIF") << 1 << "将应用: 2x，倒放" << advanced;
    QTest::newRow("视频转音频") << 2 << "将应用: 音量 50%，2x，倒放"
                               << advanced + QStringList{"label_volumeSlider"};
    QTest::newRow("GIF转视频") << 3 << "将应用: 质量 中，2x，倒放"
                               << advanced + QStringList{"label_cmb_quality"};
}

// What was changed from the opening choices is marked, listed by Start, and "恢复默认" takes
// it all back (the mode stays).
void TestSettings::changed_settings_are_marked_and_summed_up() {
    QFETCH(int, mode);
    QFETCH(QString, summary);
    QFETCH(QStringList, marked);
    Harness h;
    SettingsPanel* panel = h->settings_panel;
    // The starting point: default text, nothing to reset and no changed control. These three have
    // to agree, and the reset further down is expected to bring back the first two.
    QCOMPARE(panel->lbl_applied()->text(), QStringLiteral("将应用: 默认设置"));
    QVERIFY(!panel->btn_reset_defaults()->isEnabled());
    QVERIFY(panel->changed_controls().isEmpty());

    // The mode is switched before the changes. Choosing a mode is not a change in itself, which is
    // why no summary in the data mentions it.
    panel->mode_group()->button(mode)->click();
    // The same four controls are set whatever the mode shows; setting a hidden control from code
    // works as usual. That is how the rows can prove that a hidden change is neither marked nor
    // listed.
    panel->control<QSlider>("volume")->setValue(50);
    panel->control<QComboBox>("speed_change")->setCurrentText(QStringLiteral("2x"));
    panel->control<QCheckBox>("reverse")->setChecked(true);
    panel->control<QComboBox>("quality")->setCurrentText(QStringLiteral("中"));
    QCOMPARE(panel->lbl_applied()->text(), summary);
    QVERIFY(panel->btn_reset_defaults()->isEnabled());
    // The mark is a dynamic property on the label or check box. A widget that never had it returns
    // an invalid QVariant, which reads as false, so walking over all child widgets is harmless.
    QStringList marks;
    for (QWidget* widget : panel->findChildren<QWidget*>())
        if (widget->property("changed").toBool())
            marks << widget->objectName();
    // findChildren returns the widgets in the order of the object tree, which is not what this
    // test is about, so both lists are sorted before they are compared.
    std::sort(marks.begin(), marks.end());
    std::sort(marked.begin(), marked.end());
    QCOMPARE(marks, marked);
    // The mark must also reach users who cannot see it, so a changed check box carries a
    // description for assistive tools.
    QCOMPARE(panel->control<QCheckBox>("reverse")->accessibleDescription().isEmpty(), false);

    const QString format = panel->control<QComboBox>("output_format")->currentText();
    panel->btn_reset_defaults()->click();
    QCOMPARE(panel->lbl_applied()->text(), QStringLiteral("将应用: 默认设置"));
    QVERIFY(!panel->btn_reset_defaults()->isEnabled());
    QCOMPARE(panel->mode_group()->checkedId(), mode);
    QCOMPARE(panel->control<QComboBox>("output_format")->currentText(), format);
    // The format is the one field in which the modes differ after a reset: the opening task holds
    // mp4, while mode 1 stands on gif and mode 2 on mp3. Everything else must equal the opening
    // task, hidden settings included.
    ConvertTask expected = window_opening_task();
    expected.output_format = format;
    QVERIFY(panel->settings_task() == expected);
    for (QWidget* widget : panel->findChildren<QWidget*>())
        QVERIFY2(!widget->property("changed").toBool(), qPrintable(widget->objectName()));
    QCOMPARE(h.console->messages("INFO").last(), QStringLiteral("已恢复默认设置"));
}

// 视频转GIF has no row because its list holds a single format, so there is nothing else to choose and
// nothing to bring back.
void TestSettings::reset_restores_the_modes_format_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("own"); // the mode's own format, which 恢复默认 brings back
    QTest::newRow("视频转视频") << 0 << "webm" << "mp4";
    QTest::newRow("视频转音频") << 2 << "flac" << "mp3";
    QTest::newRow("GIF转视频") << 3 << "mkv" << "mp4";
}

// The format is one of the settings 恢复默认 takes back, on its own too.
void TestSettings::reset_restores_the_modes_format() {
    QFETCH(int, mode);
    QFETCH(QString, chosen);
    QFETCH(QString, own);
    Harness h;
    SettingsPanel* panel = h->settings_panel;
    auto* format = panel->control<QComboBox>("output_format");
    panel->mode_group()->button(mode)->click();
    QCOMPARE(format->currentText(), own);
    // The format counts as changed against the mode's own format and not against the window's
    // first one. In mode 2 the list has moved from mp4 to mp3 by itself, and the reset button must
    // still be disabled.
    QVERIFY(!panel->btn_reset_defaults()->isEnabled());
    // findText returns -1 for a text that is not in the list, and index -1 would clear the choice.
    // The comparison on the next line catches a format that has been dropped from the mode.
    format->setCurrentIndex(format->findText(chosen));
    QCOMPARE(format->currentText(), chosen);
    QVERIFY(panel->btn_reset_defaults()->isEnabled());
    // A second change alongside the format, so that the one click has to take back both and not
    // just the setting that enabled the button.
    panel->control<QComboBox>("quality")->setCurrentText(QStringLiteral("中"));

    panel->btn_reset_defaults()->click();
    QCOMPARE(format->currentText(), own);
    QCOMPARE(panel->mode_group()->checkedId(), mode);
    QVERIFY(!panel->btn_reset_defaults()->isEnabled());
    ConvertTask expected = window_opening_task();
    expected.output_format = own;
    QVERIFY(panel->settings_task() == expected);
}

void TestSettings::effort_size_and_loudness_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("codec");
    QTest::addColumn<bool>("effort");      // enabled
    QTest::addColumn<bool>("target_size"); // enabled
    QTest::addColumn<bool>("loudness");    // enabled
    QTest::newRow("H.264") << 0 << "mp4" << "H.264" << true << true << true;
    QTest::newRow("VP9 in WebM") << 0 << "webm" << "VP9" << true << true << true;
    // The two limits go together in this table: VP8 and MPEG4 support neither an effort nor a
    // target size, while the loudness depends on the sound alone and stays usable.
    QTest::newRow("VP8: neither") << 0 << "webm" << "VP8" << false << false << true;
    QTest::newRow("MPEG4: neither") << 0 << "mp4" << "MPEG4" << false << false << true;
    // No video is encoded in this mode, so effort and target size are off although H.264 by itself
    // would allow both.
    QTest::newRow("audio mode: loudness") << 2 << "mp3" << "H.264" << false << false << true;
    QTest::newRow("GIF to video: no sound") << 3 << "mp4" << "H.265" << true << true << false;
}

// The three settings are greyed with the reason where they do nothing, go into the task,
// are marked and summed up when changed, and go back with 恢复默认.
void TestSettings::effort_size_and_loudness() {
    QFETCH(int, mode);
    QFETCH(QString, format);
    QFETCH(QString, codec);
    QFETCH(bool, effort);
    QFETCH(bool, target_size);
    QFETCH(bool, loudness);
    Harness h;
    SettingsPanel* panel = h->settings_panel;
    // The order matters. A mode switch refills the format list, and a format change can move a
    // codec that the container cannot hold to the default, as unusable_codec_moves_to_the_default
    // shows. The codec therefore has to be chosen last.
    panel->mode_group()->button(mode)->click();
    panel->control<QComboBox>("output_format")->setCurrentText(format);
    panel->control<QComboBox>("video_codec")->setCurrentText(codec);
    // Spelling out the type on the first pair settles it for the braces that follow and turns the
    // different control pointers into QWidget*.
    for (const auto& [control, enabled] :
         {std::pair<QWidget*, bool>{panel->control<QComboBox>("effort"), effort},
          {panel->control<QSpinBox>("target_size_mb"), target_size},
          {panel->control<QComboBox>("loudness_lufs"), loudness}}) {
        QVERIFY2(control->isEnabled() == enabled, qPrintable(control->objectName()));
        // Greyed ones say why; usable ones say what they do.
        QVERIFY(!control->toolTip().isEmpty());
    }
    // Asks the same rule the panel should follow, with the panel's own route and task. The tooltip
    // is compared with the rule's reason instead of a copied text, so the wording can change
    // without touching this test.
    const SettingEffects effects = setting_effects(panel->current_route(), panel->settings_task());
    if (!effort)
        QCOMPARE(panel->control<QComboBox>("effort")->toolTip(), effects.of("effort"));

    panel->control<QComboBox>("effort")->setCurrentText(QStringLiteral("平衡"));
    panel->control<QSpinBox>("target_size_mb")->setValue(25);
    // The item's text has a typographic minus sign, while the summary line further down writes
    // "-23" with a plain hyphen. setCurrentText on a list that cannot be edited does nothing when
    // no item matches, so a hyphen typed here would leave the loudness unchanged.
    panel->control<QComboBox>("loudness_lufs")->setCurrentText(QStringLiteral("广播 −23 LUFS"));
    // A greyed setting still goes into the task; one the mode hides (the video settings in
    // 视频转音频, the audio ones in GIF转视频) keeps the opening choice there.
    const bool video_shown = mode == 0 || mode == 3;
    const bool audio_shown = mode == 0 || mode == 2;
    const ConvertTask opening = window_opening_task();
    const ConvertTask task = panel->settings_task();
    // The task goes by what the mode shows, not by what is enabled. With VP8 the effort is greyed
    // and still arrives as 平衡; in mode 2 it is hidden, so the task keeps the opening value.
    QCOMPARE(task.effort, video_shown ? QStringLiteral("平衡") : opening.effort);
    QCOMPARE(task.target_size_mb, video_shown ? 25.0 : opening.target_size_mb);
    QCOMPARE(task.loudness_lufs, audio_shown ? -23 : opening.loudness_lufs);
    // The line by Start names those the mode's files get, after the codec's own entry.
    const QString line = panel->lbl_applied()->text();
    // The line goes by effect, so it follows the enabled columns of the data. This makes it
    // stricter than the task: with VP8 the task holds 平衡 and 25 MB, but the line names neither.
    QCOMPARE(line.contains("编码速度 平衡"), effort);
    QCOMPARE(line.contains("目标大小 25 MB"), target_size);
    QCOMPARE(line.contains("音量标准化 -23 LUFS"), loudness);
    // The marks follow visibility, like the task and unlike the line. In the VP8 row both video
    // labels are therefore marked although the summary leaves the two settings out.
    for (const auto& [label, shown] : {std::pair<const char*, bool>{"label_cmb_effort", video_shown},
                                       {"label_spin_target_size", video_shown},
                                       {"label_cmb_loudness", audio_shown}})
        QVERIFY2(panel->findChild<QWidget*>(label)->property("changed").toBool() == shown, label);

    panel->btn_reset_defaults()->click();
    const ConvertTask reset = panel->settings_task();
    QCOMPARE(reset.effort, window_opening_task().effort);
    // Written as plain zeros and not taken from the opening task, so that an opening value other
    // than zero for either of these settings would be noticed here.
    QCOMPARE(reset.target_size_mb, 0.0);
    QCOMPARE(reset.loudness_lufs, 0);
    QCOMPARE(panel->lbl_applied()->text(), QStringLiteral("将应用: 默认设置"));
}

void TestSettings::target_size_leaves_the_quality_on_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("codec");
    QTest::newRow("H.264") << 0 << "mp4" << "H.264";
    QTest::newRow("VP9 in WebM") << 0 << "webm" << "VP9";
    QTest::newRow("GIF to video, H.265") << 3 << "mkv" << "H.265";
    // A target size has no effect with MPEG4, as effort_size_and_loudness_data says. The row
    // checks that entering one there leaves the quality list alone as well.
    QTest::newRow("MPEG4") << 0 << "mp4" << "MPEG4";
}

// A target size is a ceiling met at the chosen quality when that fits: the quality list keeps
// its state and its tooltip whatever the size.
void TestSettings::target_size_leaves_the_quality_on() {
    QFETCH(int, mode);
    QFETCH(QString, format);
    QFETCH(QString, codec);
    // An engine without an encoder is enough, since the test reads the panel's state and converts
    // nothing.
    Harness h(missing_engine());
    SettingsPanel* panel = h->settings_panel;
    panel->mode_group()->button(mode)->click();
    panel->control<QComboBox>("output_format")->setCurrentText(format);
    panel->control<QComboBox>("video_codec")->setCurrentText(codec);
    QComboBox* quality = panel->control<QComboBox>("quality");
    // Taken after the codec is chosen and before the size is set, so the two readings differ in
    // the target size alone. Whether the list is enabled in itself is not the question here.
    const bool quality_alone = quality->isEnabled();
    const QString own_tip = quality->toolTip();
    panel->control<QSpinBox>("target_size_mb")->setValue(24);
    QCOMPARE(quality->isEnabled(), quality_alone);
    QCOMPARE(quality->toolTip(), own_tip);
    // Asks the rule itself as well as the control: whatever reason the quality may have for being
    // off, the target size must not be it.
    QVERIFY(!setting_effects(panel->current_route(), panel->settings_task())
                 .of("quality")
                 .contains(QStringLiteral("目标大小")));
}

// 视频转GIF shows the GIF's width, frame rate and times played together, in view at the
// smallest window; a video size chosen in 视频转视频 is hidden there and changes nothing.
void TestSettings::gif_mode_shows_its_own_settings() {
    Harness h(missing_engine());
    h->resize(1100, 700);
    h->show();
    QVERIFY(QTest::qWaitForWindowExposed(h.window.get()));
    SettingsPanel* panel = h->settings_panel;
    // Chosen while the size is still shown, and confirmed by the summary line. The later checks
    // can then tell a hidden size from one that was never set.
    panel->control<QComboBox>("resolution")->setCurrentText(QStringLiteral("1280x720"));
    QVERIFY(panel->lbl_applied()->text().contains(QStringLiteral("分辨率")));

    panel->mode_group()->button(1)->click();
    QVERIFY(!panel->tabs()->shows(setting::Group::Video));
    QSpinBox* width = panel->control<QSpinBox>("gif_width");
    QSpinBox* plays = panel->control<QSpinBox>("gif_loop");
    // Lets the layout of the tab that has just appeared settle, because the loop below reads real
    // geometry.
    QCoreApplication::processEvents();
    for (QWidget* control : {static_cast<QWidget*>(width),
                             static_cast<QWidget*>(panel->control<QComboBox>("gif_fps")),
                             static_cast<QWidget*>(plays)}) {
        QVERIFY2(control->isVisible() && control->isEnabled(), qPrintable(control->objectName()));
        // isVisible() is also true for a control that has been scrolled out of view. Comparing the
        // visible region with the control's full rectangle makes sure that no part of it is cut
        // off at this window size.
        QVERIFY2(control->visibleRegion().boundingRect() == control->rect(),
                 qPrintable(control->objectName()));
    }
    QCOMPARE(width->value(), 480);
    QCOMPARE(width->suffix(), QStringLiteral(" px"));
    QCOMPARE(panel->lbl_applied()->text(), QStringLiteral("将应用: 默认设置"));
    // The size is still chosen in its hidden control, but the GIF task must carry the opening
    // resolution. Otherwise a size picked for videos would change the GIF without any sign of it
    // on screen.
    QCOMPARE(panel->settings_task().resolution, window_opening_task().resolution);

    width->setValue(320);
    QCOMPARE(panel->lbl_applied()->text(), QStringLiteral("将应用: GIF宽度 320 px"));
    QVERIFY(panel->findChild<QLabel*>("label_spin_gif_width")->property("changed").toBool());
    // 0 stands for the input's own width and is shown as words instead of a number.
    // gif_width_reaches_the_gif checks the same value with a real conversion, where a clip 320
    // wide stays 320.
    width->setValue(0);
    QCOMPARE(width->text(), QStringLiteral("原宽度"));
    QCOMPARE(panel->settings_task().gif_width, 0);
    // A width under the smallest moves on to it.
    width->setValue(5);
    // Allowed are 0 and the widths from 16 up. A value between them, such as 5, is moved up to 16
    // and not down to 0, which would mean something quite different.
    QCOMPARE(width->value(), 16);

    QCOMPARE(plays->text(), QStringLiteral("无限循环"));
    // The box counts how often the GIF plays, while the task counts the repeats after the first
    // time. So 4 becomes "3", and 3 becomes "2" in tasks_take_every_setting. A single play has no
    // repeat and is written as "-1", not "0".
    plays->setValue(1);
    QCOMPARE(plays->text(), QStringLiteral("1 次（不循环）"));
    QCOMPARE(panel->settings_task().gif_loop, QStringLiteral("-1"));
    plays->setValue(4);
    QCOMPARE(plays->text(), QStringLiteral("4 次"));
    QCOMPARE(panel->settings_task().gif_loop, QStringLiteral("3"));
    QVERIFY(panel->lbl_applied()->text().contains(QStringLiteral("GIF 播放 4 次")));

    // Back in 视频转视频 the size is there again, and the GIF's settings are not.
    panel->mode_group()->button(0)->click();
    QVERIFY(!panel->tabs()->shows(setting::Group::Gif));
    // Hiding a setting does not reset its control: the size chosen at the start counts again as
    // soon as the mode shows it.
    QCOMPARE(panel->settings_task().resolution, QStringLiteral("1280x720"));
    QCOMPARE(panel->settings_task().gif_width, window_opening_task().gif_width);
}

// A tab is made with its first line, in the table's place, so a group with no rows has no
// tab; a route leaves out (and disables) the tabs of the groups it does not show.
void TestSettings::tabs_are_made_from_their_lines() {
    // The tab widget is tested alone, without a panel or a window, so lines can be added in any
    // order and the bar checked after each step.
    SettingsTabs tabs;
    QCOMPARE(tabs.count(), 0);
    // Describes each tab as text, with a note when it is hidden or disabled. One comparison then
    // covers titles, order and both states, and a failure prints all of them.
    const auto titles = [&tabs] {
        QStringList shown;
        for (int i = 0; i < tabs.count(); ++i)
            shown << tabs.tabText(i) + (tabs.isTabVisible(i) ? "" : " (left out)") +
                         (tabs.isTabEnabled(i) ? "" : " (disabled)");
        return shown;
    };
    // Plain labels serve as lines. They are created without a parent and end up inside a tab page,
    // as the isAncestorOf check below shows, so the tabs object deletes them together with itself.
    auto* volume = new QLabel(QStringLiteral("音量"));
    tabs.add_line(setting::Group::Audio, volume);
    QCOMPARE(titles(), QStringList{"音频"});
    // -1 is the answer for a group that has no tab yet, so a caller must test for it before using
    // the result as an index.
    QCOMPARE(tabs.tab_of(setting::Group::Video), -1);
    auto* speed = new QLabel(QStringLiteral("速度"));
    tabs.add_line(setting::Group::Advanced, speed);
    auto* codec = new QLabel(QStringLiteral("视频编码"));
    // The video group is added last but has to come first, which pushes the audio tab from index 0
    // to 1. The second video line must join the same page instead of opening another tab.
    tabs.add_line(setting::Group::Video, codec);
    auto* quality = new QLabel(QStringLiteral("质量"));
    tabs.add_line(setting::Group::Video, quality);
    QCOMPARE(titles(), (QStringList{"视频", "音频", "高级"}));
    QCOMPARE(tabs.tab_of(setting::Group::Video), 0);
    QVERIFY(tabs.widget(0)->isAncestorOf(codec) && tabs.widget(0)->isAncestorOf(quality));
    QCOMPARE(tabs.widget(0)->objectName(), QStringLiteral("tab_video"));

    // Two columns: the first half of the lines on the left.
    tabs.show_first();
    QCOMPARE(tabs.currentIndex(), 0);
    // With two lines the first half is one line, so the codec stays on the left and the quality
    // moves to the right at the same height.
    tabs.arrange(true);
    tabs.resize(600, 300);
    tabs.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tabs));
    // Positions are valid only once the layout has run, so the first comparison is polled. Both
    // points are mapped to the page, which makes them comparable whatever containers lie in
    // between.
    QTRY_VERIFY(quality->mapTo(tabs.widget(0), QPoint()).x() >
                codec->mapTo(tabs.widget(0), QPoint()).x());
    QCOMPARE(quality->mapTo(tabs.widget(0), QPoint()).y(),
             codec->mapTo(tabs.widget(0), QPoint()).y());

    // The video tab is left out but not removed, so the indexes do not shift: audio stays at 1 and
    // the advanced tab at 2. The current tab has to move, because the one at index 0 can no longer
    // be used.
    tabs.follow_route(Route::ToAudio);
    QCOMPARE(titles(), (QStringList{"视频 (left out) (disabled)", "音频", "高级"}));
    QCOMPARE(tabs.currentIndex(), 1); // the mode's own
    QVERIFY(!tabs.shows(setting::Group::Video) && tabs.shows(setting::Group::Audio));
    // The advanced tab is available on both routes and could have stayed current. A change of
    // route still goes to the mode's own first tab, index 0 here.
    tabs.setCurrentIndex(2);
    tabs.follow_route(Route::Video);
    QCOMPARE(titles(), (QStringList{"视频", "音频", "高级"}));
    QCOMPARE(tabs.currentIndex(), 0);
    QVERIFY(codec->isVisibleTo(&tabs));
}

void TestSettings::gif_width_reaches_the_gif_data() {
    QTest::addColumn<int>("gif_width");
    QTest::addColumn<int>("result_width");
    // The clip is 320x240; a size of 1280x720 is chosen in 视频转视频 first.
    QTest::newRow("160 px") << 160 << 160;
    QTest::newRow("the input's width") << 0 << 320;
    // A width above the input's is cut to the input's own, so 640 gives 320. The same result as
    // the row for 0 is intended.
    QTest::newRow("wider than the input: not enlarged") << 640 << 320;
}

// A real conversion: the GIF is as wide as the GIF width says, whatever video size was
// chosen in another mode.
void TestSettings::gif_width_reaches_the_gif() {
    // This test needs a working ffmpeg and ffprobe, because it measures the GIF that was really
    // written.
    QFETCH(int, gif_width);
    QFETCH(int, result_width);
    QTemporaryDir dir;
    const QString clip = dir.filePath("clip.mp4");
    QVERIFY(test_support::make_clip(clip, {1.0, false, "320x240", 10, {}}));
    Harness h;
    SettingsPanel* panel = h->settings_panel;
    // Set before the switch to GIF mode, where the control is hidden. If the size leaked into the
    // task, the GIF would follow 1280x720 instead of the GIF width.
    panel->control<QComboBox>("resolution")->setCurrentText(QStringLiteral("1280x720"));
    panel->mode_group()->button(1)->click();
    panel->control<QSpinBox>("gif_width")->setValue(gif_width);
    panel->control<QLineEdit>("output_dir")->setText(dir.path());
    h.add({clip});
    h->start_convert();
    // Polling keeps the event loop running while the batch works, and a conversion that hangs
    // fails after 60 seconds instead of blocking the whole run.
    QTRY_VERIFY_WITH_TIMEOUT(!h->batch()->is_running(), 60000);
    QCOMPARE(h.statuses(), QStringList{STATUS_DONE});
    const QSize size = test_support::probe_size(dir.filePath("clip_converted.gif"));
    QCOMPARE(size.width(), result_width);
    // The clip has the ratio 4:3, and the GIF must keep it. The multiplication comes first, so
    // whole numbers suffice: 160 gives 120 and 320 gives 240.
    QCOMPARE(size.height(), result_width * 3 / 4);
}

// A file the mode cannot take is marked before Start with the reason, and Start skips it
// with one line; another mode takes it back.
void TestSettings::files_the_mode_cannot_take_are_marked_and_skipped() {
    QTemporaryDir dir;
    const QString gif = dir.filePath("a.gif");
    const QString clip = dir.filePath("b.mp4");
    const QString other = dir.filePath("c.mkv");
    // The GIF is the one input that gets converted, so it has to be a real clip, made without
    // sound. The other two are skipped before any conversion, so simply written files will do for
    // them.
    test_support::ClipOptions silent;
    silent.audio = false;
    QVERIFY(test_support::make_clip(gif, silent));
    QVERIFY(write_file(clip, 2000));
    QVERIFY(write_file(other, 2000));
    Harness h;
    h.add({gif, clip, other});
    h->settings_panel->control<QLineEdit>("output_dir")->setText(dir.path());
    // 视频转视频 does not take the GIF.
    QCOMPARE(h.statuses(), (QStringList{STATUS_UNFIT, STATUS_WAITING, STATUS_WAITING}));
    QVERIFY(h.data(0, 0, Qt::ToolTipRole).toString().contains("视频转视频不转换GIF文件"));
    // unfit() returns the reason as text, and an empty text means that the mode takes the file.
    // The status column and the tooltip tell the same thing to the user.
    QVERIFY(!h->file_model()->unfit(0).isEmpty());

    // GIF转视频 takes only the GIF.
    h->settings_panel->mode_group()->button(3)->click();
    QCOMPARE(h.statuses(), (QStringList{STATUS_WAITING, STATUS_UNFIT, STATUS_UNFIT}));
    for (int row : {1, 2})
        QVERIFY(h.data(row, 3, Qt::ToolTipRole).toString().contains("GIF转视频只转换GIF文件"));
    h->start_convert();
    QTRY_VERIFY_WITH_TIMEOUT(!h->batch()->is_running(), 30000);
    QCOMPARE(h.statuses(), (QStringList{STATUS_DONE, STATUS_UNFIT, STATUS_UNFIT}));
    // Filtering by a piece of the sentence and then comparing the whole list proves that there is
    // exactly one such line for both files and not one per file.
    const QStringList skipped =
        h.console->messages("INFO").filter(QStringLiteral("不适用于当前模式"));
    QCOMPARE(skipped, QStringList{"跳过 2 个不适用于当前模式的文件: b.mp4、c.mkv"});
    QVERIFY(h.console->messages("INFO").contains("开始转换 1 个文件..."));

    // 视频转音频 takes every file; the done one stays done.
    h->settings_panel->mode_group()->button(2)->click();
    // A row that is done keeps its status through a change of mode, while the rows marked as unfit
    // are judged again and go back to waiting.
    QCOMPARE(h.statuses(), (QStringList{STATUS_DONE, STATUS_WAITING, STATUS_WAITING}));
}

void TestSettings::tasks_take_every_setting() {
    Harness h;
    QTemporaryDir dir;
    QVERIFY(write_file(dir.filePath("a.mp4")));
    QVERIFY(write_file(dir.filePath("b.mkv")));
    h.add({dir.filePath("a.mp4"), dir.filePath("b.mkv")});
    SettingsPanel* panel = h->settings_panel;

    // The codec comes before the GPU box, since the box is disabled while the original codec is
    // kept. In the same way 自定义 comes before its width, which counts for that choice alone.
    panel->control<QComboBox>("video_codec")->setCurrentText("H.265");
    panel->control<QCheckBox>("gpu_accel")->setChecked(true);
    panel->control<QComboBox>("frame_rate")->setCurrentText("25");
    panel->control<QComboBox>("quality")->setCurrentText("低");
    panel->control<QComboBox>("resolution")->setCurrentText("自定义");
    panel->control<QSpinBox>("custom_width")->setValue(320);
    panel->control<QComboBox>("audio_codec")->setCurrentText("Opus");
    panel->control<QComboBox>("audio_channels")->setCurrentText("单声道");
    panel->control<QComboBox>("sample_rate")->setCurrentText("22050");
    panel->control<QComboBox>("audio_bitrate")->setCurrentText("96k");
    panel->control<QSlider>("volume")->setValue(150);
    panel->control<QComboBox>("speed_change")->setCurrentText("1.7x"); // typed by hand
    panel->control<QComboBox>("gif_fps")->setCurrentText("15");
    panel->control<QSpinBox>("gif_width")->setValue(200);
    panel->control<QSpinBox>("gif_loop")->setValue(3);
    panel->control<QCheckBox>("reverse")->setChecked(true);
    // The blanks and the tab around the path must be gone in the task, which is expected to hold
    // the bare folder.
    panel->control<QLineEdit>("output_dir")->setText("  " + dir.filePath("out") + " \t");

    // Each task holds what the mode shows; what it hides keeps the opening choice there and
    // comes back with the mode.
    const ConvertTask opening = window_opening_task();
    // The third round repeats the first on purpose. It shows that the visit to GIF mode only hid
    // the video choices and did not reset them.
    for (const int mode : {0, 1, 0}) {
        panel->mode_group()->button(mode)->click();
        const bool gif = mode == 1;
        QCOMPARE(panel->tabs()->shows(setting::Group::Video), !gif);
        QCOMPARE(panel->tabs()->shows(setting::Group::Gif), gif);
        const ConverterEngine::TaskList tasks = h->collect_tasks();
        QCOMPARE(tasks.size(), 2);
        for (int i = 0; i < 2; ++i) {
            // The first part of each pair is the row in the file table, which is how results find
            // their way back to the right line.
            QCOMPARE(tasks[i].first, i);
            const ConvertTask& task = tasks[i].second;
            QCOMPARE(task.file_path, h->file_model()->paths()[i]);
            QCOMPARE(task.output_dir, dir.filePath("out"));
            QCOMPARE(task.output_format, gif ? QStringLiteral("gif") : QStringLiteral("mp4"));
            QCOMPARE(task.video_codec, gif ? opening.video_codec : QStringLiteral("H.265"));
            QCOMPARE(task.gpu_accel, !gif);
            QCOMPARE(task.frame_rate, gif ? opening.frame_rate : QStringLiteral("25"));
            QCOMPARE(task.quality, gif ? opening.quality : QStringLiteral("低"));
            QCOMPARE(task.resolution, gif ? opening.resolution : QStringLiteral("自定义"));
            // The box still holds 320 in GIF mode, but the custom resolution it belongs to is
            // hidden there, so the task gets 0.
            QCOMPARE(task.custom_width, gif ? 0 : 320);
            QCOMPARE(task.custom_height, 0);
            QCOMPARE(task.audio_codec, gif ? opening.audio_codec : QStringLiteral("Opus"));
            QCOMPARE(task.audio_channels, gif ? opening.audio_channels : QStringLiteral("单声道"));
            QCOMPARE(task.sample_rate, gif ? opening.sample_rate : QStringLiteral("22050"));
            QCOMPARE(task.audio_bitrate, gif ? opening.audio_bitrate : QStringLiteral("96k"));
            // The slider's 150 percent becomes the factor 1.5. In GIF mode the volume is hidden
            // and the opening factor 1.0 stands.
            QCOMPARE(task.volume, gif ? 1.0 : 1.5);
            QCOMPARE(task.gif_fps, gif ? QStringLiteral("15") : opening.gif_fps);
            QCOMPARE(task.gif_width, gif ? 200 : opening.gif_width);
            // Played three times: looped twice after the first.
            QCOMPARE(task.gif_loop, gif ? QStringLiteral("2") : opening.gif_loop);
            // The advanced settings show in every mode.
            QCOMPARE(task.speed_change, QStringLiteral("1.7x"));
            QCOMPARE(task.reverse, true);
        }
    }

    // The width only counts with the custom resolution.
    panel->control<QComboBox>("resolution")->setCurrentText("1280x720");
    // The box has kept its 320, but with a fixed size chosen the task must say 0, so that the two
    // cannot contradict each other.
    QCOMPARE(h->collect_tasks().first().second.custom_width, 0);
}

void TestSettings::tasks_skip_done_rows_and_retry_failed_ones() {
    Harness h;
    QTemporaryDir dir;
    QStringList paths;
    for (int i = 0; i < 4; ++i) {
        paths << dir.filePath(QStringLiteral("r%1.mp4").arg(i));
        QVERIFY(write_file(paths.last()));
    }
    h.add(paths);
    // Puts the rows into different states without converting anything: row 0 done, row 1 failed,
    // row 2 at 30 percent, and row 3 untouched.
    h->batch()->show_complete(0, true, dir.filePath("r0_converted.mp4"), "");
    h->batch()->show_error(1, "failed");
    h->batch()->show_progress(2, 30, "");

    // Collecting is more than a read. Besides leaving out the finished row it sets the status of
    // the rows it returns back to waiting, so calling it just to look at the tasks would wipe a
    // shown error.
    const ConverterEngine::TaskList tasks = h->collect_tasks();
    QList<int> rows;
    for (const auto& pair : tasks)
        rows << pair.first;
    // The row numbers stay those of the table when a row is left out: the first task belongs to
    // row 1 and not to row 0, as its path confirms.
    QCOMPARE(rows, (QList<int>{1, 2, 3}));
    QCOMPARE(tasks[0].second.file_path, paths[1]);
    // Every row going into the batch shows "待转换" again.
    QCOMPARE(h.statuses(), (QStringList{"完成", "待转换", "待转换", "待转换"}));
}

namespace {

// The full video list in the order of the control. The tests compare item i of the control with
// entry i here, and look up the copy with indexOf, which gives 7. The last entry must therefore
// equal choice::STREAM_COPY, or indexOf returns -1.
const QStringList VIDEO_CODECS{"保持原编码", "H.264", "H.265", "VP8", "VP9", "MPEG4", "AV1",
                               "直接复制（不重新编码）"};
// The same for the sound. In 视频转音频 just the first entry and the copy remain usable, so the
// position of the first one matters there too.
const QStringList AUDIO_CODECS{"保持原编码", "AAC",    "MP3", "Opus",
                               "Vorbis",     "FLAC",   "直接复制（不重新编码）"};

// The state is read from the model, since a single item can be greyed while the list as a whole
// stays enabled.
bool item_enabled(const QComboBox* combo, int index) {
    return combo->model()->flags(combo->model()->index(index, 0)) & Qt::ItemIsEnabled;
}
QString item_tooltip(const QComboBox* combo, int index) {
    return combo->itemData(index, Qt::ToolTipRole).toString();
}

} // namespace

void TestSettings::codec_items_follow_the_container_data() {
    QTest::addColumn<QString>("format");
    for (const QString& format : VIDEO_LIST)
        QTest::newRow(qPrintable(format)) << format;
}

// Each list keeps its items and order; what the container cannot hold is disabled, with the
// reason as the item's tooltip.
void TestSettings::codec_items_follow_the_container() {
    QFETCH(QString, format);
    Harness h(missing_engine());
    h->settings_panel->control<QComboBox>("output_format")->setCurrentText(format);
    // Confirms that the format was really taken. setCurrentText silently ignores a text the list
    // does not hold, and the rest of the test would then judge the wrong container.
    QCOMPARE(h->settings_panel->control<QComboBox>("output_format")->currentText(), format);
    QCOMPARE(combo_entries(h->settings_panel->control<QComboBox>("video_codec")), VIDEO_CODECS);
    QCOMPARE(combo_entries(h->settings_panel->control<QComboBox>("audio_codec")), AUDIO_CODECS);
    for (int i = 0; i < VIDEO_CODECS.size(); ++i) {
        // The expectation comes from the rule itself: an empty answer means that the container
        // holds the codec, and any other answer is the reason, which must be the tooltip word for
        // word.
        const QString refusal = video_codec_refusal(format, VIDEO_CODECS[i]);
        QCOMPARE(item_enabled(h->settings_panel->control<QComboBox>("video_codec"), i),
                 refusal.isEmpty());
        QCOMPARE(item_tooltip(h->settings_panel->control<QComboBox>("video_codec"), i), refusal);
        // Assistive tools hear the item as unusable, and why.
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(
            h->settings_panel->control<QComboBox>("video_codec")->view());
        // Both are checked before use, because a view without an accessible table would otherwise
        // crash the test at the next line instead of failing it.
        QVERIFY(list && list->tableInterface());
        QAccessibleInterface* cell = list->tableInterface()->cellAt(i, 0);
        QVERIFY(cell);
        // The name itself gets the ending （不可用） when the item is refused, so it is heard without
        // asking for details. The description repeats the reason from the tooltip and is empty for
        // usable items.
        QCOMPARE(cell->text(QAccessible::Name),
                 refusal.isEmpty() ? VIDEO_CODECS[i] : VIDEO_CODECS[i] + "（不可用）");
        QCOMPARE(cell->text(QAccessible::Description), refusal);
    }
    for (int i = 0; i < AUDIO_CODECS.size(); ++i) {
        const QString refusal = audio_codec_refusal(format, AUDIO_CODECS[i]);
        QCOMPARE(item_enabled(h->settings_panel->control<QComboBox>("audio_codec"), i),
                 refusal.isEmpty());
        QCOMPARE(item_tooltip(h->settings_panel->control<QComboBox>("audio_codec"), i), refusal);
    }
}

void TestSettings::unusable_codec_moves_to_the_default_data() {
    QTest::addColumn<QString>("format");
    for (const QString& format : VIDEO_LIST)
        QTest::newRow(qPrintable(format)) << format;
}

// Each codec chosen in a container that holds it, then a change to this container: the choice
// stays when it holds it too, otherwise it moves to the container's default with one INFO line.
void TestSettings::unusable_codec_moves_to_the_default() {
    QFETCH(QString, format);
    Harness h(missing_engine());
    for (bool video : {true, false}) {
        QComboBox* combo = video ? h->settings_panel->control<QComboBox>("video_codec")
                                 : h->settings_panel->control<QComboBox>("audio_codec");
        for (const QString& codec : video ? VIDEO_CODECS : AUDIO_CODECS) {
            // Tells whether a container refuses the codec of the current round, using the video or
            // the audio rule to match the list under test.
            auto refused_in = [&](const QString& container) {
                return !(video ? video_codec_refusal(container, codec)
                               : audio_codec_refusal(container, codec))
                            .isEmpty();
            };
            // Looks for a container in which the codec can be chosen in the first place: mkv, and
            // mp4 when mkv refuses it. A codec that both refuse has no starting point and is
            // skipped.
            const QString start = !refused_in("mkv") ? "mkv" : !refused_in("mp4") ? "mp4" : "";
            if (start.isEmpty())
                continue;
            h->settings_panel->control<QComboBox>("output_format")->setCurrentText(start);
            combo->setCurrentText(codec);
            QCOMPARE(combo->currentText(), codec);
            // Remembers how many INFO lines there are, so that mid() below returns just those
            // written by the change of container. In the mkv row the format often does not change
            // at all, and then no line may appear.
            const qsizetype lines = h.console->messages("INFO").size();

            h->settings_panel->control<QComboBox>("output_format")->setCurrentText(format);
            const QString refusal =
                video ? video_codec_refusal(format, codec) : audio_codec_refusal(format, codec);
            const QString fallback =
                video ? default_video_codec_choice(format) : default_audio_codec_choice(format);
            const QStringList added = h.console->messages("INFO").mid(lines);
            if (refusal.isEmpty()) {
                QCOMPARE(combo->currentText(), codec);
                QCOMPARE(added, QStringList());
            } else {
                QCOMPARE(combo->currentText(), fallback);
                // Exactly one line is expected, and it must name both the reason and the new
                // choice, because the codec changed without the user touching it.
                QCOMPARE(added.size(), 1);
                QVERIFY2(added[0].contains(refusal) && added[0].contains(fallback),
                         qPrintable(added[0]));
            }
        }
    }
}

void TestSettings::settings_without_effect_are_disabled_data() {
    QTest::addColumn<int>("mode");
    // The route is kept as an int, which the test table can hold without the enum being declared
    // as a meta type. It is turned back into a Route in the test.
    QTest::addColumn<int>("route");
    QTest::newRow("video to video") << 0 << int(Route::Video);
    QTest::newRow("video to gif") << 1 << int(Route::ToGif);
    QTest::newRow("video to audio") << 2 << int(Route::ToAudio);
    QTest::newRow("gif to video") << 3 << int(Route::GifToVideo);
}

// Per mode, a setting that would not change the output is disabled with the reason as its
// tooltip; in 视频转音频 the audio codec box says the format decides the encoder.
void TestSettings::settings_without_effect_are_disabled() {
    QFETCH(int, mode);
    QFETCH(int, route);
    Harness h;
    h->settings_panel->mode_group()->button(mode)->setChecked(true);
    // With a codec that is really encoded, the mode decides which settings have an effect. The
    // opening choice would switch some of them off for a reason of its own.
    h->settings_panel->control<QComboBox>("video_codec")->setCurrentText("H.264");
    QCOMPARE(int(h->settings_panel->current_route()), route);
    const SettingEffects effects = setting_effects(Route(route), h->settings_panel->settings_task());
    const QList<std::pair<QWidget*, QString>> controls{
        {h->settings_panel->control<QComboBox>("frame_rate"), effects.of("frame_rate")},
        {h->settings_panel->control<QComboBox>("quality"), effects.of("quality")},
        {h->settings_panel->control<QComboBox>("resolution"), effects.of("resolution")},
        {h->settings_panel->control<QComboBox>("audio_channels"), effects.of("audio_channels")},
        {h->settings_panel->control<QComboBox>("sample_rate"), effects.of("sample_rate")},
        {h->settings_panel->control<QComboBox>("audio_bitrate"), effects.of("audio_bitrate")},
        {h->settings_panel->control<QSlider>("volume"), effects.of("volume")},
        {h->settings_panel->control<QCheckBox>("reverse"), effects.of("reverse")},
        {h->settings_panel->control<QComboBox>("gif_fps"), effects.of("gif_fps")}};
    // An empty reason means enabled. The tooltip is compared only for greyed controls, since a
    // usable one may explain what it does instead.
    for (const auto& [control, reason] : controls) {
        QVERIFY2(control->isEnabled() == reason.isEmpty(), qPrintable(control->objectName()));
        if (!reason.isEmpty())
            QCOMPARE(control->toolTip(), reason);
    }
    if (mode == 2) {
        // The format decides the encoder: the list offers only that and a copy of the sound.
        QComboBox* audio = h->settings_panel->control<QComboBox>("audio_codec");
        QVERIFY(audio->isEnabled());
        for (int i = 0; i < AUDIO_CODECS.size(); ++i) {
            // Index 0 leaves the encoder to the format, and the copy takes the sound over
            // unchanged. All other entries must be greyed and carry a reason.
            const bool offered = i == 0 || AUDIO_CODECS[i] == choice::STREAM_COPY;
            QCOMPARE(item_enabled(audio, i), offered);
            QCOMPARE(item_tooltip(audio, i).isEmpty(), offered);
        }
        // AAC is greyed at this point, which stops the user but not setCurrentText. The list must
        // then say through its own tooltip that the choice does nothing.
        audio->setCurrentText("AAC");
        QVERIFY(!audio->toolTip().isEmpty()); // a choice without effect says so
    } else {
        QCOMPARE(h->settings_panel->control<QComboBox>("audio_codec")->isEnabled(),
                 effects.of("audio_codec").isEmpty());
    }
}

// Copying the video disables the settings that need its pictures decoded, with the reason;
// the audio settings stay until the audio is copied too.
void TestSettings::stream_copy_disables_what_needs_decoding() {
    Harness h(missing_engine());
    SettingsPanel* panel = h->settings_panel;
    // AAC is chosen first, so that the sound is really encoded and its settings are usable. They
    // can then be expected to stay enabled while only the video is copied.
    panel->control<QComboBox>("audio_codec")->setCurrentText("AAC");
    panel->control<QComboBox>("video_codec")->setCurrentText(choice::STREAM_COPY);
    QCOMPARE(panel->settings_task().video_codec, choice::STREAM_COPY);
    // Speed and reverse are in this list although they sit on the advanced tab: changing either of
    // them needs decoded pictures, which a copy does not have.
    const QList<QWidget*> picture{
        panel->control<QComboBox>("frame_rate"),   panel->control<QComboBox>("quality"),
        panel->control<QComboBox>("resolution"),   panel->control<QCheckBox>("gpu_accel"),
        panel->control<QComboBox>("speed_change"), panel->control<QCheckBox>("reverse")};
    for (QWidget* control : picture) {
        QVERIFY2(!control->isEnabled(), qPrintable(control->objectName()));
        QVERIFY2(control->toolTip().contains("直接复制"), qPrintable(control->objectName()));
    }
    const QList<QWidget*> sound{
        panel->control<QComboBox>("audio_channels"), panel->control<QComboBox>("sample_rate"),
        panel->control<QComboBox>("audio_bitrate"), panel->control<QSlider>("volume")};
    for (QWidget* control : sound)
        QVERIFY2(control->isEnabled(), qPrintable(control->objectName()));
    panel->control<QComboBox>("audio_codec")->setCurrentText(choice::STREAM_COPY);
    for (QWidget* control : sound) {
        QVERIFY2(!control->isEnabled(), qPrintable(control->objectName()));
        QVERIFY2(control->toolTip().contains("直接复制"), qPrintable(control->objectName()));
    }
    QVERIFY(panel->lbl_applied()->text().contains(choice::STREAM_COPY));
    // GIF frames are always encoded: the copy is not offered for GIF input.
    panel->mode_group()->button(3)->click();
    const int copy = VIDEO_CODECS.indexOf(choice::STREAM_COPY);
    QVERIFY(!item_enabled(panel->control<QComboBox>("video_codec"), copy));
    QVERIFY(item_tooltip(panel->control<QComboBox>("video_codec"), copy).contains("GIF"));
    // The copy was still selected when the mode changed, so greying the item is not enough. The
    // panel also has to move the list to another choice.
    QVERIFY(choice_value(panel->control<QComboBox>("video_codec")) != choice::STREAM_COPY);
}

// Once the current row's input is probed, "直接复制" is greyed when the container cannot hold
// its stream, with the reason; with the copy chosen such rows are marked and Start skips them.
void TestSettings::copy_is_greyed_for_a_row_that_cannot_be_copied() {
    QTemporaryDir dir;
    const QString hevc = dir.filePath("a.mp4");
    const QString avc = dir.filePath("b.mp4");
    // Two clips that differ in their video stream, HEVC and H.264. Making them needs an ffmpeg
    // built with libx265 and libx264.
    QVERIFY(test_support::make_clip(
        hevc, {1.0, true, "64x48", 10, {"-c:v", "libx265", "-x265-params", "log-level=none"}}));
    QVERIFY(test_support::make_clip(avc, {1.0, true, "64x48", 10, {"-c:v", "libx264"}}));
    Harness h;
    SettingsPanel* panel = h->settings_panel;
    h.add({hevc, avc});
    panel->control<QLineEdit>("output_dir")->setText(dir.path());
    panel->control<QComboBox>("output_format")->setCurrentText("flv");
    const int copy = VIDEO_CODECS.indexOf(choice::STREAM_COPY);
    // The refusal depends on the file in the current row, so the test moves the selection. The
    // input is probed in the background, which is why the item's state is polled for up to 20
    // seconds after each move.
    QItemSelectionModel* selection = h->file_table->selectionModel();
    selection->setCurrentIndex(h->file_model()->index(0, 0), QItemSelectionModel::ClearAndSelect);
    QTRY_VERIFY_WITH_TIMEOUT(!item_enabled(panel->control<QComboBox>("video_codec"), copy), 20000);
    const QString reason = item_tooltip(panel->control<QComboBox>("video_codec"), copy);
    // The reason has to name both sides of the conflict, the container and the codec of the
    // stream, so that the user can tell which of the two to change.
    QVERIFY2(reason.contains("FLV") && reason.contains("hevc"), qPrintable(reason));
    selection->setCurrentIndex(h->file_model()->index(1, 0), QItemSelectionModel::ClearAndSelect);
    QTRY_VERIFY_WITH_TIMEOUT(item_enabled(panel->control<QComboBox>("video_codec"), copy), 20000);
    QCOMPARE(item_tooltip(panel->control<QComboBox>("video_codec"), copy), QString());

    // The current row can be copied, so the item is enabled and can be chosen. The choice holds
    // for the whole list of files, though, and that makes the other row unfit.
    panel->control<QComboBox>("video_codec")->setCurrentIndex(copy);
    QTRY_COMPARE_WITH_TIMEOUT(h.statuses(), (QStringList{STATUS_UNFIT, STATUS_WAITING}), 20000);
    QVERIFY(h.data(0, 3, Qt::ToolTipRole).toString().contains("hevc"));
    h->start_convert();
    QTRY_VERIFY_WITH_TIMEOUT(!h->batch()->is_running(), 60000);
    QCOMPARE(h.statuses(), (QStringList{STATUS_UNFIT, STATUS_DONE}));
    // The result still holds H.264 next to AAC sound, which fits the copy of the video that was
    // asked for.
    QCOMPARE(test_support::probe_streams(dir.filePath("b_converted.flv")),
             (QStringList{"video:h264", "audio:aac"}));
    // Another codec takes the row back.
    panel->control<QComboBox>("video_codec")->setCurrentText("H.264");
    QCOMPARE(h.statuses().first(), STATUS_WAITING);
}

// The two choices open unchecked, are marked and summed up when checked, go into the tasks,
// and "恢复默认" clears them; 保留所有音轨 only counts for video outputs.
void TestSettings::track_and_date_choices_are_marked_and_reset() {
    Harness h(missing_engine());
    SettingsPanel* panel = h->settings_panel;
    QVERIFY(!panel->control<QCheckBox>("all_tracks")->isChecked());
    QVERIFY(!panel->control<QCheckBox>("keep_dates")->isChecked());
    panel->control<QCheckBox>("all_tracks")->setChecked(true);
    panel->control<QCheckBox>("keep_dates")->setChecked(true);
    // The two entries appear in one line, separated by a full-width comma. Their order is fixed by
    // the panel and not by which box was checked first.
    QCOMPARE(panel->lbl_applied()->text(),
             QStringLiteral("将应用: 所有音轨和字幕，保留元数据和日期"));
    QVERIFY(panel->control<QCheckBox>("all_tracks")->property("changed").toBool());
    QVERIFY(panel->control<QCheckBox>("keep_dates")->property("changed").toBool());
    QVERIFY(panel->settings_task().all_tracks);
    QVERIFY(panel->settings_task().keep_dates);
    panel->mode_group()->button(1)->click();
    QVERIFY(!panel->control<QCheckBox>("all_tracks")->isEnabled());
    QVERIFY(!panel->control<QCheckBox>("all_tracks")->toolTip().isEmpty());
    // The box for the tracks is still checked but has no effect on a GIF, so the line drops its
    // entry and keeps the one for the dates.
    QCOMPARE(panel->lbl_applied()->text(), QStringLiteral("将应用: 保留元数据和日期"));
    panel->btn_reset_defaults()->click();
    // The reset is clicked while this box is greyed. It must be cleared all the same, or it would
    // turn up checked again on the way back to a video mode.
    QVERIFY(!panel->control<QCheckBox>("all_tracks")->isChecked());
    QVERIFY(!panel->control<QCheckBox>("keep_dates")->isChecked());
    QCOMPARE(panel->lbl_applied()->text(), QStringLiteral("将应用: 默认设置"));
}

void TestSettings::speed_text_data() {
    QTest::addColumn<QString>("text");
    // The rows do not say which texts are usable. speed_refusal() decides that, and the test
    // checks that the field and Start both follow its answer, so the rule can change without new
    // columns here.
    for (const char* text : {"2x", "0.5x", "1.7x", "3x", "abc", "2X", "-2x", "0", "0x", "x"})
        QTest::newRow(text) << QString::fromUtf8(text);
}

// The field shows an unusable text while it is typed, and Start refuses it with the reason
// (which names the text); a usable text passes on to the next check (here: no encoder).
void TestSettings::speed_text() {
    QFETCH(QString, text);
    Harness h(missing_engine());
    QTemporaryDir dir;
    QVERIFY(write_file(dir.filePath("a.mp4")));
    h.add({dir.filePath("a.mp4")});
    // Selects the text that is already there, so the typed characters replace it instead of being
    // added to it. Real key presses also take the field through each half-typed text, as a user
    // would.
    QTest::keyClick(h->settings_panel->control<QComboBox>("speed_change")->lineEdit(), Qt::Key_A,
                    Qt::ControlModifier);
    QTest::keyClicks(h->settings_panel->control<QComboBox>("speed_change")->lineEdit(), text);
    QCOMPARE(h->settings_panel->control<QComboBox>("speed_change")->currentText(), text);
    const QString refusal = speed_refusal(text);
    // The property marks the field as wrong, and the tooltip gives the reason. For a usable text
    // the property is false and the tooltip is empty.
    QCOMPARE(h->settings_panel->control<QComboBox>("speed_change")->property("invalid").toBool(),
             !refusal.isEmpty());
    QCOMPARE(h->settings_panel->control<QComboBox>("speed_change")->toolTip(), refusal);

    h->start_convert();
    QVERIFY(!h->batch()->is_running());
    QCOMPARE(h.dialogs->message_boxes(), 1);
    // With one dialog in either case, its kind tells how far Start got: a warning comes from the
    // check of the speed, a critical message from the missing encoder behind it.
    const auto shown = h.dialogs->shown.last();
    if (refusal.isEmpty()) {
        QCOMPARE(shown.kind, QStringLiteral("critical"));
    } else {
        QCOMPARE(shown.kind, QStringLiteral("warning"));
        QCOMPARE(shown.text, refusal);
        QVERIFY(refusal.contains(text));
    }
}

void TestSettings::output_folder_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("folder"); // the tasks' folder; "refused" when Start refuses
    const QString home = QDir::homePath();
    // An empty field stays empty in the task, where it means that each result goes beside its
    // input.
    QTest::newRow("empty: beside the inputs") << "" << "";
    QTest::newRow("home") << "~" << home;
    QTest::newRow("below home") << "~/conv" << home + "/conv";
    QTest::newRow("spaces around") << "  ~/a b  " << home + "/a b";
    QTest::newRow("full path") << "/tmp/out" << "/tmp/out";
    QTest::newRow("tilde inside stays") << "/tmp/~x" << "/tmp/~x";
    QTest::newRow("relative") << "conv" << "refused";
    QTest::newRow("dot relative") << "./conv" << "refused";
    // Only a tilde that stands alone or before a slash means the home folder. "~bob/x" is left as
    // it is, and being no full path it is refused like "conv".
    QTest::newRow("other user's home is not expanded") << "~bob/x" << "refused";
}

void TestSettings::output_folder() {
    QFETCH(QString, typed);
    QFETCH(QString, folder);
    // Without an encoder every row stops at a message box and nothing is converted, so a path such
    // as /tmp/out can be tried without writing results there.
    Harness h(missing_engine());
    QTemporaryDir dir;
    QVERIFY(write_file(dir.filePath("a.mp4")));
    h.add({dir.filePath("a.mp4")});
    h->settings_panel->control<QLineEdit>("output_dir")->setText(typed);
    h->start_convert();
    QCOMPARE(h.dialogs->message_boxes(), 1);
    const auto shown = h.dialogs->shown.last();
    if (folder == "refused") {
        QCOMPARE(shown.kind, QStringLiteral("warning"));
        // The message quotes the text without the blanks around it and asks for a full path, so
        // the user sees what was understood and what is needed.
        QVERIFY(shown.text.contains(typed.trimmed()));
        QVERIFY(shown.text.contains(QStringLiteral("完整路径")));
    } else {
        QCOMPARE(shown.kind, QStringLiteral("critical")); // went past the check
        QCOMPARE(h->collect_tasks().first().second.output_dir, folder);
    }
    // A tilde taken literally would be a folder named "~" in the current directory. Checking that
    // there is none catches a path that was used before it was expanded.
    QVERIFY(!QDir(QStringLiteral("~")).exists());
}

void TestSettings::gpu_box_follows_the_detected_encoders_data() {
    QTest::addColumn<bool>("detected");
    QTest::addColumn<bool>("h264");
    QTest::addColumn<bool>("hevc");
    QTest::addColumn<QString>("codec");
    QTest::addColumn<bool>("enabled");
    // While detected is false the panel is told nothing, so the next two columns have no meaning
    // in this row. Not knowing yet leaves the box usable for H.264, whereas a tested "no" disables
    // it.
    QTest::newRow("not tested yet, H.264") << false << false << false << "H.264" << true;
    QTest::newRow("not tested yet, keep") << false << false << false << "保持原编码" << false;
    QTest::newRow("no GPU, H.264") << true << false << false << "H.264" << false;
    QTest::newRow("no GPU, VP9") << true << false << false << "VP9" << false;
    QTest::newRow("H.264 only, H.264") << true << true << false << "H.264" << true;
    QTest::newRow("H.264 only, H.265") << true << true << false << "H.265" << false;
    QTest::newRow("both, H.265") << true << true << true << "H.265" << true;
    // Working GPU encoders do not help a codec that has no hardware encoder, so MPEG4 stays off
    // even with both found.
    QTest::newRow("both, MPEG4") << true << true << true << "MPEG4" << false;
}

void TestSettings::gpu_box_follows_the_detected_encoders() {
    QFETCH(bool, detected);
    QFETCH(bool, h264);
    QFETCH(bool, hevc);
    QFETCH(QString, codec);
    QFETCH(bool, enabled);
    Harness h;
    // mkv comes first so that the container does not interfere: a codec it could not hold would be
    // moved to the default, and the box would then be judged for the wrong one.
    h->settings_panel->control<QComboBox>("output_format")->setCurrentText("mkv");
    h->settings_panel->control<QComboBox>("video_codec")->setCurrentText("H.264");
    // Checked while it is still allowed. A row that expects the box to be off therefore also
    // proves that the check mark was taken away.
    h->settings_panel->control<QCheckBox>("gpu_accel")->setChecked(true);
    if (detected)
        h->settings_panel->set_gpu_support(h264, hevc);
    // In the H.264 rows this changes nothing, because that codec is already chosen. There the box
    // must have been updated by set_gpu_support itself and not by a later change of codec.
    h->settings_panel->control<QComboBox>("video_codec")->setCurrentText(codec);
    QCOMPARE(h->settings_panel->control<QCheckBox>("gpu_accel")->isEnabled(), enabled);
    // A box that cannot take effect is never left checked, and says why.
    if (!enabled) {
        QVERIFY(!h->settings_panel->control<QCheckBox>("gpu_accel")->isChecked());
        QVERIFY(!h->settings_panel->control<QCheckBox>("gpu_accel")->toolTip().isEmpty());
    }
}

void TestSettings::window_runs_the_gpu_test_encodes_data() {
    QTest::addColumn<QString>("working"); // the NVENC encoders whose test encode succeeds
    QTest::addColumn<bool>("h264");
    QTest::addColumn<bool>("hevc");
    QTest::newRow("none") << "" << false << false;
    QTest::newRow("h264 only") << "h264_nvenc" << true << false;
    QTest::newRow("both") << "h264_nvenc|hevc_nvenc" << true << true;
}

// At start-up the window asks the engine's ffmpeg for a test encode with each NVENC encoder
// (here a fake that succeeds for the given ones) and the GPU box follows the answer.
void TestSettings::window_runs_the_gpu_test_encodes() {
    QFETCH(QString, working);
    QFETCH(bool, h264);
    QFETCH(bool, hevc);
    QTemporaryDir dir;
    const QString fake = dir.filePath("ffmpeg");
    // The fake is a shell script. It answers the question for the version, so that it passes for a
    // working ffmpeg, whatever the row says about the encoders.
    QString body = "case \"$1\" in -version) echo 'ffmpeg version fake'; exit 0;; esac\n";
    // Turns the row's names into one shell pattern that matches anywhere in the arguments:
    // "h264_nvenc|hevc_nvenc" becomes *h264_nvenc*|*hevc_nvenc*. The row "none" skips this, since
    // an empty name would give a pattern that matches every call.
    if (!working.isEmpty())
        body += "case \"$*\" in *" + QString(working).replace("|", "*|*") + "*) exit 0;; esac\n";
    // Any other call fails, which is how the test encode of a GPU encoder that does not work looks
    // to the window.
    body += "exit 1\n";
    QVERIFY(test_support::write_script(fake, body));
    // The path is captured by value, so the factory does not depend on the local variable when it
    // is called. Only ffmpeg is replaced; ffprobe is the real one.
    Harness h([fake] { return std::make_unique<ConverterEngine>(fake, test_support::ffprobe()); },
              nullptr, true);
    // The spy has to be in place before the event loop runs again. wait() counts only signals that
    // arrive while it is waiting, and nothing between these lines runs the loop.
    QSignalSpy known(h.window.get(), &MainWindow::gpu_support_known);
    h->settings_panel->control<QComboBox>("output_format")->setCurrentText("mkv");
    QVERIFY(known.wait(10000));
    h->settings_panel->control<QComboBox>("video_codec")->setCurrentText("H.264");
    // The two codecs are checked one after the other with a single answer, because each has its
    // own encoder: with "h264 only" the box is usable for H.264 and off for H.265.
    QCOMPARE(h->settings_panel->control<QCheckBox>("gpu_accel")->isEnabled(), h264);
    h->settings_panel->control<QComboBox>("video_codec")->setCurrentText("H.265");
    QCOMPARE(h->settings_panel->control<QCheckBox>("gpu_accel")->isEnabled(), hevc);
    if (!hevc)
        QVERIFY(!h->settings_panel->control<QCheckBox>("gpu_accel")->toolTip().isEmpty());
}

// Supplies main() with the application object that the widgets need. The .moc file has to be
// included after it because a class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_MAIN(TestSettings)
#include "tst_ui_settings.moc"
