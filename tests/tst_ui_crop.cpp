// 裁剪 in the window: the Picture group's list and rectangle field, a file's own rectangle from
// its menu and dialog, which beats the settings and reaches the command, remembered with the
// unfinished files, and the dialog measuring the file off the window's thread.

#include "core/engine/planned_command.h"
#include "core/task/choice_texts.h"
#include "ui/crop_detector.h"
#include "ui/crop_dialog.h"
#include "ui/row_actions.h"
#include "ui_test_fixture.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

using namespace ui_test;

namespace {

// Follows a crop from where it is set to where it is used. A rectangle typed in the settings panel
// goes through the panel's check into the task; one given to a single file by its row menu is kept
// in the file model, overrides the panel in the collected tasks and ends up in the planned FFmpeg
// command. The other tests reopen a window on the same settings, connect a detector to the crop
// dialog, and copy a command whose crop has to be measured first. Clips with known black bars make
// the expected rectangle certain, and the helpers here find menu entries and select list items.
QAction* action_named(QMenu* menu, const QString& text) {
    // Texts are compared whole, so a caller passes the ellipsis of "设置裁剪区域…" as well. Entries
    // inside submenus are not searched.
    for (QAction* action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

// Selects by the data stored with the item, not by its shown text. For a value the list lacks,
// findData gives -1, which clears the selection instead of keeping the old one.
void choose(QComboBox* combo, const QString& value) {
    combo->setCurrentIndex(combo->findData(value));
}

// A 320x180 clip whose picture is 320x136 between black bars, a keyframe every 5 frames (the
// automatic crop's samples start at keyframes).
bool make_bars(const QString& path) {
    QProcess process;
    // The pad filter puts the picture 22 rows down, which leaves 180 - 136 - 22 = 22 black rows
    // below it. The crop to be found is therefore 320:136:0:22, as width, height, x and y.
    process.start(test_support::ffmpeg(),
                  {"-v", "error", "-y", "-f", "lavfi", "-i",
                   "testsrc=size=320x136:rate=25:duration=2", "-vf", "pad=320:180:0:22", "-c:v",
                   "libx264", "-preset", "ultrafast", "-g", "5", "-pix_fmt", "yuv420p", path});
    // The wait also fails when ffmpeg cannot be started, so the exit code is read only after a
    // real run.
    return process.waitForFinished(60000) && process.exitCode() == 0;
}

} // namespace

// Holds no state: every slot makes its own folder and clips, and its own window or dialog, so each
// can run alone.
class TestCropWindow : public QObject {
    Q_OBJECT

private slots:
    void picture_group_and_its_field();
    void a_file_crop_reaches_its_command();
    void crops_are_remembered();
    void dialog_fills_in_the_detected_picture();
    void copied_command_measures_the_automatic_crop();
};

void TestCropWindow::picture_group_and_its_field() {
    Harness h;
    SettingsPanel* panel = h->settings_panel;
    auto* list = panel->control<QComboBox>("crop");
    auto* field = panel->control<QLineEdit>("crop_area");
    QVERIFY(list && field);
    // On the 画面 tab, with the other picture settings.
    QVERIFY(panel->tabs()->shows(setting::Group::Picture));
    show_tab_of(panel, list);
    QCOMPARE(panel->tabs()->tabText(panel->tabs()->currentIndex()), QStringLiteral("画面"));
    QVERIFY(panel->tabs()->currentWidget()->isAncestorOf(field));
    QCOMPARE(list->currentData().toString(), choice::CROP_OFF);
    QVERIFY(!field->isEnabled());
    QCOMPARE(panel->settings_task().crop, choice::CROP_OFF);

    choose(list, choice::CUSTOM);
    QVERIFY(field->isEnabled());
    // Only the width 641 is odd here; the height and both offsets are even, so the message has to
    // come from the width.
    field->setText(QStringLiteral("641:300:0:0"));
    QVERIFY(panel->crop_problem().contains(QStringLiteral("偶数")));
    QVERIFY(field->property("invalid").toBool());
    // Start refuses it, with the reason.
    QTemporaryDir dir;
    QVERIFY(test_support::make_clip(dir.filePath("clip.mp4")));
    // With a file in the list, Start has something to convert, and the warning has to be about the
    // crop.
    h.add({dir.filePath("clip.mp4")});
    h->settings_panel->btn_start()->click();
    QVERIFY(!h.dialogs->of_kind("warning").isEmpty());
    QVERIFY(h.dialogs->of_kind("warning").last().text.contains(QStringLiteral("偶数")));

    field->setText(QStringLiteral("640:272:0:44"));
    QVERIFY(panel->crop_problem().isEmpty());
    QCOMPARE(panel->settings_task().crop_area, QStringLiteral("640:272:0:44"));
    QVERIFY(panel->findChild<QLabel*>("lbl_applied")
                ->text()
                .contains(QStringLiteral("裁剪 640:272:0:44")));

    // The reset has to empty the rectangle too, not just set the list back to off, or the old
    // numbers would stay in the task.
    panel->btn_reset_defaults()->click();
    QCOMPARE(list->currentData().toString(), choice::CROP_OFF);
    QCOMPARE(panel->settings_task().crop_area, QString());
    QVERIFY(!field->isEnabled());
}

void TestCropWindow::a_file_crop_reaches_its_command() {
    QTemporaryDir dir;
    const QString first = dir.filePath("first.mp4");
    const QString second = dir.filePath("second.mp4");
    QVERIFY(make_bars(first));
    QVERIFY(make_bars(second));
    Harness h;
    h.add({first, second});
    // Queued before the menu entry is triggered: the handler asks for the rectangle within
    // trigger(), so the answer must be waiting by then.
    h.dialogs->crop_answers << Dialogs::CropChoice{true, QStringLiteral("320:136:0:22")};
    {
        // The menu is destroyed at the end of this block, so the checks below see what the row
        // itself has kept.
        const std::unique_ptr<QMenu> menu = h->row_actions->menu_for({1});
        QAction* entry = action_named(menu.get(), QStringLiteral("设置裁剪区域…"));
        QVERIFY(entry);
        QVERIFY(entry->isEnabled());
        entry->trigger();
    }
    QCOMPARE(h.dialogs->crop_asked.size(), 1);
    QCOMPARE(h.dialogs->crop_asked.first().file_name, QStringLiteral("second.mp4"));
    // No rectangle is handed over yet, as the file has none of its own.
    QVERIFY(!h.dialogs->crop_asked.first().current);
    // The dialog is handed what it measures with: the file and the engine's tools.
    QCOMPARE(h.dialogs->crop_asked.first().source.path, second);
    QCOMPARE(h.dialogs->crop_asked.first().source.tools.ffmpeg, test_support::ffmpeg());
    QVERIFY(h.cell(1, 0).contains(QStringLiteral("裁剪 320:136:0:22")));
    QCOMPARE(h.cell(0, 0), QStringLiteral("first.mp4"));

    // A named size brings a scale filter into the command, without which the order of crop and
    // scale could not be seen.
    h->settings_panel->control<QComboBox>("resolution")
        ->setCurrentIndex(h->settings_panel->control<QComboBox>("resolution")
                              ->findData(QStringLiteral("160x120")));
    const ConverterEngine::TaskList tasks = h->collect_tasks();
    QCOMPARE(tasks.size(), 2);
    // The panel stays at off throughout, so the first file follows it while the second is switched
    // to a custom crop by its own rectangle.
    QCOMPARE(tasks.at(0).second.crop, choice::CROP_OFF);
    QCOMPARE(tasks.at(1).second.crop, choice::CUSTOM);
    QCOMPARE(tasks.at(1).second.crop_area, QStringLiteral("320:136:0:22"));
    // The command crops first, then fits the named size to the cropped picture.
    ConverterEngine engine(test_support::ffmpeg(), test_support::ffprobe());
    ConvertTask task = tasks.at(1).second;
    // Filters need a re-encoded picture; FFmpeg cannot apply them to a copied stream.
    task.video_codec = QStringLiteral("H.264");
    const PlannedCommand planned = plan_command(engine, task);
    // Takes the argument after "-vf". Without that option indexOf gives -1, the first word of the
    // command is taken instead, and the check below fails and prints it.
    const QString vf = planned.command.value(planned.command.indexOf("-vf") + 1);
    QVERIFY2(vf.startsWith(QStringLiteral("crop=320:136:0:22,scale=")), qPrintable(vf));
    QVERIFY(!plan_command(engine, tasks.at(0).second).command.join(' ').contains("crop="));

    // Asked again, the dialog starts from the file's rectangle; "使用设置中的裁剪" gives it back.
    h.dialogs->crop_answers << Dialogs::CropChoice{true, std::nullopt};
    {
        const std::unique_ptr<QMenu> menu = h->row_actions->menu_for({1});
        action_named(menu.get(), QStringLiteral("设置裁剪区域…"))->trigger();
    }
    QCOMPARE(h.dialogs->crop_asked.last().current, std::optional<QString>("320:136:0:22"));
    // An answer without a rectangle removes the file's own crop, so the row follows the settings
    // again, which are at off.
    QVERIFY(!h->file_model()->crop(1));
    QCOMPARE(h->collect_tasks().at(1).second.crop, choice::CROP_OFF);
}

void TestCropWindow::crops_are_remembered() {
    QTemporaryDir dir;
    const QString file = dir.filePath("marlinto.conf");
    const QString clip = dir.filePath("clip.mp4");
    const QString other = dir.filePath("other.mp4");
    QVERIFY(test_support::make_clip(clip));
    QVERIFY(test_support::make_clip(other));
    {
        // Both windows get a QSettings on the same path. The first is closed and destroyed before
        // the second is built, so the second has only the stored settings to start from.
        Harness first(real_engine(), std::make_shared<QSettings>(file, QSettings::IniFormat));
        first.add({clip, other});
        // Only the second row gets a rectangle, so one restored to the wrong row would show.
        first->file_model()->set_crop(1, QStringLiteral("32:32:2:4"));
        choose(first->settings_panel->control<QComboBox>("crop"), choice::CROP_AUTO);
        QVERIFY(first->close());
    }
    Harness second(real_engine(), std::make_shared<QSettings>(file, QSettings::IniFormat));
    QCOMPARE(second->file_model()->paths(), QStringList({clip, other}));
    QVERIFY(!second->file_model()->crop(0));
    QCOMPARE(second->file_model()->crop(1), std::optional<QString>("32:32:2:4"));
    QCOMPARE(second->settings_panel->settings_task().crop, choice::CROP_AUTO);
}

void TestCropWindow::dialog_fills_in_the_detected_picture() {
    QTemporaryDir dir;
    const QString clip = dir.filePath("bars.mp4");
    QVERIFY(make_bars(clip));
    CropDialog dialog(QStringLiteral("bars.mp4"), std::nullopt);
    CropDetector detector({test_support::ffmpeg(), test_support::ffprobe(), {}});
    // Connected before start(), so the result cannot arrive without a receiver.
    connect(&detector, &CropDetector::detected, &dialog,
            [&dialog](const QString&, const QString& area, QSize frame, bool subsampled) {
                dialog.show_detected(area, frame, subsampled);
            });
    QSignalSpy spy(&detector, &CropDetector::detected);
    detector.start(clip, TrimRange{});
    // The window's thread stays free while the file is sampled.
    QVERIFY(spy.wait(30000));
    // Argument 1 of the signal is the rectangle; the frame size and the subsampling flag follow
    // it.
    QCOMPARE(spy.first().at(1).toString(), QStringLiteral("320:136:0:22"));
    QCOMPARE(dialog.spin_width->value(), 320);
    QCOMPARE(dialog.spin_height->value(), 136);
    QCOMPARE(dialog.spin_y->value(), 22);
    QVERIFY(dialog.lbl_detected->text().contains(QStringLiteral("320×180")));
    QVERIFY(dialog.problem().isEmpty());
    QCOMPARE(dialog.area(), std::optional<QString>("320:136:0:22"));
    // Refused with the reason: an odd side, a rectangle past the frame, an odd offset.
    dialog.spin_height->setValue(137);
    QVERIFY(dialog.problem().contains(QStringLiteral("偶数")));
    // Each wrong value is put right before the next is tried, so one rule at a time refuses. With
    // height 136, y = 60 ends at row 196, past the 180 rows of the frame, while y = 21 ends at 157
    // and fails only for being odd.
    dialog.spin_height->setValue(136);
    dialog.spin_y->setValue(60);
    QVERIFY(dialog.problem().contains(QStringLiteral("超出了画面")));
    dialog.spin_y->setValue(21);
    QVERIFY(dialog.problem().contains(QStringLiteral("X 和 Y 须为偶数")));
    dialog.accept();
    // The dialog is never shown, so isVisible() would be false in any case; isVisibleTo() tells
    // whether the label would appear with it.
    QVERIFY(dialog.lbl_problem->isVisibleTo(&dialog));
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

void TestCropWindow::copied_command_measures_the_automatic_crop() {
    QTemporaryDir dir;
    const QString clip = dir.filePath("bars.mp4");
    QVERIFY(make_bars(clip));
    Harness h;
    h.add({clip});
    choose(h->settings_panel->control<QComboBox>("crop"), choice::CROP_AUTO);
    // Emptied first, so that text found later can only be the copied command.
    QGuiApplication::clipboard()->clear();
    {
        const std::unique_ptr<QMenu> menu = h->row_actions->menu_for({0});
        action_named(menu.get(), QStringLiteral("复制 FFmpeg 命令"))->trigger();
    }
    // The command is not there as soon as the entry is triggered, since the file has to be sampled
    // for its crop; hence the polling for up to 30 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!QGuiApplication::clipboard()->text().isEmpty(), 30000);
    QVERIFY2(QGuiApplication::clipboard()->text().contains(QStringLiteral("crop=320:136:0:22")),
             qPrintable(QGuiApplication::clipboard()->text()));
}

QTEST_MAIN(TestCropWindow)
#include "tst_ui_crop.moc"
