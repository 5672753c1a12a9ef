// The window in the system's language: ctest runs this under LANG=en_US.UTF-8 (English
// expected), zh_CN.UTF-8 and C.UTF-8 (Chinese expected); MARLINTO_EXPECT says which.
// The console trace keeps its Chinese texts whatever the language.
#include "ui_test_fixture.h"

#include "core/common/language.h"
#include "core/choices/preset.h"
#include "ui/language_menu.h"
#include "ui/preset_bar.h"
#include "ui/log_pane.h"
#include "ui/row_actions.h"
#include "ui/translations.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace ui_test;

namespace {

// An upper limit only: the wait ends as soon as the batch stops running.
constexpr int BATCH_TIMEOUT_MS = 120000;

// Anything but exactly "en", an unset variable included, means that Chinese is expected.
bool english_expected() {
    return qEnvironmentVariable("MARLINTO_EXPECT") == QLatin1String("en");
}

// The text of the language this run expects.
QString expected(const char* chinese, const char* english) {
    // The text is picked at run time, so it is decoded from UTF-8 here; QStringLiteral accepts
    // only a literal.
    return QString::fromUtf8(english_expected() ? english : chinese);
}

// Keeps the menu's order and leaves separators out, so that callers can compare the whole list at
// once.
QStringList action_texts(const QMenu& menu) {
    QStringList texts;
    for (const QAction* action : menu.actions())
        if (!action->isSeparator())
            texts << action->text();
    return texts;
}

} // namespace

// initTestCase() runs first and installs the language on the application for the whole run, so the
// later tests build their windows in it. The tests that write files share dir_ and keep apart by
// using different file names.
class TestLanguage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void locale_names_data();
    void locale_names();
    void window_texts_data();
    void window_texts();
    void choices_keep_their_defined_value();
    void row_menu();
    void qt_dialog_buttons();
    void failure_reason_shown_console_kept();
    void language_menu_remembers_the_choice();
    void built_in_presets_are_named_in_the_language();

private:
    // Deleted with everything in it when the test object goes.
    QTemporaryDir dir_;
};

void TestLanguage::initTestCase() {
    QVERIFY(dir_.isValid());
    // As the program starts: no remembered choice, so the system's language.
    const Language language = chosen_language(nullptr);
    // Checks that the locale of the run and MARLINTO_EXPECT agree. If they don't, QtTest skips the
    // other tests, whose expected texts would be for the wrong language.
    QCOMPARE(language, english_expected() ? Language::English : Language::Chinese);
    QVERIFY(install_window_language(*qApp, language));
}

// Only the language code decides, whatever the region, the encoding or the separator ("_" or "-").
// Every name that isn't English counts as false, German and the empty name included.
void TestLanguage::locale_names_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("english");
    QTest::newRow("en_US.UTF-8") << "en_US.UTF-8" << true;
    QTest::newRow("en_GB") << "en_GB" << true;
    QTest::newRow("en") << "en" << true;
    QTest::newRow("en-AU") << "en-AU" << true;
    QTest::newRow("zh_CN.UTF-8") << "zh_CN.UTF-8" << false;
    QTest::newRow("zh_TW") << "zh_TW" << false;
    QTest::newRow("C.UTF-8") << "C.UTF-8" << false;
    QTest::newRow("POSIX") << "POSIX" << false;
    QTest::newRow("de_DE") << "de_DE" << false;
    QTest::newRow("empty") << "" << false;
    // Guards against a match on the first two letters, which would take "eng" for "en".
    QTest::newRow("eng (not English by its code)") << "eng" << false;
}

void TestLanguage::locale_names() {
    QFETCH(QString, name);
    QFETCH(bool, english);
    // Compares two booleans, so a false row says only that the result is not English.
    QCOMPARE(language_of_locale(name) == Language::English, english);
}

// Each row carries the texts of both languages, and window_texts() compares the one this run
// expects. A new row needs the widget's object name, or an entry in the table of unnamed widgets
// there.
void TestLanguage::window_texts_data() {
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("chinese");
    QTest::addColumn<QString>("english");
    QTest::newRow("add files") << "btn_add_files"
                               << "添加文件"
                               << "Add files";
    QTest::newRow("clear") << "btn_clear"
                           << "清空列表"
                           << "Clear list";
    QTest::newRow("start") << "btn_primary"
                           << "开始转换"
                           << "Start";
    QTest::newRow("stop") << "btn_stop"
                          << "停止"
                          << "Stop";
    QTest::newRow("reset") << "btn_reset_defaults"
                           << "恢复默认"
                           << "Reset";
    QTest::newRow("quality label") << "label_cmb_quality"
                                   << "质量:"
                                   << "Quality:";
    QTest::newRow("codec label") << "label_cmb_video_codec"
                                 << "视频编码:"
                                 << "Video codec:";
    QTest::newRow("mode") << "mode_2"
                          << "视频转音频"
                          << "Video to audio";
    QTest::newRow("reverse") << "chk_reverse"
                             << "倒放"
                             << "Reverse";
    // The bare name is the combo box itself, whose current choice is compared; its label is the
    // separate object "label_cmb_quality" above.
    QTest::newRow("quality choice") << "cmb_quality"
                                    << "最高"
                                    << "Highest";
    QTest::newRow("codec choice") << "cmb_video_codec"
                                  << "保持原编码"
                                  << "Original codec";
    QTest::newRow("summary") << "lbl_applied"
                             << "将应用: 默认设置"
                             << "Will apply: the defaults";
    QTest::newRow("stats") << "lbl_stats"
                           << "待转换: 0"
                           << "Waiting: 0";
}

void TestLanguage::window_texts() {
    QFETCH(QString, object);
    QFETCH(QString, chinese);
    QFETCH(QString, english);
    // A fresh window for each row, so the choices, the summary and the counter are in their
    // starting state.
    Harness h;
    // The toolbar's controls have no object names; the window holds them.
    const QHash<QString, QWidget*> unnamed{{"btn_add_files", h->btn_add_files},
                                           {"btn_clear", h->btn_clear},
                                           {"lbl_stats", h->lbl_stats}};
    // The table of unnamed widgets goes first, and a search by object name is the fallback. If
    // neither finds the widget, the check below fails and prints the name.
    QWidget* widget = unnamed.value(object, h->findChild<QWidget*>(object));
    QVERIFY2(widget, qPrintable(object));
    // QAbstractButton covers push buttons, radio buttons and check boxes alike. A widget of
    // another kind leaves the text empty, so the comparison fails instead of passing unnoticed.
    QString text;
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        text = button->text();
    else if (auto* label = qobject_cast<QLabel*>(widget))
        text = label->text();
    else if (auto* combo = qobject_cast<QComboBox*>(widget))
        text = combo->currentText();
    QCOMPARE(text, english_expected() ? english : chinese);
}

void TestLanguage::choices_keep_their_defined_value() {
    Harness h;
    SettingsPanel* panel = h->settings_panel;
    // Shown in the user's language, handed to the engine in the defined wording.
    const int high = panel->control<QComboBox>("quality")->findData(QStringLiteral("高"));
    // findData() looks for the defined Chinese value, not the shown text, so it works in both
    // languages. It gives -1 when no item has that value.
    QVERIFY(high >= 0);
    QCOMPARE(panel->control<QComboBox>("quality")->itemText(high), expected("高", "High"));
    panel->control<QComboBox>("quality")->setCurrentIndex(high);
    // The task must carry the item's data. Taking the shown text would hand over "High" in an
    // English window.
    QCOMPARE(panel->settings_task().quality, QStringLiteral("高"));
    auto* gif_mode = h->findChild<QRadioButton*>(QStringLiteral("mode_1"));
    QVERIFY(gif_mode);
    // click() acts as a user's click does and emits clicked() besides toggled(), which
    // setChecked() alone would not.
    gif_mode->click();
    QCOMPARE(panel->current_mode(), MODE_VIDEO_TO_GIF);
    QCOMPARE(panel->current_route(), Route::ToGif);
    // A setting without effect in the mode says why in the user's language.
    QCOMPARE(panel->control<QComboBox>("quality")->toolTip(),
             expected("GIF 输出由“GIF宽度”“GIF帧率”和“播放次数”决定",
                      "GIF output is set by “GIF width”, “GIF fps” and “Plays”"));
}

void TestLanguage::row_menu() {
    const QString clip = dir_.filePath(QStringLiteral("menu.mp4"));
    QVERIFY(test_support::make_clip(clip));
    Harness h;
    h.add({clip});
    // The menu is only built, never opened, so the test doesn't block on it. The unique_ptr frees
    // it at the end.
    const std::unique_ptr<QMenu> menu = h->row_actions->menu_for({0});
    const QStringList items =
        english_expected()
            ? QStringList{"Open file",         "Open containing folder", "Convert again",
                          "Convert all again", "Cancel this file",       "Copy FFmpeg command",
                          "Set range…",        "Set crop area…",         "Remove from list"}
            : QStringList{"打开文件",     "打开所在文件夹",   "重新转换",
                          "全部重新转换", "取消此文件",       "复制 FFmpeg 命令",
                          "设置剪辑范围…", "设置裁剪区域…",   "从列表移除"};
    // Compares the whole list, so a missing, extra or moved entry fails as well as a wrong text. A
    // new entry has to go into both lists at the same position.
    QCOMPARE(action_texts(*menu), items);
    QCOMPARE(h.data(0, FileListModel::STATUS).toString(), expected("待转换", "Waiting"));
    QCOMPARE(h->file_table->model()->headerData(0, Qt::Horizontal).toString(),
             expected("文件名", "File name"));
    QCOMPARE(h->log_pane->toggle()->text(), expected("日志", "Log"));
}

void TestLanguage::qt_dialog_buttons() {
    QMessageBox box(QMessageBox::Question, QStringLiteral("?"), QStringLiteral("?"),
                    QMessageBox::Yes | QMessageBox::No);
    // The ampersand marks the shortcut key and is not part of the wording: "&Yes" becomes "Yes".
    const QString yes = box.button(QMessageBox::Yes)->text().remove(QLatin1Char('&'));
    // The button text comes from Qt's own translations, not the program's. On a Chinese run
    // without qtbase_zh_CN.qm nothing is compared. Where the file exists only the start is
    // checked, since a shortcut letter may follow, as in "是(Y)".
    if (english_expected())
        QCOMPARE(yes, QStringLiteral("Yes"));
    else if (QFileInfo::exists(QDir(qt_translations_folder()).filePath("qtbase_zh_CN.qm")))
        QVERIFY2(yes.startsWith(QStringLiteral("是")), qPrintable(yes));
}

void TestLanguage::failure_reason_shown_console_kept() {
    const QString good = dir_.filePath(QStringLiteral("good.mp4"));
    QVERIFY(test_support::make_clip(good));
    const QString broken = dir_.filePath(QStringLiteral("broken.mp4"));
    {
        // The block closes the file, which writes out its buffer before the conversion reads it.
        // 4096 times 'x' is no media format, so this input has to fail.
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
    }
    Harness h;
    h.add({good, broken});
    h->settings_panel->control<QComboBox>("output_format")->setCurrentText(QStringLiteral("mkv"));
    h->start_convert();
    // Processes events while it waits, so the batch can go on in the meantime.
    QTRY_VERIFY_WITH_TIMEOUT(!h->batch()->is_running(), BATCH_TIMEOUT_MS);

    // The good file is row 0 and the broken one row 1: one failure must not spoil the other
    // result.
    QCOMPARE(h.status(0), expected("完成", "Done"));
    QCOMPARE(h.status(1), expected("失败", "Failed"));
    const QString reason_zh = QStringLiteral("输入文件已损坏或不是可识别的音视频文件");
    // Only the beginning of the English sentence, which is enough for the contains() checks below.
    const QString reason_en = QStringLiteral("The input file is damaged or not a recognised");
    const QString tip = h.data(1, FileListModel::NAME, Qt::ToolTipRole).toString();
    QVERIFY2(tip.contains(english_expected() ? reason_en : reason_zh), qPrintable(tip));
    QVERIFY2(tip.contains(expected("失败原因: ", "Reason: ")), qPrintable(tip));

    const QString pane = h->log_pane->text()->toPlainText();
    // The pane is one long text, so this is a search for a part of it. The console checks below
    // look at separate messages.
    QVERIFY2(pane.contains(QStringLiteral("broken.mp4: ") +
                           (english_expected() ? reason_en : reason_zh)),
             qPrintable(pane));
    QVERIFY2(pane.contains(expected("转换完成", "Conversion finished")), qPrintable(pane));
    QVERIFY2(pane.contains(expected("转换任务已完成", "All conversions finished")),
             qPrintable(pane));

    // The console trace keeps the defined Chinese texts in either language.
    const QStringList info = h.console->messages(QStringLiteral("INFO"));
    // On a string list contains() matches a whole entry, so the message must be exactly this text.
    QVERIFY2(info.contains(QStringLiteral("转换完成")), qPrintable(info.join('\n')));
    QVERIFY2(info.contains(QStringLiteral("转换任务已完成")), qPrintable(info.join('\n')));
    const QStringList errors = h.console->messages(QStringLiteral("ERROR"));
    // Empty is ruled out first, as first() must not be called on an empty list. startsWith()
    // allows details after the reason.
    QVERIFY2(!errors.isEmpty() &&
                 errors.first().startsWith(QStringLiteral("broken.mp4: ") + reason_zh),
             qPrintable(errors.join('\n')));
    // Looks through the lines of every level, so an English reason can't slip in under another
    // one.
    QVERIFY(!h.console->lines.join('\n').contains(reason_en));
}

void TestLanguage::language_menu_remembers_the_choice() {
    const QString file = dir_.filePath(QStringLiteral("language.conf"));
    // An INI file in the temporary folder, so the test doesn't touch the user's own settings. It
    // is shared with the window, which writes the choice into it.
    auto settings = std::make_shared<QSettings>(file, QSettings::IniFormat);
    const Language running = english_expected() ? Language::English : Language::Chinese;
    const Language other = english_expected() ? Language::Chinese : Language::English;
    // Nothing is stored yet, so the system's language applies, just as with no settings at all.
    QCOMPARE(chosen_language(settings.get()), running);
    {
        Harness h(real_engine(), settings);
        QMenu* menu = h->findChild<QMenu*>(QStringLiteral("menu_language"));
        QVERIFY(menu);
        // The title and the two language names are the same in either language, so that a user can
        // find the menu in a window they can't read.
        QCOMPARE(menu->title(), QStringLiteral("语言/Language"));
        QCOMPARE(action_texts(*menu), (QStringList{"中文", "English"}));
        // Picks the language that is not running, because only a real change shows that the choice
        // gets stored.
        auto* choice =
            menu->findChild<QAction*>(QStringLiteral("action_language_") + language_code(other));
        QVERIFY(choice);
        choice->trigger();
        // Said in both languages, taking effect at the next start.
        const auto told = h.dialogs->of_kind(QStringLiteral("information"));
        QCOMPARE(told.size(), 1);
        QVERIFY(told.first().text.contains(QStringLiteral("下次启动")));
        QVERIFY(told.first().text.contains(QStringLiteral("next time")));
        QVERIFY(choice->isChecked());
    }
    // A second object on the same file stands for the next start. It must find the language code
    // under LANGUAGE_KEY.
    QSettings reread(file, QSettings::IniFormat);
    QCOMPARE(reread.value(QLatin1String(LANGUAGE_KEY)).toString(), language_code(other));
    QCOMPARE(chosen_language(&reread), other);
    // A value the program does not know falls back to the system's language.
    reread.setValue(QLatin1String(LANGUAGE_KEY), QStringLiteral("fr"));
    QCOMPARE(chosen_language(&reread), running);
}

// The presets that come with the program are listed and logged in the user's language; the
// list keeps their defined names as its values (settings, files and --preset go by them), and
// the console keeps the defined text.
void TestLanguage::built_in_presets_are_named_in_the_language() {
    // Nothing is converted here, so the window does without a working engine.
    Harness h(missing_engine());
    QComboBox* list = h->preset_bar->cmb_preset;
    const QList<Preset>& presets = built_in_presets();
    // The first item is not a built-in preset, hence the + 1 here and in the loop: preset 0 is
    // item 1. More items may follow the built-in ones.
    QVERIFY(list->count() >= presets.size() + 1);
    for (int i = 0; i < presets.size(); ++i) {
        QCOMPARE(list->itemData(i + 1).toString(), presets.at(i).name);
        // Every built-in has its English; a Chinese window shows the names as defined.
        const QString text = list->itemText(i + 1);
        // Both sides are booleans. In a Chinese window the right side is true, so each text must
        // equal the defined name. In an English one it is true only for "WebM VP9", which reads
        // the same in both; any other preset still showing its defined name fails.
        QCOMPARE(text == presets.at(i).name,
                 !english_expected() || presets.at(i).name == QLatin1String("WebM VP9"));
        // For Chinese this repeats the check above, but prints the wrong text when it fails.
        QVERIFY2(english_expected() || text == presets.at(i).name, qPrintable(text));
    }
    const QString chat = QStringLiteral("聊天软件 25 MB 以内");
    // Chosen by its defined name, which current_name() gives back too; only the shown text differs
    // by language.
    h->preset_bar->choose(chat);
    QCOMPARE(h->preset_bar->current_name(), chat);
    QCOMPARE(list->currentText(), expected("聊天软件 25 MB 以内", "Chat apps, under 25 MB"));
    // Changed afterwards: the mark follows the shown name.
    h->settings_panel->control<QCheckBox>("reverse")->setChecked(true);
    QCOMPARE(list->currentText(),
             expected("聊天软件 25 MB 以内（已修改）", "Chat apps, under 25 MB (modified)"));
    QVERIFY(h->log_pane->text()->toPlainText().contains(
        expected("已套用预设: 聊天软件 25 MB 以内", "Preset applied: Chat apps, under 25 MB")));
    // The whole message has to match, and in Chinese even when the pane above shows English.
    QVERIFY(h.console->messages(QStringLiteral("INFO"))
                .contains(QStringLiteral("已套用预设: 聊天软件 25 MB 以内")));
}

// Creates the application object before any test runs, which initTestCase() needs for qApp.
QTEST_MAIN(TestLanguage)
#include "tst_ui_language.moc"
