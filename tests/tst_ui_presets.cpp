// The preset bar in the window: choosing a preset sets the mode and every control, a change
// afterwards marks it modified, the menu's save / rename / delete / import / export through
// scripted dialogs, and the chosen preset coming back in the next run.

#include "core/choices/modes.h"
#include "core/choices/preset.h"
#include "core/commands/effort.h"
#include "ui/choice_combo.h"
#include "ui/preset_bar.h"
#include "ui_test_fixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

using namespace ui_test;

namespace {

using Change = std::function<void(SettingsPanel&)>;

// Clicks the button as a user would, so whatever is connected to the click runs too. Returns false
// when no button carries the mode.
bool choose_mode(SettingsPanel& panel, const QString& mode) {
    for (QAbstractButton* button : panel.mode_group()->buttons())
        if (button->property("mode").toString() == mode) {
            button->click();
            return true;
        }
    return false;
}

// Puts the panel's task through preset_settings() so it can be compared with a preset's settings
// by ==. The tests expect equality even with a trim typed in, so the range must not count here.
ConvertTask panel_choices(const Harness& h) {
    return preset_settings(h->settings_panel->settings_task());
}

// The reference points into the list built_in_presets() gives, so that list has to outlive the
// call.
const Preset& built_in(const QString& name) {
    for (const Preset& preset : built_in_presets())
        if (preset.name == name)
            return preset;
    // A misspelt name is a mistake in the test itself, so the run aborts here. The return below is
    // not reached and just gives the function a value on this path.
    qFatal("no built-in preset %s", qPrintable(name));
    return built_in_presets().first();
}

} // namespace

// Lets a std::function travel through a test table, for addColumn and QFETCH. The macro
// specialises a Qt template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Change)

class TestUiPresets : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs the private slots in the order declared here. A slot ending in _data is not a
    // test: it fills the table for the test of the same name, which then runs once per row.
    void list_holds_none_built_ins_and_own();
    void bar_stands_first_data();
    void bar_stands_first();
    void choosing_sets_every_control_data();
    void choosing_sets_every_control();
    void a_change_marks_the_preset_data();
    void a_change_marks_the_preset();
    void save_rename_delete();
    void save_refusals();
    void import_and_export();
    void remembered_across_a_restart_data();
    void remembered_across_a_restart();
};

void TestUiPresets::list_holds_none_built_ins_and_own() {
    QTemporaryDir dir;
    PresetStore store(dir.filePath("presets"));
    // A copy of a real preset has a valid mode and settings, so just the name needs changing. The
    // index needs at least four built-ins.
    Preset own = built_in_presets().at(3);
    own.name = "自己的";
    QCOMPARE(store.save(own), QString());
    QFile broken(QDir(store.folder()).filePath("broken.json"));
    // A lone brace is unfinished JSON, so parsing this file must fail.
    QVERIFY(broken.open(QIODevice::WriteOnly) && broken.write("{") == 1);
    // Closing writes the buffered byte to disk before the window below reads the folder.
    broken.close();
    Harness h(real_engine(), nullptr, false, store.folder());
    // A file that cannot be read is skipped, and the log says which.
    QTRY_COMPARE(h.console->messages("ERROR").filter("broken.json").size(), 1);
    QComboBox* combo = h->preset_bar->cmb_preset;
    QCOMPARE(combo, h->findChild<QComboBox*>("cmb_preset"));
    // With n built-ins, index 0 is none, 1 to n are the built-ins and n + 1 is the user's own,
    // which makes n + 2 entries. The broken file adds none.
    QCOMPARE(combo->count(), built_in_presets().size() + 2);
    QCOMPARE(combo->itemText(0), QString("（无预设）"));
    QCOMPARE(choice_value_at(combo, 0), QString());
    for (int i = 0; i < built_in_presets().size(); ++i)
        QCOMPARE(choice_value_at(combo, i + 1), built_in_presets().at(i).name);
    QCOMPARE(choice_value_at(combo, combo->count() - 1), QString("自己的"));
    // It opens on none, and none leaves the settings as they are.
    QCOMPARE(h->preset_bar->current_name(), QString());
    QVERIFY(!h->preset_bar->is_modified());
    QVERIFY(!h->preset_bar->act_rename->isEnabled() && !h->preset_bar->act_export->isEnabled());
}

// The bar stands first in the settings, over the mode, in one column and in two.
void TestUiPresets::bar_stands_first() {
    QFETCH(bool, two_columns);
    auto script = std::make_shared<DialogScript>();
    ScriptedDialogs dialogs(script);
    // The panel and the bar are built here without the main window, so the test sets the width
    // itself.
    SettingsPanel panel;
    panel.set_top_bar(new PresetBar(panel, dialogs, QString(), &panel));
    auto* bar = panel.findChild<PresetBar*>();
    QVERIFY(bar);
    panel.measure_in_style();
    // Just under the two columns' width: one column.
    QVERIFY(panel.one_column_width() < panel.two_column_width());
    // Both sides of the switch: if two columns need 900 px, the rows use 899 and 920.
    const int width = two_columns ? panel.two_column_width() + 20 : panel.two_column_width() - 1;
    panel.resize(width, 1000);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    // The window system may apply the size late, so this waits for it before measuring.
    QTRY_COMPARE(panel.width(), width);
    QWidget* inner = panel.scroll_area()->widget();
    // Runs a pending layout now. Without it the positions read below could be those of the old
    // width.
    inner->layout()->activate();
    QVERIFY(inner->isAncestorOf(bar));
    // Positions are taken relative to the scrolled widget, so scrolling cannot shift them. A top
    // equal to the layout's margin means nothing stands above the bar.
    const QRect place(bar->mapTo(inner, QPoint()), bar->size());
    QCOMPARE(place.top(), inner->layout()->contentsMargins().top());
    QVERIFY(place.bottom() < panel.mode_group()->button(0)->mapTo(inner, QPoint()).y());
    // Over the tabs, whose lines stand in one column or in two.
    QVERIFY(place.bottom() < panel.tabs()->mapTo(inner, QPoint()).y());
    // Each setting's line: the quality's is the second column's first.
    const QPoint codec_line = panel.control("video_codec")->parentWidget()->mapTo(inner, QPoint());
    const QPoint quality_line = panel.control("quality")->parentWidget()->mapTo(inner, QPoint());
    // One pair of checks serves both rows: in two columns the quality is to the right of the codec
    // and level with it, in one column it is neither.
    QCOMPARE(quality_line.x() > codec_line.x(), two_columns);
    QCOMPARE(quality_line.y() == codec_line.y(), two_columns);
}

void TestUiPresets::bar_stands_first_data() {
    QTest::addColumn<bool>("two_columns");
    QTest::newRow("one column") << false;
    QTest::newRow("two columns") << true;
}

void TestUiPresets::choosing_sets_every_control_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("start_mode"); // the mode the window is in before
    for (const Preset& preset : built_in_presets())
        QTest::newRow(qPrintable(preset.name)) << preset.name << mode::GIF_TO_VIDEO;
    // The rows above start in the GIF mode; this one starts in the preset's own mode, so choosing
    // must also work without a mode switch.
    QTest::newRow("same mode") << "WebM VP9" << mode::VIDEO_TO_VIDEO;
}

void TestUiPresets::choosing_sets_every_control() {
    QFETCH(QString, name);
    QFETCH(QString, start_mode);
    Harness h;
    QVERIFY(choose_mode(*h->settings_panel, start_mode));
    // Disturbs two controls first: the quality must be overwritten by the preset, the trim must
    // survive it.
    h->settings_panel->control<QComboBox>("quality")->setCurrentIndex(0);
    h->settings_panel->control<QLineEdit>("trim")->setText("1.5");
    const Preset& preset = built_in(name);
    h->preset_bar->choose(name);
    QCOMPARE(h->preset_bar->current_name(), name);
    QCOMPARE(h->settings_panel->current_mode(), preset.mode);
    QCOMPARE(h->settings_panel->control<QComboBox>("output_format")->currentText(),
             preset.settings.output_format);
    const ConvertTask shown = panel_choices(h);
    // On a failure the panel's choices are printed as preset JSON, which shows which key differs.
    QVERIFY2(shown == preset.settings,
             qPrintable(QString::fromUtf8(preset_to_json({name, preset.mode, shown, false}))));
    QVERIFY(!h->preset_bar->is_modified());
    QCOMPARE(h->preset_bar->cmb_preset->currentText(), name);
    // The range is the run's, not the preset's.
    QCOMPARE(h->settings_panel->control<QLineEdit>("trim")->text(), QString("1.5"));
    // Built-ins cannot be renamed or deleted, and the menu says why.
    QVERIFY(!h->preset_bar->act_rename->isEnabled());
    QVERIFY(!h->preset_bar->act_delete->isEnabled());
    QVERIFY(h->preset_bar->act_delete->toolTip().contains("内置预设"));
    QVERIFY(h->preset_bar->act_export->isEnabled());
}

void TestUiPresets::a_change_marks_the_preset_data() {
    QTest::addColumn<Change>("change");
    // Wrapped in Change because a bare lambda has a type of its own, which would not match the
    // column's.
    QTest::newRow("quality") << Change(
        [](SettingsPanel& p) { select_choice(p.control<QComboBox>("quality"), "低"); });
    QTest::newRow("reverse") << Change(
        [](SettingsPanel& p) { p.control<QCheckBox>("reverse")->setChecked(true); });
    QTest::newRow("volume") << Change(
        [](SettingsPanel& p) { p.control<QSlider>("volume")->setValue(150); });
    QTest::newRow("target size") << Change(
        [](SettingsPanel& p) { p.control<QSpinBox>("target_size_mb")->setValue(9); });
    QTest::newRow("format") << Change(
        [](SettingsPanel& p) { p.control<QComboBox>("output_format")->setCurrentText("mkv"); });
    QTest::newRow("mode") << Change([](SettingsPanel& p) { choose_mode(p, mode::VIDEO_TO_GIF); });
    // An editable combo box takes text that is not in its list, so this covers a typed value as
    // well as a picked one.
    QTest::newRow("speed typed") << Change(
        [](SettingsPanel& p) { p.control<QComboBox>("speed_change")->setCurrentText("1.8x"); });
}

// The change is made twice, and each time the preset is applied again by another route: first
// choose(), then the list's own signal.
void TestUiPresets::a_change_marks_the_preset() {
    QFETCH(Change, change);
    Harness h;
    const Preset& preset = built_in("WebM VP9");
    h->preset_bar->choose(preset.name);
    QVERIFY(!h->preset_bar->is_modified());
    change(*h->settings_panel);
    QVERIFY(h->preset_bar->is_modified());
    QCOMPARE(h->preset_bar->cmb_preset->currentText(), preset.name + "（已修改）");
    // The list's value is still the name: what the settings store remembers.
    QCOMPARE(choice_value(h->preset_bar->cmb_preset), preset.name);
    QCOMPARE(h->preset_bar->current_name(), preset.name);
    // Choosing it again applies it again.
    h->preset_bar->choose(preset.name);
    QVERIFY(!h->preset_bar->is_modified());
    QCOMPARE(h->preset_bar->cmb_preset->currentText(), preset.name);
    QVERIFY(panel_choices(h) == preset.settings);
    QCOMPARE(h->settings_panel->current_mode(), preset.mode);
    // A user choosing it in the list does the same.
    change(*h->settings_panel);
    QVERIFY(h->preset_bar->is_modified());
    const int index = h->preset_bar->cmb_preset->currentIndex();
    // Emitted by hand because the index stays the same: setting it again would signal nothing,
    // while a user picking the current entry does cause activated().
    emit h->preset_bar->cmb_preset->activated(index);
    QVERIFY(!h->preset_bar->is_modified());
}

void TestUiPresets::save_rename_delete() {
    QTemporaryDir dir;
    const QString folder = dir.filePath("presets");
    Harness h(real_engine(), nullptr, false, folder);
    PresetBar& bar = *h->preset_bar;
    bar.choose("WebM VP9");
    select_choice(h->settings_panel->control<QComboBox>("quality"), "低");
    h->settings_panel->control<QCheckBox>("keep_dates")->setChecked(true);
    // Taken after the two changes, so the saved file must hold what the panel shows and not the
    // built-in it began from.
    const ConvertTask changed = panel_choices(h);

    // The spaces around the name must be gone in the saved preset. Each text answers one dialog,
    // and once they are used up the next dialog counts as cancelled.
    h.dialogs->texts = {QString("  我的 VP9  ")};
    bar.save_as();
    QCOMPARE(h.dialogs->of_kind("text").size(), 1);
    QCOMPARE(bar.current_name(), QString("我的 VP9"));
    QVERIFY(!bar.is_modified());
    QVERIFY(bar.act_rename->isEnabled() && bar.act_delete->isEnabled());
    // A second store on the same folder checks what reached the disk, apart from what the bar
    // believes. The later find() calls rely on it seeing the bar's newer writes.
    PresetStore store(folder);
    QVERIFY(store.find("我的 VP9") && store.find("我的 VP9")->settings == changed);
    QCOMPARE(store.find("我的 VP9")->mode, mode::VIDEO_TO_VIDEO);

    // Saving over it asks first: No keeps the file, Yes replaces it.
    select_choice(h->settings_panel->control<QComboBox>("quality"), "中");
    h.dialogs->texts = {QString("我的 VP9")};
    h.dialogs->question_answer = QMessageBox::No;
    bar.save_as();
    QCOMPARE(h.dialogs->of_kind("question").size(), 1);
    // After No the file still has 低 while the panel shows 中, which is why the bar stays modified.
    QCOMPARE(store.find("我的 VP9")->settings.quality, QString("低"));
    QVERIFY(bar.is_modified());
    h.dialogs->texts = {QString("我的 VP9")};
    h.dialogs->question_answer = QMessageBox::Yes;
    bar.save_as();
    QCOMPARE(store.find("我的 VP9")->settings.quality, QString("中"));
    QVERIFY(!bar.is_modified());

    // Rename: the list follows, the old name is gone.
    h.dialogs->texts = {QString("a/../b")};
    // Slashes and dots would lead elsewhere if the name were used as a path. The name must be kept
    // as typed, with its file still directly in the folder.
    bar.rename_current();
    QCOMPARE(bar.current_name(), QString("a/../b"));
    QVERIFY(!store.find("我的 VP9") && store.find("a/../b"));
    // Exactly one file: the old one is gone and the new one has not landed outside.
    QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 1);
    QVERIFY(h->preset_bar->cmb_preset->findData("我的 VP9") < 0);
    // Cancelled dialogs change nothing.
    bar.rename_current();
    // The one scripted text went to the rename before, so this second rename was a cancelled
    // dialog.
    QCOMPARE(bar.current_name(), QString("a/../b"));
    // This answer stays in force until it is set again, so it has to be switched to Yes before the
    // real delete.
    h.dialogs->question_answer = QMessageBox::No;
    bar.delete_current();
    QVERIFY(store.find("a/../b"));
    h.dialogs->question_answer = QMessageBox::Yes;
    bar.delete_current();
    QVERIFY(!store.find("a/../b"));
    QCOMPARE(bar.current_name(), QString());
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList());
    QCOMPARE(h.dialogs->of_kind("warning").size(), 0);
}

// The warnings add up over the whole test: 1 after the built-in's name, 2 after the blank one,
// still 2 after the cancel, 3 after the rename.
void TestUiPresets::save_refusals() {
    QTemporaryDir dir;
    Harness h(real_engine(), nullptr, false, dir.filePath("presets"));
    PresetBar& bar = *h->preset_bar;
    // A built-in's name: refused with what to do, nothing written.
    h.dialogs->texts = {QString("WebM VP9")};
    bar.save_as();
    QCOMPARE(h.dialogs->of_kind("warning").size(), 1);
    QVERIFY(h.dialogs->of_kind("warning").first().text.contains("请换一个名称"));
    // The folder may not exist before a first save, so a missing folder and an empty one both
    // pass.
    QVERIFY(!QDir(dir.filePath("presets")).exists() ||
            QDir(dir.filePath("presets")).entryList(QDir::Files).isEmpty());
    // An empty name and a cancelled question neither.
    h.dialogs->texts = {QString("   ")};
    bar.save_as();
    QCOMPARE(h.dialogs->of_kind("warning").size(), 2);
    bar.save_as(); // cancelled
    QCOMPARE(h.dialogs->of_kind("warning").size(), 2);
    // A rename onto a name taken says so.
    h.dialogs->texts = {QString("一"), QString("二"), QString("一")};
    // The saves take 一 and then 二, which leaves 二 chosen. The rename then asks for 一, which is
    // taken.
    bar.save_as();
    bar.save_as();
    bar.rename_current();
    QCOMPARE(h.dialogs->of_kind("warning").size(), 3);
    QVERIFY(h.dialogs->of_kind("warning").last().text.contains("请换一个名称"));
    QCOMPARE(bar.current_name(), QString("二"));
}

void TestUiPresets::import_and_export() {
    QTemporaryDir dir;
    Harness h(real_engine(), nullptr, false, dir.filePath("presets"));
    PresetBar& bar = *h->preset_bar;
    bar.choose("提取音频 MP3 192k");
    const QString exported = dir.filePath("mp3.json");
    h.dialogs->save_files = QStringList{exported};
    bar.export_current();
    // The recorded text of the save dialog holds the suggested file name, made from the preset's
    // name.
    QVERIFY(h.dialogs->of_kind("save_file").first().text.endsWith("提取音频 MP3 192k.json"));
    QFile file(exported);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QString error;
    const std::optional<Preset> read = preset_from_json(file.readAll(), &error);
    QVERIFY2(read, qPrintable(error));
    // The settings must come through export and reading back unchanged.
    QVERIFY(read->settings == built_in("提取音频 MP3 192k").settings);

    // Imported: a built-in's name gets " (2)", and it is chosen.
    bar.choose("WebM VP9");
    // The preset chosen just before has another mode, so the checks after the import can tell that
    // the imported one was really applied.
    QFile bad(dir.filePath("bad.json"));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    // Well-formed JSON with a complete header, so the refusal has to come from the codec's value
    // and not from parsing.
    bad.write(R"({"format": "marlinto-preset", "version": 1, "name": "x", "mode": "视频转视频",
                 "settings": {"video_codec": "H.266"}})");
    bad.close();
    // One answer holding two paths: the user picks both files in a single dialog. The good one
    // must be imported although the other fails.
    h.dialogs->open_files = {{exported, dir.filePath("bad.json")}};
    bar.import_presets();
    QCOMPARE(bar.current_name(), QString("提取音频 MP3 192k (2)"));
    QCOMPARE(h->settings_panel->current_mode(), mode::VIDEO_TO_AUDIO);
    QVERIFY(!bar.is_modified());
    // The imported copy is the user's own, so it can be deleted, unlike the built-in it came from.
    QVERIFY(bar.act_delete->isEnabled());
    // The bad file: one warning naming the key and what to do.
    QCOMPARE(h.dialogs->of_kind("warning").size(), 1);
    const QString warning = h.dialogs->of_kind("warning").first().text;
    QVERIFY2(warning.contains("video_codec") && warning.contains("请选择由 Marlinto 导出的预设文件"),
             qPrintable(warning));
    // What is wrong is in the message itself: the value and what may stand there, not a
    // document the user does not have.
    QVERIFY2(warning.contains("H.266") && warning.contains("H.264"), qPrintable(warning));
    QVERIFY2(!warning.contains("docs/"), qPrintable(warning));
}

void TestUiPresets::remembered_across_a_restart_data() {
    QTest::addColumn<bool>("modify");
    QTest::newRow("as chosen") << false;
    QTest::newRow("modified") << true;
}

void TestUiPresets::remembered_across_a_restart() {
    QFETCH(bool, modify);
    QTemporaryDir dir;
    const QString file = dir.filePath("settings.ini");
    const QString folder = dir.filePath("presets");
    {
        // The inner block destroys the first window and its QSettings, which writes pending values
        // to the file, before the second window opens the same file.
        Harness first(real_engine(), std::make_shared<QSettings>(file, QSettings::IniFormat), false,
                      folder);
        first->preset_bar->choose("GIF 表情 480 px 10 fps");
        if (modify)
            select_choice(first->settings_panel->control<QComboBox>("gif_fps"), "15");
        QCOMPARE(first->preset_bar->is_modified(), modify);
        QVERIFY(first->close());
    }
    Harness second(real_engine(), std::make_shared<QSettings>(file, QSettings::IniFormat), false,
                   folder);
    QCOMPARE(second->preset_bar->current_name(), QString("GIF 表情 480 px 10 fps"));
    QCOMPARE(second->settings_panel->current_mode(), mode::VIDEO_TO_GIF);
    // The mark must come back as well as the name, so a preset changed before closing is not shown
    // as untouched.
    QCOMPARE(second->preset_bar->is_modified(), modify);
    QCOMPARE(second->preset_bar->cmb_preset->currentText(),
             QString("GIF 表情 480 px 10 fps") + (modify ? "（已修改）" : ""));
    // The width is 480 in both rows, since the modified one changes just the frame rate.
    QCOMPARE(second->settings_panel->control<QSpinBox>("gif_width")->value(), 480);
}

// Supplies main() with the application object the widgets need. The .moc include below is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestUiPresets)
#include "tst_ui_presets.moc"
