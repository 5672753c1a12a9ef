// The look users see: the style sheet's rules on real widgets, and the running rows' bars.
#include "ui/row_actions.h"
#include "ui/status_delegate.h"
#include "ui/styles.h"
#include "ui_test_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

using namespace ui_test;

namespace {

// The theme's colours are "#RRGGBB" strings. A name Qt cannot parse gives an invalid colour whose
// channels read as 0, so it would be compared as black.
QColor color(const char* name) {
    return QColor(QLatin1String(name));
}

// Distance between two colours, per channel at most.
int distance(const QColor& a, const QColor& b) {
    // Taking the largest difference means one channel far off is enough to tell two colours apart.
    // #2563EB against #E2E8F0 differs by 189, 133 and 5, so the distance is 189. Alpha is not
    // looked at.
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                     std::abs(a.blue() - b.blue())});
}

// The tolerance is inclusive and the whole image is scanned, so callers crop with copy() first
// when only part of a widget matters.
int pixels_near(const QImage& image, const QColor& wanted, int tolerance) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (distance(image.pixelColor(x, y), wanted) <= tolerance)
                ++count;
    return count;
}

// Per row of the area, the columns whose colour is far from the background.
QList<int> ink_per_row(const QImage& image, const QRect& area, const QColor& background) {
    // Rows without ink are left out, so an index in the result is not a y position: ink counts of
    // 0, 9, 7, 0, 3 come back as 9, 7, 3. An area that is all background gives an empty list.
    QList<int> widths;
    // QRect's bottom() and right() are the last pixels inside the area, hence <= in both loops.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        int ink = 0;
        for (int x = area.left(); x <= area.right(); ++x)
            if (distance(image.pixelColor(x, y), background) > 60)
                ++ink;
        if (ink > 0)
            widths << ink;
    }
    return widths;
}

// Shows the window at its smallest size, so every control has its real geometry.
void show_window(Harness& h) {
    h->resize(1100, 700);
    h->show();
    QVERIFY(QTest::qWaitForWindowExposed(h.window.get()));
}

} // namespace

// The tests that look at pixels each build their own Harness, bring a widget into a state, grab it
// into an image and compare chosen pixels or pixel counts with COLORS. Qt Test runs a slot ending
// in _data first and then calls the slot of the same name once per row. Many probes use widget
// coordinates directly as image coordinates, which match only at a device pixel ratio of 1.
class TestStyles : public QObject {
    Q_OBJECT

private slots:
    void scales();
    void sheet_has_every_rule_once();
    void disabled_start_button_is_grey();
    void output_folder_box_on_hover_and_focus();
    void running_rows_show_a_filled_bar_data();
    void running_rows_show_a_filled_bar();
    void combo_boxes_show_a_down_arrow_data();
    void combo_boxes_show_a_down_arrow();
    void checked_boxes_show_a_tick_data();
    void checked_boxes_show_a_tick();
    void disabled_check_boxes_look_disabled_data();
    void disabled_check_boxes_look_disabled();
    void disabled_menu_items_look_disabled();
    void current_tab_is_marked();
};

// The pixel tests compare with COLORS itself, so a changed palette that the drawing follows would
// still pass them. These literals are what pins the actual values.
void TestStyles::scales() {
    QCOMPARE(QString(COLORS.primary), QStringLiteral("#2563EB"));
    QCOMPARE(QString(COLORS.border), QStringLiteral("#E2E8F0"));
    QCOMPARE(QString(COLORS.text_disabled), QStringLiteral("#94A3B8"));
    QCOMPARE(SPACING.sm, 8);
    QCOMPARE(SPACING.md, 16);
    QCOMPARE(SPACING.lg, 24);
    QCOMPARE(FONT_SIZES.md, 14);
    QCOMPARE(FONT_SIZES.xl, 18);
}

void TestStyles::sheet_has_every_rule_once() {
    const QString sheet = get_stylesheet();
    // Braces balance and every rule has a selector: a typo here silently drops rules.
    QCOMPARE(sheet.count('{'), 81);
    // Adding or removing a rule changes the two brace counts and the selector count below
    // together.
    QCOMPARE(sheet.count('}'), 81);
    // Captures the text before each block that has no nested braces. [^{}] also matches line
    // breaks, so a selector list spread over lines is one entry, and trimmed() drops the white
    // space around it.
    const QRegularExpression rule(QStringLiteral(R"(([^{}]+)\{[^{}]*\})"));
    QStringList selectors;
    for (auto it = rule.globalMatch(sheet); it.hasNext();)
        selectors << it.next().captured(1).trimmed();
    QCOMPARE(selectors.size(), 81);
    QCOMPARE(selectors.first(), QStringLiteral("QWidget"));
    QCOMPARE(selectors.last(), QStringLiteral("#outputPathInput:focus"));
    // removeDuplicates() returns how many entries it removed, so 0 means no selector text occurs
    // twice. The texts are compared as written: the same selectors listed in another order would
    // count as different.
    QCOMPARE(selectors.removeDuplicates(), 0);
    // The Chinese texts need a CJK face where the Windows ones are missing.
    QVERIFY(sheet.contains(QStringLiteral("\"Noto Sans CJK SC\", sans-serif")));
}

void TestStyles::disabled_start_button_is_grey() {
    Harness h;
    h->resize(1100, 700);
    h->show();
    QVERIFY(QTest::qWaitForWindowExposed(h.window.get()));
    QPushButton* start = h->settings_panel->btn_start();

    const QImage enabled = start->grab().toImage();
    // An eighth of the way in and halfway down, the probe has to hit bare fill, away from the
    // border and the centred label.
    const QPoint inside(start->width() / 8, start->height() / 2);
    QVERIFY(distance(enabled.pixelColor(inside), color(COLORS.primary)) <= 2);

    start->setEnabled(false);
    const QImage disabled = start->grab().toImage();
    QVERIFY(distance(disabled.pixelColor(inside), color(COLORS.border)) <= 2);
    // Its text is drawn in the disabled text colour, and nothing is white any more.
    QVERIFY(pixels_near(disabled, color(COLORS.text_disabled), 12) > 10);
    QCOMPARE(pixels_near(disabled, color(COLORS.text_white), 8), 0);
    // Shows that the enabled label does have white pixels. Without this, the zero count for the
    // disabled image could pass because white was never there to find.
    QVERIFY(pixels_near(enabled, color(COLORS.text_white), 8) > 10);
}

void TestStyles::output_folder_box_on_hover_and_focus() {
    Harness h;
    h->resize(1100, 700);
    h->show();
    QVERIFY(QTest::qWaitForWindowExposed(h.window.get()));
    QLineEdit* box = h->settings_panel->control<QLineEdit>("output_dir");
    // One pixel in from the left edge lies on the border line. The second probe sits near the
    // bottom edge, below the line of text, so that it reads the fill and not a letter.
    const QPoint border(1, box->height() / 2);
    const QPoint inside(box->width() / 2, box->height() - 5);

    QImage plain = box->grab().toImage();
    QVERIFY(distance(plain.pixelColor(border), color(COLORS.border)) <= 2);
    QVERIFY(distance(plain.pixelColor(inside), color(COLORS.bg_main)) <= 1);

    // The style takes its hover state from this attribute, so setting it by hand shows the hover
    // look without moving a real pointer.
    box->setAttribute(Qt::WA_UnderMouse, true);
    QImage hovered = box->grab().toImage();
    QVERIFY(distance(hovered.pixelColor(border), color(COLORS.primary)) <= 2);
    QVERIFY(distance(hovered.pixelColor(inside), color(COLORS.bg_main)) <= 1);
    // Cleared before the focus check: both states give a primary border, and a leftover hover
    // would hide a missing focus rule.
    box->setAttribute(Qt::WA_UnderMouse, false);

    // A widget gets the keyboard focus only in the active window, so activation has to come before
    // setFocus().
    h->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
    box->setFocus();
    QTRY_VERIFY(box->hasFocus());
    QImage focused = box->grab().toImage();
    QVERIFY(distance(focused.pixelColor(border), color(COLORS.primary)) <= 2);
    // Focus differs from hover in the fill: hover keeps bg_main, while focus must turn it exactly
    // white.
    QVERIFY(distance(focused.pixelColor(inside), QColor(Qt::white)) <= 0);
}

// The two flags belong to probes at 20% and 90% of the cell's width. A bar at 5% reaches neither,
// 50% covers only the left one, and 99% covers both.
void TestStyles::running_rows_show_a_filled_bar_data() {
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("left_filled");
    QTest::addColumn<bool>("right_filled");
    QTest::newRow("starting") << "5%" << false << false;
    QTest::newRow("half way") << "50%" << true << false;
    QTest::newRow("nearly done") << "99%" << true << true;
    QTest::newRow("waiting shows no bar") << "待转换" << false << false;
    QTest::newRow("done shows no bar") << "完成" << false << false;
}

void TestStyles::running_rows_show_a_filled_bar() {
    QFETCH(QString, status);
    QFETCH(bool, left_filled);
    QFETCH(bool, right_filled);
    Harness h;
    QTemporaryDir dir;
    QVERIFY(write_file(dir.filePath("a.mp4")));
    h.add({dir.filePath("a.mp4")});
    h->resize(1100, 700);
    h->show();
    QVERIFY(QTest::qWaitForWindowExposed(h.window.get()));
    // The status text alone has to bring up the bar; no batch is started here.
    h.set_status(0, status);

    // visualRect() answers in viewport coordinates, so the grab is made from the viewport and not
    // from the table, whose headers would shift it.
    const QRect cell = h->file_table->visualRect(h->file_table->model()->index(0, 3));
    const QImage image = h->file_table->viewport()->grab(cell).toImage();
    // Probe above the centred text, in the bar's upper part.
    const int y = image.height() / 2 - 5;
    const QColor left = image.pixelColor(image.width() / 5, y);
    const QColor right = image.pixelColor(image.width() * 9 / 10, y);
    // Either of the theme's two blues counts as filled, with a wide tolerance, so the test does
    // not fix the exact shade at a probe.
    auto is_blue = [](const QColor& c) {
        return distance(c, color(COLORS.primary)) <= 30 ||
               distance(c, color(COLORS.primary_light)) <= 30;
    };
    QCOMPARE(is_blue(left), left_filled);
    QCOMPARE(is_blue(right), right_filled);
    // A negative percentage stands for a status without a bar. For 5% and 50% the right probe must
    // then show the bar's empty track, which tells an unfilled bar from a missing one. The waiting
    // and done rows have no track to check.
    const bool has_bar = StatusDelegate::percent_of(status) >= 0;
    if (has_bar && !right_filled)
        QVERIFY(distance(right, color(COLORS.border)) <= 2);
    // The text stays the cell's own, as the statistics count it.
    QCOMPARE(h.status(0), status);
}

void TestStyles::combo_boxes_show_a_down_arrow_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("video codec") << "cmb_video_codec";
    QTest::newRow("format, larger font") << "cmb_format";
    QTest::newRow("editable speed") << "cmb_speed";
}

void TestStyles::combo_boxes_show_a_down_arrow() {
    QFETCH(QString, name);
    Harness h;
    show_window(h);
    auto* combo = h->findChild<QComboBox*>(name);
    QVERIFY(combo);
    // The combo box may sit on a tab that is not current. Its tab is brought up and pending events
    // are handled first, so that the layout is settled before anything is measured or grabbed.
    show_tab_of(h->settings_panel, combo);
    QCoreApplication::processEvents();
    // initFrom() fills in only what all widgets share, such as state, rectangle and font. Whether
    // the box is editable must be added by hand, as the style may place the arrow differently for
    // it.
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    const QRect arrow_area = combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                            QStyle::SC_ComboBoxArrow, combo);
    QVERIFY(!arrow_area.isEmpty());
    const QImage image = combo->grab().toImage();
    const QList<int> rows = ink_per_row(image, arrow_area, color(COLORS.bg_card));
    // A triangle pointing down: wide at the top, narrowing row by row.
    QVERIFY2(rows.size() >= 4, qPrintable(QString::number(rows.size())));
    QVERIFY2(rows.first() >= 8, qPrintable(QString::number(rows.first())));
    for (int row = 1; row < rows.size(); ++row)
        QVERIFY(rows[row] <= rows[row - 1]);
    // With the checks above, row widths of 9, 7, 5, 3, 1 pass: the first is at least 8, none
    // grows, and the last is below 9 / 2 = 4. A plain rectangle would pass the others but fail
    // here.
    QVERIFY(rows.last() < rows.first() / 2);
    // Drawn in the theme's secondary text colour.
    QVERIFY(pixels_near(image.copy(arrow_area), color(COLORS.text_secondary), 8) >= 10);
}

void TestStyles::checked_boxes_show_a_tick_data() {
    QTest::addColumn<bool>("checked");
    QTest::newRow("checked: white tick on the primary fill") << true;
    QTest::newRow("unchecked: empty box") << false;
}

void TestStyles::checked_boxes_show_a_tick() {
    QFETCH(bool, checked);
    Harness h;
    show_window(h);
    QCheckBox* box = h->settings_panel->control<QCheckBox>("reverse");
    show_tab_of(h->settings_panel, box);
    QCoreApplication::processEvents();
    box->setChecked(checked);
    QStyleOptionButton option;
    option.initFrom(box);
    // The style is asked where the indicator is, so the probes follow the style sheet's size and
    // position for it.
    const QRect indicator =
        box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    QVERIFY(indicator.width() >= 16);
    // Inside the border and the rounded corners: only the fill and what is drawn on it.
    const QRect inside = indicator.adjusted(4, 4, -4, -4);
    // Trimmed by 4 pixels on each side, an indicator 16 pixels wide leaves 8 columns to examine.
    const QImage image = box->grab().toImage();
    const QColor fill = color(checked ? COLORS.primary : COLORS.bg_card);
    const QList<int> rows = ink_per_row(image, inside, fill);
    // An unchecked box must have nothing standing out from the card colour inside it, so an empty
    // list is the whole expectation.
    if (!checked) {
        QVERIFY(rows.isEmpty());
        return;
    }
    // The tick does not reach this corner, so it shows the plain fill. This proves that the ink
    // counted below stands on the primary colour.
    QVERIFY(distance(image.pixelColor(inside.topLeft()), fill) <= 2);
    // A tick spans several rows, and is drawn in white.
    QVERIFY2(rows.size() >= 5, qPrintable(QString::number(rows.size())));
    QVERIFY(pixels_near(image.copy(inside), color(COLORS.text_white), 8) >= 6);
}

void TestStyles::disabled_check_boxes_look_disabled_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("checked");
    QTest::newRow("保留所有音轨和字幕") << "all_tracks" << false;
    // Ticked, it is a changed setting, marked in the primary colour while it can act.
    QTest::newRow("a ticked one") << "reverse" << true;
}

// A box that cannot be changed now must not look like one that can: its text and its
// indicator are greyed.
void TestStyles::disabled_check_boxes_look_disabled() {
    QFETCH(QString, key);
    QFETCH(bool, checked);
    Harness h;
    show_window(h);
    QCheckBox* box = h->settings_panel->control<QCheckBox>(key);
    show_tab_of(h->settings_panel, box);
    QCoreApplication::processEvents();
    QVERIFY(box->isVisible());
    // The state decides the expected colours below: a ticked box has its text in the primary
    // colour while enabled, an unticked one in the normal text colour.
    box->setChecked(checked);
    QStyleOptionButton option;
    option.initFrom(box);
    const QRect indicator =
        box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    // Leaves the indicator out, because a ticked one is itself filled with the primary colour and
    // would be counted as text. With the indicator's right() at 15 and a box 200 wide, the area
    // starts at x = 19 and is 181 wide, ending at the box's edge.
    const QRect text_area(indicator.right() + 4, 0, box->width() - indicator.right() - 4,
                          box->height());
    const QPoint fill = indicator.topLeft() + QPoint(4, 4);

    // Set explicitly, so that the first picture shows the enabled look whatever state the panel
    // gave the box.
    box->setEnabled(true);
    const QImage enabled = box->grab().toImage();
    const QColor text = color(checked ? COLORS.primary : COLORS.text_primary);
    QVERIFY(pixels_near(enabled.copy(text_area), text, 12) > 10);
    QVERIFY(distance(enabled.pixelColor(fill), color(checked ? COLORS.primary : COLORS.bg_card)) <=
            2);

    box->setEnabled(false);
    const QImage disabled = box->grab().toImage();
    // Both counts are needed: no pixel may keep the enabled colour, and enough must have the
    // disabled one. A label that vanished would pass the first check alone.
    QCOMPARE(pixels_near(disabled.copy(text_area), text, 12), 0);
    QVERIFY(pixels_near(disabled.copy(text_area), color(COLORS.text_disabled), 12) > 10);
    // The greyed indicator still tells the two states apart, with a darker fill when ticked.
    QVERIFY(distance(disabled.pixelColor(fill),
                     color(checked ? COLORS.border_hover : COLORS.bg_hover)) <= 2);
}

// The row menu's items that cannot act on the row (取消此文件 before a batch) are greyed.
void TestStyles::disabled_menu_items_look_disabled() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString clip = dir.filePath(QStringLiteral("clip.mp4"));
    QVERIFY(write_file(clip));
    Harness h;
    show_window(h);
    h.add({clip});
    const std::unique_ptr<QMenu> menu = h->row_actions->menu_for({0});
    // The items are found by their text. If a label is not in the menu its pointer stays null, and
    // the check after the loop ends the test before it is used.
    QAction* cancel = nullptr;
    QAction* open = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->text() == RowActions::CANCEL)
            cancel = action;
        if (action->text() == RowActions::OPEN_FILE)
            open = action;
    }
    QVERIFY(cancel && open);
    QVERIFY(!cancel->isEnabled());
    QVERIFY(open->isEnabled());
    // The menu is never popped up, so styling and sizing are done by hand. Both must come before
    // the grab and before actionGeometry() is asked for the items' places.
    menu->ensurePolished();
    menu->resize(menu->sizeHint());
    const QImage image = menu->grab().toImage();
    const QImage greyed = image.copy(menu->actionGeometry(cancel));
    const QImage usable = image.copy(menu->actionGeometry(open));
    // The usable item is the control: it proves that the normal text colour is found in this
    // picture, so its absence from the greyed item means something.
    QVERIFY(pixels_near(usable, color(COLORS.text_primary), 12) > 10);
    QCOMPARE(pixels_near(greyed, color(COLORS.text_primary), 12), 0);
    QVERIFY(pixels_near(greyed, color(COLORS.text_disabled), 12) > 10);
}

// The current tab is drawn on the pane's white with the primary colour along its top; the
// others on the hover grey, in the secondary text colour, without it.
void TestStyles::current_tab_is_marked() {
    Harness h;
    show_window(h);
    QTabBar* bar = h->settings_panel->tabs()->tabBar();
    // Grabs one tab and returns the number of primary-coloured pixels in it, with the colour an
    // eighth of the way across at mid height, where the tab's fill shows beside the title.
    const auto look = [&](int tab) {
        const QImage image = bar->grab(bar->tabRect(tab)).toImage();
        return std::pair{pixels_near(image, color(COLORS.primary), 12),
                         image.pixelColor(image.width() / 8, image.height() / 2)};
    };
    // Two choices, so that these tabs are each seen both as current and as not current. The order
    // matters: the focus check after the loop relies on tab 2 being left current.
    for (int current : {0, 2}) {
        bar->setCurrentIndex(current);
        QCoreApplication::processEvents();
        for (int tab = 0; tab < bar->count(); ++tab) {
            if (!bar->isTabVisible(tab))
                continue;
            // A line one pixel high across the tab already gives as many primary pixels as the tab
            // is wide, so a tab 80 wide needs at least 80. The other tabs may have none at all.
            const auto [marked, fill] = look(tab);
            const QString where = QStringLiteral("tab %1 of %2").arg(tab).arg(current);
            if (tab == current) {
                // The top line at least, and the title in the primary colour.
                QVERIFY2(marked >= bar->tabRect(tab).width(), qPrintable(where));
                QVERIFY2(distance(fill, color(COLORS.bg_card)) <= 2, qPrintable(where));
            } else {
                QVERIFY2(marked == 0, qPrintable(where));
                QVERIFY2(distance(fill, color(COLORS.bg_hover)) <= 2, qPrintable(where));
            }
        }
    }
    // With the keyboard's focus, the current tab shows it.
    h->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
    bar->setFocus();
    QTRY_VERIFY(bar->hasFocus());
    // look() runs again on each try, so every attempt grabs a fresh picture until the focus colour
    // has been painted.
    QTRY_VERIFY(distance(look(2).second, color(COLORS.bg_active)) <= 2);
}

// Widgets need a QApplication, which this macro creates before the tests run.
QTEST_MAIN(TestStyles)
#include "tst_ui_styles.moc"
