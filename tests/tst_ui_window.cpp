// The window's frame: start-up, menus, toolbar, file table, settings panel layout, engine
// start-up messages, the About box and closing while idle.
#include "ui/data_folder.h"
#include "ui/preset_bar.h"
#include "ui/styles.h"
#include "ui_test_fixture.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QWindow>
#include <functional>

using namespace ui_test;

namespace {

// The guide the About box of this run links to.
QString user_guide() {
    // The About box tests compare the shown text and link with this value, so the expected path
    // follows the data folder that the run itself finds, and no path has to be fixed in the tests.
    return user_guide_in(program_data_folder());
}

// Looks an entry up by the texts the user reads: first the title in the menu bar, then the entry
// directly inside that menu, without going down into submenus. The first match wins, and nullptr
// means that no such pair exists. The loop variable hides the function's own name inside the loop.
QAction* menu_action(MainWindow* window, const QString& menu_title, const QString& text) {
    for (QAction* menu_action : window->menuBar()->actions()) {
        // A menu bar action without a menu returns null from menu(), so it has to be passed over
        // before its entries are read.
        if (menu_action->text() != menu_title || !menu_action->menu())
            continue;
        // Texts are compared whole, so adding an ampersand for a mnemonic or dots at the end of an
        // entry makes the lookup miss it.
        for (QAction* action : menu_action->menu()->actions())
            if (action->text() == text)
                return action;
    }
    // menus() turns this null into a readable failure that names the menu and the entry.
    return nullptr;
}

// Reads the entries in the order of the list, so a comparison with the result checks the order and
// the spelling together, not just which entries exist.
QStringList combo_entries(const QComboBox* combo) {
    QStringList entries;
    for (int i = 0; i < combo->count(); ++i)
        entries << combo->itemText(i);
    return entries;
}

} // namespace

// Qt Test runs the private slots as tests, and a slot whose name ends in _data fills the table for
// the test of the same name, which then runs once per row. The class has no fields: a test that
// needs a window builds its own Harness, so no test depends on what an earlier one left behind.
class TestWindow : public QObject {
    Q_OBJECT

private slots:
    void frame_and_file_table();
    void menus_data();
    void menus();
    void menu_entries_run_their_actions();
    void toolbar();
    void settings_controls_data();
    void settings_controls();
    void settings_panel_layout();
    void settings_fit_the_window_data();
    void settings_fit_the_window();
    void settings_boxes_line_up();
    void disabled_width_box_looks_disabled();
    void current_cell_has_no_frame();
    void sizes_and_gaps_data();
    void sizes_and_gaps();
    void engine_start_up_messages_data();
    void engine_start_up_messages();
    void data_folder_of_installed_and_development_runs();
    void about_box();
    void about_box_look_data();
    void about_box_look();
    void closing_while_idle_asks_nothing();
    void start_and_stop_in_reach_at_the_smallest_size();
    void controls_are_named_and_labelled_data();
    void controls_are_named_and_labelled();
    void keyboard_reaches_every_control();
    void ctrl_return_starts();
};

void TestWindow::frame_and_file_table() {
    // Through the arrow the harness gives the main window and its members; through the dot it
    // gives what belongs to the test itself, such as the recorded dialogs and the captured console
    // messages.
    Harness h;
    QCOMPARE(h->windowTitle(), QStringLiteral("Marlinto"));
    QCOMPARE(h->minimumSize(), QSize(1100, 700));
    // The project's own icon is in the data folder of a development run.
    QVERIFY(!h->windowIcon().isNull());
    // From here to the style sheet check is the state right after construction: nothing running,
    // no files, no output folder, but a logger already in place.
    QVERIFY(!h->batch()->is_running());
    QVERIFY(h->file_model()->paths().isEmpty());
    QVERIFY(h->output_dir.isEmpty());
    QVERIFY(h->logger != nullptr);
    QVERIFY(!h->styleSheet().isEmpty());

    QTableView* table = h->file_table;
    // The table is read through its own model, so these are the headers the view shows. A new
    // column needs a new entry in the list below, since the loop indexes both with the same
    // number.
    QCOMPARE(table->model()->columnCount(), 5);
    const QStringList headers{"文件名", "格式", "大小", "状态", "输出"};
    for (int column = 0; column < 5; ++column)
        QCOMPARE(table->model()->headerData(column, Qt::Horizontal).toString(), headers[column]);
    // The name column takes what the others leave; long names shorten in the middle.
    QCOMPARE(table->horizontalHeader()->sectionResizeMode(0), QHeaderView::Stretch);
    QCOMPARE(table->textElideMode(), Qt::ElideMiddle);
    // Were the last section stretched as well, it would share the spare width with the name
    // column, which is meant to take it alone.
    QVERIFY(!table->horizontalHeader()->stretchLastSection());
    QCOMPARE(table->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(table->selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
    QVERIFY(table->alternatingRowColors());
    QVERIFY(table->verticalHeader()->isHidden());
    // The hidden vertical header still decides the row height, so 25 pixels per row is read from
    // it and not from the table.
    QCOMPARE(table->verticalHeader()->defaultSectionSize(), 25);
    QVERIFY(table->acceptDrops());

    // The statistics label already carries its text with an empty list, before a first file causes
    // an update.
    QCOMPARE(h->lbl_stats->text(), QStringLiteral("待转换: 0"));
    QCOMPARE(h.console->malformed, 0);
}

// An empty shortcut means that the entry must have none: an unset key sequence turns into an empty
// string, so menus() can compare such rows in the same way as the others.
void TestWindow::menus_data() {
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("shortcut");
    QTest::newRow("add files") << "文件"
                               << "添加文件"
                               << "Ctrl+O";
    QTest::newRow("add folder") << "文件"
                                << "添加文件夹"
                                << "";
    QTest::newRow("quit") << "文件"
                          << "退出"
                          << "Ctrl+Q";
    QTest::newRow("about") << "帮助"
                           << "关于"
                           << "";
}

void TestWindow::menus() {
    QFETCH(QString, menu);
    QFETCH(QString, entry);
    QFETCH(QString, shortcut);
    Harness h;
    QAction* action = menu_action(h.window.get(), menu, entry);
    QVERIFY2(action, qPrintable(menu + " > " + entry));
    // toString() without an argument gives the portable spelling, so "Ctrl+O" is the expected text
    // on each platform, whatever the menu itself displays there.
    QCOMPARE(action->shortcut().toString(), shortcut);
}

// Triggers the entries one after another in the same window, so the steps build on each other, and
// quitting has to come last because it closes the window.
void TestWindow::menu_entries_run_their_actions() {
    Harness h;
    QTemporaryDir dir;
    const QString clip = dir.filePath("a.mp4");
    // The clip is written to disk first, so the path the dialog hands back names a file that
    // exists.
    QVERIFY(write_file(clip));

    // The answer is put in place before the trigger, because the dialog is asked while trigger()
    // runs and the file list is compared straight after it.
    h.dialogs->open_files.append({clip});
    menu_action(h.window.get(), "文件", "添加文件")->trigger();
    QCOMPARE(h->file_model()->paths(), QStringList{clip});

    // The folder holds just the clip that is already listed. What is checked here is that the
    // entry opens the folder dialog with its title, not what the list contains afterwards.
    h.dialogs->directories.append(dir.path());
    menu_action(h.window.get(), "文件", "添加文件夹")->trigger();
    QCOMPARE(h.dialogs->of_kind("directory").last().title, QStringLiteral("选择文件夹"));

    menu_action(h.window.get(), "帮助", "关于")->trigger();
    QCOMPARE(h.dialogs->of_kind("about").size(), 1);

    // The first separator separates the folder entry from the quit entry.
    const QList<QAction*> file_entries = h->menuBar()->actions().first()->menu()->actions();
    // A separator is an action too, so it counts: add files at 0, add folder at 1, the separator
    // at 2 and quit at 3. A new entry in this menu shifts these numbers.
    QCOMPARE(file_entries.size(), 4);
    QVERIFY(file_entries[2]->isSeparator());

    // The window has to be on screen before quitting. A window that was not shown is invisible
    // anyway, and the last check would then pass even if the entry did nothing.
    h->show();
    QVERIFY(QTest::qWaitForWindowExposed(h.window.get()));
    menu_action(h.window.get(), "文件", "退出")->trigger();
    QVERIFY(!h->isVisible());
}

void TestWindow::toolbar() {
    Harness h;
    auto* toolbar = h->findChild<QFrame*>("toolbar");
    QVERIFY(toolbar);
    QCOMPARE(toolbar->layout()->contentsMargins(), QMargins(0, 0, 0, 0));
    // Left to right: the four buttons (with a gap before "删除选中"), the statistics, and at
    // the right end the output folder button.
    QList<QWidget*> order;
    // A layout also holds spacers, for which widget() returns null. Leaving them out makes the
    // order list count widgets alone, so its positions differ from those of the layout.
    for (int i = 0; i < toolbar->layout()->count(); ++i)
        if (QWidget* widget = toolbar->layout()->itemAt(i)->widget())
            order << widget;
    // The four buttons, the statistics label and the output folder button make six. Checking the
    // number first keeps the fixed indexes below within the list.
    QCOMPARE(order.size(), 6);
    const QStringList texts{"添加文件", "添加文件夹", "删除选中", "清空列表"};
    for (int i = 0; i < 4; ++i)
        QCOMPARE(qobject_cast<QPushButton*>(order[i])->text(), texts[i]);
    QCOMPARE(order[4], static_cast<QWidget*>(h->lbl_stats));
    QCOMPARE(order[5], static_cast<QWidget*>(h->btn_open_output));
    // This index counts layout items, spacers included: the two add buttons are 0 and 1, so the
    // gap stands at 2 and the delete button comes after it.
    QCOMPARE(toolbar->layout()->itemAt(2)->spacerItem()->sizeHint().width(), 24);
    QCOMPARE(h->lbl_stats->alignment(), Qt::AlignLeft | Qt::AlignVCenter);

    // An empty list answers the file dialog as a cancelled one would. The clicks on the two add
    // buttons are judged by the dialogs they open, not by files added.
    h.dialogs->open_files.append(QStringList());
    QTest::mouseClick(h->btn_add_files, Qt::LeftButton);
    QCOMPARE(h.dialogs->of_kind("open_files").size(), 1);
    QTest::mouseClick(h->btn_add_folder, Qt::LeftButton);
    QCOMPARE(h.dialogs->of_kind("directory").size(), 1);
    QTest::mouseClick(h->btn_clear, Qt::LeftButton);
    // Comparing the last message alone leaves room for INFO messages written earlier, during
    // start-up or by the clicks before this one.
    QCOMPARE(h.console->messages("INFO").last(), QStringLiteral("列表已清空"));
}

// The field column is the key that settings_controls() looks up in its own table of boxes, so a
// new row needs an entry there as well. The format box is expected at height 36 and the other ten
// at 30.
void TestWindow::settings_controls_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("initial");
    QTest::addColumn<int>("height");
    QTest::newRow("format") << "cmb_format"
                            << QStringList{"mp4",  "asf", "avi", "f4v", "flv", "m2t",
                                           "m2ts", "m4v", "mkv", "mov", "mts", "mxf",
                                           "ogv",  "ts",  "vob", "webm", "wmv", "wtv"}
                            << "mp4" << 36;
    QTest::newRow("video codec") << "cmb_video_codec" << QStringList{"保持原编码", "H.264", "H.265",
                                                                     "VP8",        "VP9",   "MPEG4",
                                                                     "AV1", "直接复制（不重新编码）"}
                                 << "保持原编码" << 30;
    QTest::newRow("frame rate") << "cmb_frame_rate"
                                << QStringList{"保持原帧率", "24", "25", "30", "60"} << "保持原帧率"
                                << 30;
    QTest::newRow("quality") << "cmb_quality" << QStringList{"低", "中", "高", "最高"} << "最高"
                             << 30;
    QTest::newRow("resolution") << "cmb_resolution"
                                << QStringList{"保持原分辨率", "1920x1080", "1280x720", "854x480",
                                               "640x360",      "320x240",   "160x120",  "自定义"}
                                << "保持原分辨率" << 30;
    QTest::newRow("audio codec") << "cmb_audio_codec" << QStringList{"保持原编码", "AAC",    "MP3",
                                                                     "Opus",       "Vorbis", "FLAC",
                                                                     "直接复制（不重新编码）"}
                                 << "保持原编码" << 30;
    QTest::newRow("channels") << "cmb_channels" << QStringList{"保持原声道", "单声道", "立体声"}
                              << "保持原声道" << 30;
    QTest::newRow("sample rate") << "cmb_sample_rate"
                                 << QStringList{"保持原采样率", "16000", "22050", "44100", "48000"}
                                 << "保持原采样率" << 30;
    QTest::newRow("bit rate") << "cmb_bitrate" << QStringList{"保持原比特率", "64k",  "96k", "128k",
                                                              "192k",         "256k", "320k"}
                              << "保持原比特率" << 30;
    QTest::newRow("speed") << "cmb_speed"
                           << QStringList{"0.5x", "0.75x", "1.0x", "1.25x", "1.5x", "2x"} << "1.0x"
                           << 30;
    QTest::newRow("gif frame rate")
        << "cmb_gif_fps" << QStringList{"5", "10", "15", "20"} << "10" << 30;
}

// Runs once per row with a new window, so the selected text it sees is the initial choice and not
// one left over from another row.
void TestWindow::settings_controls() {
    QFETCH(QString, field);
    QFETCH(QStringList, entries);
    QFETCH(QString, initial);
    QFETCH(int, height);
    Harness h;
    // Translates the row's field name to the setting id that control() takes. The two often
    // differ: "cmb_bitrate" stands for "audio_bitrate" and "cmb_speed" for "speed_change".
    const QHash<QString, QComboBox*> combos{
        {"cmb_format", h->settings_panel->control<QComboBox>("output_format")},
        {"cmb_video_codec", h->settings_panel->control<QComboBox>("video_codec")},
        {"cmb_frame_rate", h->settings_panel->control<QComboBox>("frame_rate")},
        {"cmb_quality", h->settings_panel->control<QComboBox>("quality")},
        {"cmb_resolution", h->settings_panel->control<QComboBox>("resolution")},
        {"cmb_audio_codec", h->settings_panel->control<QComboBox>("audio_codec")},
        {"cmb_channels", h->settings_panel->control<QComboBox>("audio_channels")},
        {"cmb_sample_rate", h->settings_panel->control<QComboBox>("sample_rate")},
        {"cmb_bitrate", h->settings_panel->control<QComboBox>("audio_bitrate")},
        {"cmb_speed", h->settings_panel->control<QComboBox>("speed_change")},
        {"cmb_gif_fps", h->settings_panel->control<QComboBox>("gif_fps")}};
    QComboBox* combo = combos.value(field);
    // A field name without an entry gives a null pointer from value(), and this check stops the
    // row before the pointer is used.
    QVERIFY(combo);
    QCOMPARE(combo_entries(combo), entries);
    QCOMPARE(combo->currentText(), initial);
    // Only the speed box takes typed values.
    QCOMPARE(combo->isEditable(), field == "cmb_speed");
    // The height set on the box; the style sheet's padding may draw it taller.
    QCOMPARE(combo->maximumHeight(), height);
}

// Goes from state to geometry. The values and texts are read first, then how the panel's parts
// contain one another, and at the end the window is shown, because sizes handed out by the layout
// are real only from then on.
void TestWindow::settings_panel_layout() {
    Harness h;
    // Modes: one exclusive group, ids 0..3, the first checked.
    QVERIFY(h->settings_panel->mode_group()->exclusive());
    // The position in this list is the button's id in the group, and other tests rely on it: id 1
    // switches to the GIF mode in settings_boxes_line_up().
    const QStringList modes{"视频转视频", "视频转GIF", "视频转音频", "GIF转视频"};
    for (int id = 0; id < 4; ++id)
        QCOMPARE(h->settings_panel->mode_group()->button(id)->text(), modes[id]);
    QVERIFY(h->settings_panel->mode_group()->button(0)->isChecked());
    QCOMPARE(h->settings_panel->current_mode(), QStringLiteral("视频转视频"));

    QCOMPARE(h->settings_panel->control<QComboBox>("output_format")->maximumWidth(), 150);

    QCOMPARE(h->settings_panel->control<QSpinBox>("custom_width")->suffix(), QStringLiteral(" px"));
    QCOMPARE(h->settings_panel->control<QSpinBox>("custom_width")->minimum(), 16);
    QCOMPARE(h->settings_panel->control<QSpinBox>("custom_width")->maximum(), 7680);
    QCOMPARE(h->settings_panel->control<QSpinBox>("custom_width")->value(), 1280);
    // The width box waits for the resolution entry "自定义"; disabled_width_box_looks_disabled()
    // chooses that entry and sees the box become enabled.
    QVERIFY(!h->settings_panel->control<QSpinBox>("custom_width")->isEnabled());
    // "保持原编码" has no hardware encoder: the box starts disabled and says why.
    QVERIFY(!h->settings_panel->control<QCheckBox>("gpu_accel")->isEnabled());
    QVERIFY(!h->settings_panel->control<QCheckBox>("gpu_accel")->isChecked());
    QVERIFY(!h->settings_panel->control<QCheckBox>("gpu_accel")->toolTip().isEmpty());
    // The tool tip depends on the codec: while the box is disabled it gives the reason. An H.264
    // choice has to come first, before the normal tool tip can be compared.
    h->settings_panel->control<QComboBox>("video_codec")->setCurrentText("H.264");
    QCOMPARE(h->settings_panel->control<QCheckBox>("gpu_accel")->text(),
             QStringLiteral("启用GPU加速"));
    QCOMPARE(h->settings_panel->control<QCheckBox>("gpu_accel")->toolTip(),
             QStringLiteral("使用NVIDIA/AMD显卡加速转换（仅H.264/H.265有效）"));
    QCOMPARE(h->settings_panel->control<QSlider>("volume")->objectName(),
             QStringLiteral("volumeSlider"));
    QCOMPARE(h->settings_panel->control<QSlider>("volume")->minimum(), 0);
    QCOMPARE(h->settings_panel->control<QSlider>("volume")->maximum(), 200);
    QCOMPARE(h->settings_panel->control<QSlider>("volume")->value(), 100);
    // The label repeats the slider's starting value of 100 as a percentage, so the two have to
    // change together if the default does.
    QCOMPARE(h->settings_panel->lbl_volume()->text(), QStringLiteral("100%"));
    QCOMPARE(h->settings_panel->lbl_volume()->styleSheet(),
             QStringLiteral("font-size: 12px; color: #666; min-width: 40px;"));
    QCOMPARE(h->settings_panel->control<QCheckBox>("reverse")->text(), QStringLiteral("倒放"));
    QVERIFY(!h->settings_panel->control<QCheckBox>("reverse")->isChecked());

    QCOMPARE(h->settings_panel->control<QLineEdit>("output_dir")->objectName(),
             QStringLiteral("outputPathInput"));
    QCOMPARE(h->settings_panel->control<QLineEdit>("output_dir")->placeholderText(),
             QStringLiteral("输出目录（留空则原目录）"));
    QVERIFY(h->settings_panel->control<QLineEdit>("output_dir")->text().isEmpty());
    QCOMPARE(h->settings_panel->btn_browse()->text(), QStringLiteral("选择"));

    QCOMPARE(h->settings_panel->btn_start()->text(), QStringLiteral("开始转换"));
    QCOMPARE(h->settings_panel->btn_start()->objectName(), QStringLiteral("btn_primary"));
    QCOMPARE(h->settings_panel->btn_start()->height(), 37);
    QVERIFY(h->settings_panel->btn_start()->isEnabled());
    QCOMPARE(h->settings_panel->btn_stop()->text(), QStringLiteral("停止"));
    QCOMPARE(h->settings_panel->btn_stop()->height(), 37);
    QVERIFY(!h->settings_panel->btn_stop()->isEnabled());

    // The search covers the whole window and not just the settings panel, so a group box added
    // anywhere in it changes this list.
    QStringList group_titles;
    for (QGroupBox* group : h->findChildren<QGroupBox*>())
        group_titles << group->title();
    QCOMPARE(group_titles, (QStringList{"转换模式", "输出设置"}));
    // The settings by topic in tabs, under the mode.
    SettingsTabs* tabs = h->settings_panel->tabs();
    QStringList tab_titles;
    for (int i = 0; i < tabs->count(); ++i)
        tab_titles << tabs->tabText(i);
    // The order matters beyond this test: keyboard_reaches_every_control() walks the tabs from
    // left to right with the arrow key and expects their controls in the same sequence.
    QCOMPARE(tab_titles, (QStringList{"视频", "GIF", "音频", "画面", "字幕", "高级"}));
    QCOMPARE(tabs->tabText(tabs->currentIndex()), QStringLiteral("视频"));

    // The settings sit in a frameless scroll area inside the splitter's right pane, with
    // the output folder, Start and Stop under it, outside the scrolled part.
    auto* inner = h->findChild<QWidget*>("settings_inner");
    QVERIFY(inner);
    QVERIFY(inner->isAncestorOf(tabs));
    // The splitter holds the file pane at 0 and the settings panel at 1. The splitter sizes and
    // stretch factors read elsewhere in these tests use the same two positions.
    QCOMPARE(h->splitter->widget(1), static_cast<QWidget*>(h->settings_panel));
    QScrollArea* scroll = h->settings_panel->scroll_area();
    QVERIFY(scroll);
    // With Start, Stop and the folder box outside the scrolled widget, they stay in place however
    // long the settings become.
    QVERIFY(!inner->isAncestorOf(h->settings_panel->btn_start()));
    QVERIFY(!inner->isAncestorOf(h->settings_panel->btn_stop()));
    QVERIFY(!inner->isAncestorOf(h->settings_panel->control<QLineEdit>("output_dir")));
    QCOMPARE(scroll->widget(), inner);
    QVERIFY(scroll->widgetResizable());
    QCOMPARE(scroll->frameShape(), QFrame::NoFrame);
    // There is no sideways scrolling, so contents wider than the pane would be cut off. The width
    // limits checked below and the clipping checks in settings_fit_the_window() guard against
    // that.
    QCOMPARE(scroll->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(scroll->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    QCOMPARE(h->settings_panel->minimumWidth(), 290);
    QCOMPARE(h->settings_panel->maximumWidth(), SettingsPanel::MAXIMUM_WIDTH);
    QCOMPARE(inner->layout()->contentsMargins(), QMargins(0, 0, 8, 8));
    // The presets, the mode and the tabs a small gap apart; a tab's columns further apart.
    QCOMPARE(inner->layout()->spacing(), 8);
    QCOMPARE(tabs->between_columns(), 16);
    QCOMPARE(h->splitter->orientation(), Qt::Horizontal);
    QVERIFY(h->splitter->widget(0)->isAncestorOf(h->file_table));

    // The window at its smallest: the file pane takes the room the settings pane leaves.
    h->resize(1100, 700);
    h->show();
    QVERIFY(QTest::qWaitForWindowExposed(h.window.get()));
    // The browse button keeps its own small size next to the folder box.
    QCOMPARE(h->settings_panel->btn_browse()->size(), QSize(50, 37));
    QVERIFY(h->settings_panel->control<QLineEdit>("output_dir")->width() > 150);
    // The settings as wide as two columns need at least, their lists beside the labels at
    // most; the file table keeps room for its columns.
    const QList<int> sizes = h->splitter->sizes();
    // The settings pane has to fall between two widths that the panel works out itself, so the
    // check holds whatever font the run uses. The message prints the actual width when it does
    // not.
    QVERIFY2(sizes[1] >= h->settings_panel->two_column_width() &&
                 sizes[1] <= h->settings_panel->side_by_side_width(),
             qPrintable(QString::number(sizes[1])));
    QVERIFY(h->file_table->width() >= h->file_table->least_width());
}

// The smaller size is the minimum size of the window, where room is shortest; the larger one shows
// that extra space does not push a control out of view either.
void TestWindow::settings_fit_the_window_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("smallest") << QSize(1100, 700);
    QTest::newRow("full hd") << QSize(1920, 1080);
}

// The common path (mode, format, the video tab's codec, quality and size, output folder,
// Start, Stop) is on screen without scrolling as the window opens; each tab's settings too,
// once it is chosen (tst_ui_layout goes through every mode and language).
void TestWindow::settings_fit_the_window() {
    QFETCH(QSize, size);
    Harness h;
    h->resize(size);
    h->show();
    QVERIFY(QTest::qWaitForWindowExposed(h.window.get()));
    // A window system may apply the requested size a little after the window appears, so the size
    // is polled until it matches before positions are read.
    QTRY_COMPARE(h->size(), size);
    SettingsPanel* panel = h->settings_panel;
    // These controls stand outside the tab pages, so they must stay in view whichever tab is
    // chosen. The mode buttons with ids 0 and 3 are the first and the last of the group and stand
    // for the ones between them.
    const QList<QWidget*> always{panel->mode_group()->button(0),
                                 panel->mode_group()->button(3),
                                 panel->control<QComboBox>("output_format"),
                                 panel->tabs()->tabBar(),
                                 panel->control<QLineEdit>("output_dir"),
                                 panel->btn_browse(),
                                 panel->lbl_applied(),
                                 panel->btn_reset_defaults(),
                                 panel->btn_start(),
                                 panel->btn_stop(),
                                 h->preset_bar->cmb_preset,
                                 h->preset_bar->btn_presets};
    // Checks one widget in three steps: shown at all, not clipped, and inside the window. A failed
    // check leaves this lambda and not the test function, so the test is marked as failed while
    // the remaining widgets are still examined.
    const auto in_view = [&](QWidget* widget) {
        QVERIFY2(widget->isVisible(), qPrintable(widget->objectName()));
        // Not clipped by the scroll area or the window.
        QVERIFY2(widget->visibleRegion().boundingRect() == widget->rect(),
                 qPrintable(widget->objectName()));
        // The widget's position is relative to its parent, so it is converted to window
        // coordinates before it is compared with the window's rectangle.
        const QRect in_window(widget->mapTo(h.window.get(), QPoint(0, 0)), widget->size());
        QVERIFY2(h->rect().contains(in_window), qPrintable(widget->objectName()));
    };
    QList<QWidget*> opening = always;
    // These sit on the tab that is open at the start, so they are checked before any tab is
    // chosen.
    opening << QList<QWidget*>{
        panel->control<QComboBox>("video_codec"), panel->control<QComboBox>("quality"),
        panel->control<QComboBox>("resolution"), panel->control<QSpinBox>("custom_width")};
    for (QWidget* widget : opening)
        in_view(widget);
    QList<QWidget*> others{
        panel->control<QComboBox>("audio_codec"), panel->control<QComboBox>("audio_channels"),
        panel->control<QComboBox>("sample_rate"), panel->control<QComboBox>("audio_bitrate"),
        panel->control<QSlider>("volume"),        panel->control<QComboBox>("speed_change"),
        panel->control<QCheckBox>("reverse"),     panel->control<QLineEdit>("trim")};
    for (QWidget* widget : others) {
        // A control on a tab that is not in front is hidden. Its tab is brought forward first, and
        // the pending events are then processed so that the page has its layout before it is
        // measured.
        show_tab_of(panel, widget);
        QCoreApplication::processEvents();
        in_view(widget);
        // The fixed controls are checked again after each change of tab, since a taller page could
        // otherwise push them out of place unnoticed.
        for (QWidget* shown : always)
            in_view(shown);
    }
    // Confirms that the controls were in view without help: the area was not scrolled on the way,
    // and it does not even need its scroll bar.
    QCOMPARE(panel->scroll_area()->verticalScrollBar()->value(), 0);
    QVERIFY(!panel->scroll_area()->verticalScrollBar()->isVisible());
}

// The lists' left edges line up, though their labels differ in width; the GIF's settings too,
// in their mode.
void TestWindow::settings_boxes_line_up() {
    Harness h;
    h->resize(1100, 700);
    h->show();
    QVERIFY(QTest::qWaitForWindowExposed(h.window.get()));
    SettingsPanel* panel = h->settings_panel;
    // Within its line, every control starts at the same place, whatever its label; so a tab's
    // column lines its lists up, and they stay where they were as tabs change.
    // A tab lays its lines out once it is shown.
    const auto left_of = [panel](QWidget* control) {
        show_tab_of(panel, control);
        QCoreApplication::processEvents();
        return control->mapTo(control->parentWidget(), QPoint(0, 0)).x();
    };
    // A set keeps equal numbers once, so one element at the end means that the offsets agree. If
    // ten controls started at 90 and one at 96, the set would hold 90 and 96, and the size check
    // would fail with 2.
    QSet<int> lefts;
    for (QComboBox* combo :
         {panel->control<QComboBox>("video_codec"), panel->control<QComboBox>("frame_rate"),
          panel->control<QComboBox>("quality"), panel->control<QComboBox>("resolution"),
          panel->control<QComboBox>("audio_codec"), panel->control<QComboBox>("audio_channels"),
          panel->control<QComboBox>("sample_rate"), panel->control<QComboBox>("audio_bitrate"),
          panel->control<QComboBox>("speed_change")})
        lefts << left_of(combo);
    lefts << left_of(panel->control<QSpinBox>("custom_width"));
    lefts << left_of(panel->control<QSlider>("volume"));
    QCOMPARE(lefts.size(), 1);

    // Button 1 is the GIF mode. Its offsets go into the same set as before, so they have to match
    // one another and also those measured in the first mode.
    panel->mode_group()->button(1)->click();
    QCoreApplication::processEvents();
    for (QWidget* control : {static_cast<QWidget*>(panel->control<QSpinBox>("gif_width")),
                             static_cast<QWidget*>(panel->control<QComboBox>("gif_fps")),
                             static_cast<QWidget*>(panel->control<QSpinBox>("gif_loop")),
                             static_cast<QWidget*>(panel->control<QComboBox>("speed_change"))})
        lefts << left_of(control);
    QCOMPARE(lefts.size(), 1);
    // The lines of a column share their left edge on the page.
    show_tab_of(panel, panel->control<QSpinBox>("gif_width"));
    // The loop above ended on the speed box, so the GIF tab was chosen again. Its layout has to be
    // done before the current page is read and measured.
    QCoreApplication::processEvents();
    const QWidget* page = panel->tabs()->currentWidget();
    QCOMPARE(page->objectName(), QStringLiteral("tab_gif"));
    // Measures from the page instead of the direct parent. The offset within a line is the same in
    // both columns, so it cannot tell the columns apart; the position on the page can.
    const auto page_left = [&](QWidget* control) { return control->mapTo(page, QPoint()).x(); };
    QCOMPARE(page_left(panel->control<QSpinBox>("gif_width")),
             page_left(panel->control<QComboBox>("gif_fps")));
    // The play count stands further right than the frame rate, which places it in the second
    // column of the page.
    QVERIFY(page_left(panel->control<QSpinBox>("gif_loop")) >
            page_left(panel->control<QComboBox>("gif_fps")));
}

// The width box, disabled until "自定义" is chosen, is drawn greyed, not like a live box.
void TestWindow::disabled_width_box_looks_disabled() {
    Harness h;
    h->resize(1100, 700);
    h->show();
    QVERIFY(QTest::qWaitForWindowExposed(h.window.get()));
    QSpinBox* width = h->settings_panel->control<QSpinBox>("custom_width");
    QVERIFY(!width->isEnabled());
    // The picture of the disabled state has to be taken now, because choosing the custom
    // resolution below enables the box.
    const QImage disabled = width->grab().toImage();
    h->settings_panel->control<QComboBox>("resolution")->setCurrentText(QStringLiteral("自定义"));
    QVERIFY(width->isEnabled());
    const QImage enabled = width->grab().toImage();
    // Takes a point in the middle of the width and 3 pixels below the top, near the edge and away
    // from the digits. For a box 100 pixels wide that is (50, 3).
    const QPoint inside(width->width() / 2, 3);
    // The expected colour comes from the application's own colour table, so a change of theme does
    // not need a change here.
    QCOMPARE(disabled.pixelColor(inside), QColor(QLatin1String(COLORS.bg_hover)));
    QVERIFY(enabled.pixelColor(inside) != disabled.pixelColor(inside));
}

// The current row's name cell is drawn as it is on any other row: no frame like an edit box.
void TestWindow::current_cell_has_no_frame() {
    QTemporaryDir dir;
    const QString a = dir.filePath("a.mp4");
    const QString b = dir.filePath("b.mp4");
    QVERIFY(write_file(a));
    QVERIFY(write_file(b));
    Harness h;
    h.add({a, b});
    h->resize(1100, 700);
    h->show();
    QVERIFY(QTest::qWaitForWindowExposed(h.window.get()));
    h->activateWindow();
    h->file_table->setFocus();
    // A view marks its current cell as focused only while it has the keyboard focus itself.
    // Without the focus both pictures would be plain, and the test would pass without proving
    // anything.
    QTRY_VERIFY(h->file_table->hasFocus());
    QAbstractItemModel* model = h->file_table->model();
    QItemSelectionModel* selection = h->file_table->selectionModel();
    // A selected row has a different background, so the selection is emptied to leave the current
    // index as the one thing that changes between the pictures.
    selection->clearSelection();
    const QRect cell = h->file_table->visualRect(model->index(0, 0));
    // NoUpdate moves the current index without touching the selection. Row 1 becomes current here,
    // so that row 0 can be drawn as an ordinary row.
    selection->setCurrentIndex(model->index(1, 0), QItemSelectionModel::NoUpdate);
    const QImage plain = h->file_table->viewport()->grab(cell).toImage();
    selection->setCurrentIndex(model->index(0, 0), QItemSelectionModel::NoUpdate);
    QCOMPARE(h->file_table->currentIndex(), model->index(0, 0));
    // Makes sure that row 0 became current without becoming selected; otherwise the two pictures
    // could differ for a reason that has nothing to do with a frame.
    QVERIFY(!selection->isSelected(model->index(0, 0)));
    QCOMPARE(h->file_table->viewport()->grab(cell).toImage(), plain);
}

namespace {

// Writes the margins in the order left, top, right, bottom, the order of the expected strings: "0
// 0 8 0" is a margin of 8 on the right and none elsewhere.
QString margins_text(const QLayout* layout) {
    const QMargins m = layout->contentsMargins();
    return QStringLiteral("%1 %2 %3 %4").arg(m.left()).arg(m.top()).arg(m.right()).arg(m.bottom());
}

// The row layout of a group that holds the widget.
QLayout* row_of(QWidget* widget) {
    // Starts from the layout of the widget's parent and looks one level down. Items that are
    // widgets or spacers return null from layout() and are skipped, and indexOf() finds only what
    // is placed directly in the row.
    QLayout* group_layout = widget->parentWidget()->layout();
    for (int i = 0; i < group_layout->count(); ++i)
        if (QLayout* row = group_layout->itemAt(i)->layout(); row && row->indexOf(widget) >= 0)
            return row;
    // A widget placed straight into the parent's layout has that layout as its row. The result is
    // nullptr when the widget is nested deeper than one level.
    return group_layout->indexOf(widget) >= 0 ? group_layout : nullptr;
}

} // namespace

void TestWindow::sizes_and_gaps_data() {
    // The row name says what is measured.
    QTest::addColumn<QString>("expected");
    QTest::newRow("central margins") << QStringLiteral("16 16 16 16");
    QTest::newRow("central spacing") << QStringLiteral("16");
    QTest::newRow("file panel margins") << QStringLiteral("0 0 8 0");
    QTest::newRow("file panel spacing") << QStringLiteral("0");
    QTest::newRow("splitter stretch") << QStringLiteral("8 1");
    QTest::newRow("tab line spacing") << QStringLiteral("8");
    QTest::newRow("reverse row spacing") << QStringLiteral("20");
    QTest::newRow("width box width") << QStringLiteral("100");
    QTest::newRow("volume slider width") << QStringLiteral("150");
    QTest::newRow("output box height") << QStringLiteral("28");
    QTest::newRow("browse gap") << QStringLiteral("15");
}

void TestWindow::sizes_and_gaps() {
    QFETCH(QString, expected);
    // The row's name doubles as the key into the table of measurements, so the spelling must be
    // the same in both places.
    const QString metric = QString::fromUtf8(QTest::currentDataTag());
    Harness h;
    QWidget* file_panel = h->splitter->widget(0);
    // The folder box's parent has a layout that is itself the row, so it needs no search through
    // nested layouts, unlike the reverse check box.
    QLayout* output_row =
        h->settings_panel->control<QLineEdit>("output_dir")->parentWidget()->layout();
    QLayout* reverse_row = row_of(h->settings_panel->control<QCheckBox>("reverse"));
    // This runs for each measurement, not just for the reverse row, so moving that check box out
    // of reach of row_of() fails the entire table.
    QVERIFY(reverse_row);

    // Sizes are the ones set on the widgets; the style sheet's padding may draw some taller.
    const QHash<QString, std::function<QString()>> measure{
        {"central margins", [&] { return margins_text(h->centralWidget()->layout()); }},
        {"central spacing",
         [&] { return QString::number(h->centralWidget()->layout()->spacing()); }},
        {"file panel margins", [&] { return margins_text(file_panel->layout()); }},
        {"file panel spacing", [&] { return QString::number(file_panel->layout()->spacing()); }},
        {"splitter stretch",
         [&] {
             // A splitter keeps its stretch factors in the size policies of its panes, so they are
             // read from there: 8 for the file pane and 1 for the settings.
             return QStringLiteral("%1 %2")
                 .arg(file_panel->sizePolicy().horizontalStretch())
                 .arg(h->splitter->widget(1)->sizePolicy().horizontalStretch());
         }},
        {"tab line spacing",
         [&] {
             // Collects the spacing of each vertical layout on the tab pages. One shared value is
             // returned as a number; different values, or no such layout at all, give "mixed",
             // which cannot match the expected 8.
             QSet<int> spacings;
             for (int i = 0; i < h->settings_panel->tabs()->count(); ++i)
                 for (QLayout* column :
                      h->settings_panel->tabs()->widget(i)->findChildren<QVBoxLayout*>())
                     spacings << column->spacing();
             return spacings.size() == 1 ? QString::number(*spacings.begin())
                                         : QStringLiteral("mixed");
         }},
        {"reverse row spacing", [&] { return QString::number(reverse_row->spacing()); }},
        {"width box width",
         [&] {
             return QString::number(
                 h->settings_panel->control<QSpinBox>("custom_width")->maximumWidth());
         }},
        {"volume slider width",
         [&] {
             return QString::number(h->settings_panel->control<QSlider>("volume")->maximumWidth());
         }},
        {"output box height",
         [&] {
             return QString::number(
                 h->settings_panel->control<QLineEdit>("output_dir")->maximumHeight());
         }},
        {"browse gap",
         [&] {
             // The gap is the layout item right after the folder box, so a widget inserted between
             // the two moves it out of reach.
             const int edit =
                 output_row->indexOf(h->settings_panel->control<QLineEdit>("output_dir"));
             QSpacerItem* gap = output_row->itemAt(edit + 1)->spacerItem();
             // An item that is not a spacer gives "no gap" instead of a null access, and the
             // failed comparison then says what is wrong.
             return gap ? QString::number(gap->sizeHint().width()) : QStringLiteral("no gap");
         }},
    };
    // For an unknown key value() would return an empty function, and calling that throws. This
    // check comes first and names the missing measurement instead.
    QVERIFY2(measure.contains(metric), qPrintable(metric));
    // Only the function belonging to this row is called; the others are stored but do not run.
    QCOMPARE(measure.value(metric)(), expected);
}

// The engine column is an index into the factories array of the test: 0 for the real tools, 1 for
// missing ones, 2 for a factory that throws.
void TestWindow::engine_start_up_messages_data() {
    QTest::addColumn<int>("engine");
    QTest::addColumn<QStringList>("info");
    QTest::addColumn<QStringList>("errors");
    QTest::newRow("real tools") << 0 << QStringList{"转换引擎初始化完成", "FFmpeg可用: 是"}
                                << QStringList{};
    // Missing tools are not an engine failure: initialisation still completes and logs no error,
    // and just the answer about FFmpeg changes to "否".
    QTest::newRow("missing encoder")
        << 1 << QStringList{"转换引擎初始化完成", "FFmpeg可用: 否"} << QStringList{};
    QTest::newRow("engine creation fails")
        << 2 << QStringList{} << QStringList{"转换引擎初始化失败: no tools here"};
}

void TestWindow::engine_start_up_messages() {
    QFETCH(int, engine);
    QFETCH(QStringList, info);
    QFETCH(QStringList, errors);
    // Only the first row needs the real program. The skip covers that row alone, so the other two
    // also run on a machine without ffmpeg.
    if (engine == 0 && test_support::ffmpeg().isEmpty())
        QSKIP("ffmpeg is not installed");
    // The order has to match the numbers in the data table. The last factory states its return
    // type because a body that only throws would otherwise be taken to return void, and its
    // exception text is what the expected error message ends with.
    const MainWindow::EngineFactory factories[] = {
        real_engine(), missing_engine(),
        []() -> std::unique_ptr<ConverterEngine> { throw std::runtime_error("no tools here"); }};
    Harness h(factories[engine]);
    // The complete lists are compared, so one more INFO or ERROR message during start-up fails
    // this test even when the expected ones are present.
    QCOMPARE(h.console->messages("INFO"), info);
    QCOMPARE(h.console->messages("ERROR"), errors);
    // A factory that throws leaves the window usable but without an engine; in the other two cases
    // there is one, even when its tools are missing.
    QCOMPARE(h->batch()->engine() != nullptr, engine != 2);
    QCOMPARE(h.console->malformed, 0);
}

void TestWindow::data_folder_of_installed_and_development_runs() {
    // The temporary folder plays the part of an installation prefix, with the program in bin, and
    // gains its data folder and its guide step by step as the test goes on.
    QTemporaryDir prefix;
    QVERIFY(QDir(prefix.path()).mkpath("bin"));
    const QString bin = prefix.filePath("bin");
    // Not installed: the project root, which holds the icon.
    const QString development = data_folder_for(bin);
    QVERIFY(QFileInfo::exists(QDir(development).filePath("icon.ico")));
    // A header next to the icon shows that this is the source tree and not merely some folder that
    // has an icon.
    QVERIFY(QFileInfo::exists(QDir(development).filePath("ui/main_window.h")));
    // Installed: share/marlinto beside bin.
    QVERIFY(QDir(prefix.path()).mkpath("share/marlinto"));
    const QString installed = data_folder_for(bin);
    QCOMPARE(installed, QDir(prefix.filePath("share/marlinto")).absolutePath());
    // The guide the About box links to, where there is one; none, no link.
    QCOMPARE(user_guide_in(installed), QString());
    QVERIFY(QDir(installed).mkpath("docs"));
    QVERIFY(write_file(QDir(installed).filePath("docs/guide.md")));
    QCOMPARE(user_guide_in(installed), QDir(installed).filePath("docs/guide.md"));
    // This relies on the project's own docs/guide.md, so moving or renaming that file in the
    // source tree breaks the test.
    QCOMPARE(user_guide_in(development), QDir(development).filePath("docs/guide.md"));
}

void TestWindow::about_box() {
    Harness h;
    h->show_about();
    const auto shown = h.dialogs->of_kind("about");
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].title, QStringLiteral("关于"));
    // The rich text as a reader sees it, top to bottom.
    QTextDocument document;
    // Parsing the HTML and reading it back as plain text makes the check independent of the tags.
    // The two rules turn into empty lines, which the split drops, so the ten blocks of the text
    // leave eight lines.
    document.setHtml(shown[0].text);
    const QStringList blocks = document.toPlainText().split('\n', Qt::SkipEmptyParts);
    QCOMPARE(blocks,
             (QStringList{"Marlinto", "版本 1.0", "Pellwick出品", "软件介绍",
                          "一款功能强大的视频格式转换软件，支持批量转换、GPU加速、多种参数自定义。",
                          "支持视频格式互转、视频转音频、GIF转换等多种功能。", "使用说明",
                          QDir::toNativeSeparators(user_guide())}));
    QVERIFY(shown[0].text.contains("<h2>Marlinto</h2>"));
    // The link leads to the guide that came with the program: a file that is there.
    QVERIFY(QFileInfo(user_guide()).isFile());
    // The link needs the address as a file URL, while the visible line shows the same path with
    // the separators of the platform, so the two are built differently from one path.
    QVERIFY(shown[0].text.contains("<a href=\"" + QUrl::fromLocalFile(user_guide()).toString() +
                                   "\""));
    QCOMPARE(shown[0].text.count("<hr"), 2);
    QVERIFY(shown[0].text.contains("#1a73e8"));
}

// The rows follow the blocks of the parsed text from 0 to 9, so a new paragraph in the box shifts
// the numbers after it. Heading is the HTML level: 2 for the name, and 0 for the section titles,
// which are bold text without a heading tag.
void TestWindow::about_box_look_data() {
    QTest::addColumn<int>("block");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("heading");
    QTest::addColumn<QString>("colour"); // "" when the text keeps the box's own colour
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("rule"); // a horizontal rule with 15 pixels above and below
    QTest::newRow("name") << 0 << "Marlinto" << 2 << "" << true << false;
    QTest::newRow("version") << 1 << "版本 1.0" << 0 << "" << false << false;
    QTest::newRow("maker") << 2 << "Pellwick出品" << 0 << "#666666" << false << false;
    // For the two rule rows the colour and bold columns have no effect, because the test returns
    // before it looks at characters.
    QTest::newRow("first rule") << 3 << "" << 0 << "" << false << true;
    QTest::newRow("introduction heading") << 4 << "软件介绍" << 0 << "" << true << false;
    QTest::newRow("introduction")
        << 5 << "一款功能强大的视频格式转换软件，支持批量转换、GPU加速、多种参数自定义。" << 0
        << "#555555" << false << false;
    QTest::newRow("features") << 6 << "支持视频格式互转、视频转音频、GIF转换等多种功能。" << 0
                              << "#555555" << false << false;
    QTest::newRow("second rule") << 7 << "" << 0 << "" << false << true;
    QTest::newRow("guide heading") << 8 << "使用说明" << 0 << "" << true << false;
    QTest::newRow("link") << 9 << QDir::toNativeSeparators(user_guide()) << 0 << "#1a73e8"
                          << false << false;
}

void TestWindow::about_box_look() {
    QFETCH(int, block);
    QFETCH(QString, text);
    QFETCH(int, heading);
    QFETCH(QString, colour);
    QFETCH(bool, bold);
    QFETCH(bool, rule);
    Harness h;
    h->show_about();
    QTextDocument document;
    // With no recorded About box, value(0) gives an empty entry instead of reading past the end,
    // and the block count below then fails in an orderly way.
    document.setHtml(h.dialogs->of_kind("about").value(0).text);
    QCOMPARE(document.blockCount(), 10);

    const QTextBlock shown = document.findBlockByNumber(block);
    QCOMPARE(shown.text(), text);
    QCOMPARE(shown.blockFormat().headingLevel(), heading);
    // Qt stores a horizontal rule as a property of an otherwise empty block, so the presence of
    // that property tells a rule from a paragraph.
    QCOMPARE(shown.blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth), rule);
    // A rule has no characters whose colour, weight or link could be checked, so its margins are
    // the last thing to compare.
    if (rule) {
        QCOMPARE(shown.blockFormat().topMargin(), 15.0);
        QCOMPARE(shown.blockFormat().bottomMargin(), 15.0);
        return;
    }
    QTextCursor cursor(shown);
    // The format that a cursor reports is that of the character before it, so after this step it
    // is the first character of the line. The rest of the line is not examined.
    cursor.movePosition(QTextCursor::NextCharacter);
    const QTextCharFormat format = cursor.charFormat();
    // Text without a colour of its own has no brush, which becomes the empty string used in the
    // table. A set colour is named with six lower-case hex digits, so a short form such as #666
    // has to be written as #666666 in the rows.
    QCOMPARE(format.foreground().style() == Qt::NoBrush ? QString()
                                                        : format.foreground().color().name(),
             colour);
    QCOMPARE(format.fontWeight() >= QFont::Bold, bold);
    // Only the last line links, to the address it shows.
    QCOMPARE(format.anchorHref(),
             block == 9 ? QUrl::fromLocalFile(user_guide()).toString() : QString());
}

void TestWindow::closing_while_idle_asks_nothing() {
    Harness h;
    h->show();
    QVERIFY(QTest::qWaitForWindowExposed(h.window.get()));
    // close() returns true when the window accepted the request, and the next line shows that this
    // happened without a dialog of any kind.
    QVERIFY(h->close());
    QVERIFY(h.dialogs->shown.isEmpty());
}

// At 1100×700 Start and Stop are inside the window without scrolling, and the table fills its
// pane without a horizontal scroll bar even for long names.
void TestWindow::start_and_stop_in_reach_at_the_smallest_size() {
    Harness h;
    QTemporaryDir dir;
    // Sixty wide characters make the name far longer than its column. In UTF-8 it takes 60 × 3 +
    // 15 = 195 bytes, which stays below the 255 that common file systems allow for a name.
    const QString long_name =
        dir.filePath(QString(60, QChar(u'长')) + QStringLiteral("_video_name.mp4"));
    QVERIFY(write_file(long_name));
    h.add({long_name});
    h->resize(1100, 700);
    h->show();
    QVERIFY(QTest::qWaitForWindowExposed(h.window.get()));
    QCOMPARE(h->size(), QSize(1100, 700));
    for (QPushButton* button : {h->settings_panel->btn_start(), h->settings_panel->btn_stop()}) {
        QVERIFY(button->isVisible());
        // The same two questions as in settings_fit_the_window(): whether the button's rectangle
        // lies inside the window, and whether its visible part has the full size of the button.
        const QRect shown(button->mapTo(h.window.get(), QPoint(0, 0)), button->size());
        QVERIFY2(h->rect().contains(shown), qPrintable(button->text()));
        QVERIFY(!button->visibleRegion().isEmpty());
        QCOMPARE(button->visibleRegion().boundingRect().size(), button->size());
    }
    // A maximum of 0 means that there is nothing to scroll sideways, whether or not the bar itself
    // is drawn.
    QCOMPARE(h->file_table->horizontalScrollBar()->maximum(), 0);
    const QHeaderView* header = h->file_table->horizontalHeader();
    // The columns together are exactly as wide as the visible part of the table, so there is
    // neither an overflow nor an empty strip on the right.
    QCOMPARE(header->length(), h->file_table->viewport()->width());
    // The long name is shortened in the middle; its tooltip is the full path.
    QCOMPARE(h.data(0, 0, Qt::ToolTipRole).toString(), long_name);
}

// The field column is the key for the lookup in the test, and the object name is what the widget
// itself carries. They differ in three rows: the volume slider, the output folder box and the
// Start button.
void TestWindow::controls_are_named_and_labelled_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("object_name");
    QTest::addColumn<QString>("label"); // the buddy label's text; "" for its own text
    const struct {
        const char* field;
        const char* name;
        const char* label;
    } rows[] = {{"cmb_format", "cmb_format", "输出格式:"},
                {"cmb_video_codec", "cmb_video_codec", "视频编码:"},
                {"cmb_frame_rate", "cmb_frame_rate", "帧率:"},
                {"cmb_quality", "cmb_quality", "质量:"},
                {"cmb_resolution", "cmb_resolution", "分辨率:"},
                {"spin_width", "spin_width", "宽度:"},
                {"chk_gpu_accel", "chk_gpu_accel", ""},
                {"cmb_audio_codec", "cmb_audio_codec", "音频编码:"},
                {"cmb_channels", "cmb_channels", "声道:"},
                {"cmb_sample_rate", "cmb_sample_rate", "采样率:"},
                {"cmb_bitrate", "cmb_bitrate", "比特率:"},
                {"slider_volume", "volumeSlider", "音量:"},
                {"cmb_speed", "cmb_speed", "速度:"},
                {"spin_gif_width", "spin_gif_width", "GIF宽度:"},
                {"cmb_gif_fps", "cmb_gif_fps", "GIF帧率:"},
                {"spin_gif_plays", "spin_gif_plays", "播放次数:"},
                {"chk_reverse", "chk_reverse", ""},
                {"edit_output_dir", "outputPathInput", ""},
                {"btn_start", "btn_primary", ""}};
    for (const auto& row : rows)
        QTest::newRow(row.field) << row.field << row.name << QString::fromUtf8(row.label);
}

// Each settings control is found by its name (a settings store saves them by it) and is
// announced by its own label, not by its group's title.
void TestWindow::controls_are_named_and_labelled() {
    QFETCH(QString, field);
    QFETCH(QString, object_name);
    QFETCH(QString, label);
    Harness h;
    // Maps each row's field to its widget. A field left out here gives a null pointer, which the
    // check after the lookup reports.
    const QHash<QString, QWidget*> fields{
        {"cmb_format", h->settings_panel->control<QComboBox>("output_format")},
        {"cmb_video_codec", h->settings_panel->control<QComboBox>("video_codec")},
        {"cmb_frame_rate", h->settings_panel->control<QComboBox>("frame_rate")},
        {"cmb_quality", h->settings_panel->control<QComboBox>("quality")},
        {"cmb_resolution", h->settings_panel->control<QComboBox>("resolution")},
        {"spin_width", h->settings_panel->control<QSpinBox>("custom_width")},
        {"chk_gpu_accel", h->settings_panel->control<QCheckBox>("gpu_accel")},
        {"cmb_audio_codec", h->settings_panel->control<QComboBox>("audio_codec")},
        {"cmb_channels", h->settings_panel->control<QComboBox>("audio_channels")},
        {"cmb_sample_rate", h->settings_panel->control<QComboBox>("sample_rate")},
        {"cmb_bitrate", h->settings_panel->control<QComboBox>("audio_bitrate")},
        {"slider_volume", h->settings_panel->control<QSlider>("volume")},
        {"cmb_speed", h->settings_panel->control<QComboBox>("speed_change")},
        {"spin_gif_width", h->settings_panel->control<QSpinBox>("gif_width")},
        {"cmb_gif_fps", h->settings_panel->control<QComboBox>("gif_fps")},
        {"spin_gif_plays", h->settings_panel->control<QSpinBox>("gif_loop")},
        {"chk_reverse", h->settings_panel->control<QCheckBox>("reverse")},
        {"edit_output_dir", h->settings_panel->control<QLineEdit>("output_dir")},
        {"btn_start", h->settings_panel->btn_start()}};
    QWidget* control = fields.value(field);
    QVERIFY(control);
    // The search by name has to return this one control and nothing else, so a second widget with
    // the same name anywhere in the window fails the row.
    QCOMPARE(h->findChildren<QWidget*>(object_name), QList<QWidget*>{control});

    QList<QLabel*> buddies;
    // A label belongs to a control when the control is set as its buddy. The labels are searched
    // from that side because a control does not know which label points to it.
    for (QLabel* candidate : h->findChildren<QLabel*>())
        if (candidate->buddy() == control)
            buddies << candidate;
    if (label.isEmpty()) {
        QVERIFY(buddies.isEmpty());
        // Without a label the control must speak for itself. A check box or button does so with
        // its text; the folder box starts out empty, so it needs an accessible name.
        QVERIFY(!control->accessibleName().isEmpty() ||
                !control->property("text").toString().isEmpty());
    } else {
        // Exactly one label may point to the control, since two would leave it open which of them
        // names it.
        QCOMPARE(buddies.size(), 1);
        QCOMPARE(buddies[0]->text(), label);
    }
}

// Tab from the first toolbar button visits every enabled control of the file list, the mode,
// the tab bar, the current tab and the run bar; from the tab bar, the arrow keys choose
// another tab, whose controls Tab then visits in their order.
void TestWindow::keyboard_reaches_every_control() {
    Harness h;
    h->resize(1100, 700);
    h->show();
    // Being exposed is not enough here: the keyboard focus moves between widgets only in the
    // active window.
    QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
    SettingsPanel* panel = h->settings_panel;
    panel->control<QComboBox>("video_codec")->setCurrentText("H.264"); // enables quality and GPU
    panel->control<QComboBox>("audio_codec")->setCurrentText("AAC");   // enables the bit rate
    QVERIFY(panel->control<QComboBox>("audio_bitrate")->isEnabled());
    // Presses Tab the given number of times and returns the widgets in the order in which they
    // first had the focus. Repeats are dropped, so going round the window more than once does no
    // harm.
    const auto visits = [](QWidget* from, int steps) {
        from->setFocus();
        QList<QWidget*> visited;
        for (int step = 0; step < steps; ++step) {
            QWidget* focus = QApplication::focusWidget();
            if (!visited.contains(focus))
                visited << focus;
            // The key goes to the widget that has the focus at that moment, so a control that
            // keeps Tab for itself would hold up the walk and leave later ones unvisited.
            QTest::keyClick(focus, Qt::Key_Tab);
        }
        return visited;
    };
    // Accepts a control as visited when the focus landed on the widget itself, on the one it
    // passes its focus to, or on the line edit of an editable combo box such as the speed box.
    const auto reached = [](const QList<QWidget*>& visited, QWidget* widget) {
        // An editable combo box takes focus through its line edit.
        QWidget* proxy = widget->focusProxy() ? widget->focusProxy() : widget;
        auto* combo = qobject_cast<QComboBox*>(widget);
        return visited.contains(widget) || visited.contains(proxy) ||
               (combo && visited.contains(combo->lineEdit()));
    };
    h->btn_add_files->setFocus();
    QTRY_VERIFY(h->btn_add_files->hasFocus());
    // Sixty steps are well above the sixteen expected controls and leave room for stops that the
    // list does not name.
    const QList<QWidget*> visited = visits(h->btn_add_files, 60);
    // The mode appears once, as its checked button: Tab enters an exclusive group there, and the
    // arrow keys move within it. The list is in the order in which the focus must arrive.
    const QList<QWidget*> expected{h->btn_add_files,
                                   h->btn_add_folder,
                                   h->btn_remove,
                                   h->btn_clear,
                                   h->file_table,
                                   panel->mode_group()->checkedButton(),
                                   panel->control<QComboBox>("output_format"),
                                   panel->tabs()->tabBar(),
                                   panel->control<QComboBox>("video_codec"),
                                   panel->control<QComboBox>("frame_rate"),
                                   panel->control<QComboBox>("resolution"),
                                   panel->control<QComboBox>("quality"),
                                   panel->control<QCheckBox>("gpu_accel"),
                                   panel->control<QLineEdit>("output_dir"),
                                   panel->btn_browse(),
                                   panel->btn_start()};
    // Starts at -1 so that the first button, found at position 0, already counts as a step
    // forward.
    int last = -1;
    for (QWidget* widget : expected) {
        if (!widget->isEnabled())
            continue; // a setting without effect in this mode is disabled, and skipped by Tab
        QVERIFY2(reached(visited, widget), qPrintable(widget->objectName()));
        // In the order they stand: the mode, the tab bar, the tab's lines, then the run bar.
        const int at = static_cast<int>(visited.indexOf(widget));
        // Positions must grow from one expected control to the next; gaps are allowed. The
        // position is that of the widget itself, so a control that takes focus through a line edit
        // gives -1 and cannot be put in the expected list.
        QVERIFY2(at > last, qPrintable(widget->objectName()));
        last = at;
    }

    // The other tabs, chosen from the tab bar with the arrow keys.
    const QList<QList<QWidget*>> tabs{
        {panel->control<QComboBox>("audio_codec"), panel->control<QComboBox>("audio_channels"),
         panel->control<QComboBox>("sample_rate"), panel->control<QComboBox>("audio_bitrate"),
         panel->control<QSlider>("volume"), panel->control<QComboBox>("loudness_lufs")},
        {panel->control<QComboBox>("deinterlace"), panel->control<QComboBox>("denoise"),
         panel->control<QComboBox>("rotate"), panel->control<QComboBox>("flip")},
        {panel->control<QComboBox>("burn_subtitles")},
        {panel->control<QComboBox>("speed_change"), panel->control<QCheckBox>("reverse"),
         panel->control<QCheckBox>("all_tracks"), panel->control<QCheckBox>("keep_dates"),
         panel->control<QLineEdit>("trim"), panel->edit_trim_end()}};
    QTabBar* bar = panel->tabs()->tabBar();
    for (const QList<QWidget*>& controls : tabs) {
        // The previous round left the focus somewhere in a page, so it is returned to the bar,
        // while the chosen tab stays as it was. That way each round moves one tab further.
        bar->setFocus();
        QTRY_VERIFY(bar->hasFocus());
        // The first press leads from the video tab to the audio tab, although the GIF tab stands
        // between them: in this mode it is passed over.
        QTest::keyClick(bar, Qt::Key_Right);
        QVERIFY(panel->tabs()->currentWidget()->isAncestorOf(controls.first()));
        // Starts on the bar itself and takes 14 steps, more than the six controls of the longest
        // list here need. Unlike the first walk, this one checks that the controls are reached,
        // not their order.
        const QList<QWidget*> in_tab = visits(bar, 14);
        for (QWidget* widget : controls)
            if (widget->isEnabled())
                QVERIFY2(reached(in_tab, widget), qPrintable(widget->objectName()));
    }
}

void TestWindow::ctrl_return_starts() {
    Harness h;
    h->show();
    QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
    // The key goes to the window and not to a particular control, so the shortcut has to work
    // without the Start button being focused. The native window handle is available because the
    // window has been shown.
    QTest::keyClick(h->windowHandle(), Qt::Key_Return, Qt::ControlModifier);
    // Start ran (a shortcut animates the click first): with an empty list it asks for files.
    QTRY_COMPARE(h.dialogs->of_kind("warning").size(), 1);
    // The warning is the proof that Start ran: no files were added, so it cannot get further than
    // asking for them, and no conversion has to be waited for.
    QCOMPARE(h.dialogs->of_kind("warning")[0].text, QStringLiteral("请先添加要转换的文件"));
}

// Supplies main() with a QApplication, which widgets need. The include after it brings in the
// generated code for the test class, which is necessary because the class is declared in a source
// file and not in a header.
QTEST_MAIN(TestWindow)
#include "tst_ui_window.moc"
