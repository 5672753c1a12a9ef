/*
 * Builds a context menu for the file table's selected rows and turns the chosen entry into a
 * signal that carries row numbers; the work itself is left to whoever is connected. A right click
 * reaches show_menu, which settles the selection, has menu_for build a new menu for it and runs
 * that menu until it closes. Entries are enabled from the rows and the batch's state at the moment
 * of building, so an open menu does not follow later changes.
 */
#include "ui/row_actions.h"

#include "ui/batch_controller.h"
#include "ui/file_table.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QMenu>
#include <algorithm>

RowActions::RowActions(FileTable* table, const BatchController* batch, QObject* parent)
    : QObject(parent), table_(table), batch_(batch) {
    setObjectName(QStringLiteral("row_actions"));
    // Qt emits this signal only under the Qt::CustomContextMenu policy, so the table must have
    // that policy for the menu to appear.
    connect(table_, &QWidget::customContextMenuRequested, this, &RowActions::show_menu);
}

QList<int> RowActions::selected_rows() const {
    QList<int> rows;
    for (const QModelIndex& index : table_->selectionModel()->selectedRows())
        rows << index.row();
    // The selection model promises no row order: rows picked as 5, 2, 3 must come out as 2, 3, 5.
    std::sort(rows.begin(), rows.end());
    return rows;
}

namespace {

// For lupdate: the menu's items, shown translated.
[[maybe_unused]] const char* const ITEMS[] = {QT_TRANSLATE_NOOP("RowActions", "打开文件"),
                                              QT_TRANSLATE_NOOP("RowActions", "打开所在文件夹"),
                                              QT_TRANSLATE_NOOP("RowActions", "重新转换"),
                                              QT_TRANSLATE_NOOP("RowActions", "全部重新转换"),
                                              QT_TRANSLATE_NOOP("RowActions", "取消此文件"),
                                              QT_TRANSLATE_NOOP("RowActions", "复制 FFmpeg 命令"),
                                              QT_TRANSLATE_NOOP("RowActions", "设置剪辑范围…"),
                                              QT_TRANSLATE_NOOP("RowActions", "设置裁剪区域…"),
                                              QT_TRANSLATE_NOOP("RowActions", "从列表移除")};

QString shown_item(const QString& item) {
    // The source text itself is the lookup key, so a label constant must match its entry in ITEMS
    // exactly; a text without a translation comes back unchanged.
    return RowActions::tr(item.toUtf8().constData());
}

} // namespace

std::unique_ptr<QMenu> RowActions::menu_for(const QList<int>& rows) {
    auto menu = std::make_unique<QMenu>(table_);
    menu->setObjectName(QStringLiteral("row_menu"));
    menu->setAccessibleName(tr("文件操作"));
    const bool one = rows.size() == 1;
    // value(0) gives 0 for an empty list instead of failing; the entries that send first are
    // enabled for exactly one row, so that 0 is not sent by a click.
    const int first = rows.value(0);
    const bool any_pending = std::any_of(rows.cbegin(), rows.cend(),
                                         [this](int row) { return batch_->row_is_pending(row); });

    QAction* open_file_action = menu->addAction(shown_item(OPEN_FILE));
    open_file_action->setEnabled(one);
    connect(open_file_action, &QAction::triggered, this, [this, first] { emit open_file(first); });
    QAction* open_folder_action = menu->addAction(shown_item(OPEN_FOLDER));
    open_folder_action->setEnabled(one);
    connect(open_folder_action, &QAction::triggered, this,
            [this, first] { emit open_folder(first); });
    menu->addSeparator();
    // A second batch would share the engine with the running one: converting again waits.
    QAction* reconvert_action = menu->addAction(shown_item(RECONVERT));
    reconvert_action->setEnabled(!rows.isEmpty() && !batch_->is_running());
    // The list is captured by value, because show_menu passes a temporary that is gone before the
    // menu runs.
    connect(reconvert_action, &QAction::triggered, this, [this, rows] { emit reconvert(rows); });
    // After a change of settings, every row at once, whatever its state.
    QAction* reconvert_all_action = menu->addAction(shown_item(RECONVERT_ALL));
    reconvert_all_action->setEnabled(table_->model()->rowCount() > 0 && !batch_->is_running());
    connect(reconvert_all_action, &QAction::triggered, this, &RowActions::reconvert_all);
    QAction* cancel_action = menu->addAction(shown_item(CANCEL));
    // One pending row is enough: with rows 2, 3 and 5 selected and only 5 pending, the entry is
    // enabled and the signal still carries all three.
    cancel_action->setEnabled(any_pending);
    connect(cancel_action, &QAction::triggered, this, [this, rows] { emit cancel(rows); });
    // The command the file would get now, as the command line's dry run prints it.
    QAction* copy_action = menu->addAction(shown_item(COPY_COMMAND));
    copy_action->setEnabled(one && batch_->engine() != nullptr);
    connect(copy_action, &QAction::triggered, this, [this, first] { emit copy_command(first); });
    // A file in the running batch keeps the range it started with.
    QAction* range_action = menu->addAction(shown_item(SET_RANGE));
    range_action->setEnabled(one && !any_pending);
    connect(range_action, &QAction::triggered, this, [this, first] { emit set_range(first); });
    QAction* crop_action = menu->addAction(shown_item(SET_CROP));
    crop_action->setEnabled(one && !any_pending);
    connect(crop_action, &QAction::triggered, this, [this, first] { emit set_crop(first); });
    menu->addSeparator();
    QAction* remove_action = menu->addAction(shown_item(REMOVE));
    remove_action->setEnabled(!rows.isEmpty());
    connect(remove_action, &QAction::triggered, this, [this, rows] { emit remove(rows); });
    return menu;
}

void RowActions::show_menu(const QPoint& position) {
    const int row = table_->rowAt(position.y());
    // rowAt gives -1 below the last row, where no menu opens.
    if (row < 0)
        return;
    // The row under the pointer joins the selection if it was not in it, as file managers do.
    if (!table_->selectionModel()->isRowSelected(row, QModelIndex()))
        table_->selectRow(row);
    const std::unique_ptr<QMenu> menu = menu_for(selected_rows());
    // The position is in viewport coordinates, which rowAt takes as they are, while exec needs
    // screen ones.
    menu->exec(table_->viewport()->mapToGlobal(position));
}
