/*
 * Spreads the settings lines over tabs by their group and shows those the current route uses.
 * add_line gets a page from page_for, which makes it on first use, and place_lines lays out its
 * lines by route_ and two_columns_. follow_route and arrange change those two and lay every page
 * out again. Only follow_route hides tabs, so it has to run after the lines are added. pages_
 * stays in the order of table(), and a page's place there is also its tab index.
 */
#include "ui/settings_tabs.h"

#include "ui/styles.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QStyle>
#include <QTabBar>
#include <QVBoxLayout>
#include <algorithm>

// The page names are what SettingsStore saves for the current tab, so a renamed page no longer
// matches a saved value. Titles are only marked here and get translated when page_for inserts the
// tab.
const QList<SettingsTabs::Tab>& SettingsTabs::table() {
    // A new group's tab is one line here, where it is to stand in the bar.
    static const QList<Tab> tabs{
        {"tab_video", QT_TRANSLATE_NOOP("SettingsTabs", "视频"), {setting::Group::Video}},
        {"tab_gif", QT_TRANSLATE_NOOP("SettingsTabs", "GIF"), {setting::Group::Gif}},
        {"tab_audio", QT_TRANSLATE_NOOP("SettingsTabs", "音频"), {setting::Group::Audio}},
        {"tab_picture", QT_TRANSLATE_NOOP("SettingsTabs", "画面"), {setting::Group::Picture}},
        {"tab_subtitles", QT_TRANSLATE_NOOP("SettingsTabs", "字幕"), {setting::Group::Subtitles}},
        {"tab_advanced", QT_TRANSLATE_NOOP("SettingsTabs", "高级"), {setting::Group::Advanced}},
    };
    return tabs;
}

SettingsTabs::SettingsTabs(QWidget* parent) : QTabWidget(parent) {
    setObjectName(QStringLiteral("settings_tabs"));
    setDocumentMode(false);
    setUsesScrollButtons(false);
    tabBar()->setExpanding(false);
    tabBar()->setDrawBase(false);
}

SettingsTabs::Page* SettingsTabs::page_for(setting::Group group) {
    const QList<Tab>& tabs = table();
    int table_index = -1;
    for (int i = 0; i < tabs.size() && table_index < 0; ++i)
        if (tabs.at(i).groups.contains(group))
            table_index = i;
    if (table_index < 0)
        return nullptr;
    // The first page at or after this table row. With Video (row 0) and Audio (row 2) made, Gif
    // (row 1) stops at Audio and goes in at index 1, in pages_ and in the tab bar alike.
    auto place = std::find_if(pages_.begin(), pages_.end(),
                              [&](const Page& page) { return page.table_index >= table_index; });
    if (place != pages_.end() && place->table_index == table_index)
        return &*place;

    Page made;
    made.table_index = table_index;
    made.page = new QWidget(this);
    made.page->setObjectName(QLatin1String(tabs.at(table_index).name));
    auto* row = new QHBoxLayout(made.page);
    row->setContentsMargins(SPACING.sm, SPACING.xs, SPACING.sm, SPACING.xs);
    row->setSpacing(SPACING.md);
    for (QBoxLayout*& column : made.columns) {
        column = new QVBoxLayout;
        column->setSpacing(SPACING.sm);
        // The stretch stays last in its column: place_lines inserts in front of it, which keeps
        // the lines at the top.
        column->addStretch(1);
        row->addLayout(column, 1);
    }
    const int index = static_cast<int>(place - pages_.begin());
    insertTab(index, made.page,
              QCoreApplication::translate("SettingsTabs", tabs.at(table_index).title));
    return &*pages_.insert(place, made);
}

const SettingsTabs::Page* SettingsTabs::page_holding(setting::Group group) const {
    for (const Page& page : pages_)
        if (table().at(page.table_index).groups.contains(group))
            return &page;
    return nullptr;
}

void SettingsTabs::add_line(setting::Group group, QWidget* line) {
    Page* page = page_for(group);
    if (!page) {
        line->hide(); // a group without a tab: its line stays unshown rather than anywhere
        return;
    }
    // Lines stand in the order of the tab's groups, each group's in the registry's order.
    const QList<setting::Group>& order = table().at(page->table_index).groups;
    // Stops at the first line of a later group, so a new line goes behind those of its own group,
    // in the order of the add_line calls.
    auto place = std::find_if(page->lines.begin(), page->lines.end(), [&](const auto& other) {
        return order.indexOf(other.first) > order.indexOf(group);
    });
    // Qt hides a widget that gets a new parent; place_lines sets its visibility again.
    line->setParent(page->page);
    page->lines.insert(place, {group, line});
    place_lines(*page);
}

void SettingsTabs::place_lines(Page& page) {
    // Every line leaves both columns first, so only the stretch remains and the counts in at can
    // start from 0.
    for (const auto& [group, line] : std::as_const(page.lines)) {
        for (QBoxLayout* column : page.columns)
            column->removeWidget(line);
        line->setVisible(setting::shown_on(group, route_));
    }
    QList<QWidget*> shown;
    for (const auto& [group, line] : std::as_const(page.lines))
        if (setting::shown_on(group, route_))
            shown << line;
    // Two columns: the first half on the left, so the order reads down, then across.
    const int left = two_columns_ ? static_cast<int>((shown.size() + 1) / 2) : shown.size();
    int at[2] = {0, 0};
    for (int i = 0; i < shown.size(); ++i) {
        const int column = i < left ? 0 : 1;
        page.columns[column]->insertWidget(at[column]++, shown.at(i));
    }
    // The hidden lines keep a place at the end, out of sight.
    for (const auto& [group, line] : std::as_const(page.lines))
        if (!setting::shown_on(group, route_))
            page.columns[0]->insertWidget(at[0]++, line);
}

void SettingsTabs::follow_route(Route route) {
    const bool moved = route != route_;
    route_ = route;
    for (Page& page : pages_) {
        place_lines(page);
        const bool any = std::any_of(page.lines.begin(), page.lines.end(), [&](const auto& line) {
            return setting::shown_on(line.first, route);
        });
        // Disabled too: the bar's arrow keys skip a disabled tab, not always a hidden one.
        setTabEnabled(indexOf(page.page), any);
        setTabVisible(indexOf(page.page), any);
    }
    // Another mode opens on its own settings (the GIF's size, rate and loop for a GIF).
    if (moved || !isTabVisible(currentIndex()))
        show_first();
}

void SettingsTabs::show_first() {
    for (int i = 0; i < count(); ++i) {
        if (isTabVisible(i)) {
            setCurrentIndex(i);
            return;
        }
    }
}

void SettingsTabs::arrange(bool two_columns) {
    if (two_columns == two_columns_)
        return;
    two_columns_ = two_columns;
    for (Page& page : pages_)
        place_lines(page);
}

// The group is checked besides its tab, since a tab can be visible for the sake of another of its
// groups.
bool SettingsTabs::shows(setting::Group group) const {
    const int index = tab_of(group);
    return index >= 0 && isTabVisible(index) && setting::shown_on(group, route_);
}

// Gives -1 until a line of the group has been added, as page_holding makes no page.
int SettingsTabs::tab_of(setting::Group group) const {
    const Page* page = page_holding(group);
    return page ? indexOf(page->page) : -1;
}

// Hidden lines count too, so the result does not hang on which lines the route shows.
int SettingsTabs::widest_line(bool preferred) const {
    int width = 0;
    for (const Page& page : pages_)
        for (const auto& [group, line] : page.lines)
            width = std::max(width, preferred ? line->sizeHint().width()
                                              : line->minimumSizeHint().width());
    return width;
}

int SettingsTabs::around_lines() const {
    // The pane's frame as the style draws it, and the page's margins.
    int frame = 0;
    for (const Page& page : pages_) {
        const QMargins margins = page.page->layout()->contentsMargins();
        frame = std::max(frame, margins.left() + margins.right());
    }
    // With margins of 8 on each side and a frame width of 1, this gives 16 + 2 + 2 = 20.
    return frame + 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this) + 2;
}

int SettingsTabs::between_columns() const {
    return pages_.empty() ? 0 : pages_.front().page->layout()->spacing();
}
