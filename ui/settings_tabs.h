#pragma once

#include "core/choices/setting_registry.h"
#include "core/task/route_kind.h"

#include <QList>
#include <QTabWidget>
#include <utility>
#include <vector>

class QBoxLayout;
class QVBoxLayout;

// The settings by topic, a tab each. The tabs are a table of {name, title, the groups of the
// setting registry it shows}: a setting's line goes on the tab of its row's group, a tab is
// made with its first line (so a tab with no rows is never made), and a tab none of whose
// groups the mode shows is left out of the bar, as its settings could change nothing.
//
// A tab's lines stand in one column, or in two whose left one holds the first half, which
// keeps the registry's order for reading and for the Tab key.
class SettingsTabs : public QTabWidget {
    Q_OBJECT
public:
    struct Tab {
        const char* name;             // the page's objectName, which the settings file keeps
        const char* title;            // "SettingsTabs" context
        QList<setting::Group> groups; // in the order their lines stand
    };
    // Every tab, in the bar's order.
    static const QList<Tab>& table();

    explicit SettingsTabs(QWidget* parent = nullptr);

    // A setting's line (its label and control, or its check box) on the tab of group, after
    // the lines already there; makes the tab in the table's order.
    void add_line(setting::Group group, QWidget* line);
    // Shows the lines of the groups the route uses and the tabs that hold any. Another route,
    // or a current tab left out, makes the first tab shown current.
    void follow_route(Route route);
    // The first tab the bar shows: the mode's own settings.
    void show_first();
    void arrange(bool two_columns);
    bool two_columns() const { return two_columns_; }

    // Whether the group's settings are on a tab in the bar (the route uses them).
    bool shows(setting::Group group) const;
    // The tab holding group's lines, -1 when none.
    int tab_of(setting::Group group) const;

    // The widest narrowest / preferred width of a line, over every tab.
    int widest_line(bool preferred) const;
    // The width a page adds around one column of lines (the pane's frame and margins), and
    // between two.
    int around_lines() const;
    int between_columns() const;

private:
    struct Page {
        int table_index = 0;
        QWidget* page = nullptr;
        QBoxLayout* columns[2] = {nullptr, nullptr};
        QList<std::pair<setting::Group, QWidget*>> lines;
    };
    Page* page_for(setting::Group group);
    const Page* page_holding(setting::Group group) const;
    void place_lines(Page& page);

    std::vector<Page> pages_; // in the table's order
    Route route_ = Route::Video;
    bool two_columns_ = false;
};
