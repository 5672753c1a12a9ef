// The window's layout in the language of the run: ctest runs it under a Chinese and an
// English locale (MARLINTO_EXPECT says which). Columns, labels and lists are measured at the
// smallest window and at full HD: every text whole, nothing under a scroll bar.
#include "ui_test_fixture.h"

#include "core/common/language.h"
#include "core/task/stage_text.h"
#include "ui/file_table.h"
#include "ui/language_menu.h"
#include "ui/log_pane.h"
#include "ui/preset_bar.h"
#include "ui/status_delegate.h"
#include "ui/time_estimate.h"
#include "ui/translations.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <QToolTip>

using namespace ui_test;

namespace {

bool english_expected() {
    return qEnvironmentVariable("MARLINTO_EXPECT") == QLatin1String("en");
}

// The window shown at size, its layout settled.
void show_at(Harness& h, const QSize& size) {
    h->resize(size);
    h->show();
    QVERIFY(QTest::qWaitForWindowExposed(h.window.get()));
    QTRY_COMPARE(h->size(), size);
    QCoreApplication::processEvents();
}

void add_window_sizes() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("smallest") << QSize(1100, 700);
    QTest::newRow("full hd") << QSize(1920, 1080);
}

} // namespace

class TestLayout : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void table_columns_fit_their_texts_data() { add_window_sizes(); }
    void table_columns_fit_their_texts();
    void log_wraps_long_lines();
    void settings_texts_are_whole_data() { add_window_sizes(); }
    void settings_texts_are_whole();
    void preset_names_are_whole_data() { add_window_sizes(); }
    void preset_names_are_whole();
    void language_message_is_whole();

private:
    QTemporaryDir dir_;
};

void TestLayout::initTestCase() {
    QVERIFY(dir_.isValid());
    const Language language = chosen_language(nullptr);
    QCOMPARE(language, english_expected() ? Language::English : Language::Chinese);
    QVERIFY(install_window_language(*qApp, language));
}

// The status column holds a running row's longest texts (a pass of two, a stretch of a
// reverse, with the percentage and the time left); the names share the rest, the input's the
// larger part, and nothing needs a horizontal scroll.
void TestLayout::table_columns_fit_their_texts() {
    QFETCH(QSize, size);
    const QString name = dir_.filePath(QStringLiteral("a rather long holiday clip name.mp4"));
    QVERIFY(write_file(name));
    Harness h(missing_engine());
    h.add({name});
    show_at(h, size);
    FileTable* table = h->file_table;
    const int status = table->columnWidth(FileListModel::STATUS);
    // At full HD every status is whole; a narrower table may shorten a stage from its front,
    // but the percentage and the time left stay.
    const bool whole = size.width() >= 1920;
    const QString progress = FileTable::progress_sample();
    for (const QString& text : FileTable::status_samples()) {
        const QString shown = StatusDelegate::bar_text(text, table->font(), status);
        QVERIFY2(
            shown == text || (!whole && text.endsWith(progress) && shown.endsWith(progress) &&
                              shown.size() > progress.size()),
            qPrintable(QStringLiteral("%1 shown as %2 in %3 px").arg(text, shown).arg(status)));
    }
    // Each heading whole.
    for (int column = 0; column < FileListModel::COLUMNS; ++column)
        QVERIFY2(table->columnWidth(column) >= table->horizontalHeader()->sectionSizeHint(column),
                 qPrintable(table->model()->headerData(column, Qt::Horizontal).toString()));
    int total = 0;
    for (int column = 0; column < FileListModel::COLUMNS; ++column)
        total += table->columnWidth(column);
    QCOMPARE(total, table->viewport()->width());
    QVERIFY(!table->horizontalScrollBar()->isVisible());
    const int input_name = table->columnWidth(FileListModel::NAME);
    const int output_name = table->columnWidth(FileListModel::OUTPUT);
    QVERIFY2(input_name >= 100 && input_name > output_name,
             qPrintable(QStringLiteral("%1 and %2").arg(input_name).arg(output_name)));
    // A name that does not fit is shortened in the middle, keeping its end.
    QCOMPARE(table->textElideMode(), Qt::ElideMiddle);

    // A running row in its second pass: a shortened bar shows its whole text as the tooltip.
    FileListModel* model = h->file_model();
    model->set_stage(0, stage_text(TaskStage{TaskStage::Kind::Pass, 63, 2, 2}), 63);
    model->set_time_left(0, TimeEstimate::format_remaining(67 * 1000));
    const QModelIndex cell = model->index(0, FileListModel::STATUS);
    const QString full = StatusDelegate::running_text(cell);
    QVERIFY(full.endsWith(TimeEstimate::format_remaining(67 * 1000)));
    QVERIFY(full.contains(QStringLiteral("2/2")));
    const QRect place = table->visualRect(cell);
    QHelpEvent help(QEvent::ToolTip, place.center(), table->viewport()->mapToGlobal(place.center()));
    QCoreApplication::sendEvent(table->viewport(), &help);
    if (StatusDelegate::bar_text(full, table->font(), status) != full)
        QTRY_COMPARE(QToolTip::text(), full);
    else
        QVERIFY(QToolTip::text() != full);
    QToolTip::hideText();
}

// A line longer than the pane is wide breaks onto the next lines: no horizontal scroll.
void TestLayout::log_wraps_long_lines() {
    Harness h(missing_engine());
    show_at(h, QSize(1100, 700));
    const QString long_line = QStringLiteral("/home/someone/Videos/") +
                              QString(300, QLatin1Char('x')) + QStringLiteral(".mp4");
    h->log(QStringLiteral("ERROR"), long_line);
    QPlainTextEdit* pane = h->log_pane->text();
    QCoreApplication::processEvents();
    QCOMPARE(pane->horizontalScrollBar()->maximum(), 0);
    const QTextBlock last = pane->document()->lastBlock();
    QVERIFY(last.text().endsWith(long_line));
    QVERIFY(last.layout()->lineCount() > 1);
}

namespace {

// What a widget needs to show its text whole: its own size hint for labels, buttons and
// boxes; a list needs room for its current item (its hint holds the longest).
QString cut_text(QWidget* widget) {
    QString text;
    int needed = 0;
    if (auto* label = qobject_cast<QLabel*>(widget); label && !label->wordWrap()) {
        text = label->text();
        needed = label->sizeHint().width();
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        text = button->text();
        needed = button->sizeHint().width();
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        text = combo->currentText();
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.currentText = text;
        option.editable = combo->isEditable();
        const QFontMetrics metrics(combo->font());
        needed =
            combo->style()
                ->sizeFromContents(QStyle::CT_ComboBox, &option,
                                   QSize(metrics.horizontalAdvance(text), metrics.height()), combo)
                .width();
    } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(widget)) {
        text = spin->text();
        needed = spin->minimumSizeHint().width();
    }
    if (text.isEmpty() || widget->width() >= needed)
        return {};
    return QStringLiteral("%1 (%2 px of %3)").arg(text).arg(widget->width()).arg(needed);
}

} // namespace

// In every mode and on each of its tabs, each text of the settings (labels, boxes, the lists'
// chosen items, buttons, the tabs' titles) is whole, no control reaches under the scroll bar
// or past the panel's edge, and nothing needs scrolling: the settings fit the window.
void TestLayout::settings_texts_are_whole() {
    QFETCH(QSize, size);
    Harness h(missing_engine());
    show_at(h, size);
    SettingsPanel* panel = h->settings_panel;
    QScrollArea* scroll = panel->scroll_area();
    SettingsTabs* tabs = panel->tabs();
    for (int mode = 0; mode < 4; ++mode) {
        panel->mode_group()->button(mode)->click();
        QCoreApplication::processEvents();
        int shown_tabs = 0;
        for (int tab = 0; tab < tabs->count(); ++tab) {
            if (!tabs->isTabVisible(tab))
                continue;
            ++shown_tabs;
            tabs->setCurrentIndex(tab);
            QCoreApplication::processEvents();
            const QString where =
                QStringLiteral("mode %1, tab %2: ").arg(mode).arg(tabs->tabText(tab));
            QWidget* inner = scroll->widget();
            QVERIFY2(inner->width() <= scroll->viewport()->width(),
                     qPrintable(where + QStringLiteral("%1 px in %2")
                                            .arg(inner->width())
                                            .arg(scroll->viewport()->width())));
            QVERIFY2(!scroll->verticalScrollBar()->isVisible(),
                     qPrintable(where + QStringLiteral("%1 px to scroll")
                                            .arg(scroll->verticalScrollBar()->maximum())));
            // The tab's title whole in the bar, and the bar within the tabs.
            const QFontMetrics metrics(tabs->tabBar()->font());
            QVERIFY2(tabs->tabBar()->tabRect(tab).width() >
                         metrics.horizontalAdvance(tabs->tabText(tab)),
                     qPrintable(where + QStringLiteral("title cut")));
            QVERIFY2(tabs->tabBar()->tabRect(tab).right() < tabs->width(),
                     qPrintable(where + QStringLiteral("past the tabs' edge")));
            QStringList cut;
            for (QWidget* widget : panel->findChildren<QWidget*>()) {
                if (!widget->isVisible() || widget->width() <= 0)
                    continue;
                if (const QString problem = cut_text(widget); !problem.isEmpty())
                    cut << problem;
                // Inside the scrolled part: within the viewport, and not clipped.
                if (inner->isAncestorOf(widget)) {
                    const QRect place(widget->mapTo(scroll->viewport(), QPoint()), widget->size());
                    if (place.left() < 0 || place.right() >= scroll->viewport()->width() ||
                        place.bottom() >= scroll->viewport()->height())
                        cut << widget->objectName() + QStringLiteral(" under the edge");
                }
            }
            QVERIFY2(cut.isEmpty(), qPrintable(where + cut.join(", ")));
        }
        // The mode's own tabs and the advanced one at least.
        QVERIFY(shown_tabs >= 2);
    }
    // The output folder's button is whole too.
    QVERIFY(cut_text(panel->btn_browse()).isEmpty());
}

// The preset list is as wide as its longest name with the "modified" mark, shown in the
// user's language; its popup too.
void TestLayout::preset_names_are_whole() {
    QFETCH(QSize, size);
    Harness h(missing_engine());
    show_at(h, size);
    QComboBox* list = h->preset_bar->cmb_preset;
    for (int i = 0; i < list->count(); ++i) {
        for (const QString& text :
             {list->itemText(i), list->itemText(i) + PresetBar::modified_mark()}) {
            QStyleOptionComboBox option;
            option.initFrom(list);
            option.currentText = text;
            const QFontMetrics metrics(list->font());
            const int needed =
                list->style()
                    ->sizeFromContents(QStyle::CT_ComboBox, &option,
                                       QSize(metrics.horizontalAdvance(text), metrics.height()),
                                       list)
                    .width();
            QVERIFY2(
                list->width() >= needed,
                qPrintable(
                    QStringLiteral("%1: %2 of %3 px").arg(text).arg(list->width()).arg(needed)));
        }
    }
}

// Choosing the other language tells, in both, that it takes effect at the next start: the
// message box shows both lines whole.
void TestLayout::language_message_is_whole() {
    Harness h(missing_engine());
    show_at(h, QSize(1100, 700));
    SystemDialogs dialogs;
    auto settings = std::make_shared<QSettings>(dir_.filePath(QStringLiteral("language.conf")),
                                                QSettings::IniFormat);
    const Language other = english_expected() ? Language::Chinese : Language::English;
    LanguageMenu menu(english_expected() ? Language::English : Language::Chinese, settings, dialogs,
                      h.window.get());
    QString problem = QStringLiteral("no message box");
    QTimer::singleShot(0, [&problem] {
        QTRY_VERIFY(QApplication::activeModalWidget() != nullptr);
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            problem = QStringLiteral("not a message box");
            return;
        }
        QLabel* text = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        problem.clear();
        if (!text)
            problem = QStringLiteral("no text");
        else if (text->height() < text->heightForWidth(text->width()) ||
                 text->width() < text->minimumSizeHint().width())
            problem = QStringLiteral("%1x%2 for %3 px tall text")
                          .arg(text->width())
                          .arg(text->height())
                          .arg(text->heightForWidth(text->width()));
        box->accept();
    });
    menu.choose(other);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

QTEST_MAIN(TestLayout)
#include "tst_ui_layout.moc"
