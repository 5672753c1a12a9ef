// The window remembers itself between runs: mode, format, every setting, the output folder,
// the window's size and splitter, and the files not converted yet. Every window here keeps
// its settings in a temporary file, never in the user's own settings.
#include "core/common/language.h"
#include "ui/settings_store.h"
#include "ui_test_fixture.h"
#include "utils/logger.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <future>
#include <spdlog/logger.h>
#include <spdlog/sinks/ostream_sink.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace ui_test;

namespace {

// Upper bound in milliseconds for a batch to stop running. QTRY_VERIFY_WITH_TIMEOUT polls while
// events are processed and returns as soon as its condition holds, so a quick batch does not use
// up the minute.
constexpr int BATCH_TIMEOUT_MS = 60000;

// A window's view of a settings file, as a new run of the program opens it.
std::shared_ptr<QSettings> settings_at(const QString& path) {
    // IniFormat with an explicit path names the file itself, so organisation and application names
    // play no part. QSettings objects on one file within one process share their unsaved values,
    // which is why a test that cares about the disk has to read the file's bytes instead.
    return std::make_shared<QSettings>(path, QSettings::IniFormat);
}

// Searches the whole widget tree by object name and gives null when nothing matches.
// value_of(nullptr) then yields an invalid value, so a mistyped name looks like "different from
// the expected value"; tests that need the widget check the pointer first.
QWidget* control(const Harness& h, const QString& name) {
    return h->findChild<QWidget*>(name);
}

// The type of the result follows the widget: text for lists and line edits, bool for boxes, int
// for spin boxes and sliders. A null or unhandled widget falls through all the casts to an invalid
// QVariant. It is the reading half of set_value(), and both must agree on what a value means for a
// widget kind.
QVariant value_of(const QWidget* widget) {
    if (auto* combo = qobject_cast<const QComboBox*>(widget))
        return combo->currentText();
    if (auto* box = qobject_cast<const QCheckBox*>(widget))
        return box->isChecked();
    if (auto* spin = qobject_cast<const QSpinBox*>(widget))
        return spin->value();
    if (auto* slider = qobject_cast<const QSlider*>(widget))
        return slider->value();
    if (auto* edit = qobject_cast<const QLineEdit*>(widget))
        return edit->text();
    // A tab is identified by its page's object name, which depends neither on the tab's position
    // nor on its caption. The tab widget must have a current page.
    if (auto* tabs = qobject_cast<const QTabWidget*>(widget))
        return tabs->currentWidget()->objectName();
    return {};
}

// As the user would: picking from a list, typing into the speed box, ticking, sliding.
void set_value(QWidget* widget, const QVariant& value) {
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        // An editable list takes text that is not among its items. In a fixed list findText()
        // gives -1 for an unknown text, and setting that index clears the selection; reading the
        // value back then gives an empty string, so the caller's comparison fails instead of
        // passing quietly.
        if (combo->isEditable())
            combo->setCurrentText(value.toString());
        else
            combo->setCurrentIndex(combo->findText(value.toString()));
    } else if (auto* box = qobject_cast<QCheckBox*>(widget)) {
        box->setChecked(value.toBool());
    } else if (auto* spin = qobject_cast<QSpinBox*>(widget)) {
        // A spin box clamps to its range, so reading the value back is what shows whether the
        // number was accepted as given.
        spin->setValue(value.toInt());
    } else if (auto* slider = qobject_cast<QSlider*>(widget)) {
        slider->setValue(value.toInt());
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        edit->setText(value.toString());
    } else if (auto* tabs = qobject_cast<QTabWidget*>(widget)) {
        // A name that matches no page leaves the current tab as it was, which again shows when the
        // value is read back.
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->widget(i)->objectName() == value.toString())
                tabs->setCurrentIndex(i); // as a click on the tab
    }
}

// Finds the button by its visible text and clicks it, so the mode changes through the same signals
// as a user's click. False means no button carries that text. True means one was clicked, not that
// the mode took effect, which settings_come_back() checks through current_mode().
bool choose_mode(Harness& h, const QString& mode) {
    for (QAbstractButton* button : h->settings_panel->mode_group()->buttons())
        if (button->text() == mode) {
            button->click();
            return true;
        }
    return false;
}

// Picks the INFO console lines that contain the phrase for unfinished files. An empty list means
// the window announced no restored files.
QStringList restored_lines(const Harness& h) {
    return h.console->messages("INFO").filter(QStringLiteral("未完成的文件"));
}

} // namespace

// Qt Test runs the private slots in declaration order, after initTestCase(), and repeats a slot
// for each row its _data partner adds. Successive runs of the program are played by harnesses
// built one after another on the same path; the earlier one lives in an inner scope so that it is
// gone before the next one reads the file.
class TestSettingsStore : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void settings_come_back_data();
    void settings_come_back();
    void window_size_and_splitter_come_back();
    void stored_values_the_panel_does_not_offer_are_ignored_data();
    void stored_values_the_panel_does_not_offer_are_ignored();
    void unfinished_files_come_back();
    void settings_without_failures_bring_files_back_waiting();
    void failure_reason_comes_back_in_this_runs_language_data();
    void failure_reason_comes_back_in_this_runs_language();
    void clearing_the_list_forgets_them_for_good();
    void nothing_is_remembered_without_a_settings_file();
    void settings_file_that_is_not_a_file_data();
    void settings_file_that_is_not_a_file();
    void settings_are_saved_soon_after_they_change_data();
    void settings_are_saved_soon_after_they_change();

private:
    // The user's configuration folder for this run: QSettings reads it once per process.
    QTemporaryDir config_;
};

// Runs once before the other slots, and a failure here keeps them from running. ffmpeg is needed
// because some tests make clips and convert them.
void TestSettingsStore::initTestCase() {
    QVERIFY2(!test_support::ffmpeg().isEmpty(), "ffmpeg is needed");
    QVERIFY(config_.isValid());
    // This has to come before anything in the process asks QSettings for a user path, since a
    // later change would not be picked up. settings_file_that_is_not_a_file() depends on it: the
    // names it places under config_ must be the ones the program opens.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config_.path()));
}

// One row per kind of widget that value_of() reads, except the spin box. Each value must differ
// from what a new window shows, or the test stops at its first comparison. The expected line is
// raw file text, so a bool is spelled "true" and a tab appears as its page's object name.
void TestSettingsStore::settings_are_saved_soon_after_they_change_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QByteArray>("line"); // as the settings file holds it
    QTest::newRow("a list") << "cmb_frame_rate" << QVariant("30") << QByteArray("cmb_frame_rate=30");
    QTest::newRow("a box") << "chk_reverse" << QVariant(true) << QByteArray("chk_reverse=true");
    QTest::newRow("a slider") << "volumeSlider" << QVariant(150) << QByteArray("volumeSlider=150");
    QTest::newRow("a text") << "outputPathInput" << QVariant("/tmp/out") << QByteArray("outputPathInput=/tmp/out");
    QTest::newRow("the tab") << "settings_tabs" << QVariant("tab_audio")
                             << QByteArray("settings_tabs=tab_audio");
}

// A program that is killed, or a session that ends without closing it, keeps its settings:
// they are saved a moment after they change, while the window stays open.
void TestSettingsStore::settings_are_saved_soon_after_they_change() {
    QFETCH(QString, name);
    QFETCH(QVariant, value);
    QFETCH(QByteArray, line);
    QTemporaryDir dir;
    const QString file = dir.filePath("marlinto.conf");
    // Reads the bytes on disk instead of asking a second QSettings, which would already see
    // changes that are still in memory. A file that does not exist yet counts as empty, so the
    // first check can run before anything was saved.
    const auto saved = [&file] {
        QFile text(file);
        return text.open(QIODevice::ReadOnly) ? text.readAll() : QByteArray();
    };
    Harness h(real_engine(), settings_at(file));
    QVERIFY(choose_mode(h, MODE_VIDEO_TO_VIDEO));
    QWidget* widget = control(h, name);
    QVERIFY2(widget, qPrintable(name));
    // If the widget already held the value, setting it would change nothing and there would be no
    // change to save.
    QVERIFY(value_of(widget) != value);
    set_value(widget, value);
    QCOMPARE(value_of(widget), value);
    // Not at once: a burst of changes (typing, dragging a slider) is saved together.
    QVERIFY(!saved().contains(line));
    // The window is still open here, so a save made on closing cannot satisfy this check. The wait
    // ends as soon as the line appears.
    QTRY_VERIFY_WITH_TIMEOUT(saved().contains(line), 5000);
}

// The values are keyed by object name and must differ from a fresh window's, because
// settings_come_back() checks that first. They must also be possible together in the row's mode: a
// value that a later one pushes out would not be found in the second window.
void TestSettingsStore::settings_come_back_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QVariantMap>("values");
    QTest::newRow("video to video, every setting changed")
        << MODE_VIDEO_TO_VIDEO
        << QVariantMap{{"cmb_format", "mkv"},
                       {"cmb_video_codec", "H.265"},
                       {"cmb_frame_rate", "30"},
                       {"cmb_quality", "中"},
                       {"cmb_resolution", "自定义"},
                       {"spin_width", 640},
                       {"cmb_audio_codec", "Opus"},
                       {"cmb_channels", "单声道"},
                       {"cmb_sample_rate", "48000"},
                       {"cmb_bitrate", "192k"},
                       {"volumeSlider", 150},
                       {"cmb_speed", "1.8x"},
                       {"cmb_gif_fps", "15"},
                       {"chk_reverse", true},
                       {"outputPathInput", "/tmp/输出 文件夹"},
                       {"settings_tabs", "tab_advanced"}};
    // The format list is the mode's: restoring it before the mode would lose it.
    QTest::newRow("video to audio, a format of the audio list")
        << MODE_VIDEO_TO_AUDIO
        << QVariantMap{{"cmb_format", "flac"},
                       {"cmb_audio_codec", "FLAC"},
                       {"cmb_sample_rate", "44100"},
                       {"volumeSlider", 50}};
    QTest::newRow("video to GIF") << MODE_VIDEO_TO_GIF
                                  << QVariantMap{{"cmb_format", "gif"},
                                                 {"cmb_gif_fps", "5"},
                                                 {"cmb_speed", "2x"},
                                                 {"chk_reverse", true},
                                                 {"settings_tabs", "tab_advanced"}};
    QTest::newRow("stream copy, every track, dates")
        << MODE_VIDEO_TO_VIDEO
        << QVariantMap{{"cmb_format", "mkv"},
                       {"cmb_video_codec", QStringLiteral("直接复制（不重新编码）")},
                       {"cmb_audio_codec", QStringLiteral("直接复制（不重新编码）")},
                       {"chk_all_tracks", true},
                       {"chk_keep_dates", true}};
    QTest::newRow("video to video, effort, target size and loudness")
        << MODE_VIDEO_TO_VIDEO
        << QVariantMap{{"cmb_format", "mkv"},
                       {"cmb_video_codec", "H.264"},
                       {"cmb_effort", "平衡"},
                       {"spin_target_size", 25},
                       {"cmb_loudness", "网络 −16 LUFS"}};
    // A fixed size is chosen here, so the custom width box must come back disabled, whereas the
    // first row chooses the custom entry and expects it enabled.
    QTest::newRow("GIF to video") << MODE_GIF_TO_VIDEO
                                  << QVariantMap{{"cmb_format", "mov"},
                                                 {"cmb_video_codec", "H.265"},
                                                 {"cmb_resolution", "640x360"}};
}

// Three windows take part: one without settings to prove that the values are not defaults, one
// that is changed and closed, and one that must show the same values from the file alone.
void TestSettingsStore::settings_come_back() {
    QFETCH(QString, mode);
    QFETCH(QVariantMap, values);
    QTemporaryDir dir;
    const QString file = dir.filePath("marlinto.conf");
    {
        // Otherwise a window that remembers nothing would pass.
        Harness fresh;
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            QVERIFY2(value_of(control(fresh, it.key())) != it.value(),
                     qPrintable(it.key() + " starts with the value under test"));
    }
    {
        Harness first(real_engine(), settings_at(file));
        QVERIFY(choose_mode(first, mode));
        // A QVariantMap is walked in key order, not in the order written in the row.
        // "cmb_resolution" therefore comes before "spin_width", and the custom size is chosen
        // before its width is set. Renaming a control can change this order.
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            QWidget* widget = control(first, it.key());
            QVERIFY2(widget, qPrintable(it.key()));
            set_value(widget, it.value());
            QCOMPARE(value_of(widget), it.value());
        }
        // close() returns whether the window accepted the close, so a refused close fails here and
        // not later as a puzzling difference in values.
        QVERIFY(first->close());
    }
    Harness second(real_engine(), settings_at(file));
    QCOMPARE(second->settings_panel->current_mode(), mode);
    // Both sides are compared as text, so the type held in the row does not matter: 640 compares
    // as "640" and a ticked box as "true". This also catches a value that was accepted in the
    // first window but changed again by a control set after it.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        QCOMPARE(value_of(control(second, it.key())).toString(), it.value().toString());
    // The panel's rules hold for what came back.
    QCOMPARE(second->settings_panel->tabs()->shows(setting::Group::Video),
             mode == MODE_VIDEO_TO_VIDEO || mode == MODE_GIF_TO_VIDEO);
    QCOMPARE(second->settings_panel->control<QSpinBox>("custom_width")->isEnabled(),
             second->settings_panel->control<QComboBox>("resolution")->currentText() == "自定义");
    // Nothing was listed, so there is nothing to tell about restored files.
    QVERIFY(restored_lines(second).isEmpty());
}

// Saves the geometry of one shown window and compares it with a second one. Both are waited for
// until exposed, because a splitter has its real sizes only after the window has been laid out.
void TestSettingsStore::window_size_and_splitter_come_back() {
    QTemporaryDir dir;
    const QString file = dir.filePath("marlinto.conf");
    QList<int> sizes;
    {
        Harness first(real_engine(), settings_at(file));
        first->resize(1300, 820);
        first->show();
        QVERIFY(QTest::qWaitForWindowExposed(first.window.get()));
        first->splitter->setSizes({700, 330});
        // The splitter fits 700 and 330 to the room it has, so the sizes it settled on are read
        // back and compared, not the numbers that were asked for.
        sizes = first->splitter->sizes();
        QVERIFY(first->close());
    }
    Harness second(real_engine(), settings_at(file));
    second->show();
    QVERIFY(QTest::qWaitForWindowExposed(second.window.get()));
    QCOMPARE(second->size(), QSize(1300, 820));
    QCOMPARE(second->splitter->sizes(), sizes);
}

// Each row writes keys straight into the file, as no control could, and names one widget with the
// text it must show afterwards. The expected texts are the panel's own starting values for the
// mode in force, so a changed default has to be changed here too.
void TestSettingsStore::stored_values_the_panel_does_not_offer_are_ignored_data() {
    QTest::addColumn<QVariantMap>("stored");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("unknown mode") << QVariantMap{{"settings/mode", "视频转PDF"}} << "cmb_format"
                                  << "mp4";
    QTest::newRow("codec the list lacks")
        << QVariantMap{{"settings/controls/cmb_video_codec", "AV2"}} << "cmb_video_codec"
        << "保持原编码";
    // The stored mode is valid and is applied; only the format is refused. The result is therefore
    // "mp3", from the audio list, and not the "mp4" that the unknown mode leaves.
    QTest::newRow("format of another mode") << QVariantMap{{"settings/mode", MODE_VIDEO_TO_AUDIO},
                                                           {"settings/controls/cmb_format", "mkv"}}
                                            << "cmb_format"
                                            << "mp3";
    QTest::newRow("width out of range")
        << QVariantMap{{"settings/controls/spin_width", 99999}} << "spin_width"
        << "1280";
    // Converting "loud" to a number without checking would give 0, so 100 shows that the text was
    // refused and not read as silence.
    QTest::newRow("volume not a number")
        << QVariantMap{{"settings/controls/volumeSlider", "loud"}} << "volumeSlider"
        << "100";
    QTest::newRow("quality the list lacks")
        << QVariantMap{{"settings/controls/cmb_quality", "超高"}} << "cmb_quality"
        << "最高";
    QTest::newRow("a tab there is not")
        << QVariantMap{{"settings/controls/settings_tabs", "tab_nonesuch"}} << "settings_tabs"
        << "tab_video";
    // The mode's own tab, not one whose settings would change nothing.
    QTest::newRow("a tab the mode leaves out")
        << QVariantMap{{"settings/mode", MODE_VIDEO_TO_AUDIO},
                       {"settings/controls/settings_tabs", "tab_video"}}
        << "settings_tabs"
        << "tab_audio";
}

void TestSettingsStore::stored_values_the_panel_does_not_offer_are_ignored() {
    QFETCH(QVariantMap, stored);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString file = dir.filePath("marlinto.conf");
    {
        // The inner scope matters: destroying this QSettings writes the values out before the
        // window opens the file.
        QSettings settings(file, QSettings::IniFormat);
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            settings.setValue(it.key(), it.value());
    }
    Harness h(real_engine(), settings_at(file));
    QCOMPARE(value_of(control(h, name)).toString(), expected);
    // The format list always holds the mode's formats.
    QVERIFY(h->settings_panel->control<QComboBox>("output_format")
                ->findText(h->settings_panel->control<QComboBox>("output_format")->currentText()) >=
            0);
}

// Four files cover the four outcomes: good is converted, broken fails, later is never started, and
// gone is never started and then deleted. The first two leave the list by success or stay by
// failure; of the three unfinished ones, two can come back and one is reported as no longer
// existing.
void TestSettingsStore::unfinished_files_come_back() {
    QTemporaryDir dir;
    const QString file = dir.filePath("marlinto.conf");
    const QString good = dir.filePath("good.mp4");
    const QString broken = dir.filePath("broken.mp4");
    const QString later = dir.filePath("later.mov");
    const QString gone = dir.filePath("gone.mkv");
    QVERIFY(test_support::make_clip(good));
    QVERIFY(write_file(broken, 2000)); // not media: its conversion fails
    QVERIFY(test_support::make_clip(later));
    QVERIFY(test_support::make_clip(gone));
    QString reason;
    {
        Harness first(real_engine(), settings_at(file));
        first.add({good, broken});
        first->start_convert();
        // Waiting this way keeps the event loop turning, which a batch reporting through queued
        // signals needs in order to finish.
        QTRY_VERIFY_WITH_TIMEOUT(!first->batch()->is_running(), BATCH_TIMEOUT_MS);
        QCOMPARE(first.statuses(), QStringList({STATUS_DONE, STATUS_FAILED}));
        reason = first->file_model()->reason(1);
        QVERIFY(!reason.isEmpty());
        // Added after the batch has stopped, so both files are still waiting when the window
        // closes.
        first.add({later, gone});
        QVERIFY(first->close());
    }
    // Deleted only after the window has closed, so the file was still there when the list was
    // saved, and its absence is discovered by the next window.
    QVERIFY(QFile::remove(gone));

    Harness second(real_engine(), settings_at(file));
    // Failed and never started come back, in their order; done and vanished ones do not.
    QCOMPARE(second->file_model()->paths(), QStringList({broken, later}));
    QCOMPARE(second.names(), QStringList({"broken.mp4", "later.mov"}));
    // The failed one comes back failed, with its reason.
    QCOMPARE(second.statuses(), QStringList({STATUS_FAILED, STATUS_WAITING}));
    QCOMPARE(second->file_model()->reason(0), reason);
    QVERIFY2(second.data(0, 3, Qt::ToolTipRole).toString().contains(reason),
             qPrintable(second.data(0, 3, Qt::ToolTipRole).toString()));
    const QStringList lines = restored_lines(second);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().startsWith("已恢复 2 个未完成的文件"), qPrintable(lines.first()));
    QVERIFY2(lines.first().contains("1 个已不存在"), qPrintable(lines.first()));
    QVERIFY(second.console->messages("ERROR").isEmpty());
    // The counts follow from the restored rows: broken as failed and later as waiting make a total
    // of 2. The file converted in the first run is not counted as a success here.
    QCOMPARE(second->lbl_stats->text(), QStringLiteral("总计: 2 | 待转换: 1 | 转换中: 0 | 成功: 0 | 失败: 1"));

    // They convert like any listed file.
    second->start_convert();
    QTRY_VERIFY_WITH_TIMEOUT(!second->batch()->is_running(), BATCH_TIMEOUT_MS);
    QCOMPARE(second.statuses(), QStringList({STATUS_FAILED, STATUS_DONE}));
}

// Settings written before failures were kept still load: their files come back waiting.
void TestSettingsStore::settings_without_failures_bring_files_back_waiting() {
    QTemporaryDir dir;
    const QString file = dir.filePath("marlinto.conf");
    const QString clip = dir.filePath("a.mp4");
    const QString other = dir.filePath("b.mp4");
    // Nothing is converted in this test, so the files need only exist, not hold media.
    QVERIFY(write_file(clip));
    QVERIFY(write_file(other));
    {
        QSettings old(file, QSettings::IniFormat);
        // Only the path list makes rows. The failure map below names c.mp4, which is not in that
        // list, so two rows are expected, not three.
        old.setValue("files/unfinished", QStringList{clip, other});
        // A failure recorded for a file no longer listed is no row of its own.
        old.setValue("files/failed", QVariantMap{{dir.filePath("c.mp4"), QStringLiteral("x")}});
    }
    Harness h(real_engine(), settings_at(file));
    QCOMPARE(h->file_model()->paths(), QStringList({clip, other}));
    QCOMPARE(h.statuses(), QStringList({STATUS_WAITING, STATUS_WAITING}));
    QCOMPARE(h->file_model()->reason(0), QString());
}

void TestSettingsStore::failure_reason_comes_back_in_this_runs_language_data() {
    QTest::addColumn<bool>("with_cause");
    QTest::newRow("kept with how it was made") << true;
    // An older version kept the Chinese sentence alone: it comes back as it was kept.
    QTest::newRow("kept by an older version") << false;
}

// A file failed in a Chinese run; the next run is English. The row's reason is the English
// one, made again from what was kept, not the Chinese sentence.
void TestSettingsStore::failure_reason_comes_back_in_this_runs_language() {
    QFETCH(bool, with_cause);
    QTemporaryDir dir;
    const QString file = dir.filePath("marlinto.conf");
    const QString broken = dir.filePath("broken.mp4");
    QVERIFY(write_file(broken, 2000)); // not media: its conversion fails
    const QString reason_zh = QStringLiteral("输入文件已损坏或不是可识别的音视频文件");
    const QString reason_en = QStringLiteral("The input file is damaged or not a recognised");
    QString reason;
    {
        Harness first(real_engine(), settings_at(file));
        first.add({broken});
        first->start_convert();
        QTRY_VERIFY_WITH_TIMEOUT(!first->batch()->is_running(), BATCH_TIMEOUT_MS);
        QCOMPARE(first.statuses(), QStringList({STATUS_FAILED}));
        reason = first->file_model()->reason(0);
        QVERIFY2(reason.contains(reason_zh), qPrintable(reason));
        QVERIFY(first->close());
    }
    // Done between the two windows, when neither has the file open. Removing this one key leaves
    // the failed file and its sentence in place but takes away what the reason could be made again
    // from.
    if (!with_cause) {
        QSettings older(file, QSettings::IniFormat);
        older.remove(QStringLiteral("files/failed_causes"));
    }

    // Installed after the first window is gone, so the kept sentence is Chinese, and before the
    // second is built, so that window starts in English.
    QVERIFY(install_program_translation(*qApp, Language::English));
    // A failed check returns from the function at once, so the undoing sits in a scope guard.
    // Without it the tests that follow would run in English and their comparisons with Chinese
    // texts would fail. Destroying a QTranslator also removes it from the application.
    const auto chinese_again = qScopeGuard([] {
        qDeleteAll(qApp->findChildren<QTranslator*>());
        QLocale::setDefault(QLocale::system());
    });
    Harness second(real_engine(), settings_at(file));
    QCOMPARE(second->file_model()->paths(), QStringList({broken}));
    QCOMPARE(second->file_model()->status(0), FileListModel::Status::Failed);
    // The defined wording stays what the log and the console carry.
    QCOMPARE(second->file_model()->reason(0), reason);
    // The language shows in the tooltip, while reason() stays the same in both rows. The label
    // "Reason: " is English either way; what follows it is English when the cause was kept and the
    // stored Chinese sentence when it was not.
    const QString tip = second.data(0, FileListModel::NAME, Qt::ToolTipRole).toString();
    QVERIFY2(tip.contains(QStringLiteral("Reason: ")), qPrintable(tip));
    if (with_cause) {
        QVERIFY2(tip.contains(reason_en), qPrintable(tip));
        QVERIFY2(!tip.contains(reason_zh), qPrintable(tip));
    } else {
        QVERIFY2(tip.contains(reason), qPrintable(tip));
    }
}

// The second window is where it happens: it must first show the file, or clearing would prove
// nothing. It is then destroyed without a call to close(), and the third window must find neither
// a row nor a message about restored files.
void TestSettingsStore::clearing_the_list_forgets_them_for_good() {
    QTemporaryDir dir;
    const QString file = dir.filePath("marlinto.conf");
    const QString clip = dir.filePath("a.mp4");
    QVERIFY(write_file(clip));
    {
        Harness first(real_engine(), settings_at(file));
        first.add({clip});
        QVERIFY(first->close());
    }
    {
        Harness second(real_engine(), settings_at(file));
        QCOMPARE(second->file_model()->paths(), QStringList({clip}));
        second->clear_list();
        // Gone at once, even if this run never closes its window properly.
    }
    Harness third(real_engine(), settings_at(file));
    QVERIFY(third->file_model()->paths().isEmpty());
    QCOMPARE(third->file_table->model()->rowCount(), 0);
    QVERIFY(restored_lines(third).isEmpty());
}

// A harness built without settings is given real changes and closed. Had they been kept anywhere,
// a second such harness would show the listed file or the ticked box.
void TestSettingsStore::nothing_is_remembered_without_a_settings_file() {
    QTemporaryDir dir;
    const QString clip = dir.filePath("a.mp4");
    QVERIFY(write_file(clip));
    {
        Harness first;
        first.add({clip});
        first->settings_panel->control<QCheckBox>("reverse")->setChecked(true);
        QVERIFY(first->close());
    }
    Harness second;
    QVERIFY(second->file_model()->paths().isEmpty());
    QVERIFY(!second->settings_panel->control<QCheckBox>("reverse")->isChecked());
}

// The last two rows are the ordinary cases, where the program's own file must be used and nothing
// logged. The others put something in its place that must be neither opened nor replaced.
void TestSettingsStore::settings_file_that_is_not_a_file_data() {
    QTest::addColumn<QString>("name"); // under the configuration folder
    QTest::addColumn<QString>("kind"); // "fifo", "folder", "link to fifo", "file", "nothing"
    // A named pipe blocked the window before its first line.
    QTest::newRow("named pipe at the program's file") << "Ostrelin/Marlinto.conf" << "fifo";
    // QSettings also consults the organisation's file as a fallback for keys the program's file
    // lacks, so an entry there is opened too, even though the program's own path is fine.
    QTest::newRow("named pipe at the organisation's file") << "Ostrelin.conf" << "fifo";
    QTest::newRow("link to a named pipe") << "Ostrelin/Marlinto.conf" << "link to fifo";
    QTest::newRow("folder at the program's file") << "Ostrelin/Marlinto.conf" << "folder";
    QTest::newRow("regular file is read") << "Ostrelin/Marlinto.conf" << "file";
    QTest::newRow("no file yet") << "Ostrelin/Marlinto.conf" << "nothing";
}

// What the program opens at start: an odd entry at the settings path is left alone with one
// log line and the window starts and closes without touching it; a regular file is QSettings'
// own.
void TestSettingsStore::settings_file_that_is_not_a_file() {
    // Sets up the entry, captures the log, opens the settings under a time limit, then checks
    // either the real file or the substitute together with a whole window run on it.
    QFETCH(QString, name);
    QFETCH(QString, kind);
    // These two names decide where QSettings looks: under the configuration folder, in
    // Ostrelin/Marlinto.conf. They must be set before open_user_settings() is called.
    QCoreApplication::setOrganizationName(QStringLiteral("Ostrelin"));
    QCoreApplication::setApplicationName(QStringLiteral("Marlinto"));
    const QDir config(config_.path());
    QVERIFY(config.mkpath(QStringLiteral("Ostrelin")));
    const QString path = config.filePath(name);
    // The same as path except in the organisation's row, where the odd entry is Ostrelin.conf
    // while the program's own file is still this one.
    const QString own = config.filePath(QStringLiteral("Ostrelin/Marlinto.conf"));
    // The calls cover the different kinds: a file, pipe or link goes with the first, a folder with
    // the second, and the pipe behind a link with the third, since removing a link leaves its
    // target. Declared early, the guard runs after the settings object below is destroyed, leaving
    // the folder ready for the next row.
    const auto cleanup = qScopeGuard([&] {
        QFile::remove(path);
        QDir(path).removeRecursively();
        QFile::remove(path + QStringLiteral(".pipe"));
    });
    const QByteArray entry = QFile::encodeName(path);
    if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(entry.constData(), 0600), 0);
    if (kind == QLatin1String("link to fifo")) {
        QCOMPARE(::mkfifo(QFile::encodeName(path + QStringLiteral(".pipe")).constData(), 0600), 0);
        QVERIFY(QFile::link(path + QStringLiteral(".pipe"), path));
    }
    if (kind == QLatin1String("folder"))
        QVERIFY(config.mkpath(name));
    if (kind == QLatin1String("file")) {
        // Leaving the block destroys this object and so writes the mode to disk before the
        // settings are opened.
        QSettings earlier(path, QSettings::IniFormat);
        earlier.setValue(QStringLiteral("settings/mode"), MODE_VIDEO_TO_AUDIO);
    }
    const bool odd = kind != QLatin1String("file") && kind != QLatin1String("nothing");

    std::ostringstream logged;
    const auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(logged);
    get_logger()->sinks().push_back(sink);
    // The sink refers to the local stream, and the logger outlives this function. The guard is
    // declared after both, so it takes the sink out before the stream is destroyed, on failed
    // checks as well.
    const auto unsink = qScopeGuard([&] {
        auto& sinks = get_logger()->sinks();
        sinks.erase(std::remove(sinks.begin(), sinks.end(), sink), sinks.end());
    });

    // Opening runs on its own thread so that a blocked call can be noticed. launch::async is
    // required: a deferred task would not start until asked for its result, and wait_for() would
    // never report it ready.
    auto opening = std::async(std::launch::async, [] { return open_user_settings(); });
    if (opening.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // Unblock the reader (a writer that opens and closes ends its read), then fail.
        const int writer = ::open(kind == QLatin1String("link to fifo")
                                      ? QFile::encodeName(path + QStringLiteral(".pipe")).constData()
                                      : entry.constData(),
                                  O_WRONLY | O_NONBLOCK);
        // With O_NONBLOCK, opening a pipe for writing fails at once when no one is reading it, so
        // there may be no descriptor to close.
        if (writer >= 0)
            ::close(writer);
        // The future of std::async waits for its thread when destroyed, so returning with the
        // reader still blocked would hang the test. That is why the pipe is released first.
        opening.wait();
        QFAIL("opening the settings blocked");
    }
    const std::shared_ptr<QSettings> settings = opening.get();
    QVERIFY(settings);
    get_logger()->flush();
    const QString lines = QString::fromStdString(logged.str());
    // Counts occurrences of the phrase for the settings file, so an odd entry must be reported
    // once, and a regular or absent file not at all.
    QCOMPARE(int(lines.count(QStringLiteral("设置文件"))), odd ? 1 : 0);
    if (!odd) {
        QCOMPARE(settings->fileName(), own);
        QCOMPARE(settings->value(QStringLiteral("settings/mode")).toString(),
                 kind == QLatin1String("file") ? MODE_VIDEO_TO_AUDIO : QString());
        return;
    }
    QVERIFY2(lines.contains(path), qPrintable(lines));
    // Both paths are checked because they differ in the organisation's row; the substitute may be
    // neither of them.
    QVERIFY(settings->fileName() != own && settings->fileName() != path);
    {
        // The window starts, remembers into the stand-in and closes without blocking.
        Harness window(real_engine(), settings);
        QVERIFY(choose_mode(window, MODE_VIDEO_TO_GIF));
        QVERIFY(window->close());
    }
    // Forces pending changes out, so the status below tells whether the substitute could really be
    // written.
    settings->sync();
    QCOMPARE(settings->status(), QSettings::NoError);
    const QFileInfo after(path);
    // Saving to this path would have left a regular file there. isFile() and isDir() follow links,
    // so the linked pipe is judged by its target, and the folder must still be a folder.
    QVERIFY(!after.isFile());
    QCOMPARE(after.isDir(), kind == QLatin1String("folder"));
}

// Supplies main() with an application object and runs the slots. The moc include after it is
// needed because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestSettingsStore)
#include "tst_ui_settings_store.moc"
