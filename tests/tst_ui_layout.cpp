// The window's layout in the language of the run: ctest runs it under a Chinese and an
// English locale (MARLINTO_EXPECT says which). Columns, labels and lists are measured at the
// smallest window and at full HD: every text whole, nothing under a scroll bar.
#include "ui_test_fixture.h"

#include "core/common/language.h"
#include "ui/file_table.h"
#include "ui/language_menu.h"
#include "ui/log_pane.h"
#include "ui/translations.h"

#include <QApplication>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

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
    const QFontMetrics metrics(table->font());
    const int status = table->columnWidth(FileListModel::STATUS);
    for (const QString& text : FileTable::status_samples())
        QVERIFY2(metrics.horizontalAdvance(text) + 12 <= status,
                 qPrintable(QStringLiteral("%1 in %2 px").arg(text).arg(status)));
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
}

// A line longer than the pane is wide breaks onto the next lines: no horizontal scroll.
void TestLayout::log_wraps_long_lines() {
    Harness h(missing_engine());
    show_at(h, QSize(1100, 700));
    const QString long_line =
        QStringLiteral("/home/someone/Videos/") + QString(300, QLatin1Char('x')) + QStringLiteral(".mp4");
    h->log(QStringLiteral("ERROR"), long_line);
    QPlainTextEdit* pane = h->log_pane->text();
    QCoreApplication::processEvents();
    QCOMPARE(pane->horizontalScrollBar()->maximum(), 0);
    const QTextBlock last = pane->document()->lastBlock();
    QVERIFY(last.text().endsWith(long_line));
    QVERIFY(last.layout()->lineCount() > 1);
}

QTEST_MAIN(TestLayout)
#include "tst_ui_layout.moc"
