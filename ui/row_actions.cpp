#include "ui/row_actions.h"

#include "ui/file_table.h"
#include "ui/main_window.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QMenu>
#include <algorithm>

RowActions::RowActions(MainWindow* window, FileTable* table)
    : QObject(window), window_(window), table_(table) {
    setObjectName(QStringLiteral("row_actions"));
    connect(table_, &QWidget::customContextMenuRequested, this, &RowActions::show_menu);
}

QList<int> RowActions::selected_rows() const {
    QList<int> rows;
    for (const QModelIndex& index : table_->selectionModel()->selectedRows())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

std::unique_ptr<QMenu> RowActions::menu_for(const QList<int>& rows) const {
    auto menu = std::make_unique<QMenu>(table_);
    const bool one = rows.size() == 1;
    const bool any_pending = std::any_of(rows.cbegin(), rows.cend(),
                                         [this](int row) { return window_->row_is_pending(row); });

    QAction* open_file = menu->addAction(OPEN_FILE);
    open_file->setEnabled(one);
    connect(open_file, &QAction::triggered, window_, [w = window_, rows] { w->open_row_file(rows.value(0)); });
    QAction* open_folder = menu->addAction(OPEN_FOLDER);
    open_folder->setEnabled(one);
    connect(open_folder, &QAction::triggered, window_,
            [w = window_, rows] { w->open_row_folder(rows.value(0)); });
    menu->addSeparator();
    // A second batch would share the engine with the running one: converting again waits.
    QAction* reconvert = menu->addAction(RECONVERT);
    reconvert->setEnabled(one && !window_->is_converting);
    connect(reconvert, &QAction::triggered, window_,
            [w = window_, rows] { w->reconvert_row(rows.value(0)); });
    QAction* cancel = menu->addAction(CANCEL);
    cancel->setEnabled(any_pending);
    connect(cancel, &QAction::triggered, window_, [w = window_, rows] { w->cancel_rows(rows); });
    menu->addSeparator();
    QAction* remove = menu->addAction(REMOVE);
    remove->setEnabled(!rows.isEmpty());
    connect(remove, &QAction::triggered, window_, [w = window_, rows] { w->remove_rows(rows); });
    return menu;
}

void RowActions::show_menu(const QPoint& position) {
    const int row = table_->rowAt(position.y());
    if (row < 0)
        return;
    // The row under the pointer joins the selection if it was not in it, as file managers do.
    if (!table_->selectionModel()->isRowSelected(row, QModelIndex()))
        table_->selectRow(row);
    const std::unique_ptr<QMenu> menu = menu_for(selected_rows());
    menu->exec(table_->viewport()->mapToGlobal(position));
}
