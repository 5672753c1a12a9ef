#include "ui/file_table.h"

#include "ui/status_delegate.h"
#include "ui/styles.h"

#include <QBrush>
#include <QColor>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

FileTable::FileTable(QWidget* parent) : QTableWidget(parent) {
    setObjectName(QStringLiteral("file_table"));
    setAccessibleName(QStringLiteral("文件列表"));
    setColumnCount(5);
    setHorizontalHeaderLabels({QStringLiteral("文件名"), QStringLiteral("格式"),
                               QStringLiteral("大小"), QStringLiteral("状态"),
                               QStringLiteral("输出")});
    QHeaderView* header = horizontalHeader();
    // The name takes what the others leave, so the table fills its width at any size
    // without a horizontal scroll bar; the others keep a width that fits their texts.
    header->setSectionResizeMode(NAME, QHeaderView::Stretch);
    const int widths[] = {0, 60, 90, 170, 170};
    for (int column = FORMAT; column <= OUTPUT; ++column) {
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
    setItemDelegateForColumn(STATUS, new StatusDelegate(this));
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

void FileTable::show_outcome(int row, Outcome outcome, const QString& detail) {
    const QBrush colour = outcome == Outcome::Done     ? QBrush(QColor(QLatin1String(COLORS.success)))
                          : outcome == Outcome::Failed ? QBrush(QColor(QLatin1String(COLORS.error)))
                                                       : QBrush();
    for (int column = 0; column < columnCount(); ++column) {
        QTableWidgetItem* cell = item(row, column);
        if (!cell)
            continue;
        cell->setForeground(colour);
        // The name keeps its full path first; the output cell keeps the output path.
        QString tip = column == NAME ? cell->data(PATH_ROLE).toString() : QString();
        if (column == OUTPUT && outcome == Outcome::Done)
            tip = detail;
        else if (outcome == Outcome::Failed)
            tip = tip.isEmpty() ? QStringLiteral("失败原因: ") + detail
                                : tip + QStringLiteral("\n失败原因: ") + detail;
        else if (outcome == Outcome::Done && tip.isEmpty())
            tip = QStringLiteral("输出: ") + detail;
        cell->setToolTip(tip);
    }
}
