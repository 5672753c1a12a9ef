#include "ui/file_table.h"

#include "ui/file_list_model.h"
#include "ui/status_delegate.h"

#include <QDragEnterEvent>
#include <QHeaderView>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

FileTable::FileTable(FileListModel* model, QWidget* parent) : QTableView(parent) {
    setObjectName(QStringLiteral("file_table"));
    setAccessibleName(tr("文件列表"));
    setModel(model);
    QHeaderView* header = horizontalHeader();
    // The name takes what the others leave, so the table fills its width at any size
    // without a horizontal scroll bar; the others keep a width that fits their texts.
    header->setSectionResizeMode(FileListModel::NAME, QHeaderView::Stretch);
    const int widths[] = {0, 60, 80, 150, 140};
    for (int column = FileListModel::FORMAT; column <= FileListModel::OUTPUT; ++column) {
        header->setSectionResizeMode(column, QHeaderView::Interactive);
        setColumnWidth(column, widths[column]);
    }
    header->setMinimumSectionSize(50);
    header->setStretchLastSection(false);
    setTextElideMode(Qt::ElideMiddle);
    setWordWrap(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(true);
    verticalHeader()->setVisible(false);
    verticalHeader()->setDefaultSectionSize(25);
    setItemDelegateForColumn(FileListModel::STATUS, new StatusDelegate(this));
    setContextMenuPolicy(Qt::CustomContextMenu);

    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
}

QStringList FileTable::local_paths(const QMimeData* data) {
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls()) {
        const QString path = url.toLocalFile();
        if (!path.isEmpty())
            paths << path;
    }
    return paths;
}

void FileTable::dragEnterEvent(QDragEnterEvent* event) {
    if (local_paths(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void FileTable::dragMoveEvent(QDragMoveEvent* event) {
    // The whole table is one target: rows are not drop positions.
    if (local_paths(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void FileTable::dropEvent(QDropEvent* event) {
    const QStringList paths = local_paths(event->mimeData());
    if (paths.isEmpty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    emit paths_dropped(paths);
}
