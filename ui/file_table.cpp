#include "ui/file_table.h"

#include "core/task/stage_text.h"
#include "ui/file_list_model.h"
#include "ui/status_delegate.h"
#include "ui/time_estimate.h"

#include <QDragEnterEvent>
#include <QHeaderView>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QResizeEvent>
#include <QUrl>

#include <algorithm>

FileTable::FileTable(FileListModel* model, QWidget* parent) : QTableView(parent) {
    setObjectName(QStringLiteral("file_table"));
    setAccessibleName(tr("文件列表"));
    setModel(model);
    QHeaderView* header = horizontalHeader();
    // The name takes what the others leave, so the table fills its width at any size
    // without a horizontal scroll bar; the others are fitted to their texts once the style
    // sheet has set the font (fit_columns).
    header->setSectionResizeMode(FileListModel::NAME, QHeaderView::Stretch);
    for (int column = FileListModel::FORMAT; column <= FileListModel::OUTPUT; ++column)
        header->setSectionResizeMode(column, QHeaderView::Interactive);
    header->setMinimumSectionSize(40);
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

QStringList FileTable::status_samples() {
    // A running row: the stage, the percentage and the time left (delegate and model join
    // them so); minutes left, the usual case; longer texts shorten from the front.
    const QString running = QStringLiteral(" 100%  ") + TimeEstimate::format_remaining(59 * 60 * 1000);
    QStringList samples;
    for (const TaskStage& stage : {TaskStage{TaskStage::Kind::Pass, 100, 2, 2},
                                   TaskStage{TaskStage::Kind::Reversing, 100, 10, 10},
                                   TaskStage{TaskStage::Kind::Joining, 100, 0, 0},
                                   TaskStage{TaskStage::Kind::Measuring, 100, 0, 0}})
        samples << stage_text(stage) + running;
    samples << FileListModel::preparing_text();
    for (const FileListModel::Status status :
         {FileListModel::Status::Waiting, FileListModel::Status::Done,
          FileListModel::Status::Failed, FileListModel::Status::Cancelled})
        samples << FileListModel::status_text(status, 100);
    return samples;
}

void FileTable::fit_columns() {
    ensurePolished();
    const QFontMetrics metrics(font());
    // The cell's padding (style sheet: 4 px a side) and the grid line, with a little air.
    constexpr int CELL_MARGINS = 16;
    // The status bar is drawn 6 px in from each side of its cell.
    constexpr int BAR_MARGINS = 12;
    const auto widest = [&metrics](const QStringList& texts) {
        int width = 0;
        for (const QString& text : texts)
            width = std::max(width, metrics.horizontalAdvance(text));
        return width;
    };
    const QList<std::pair<int, int>> fitted = {
        {FileListModel::FORMAT, widest({QStringLiteral("WEBM")}) + CELL_MARGINS},
        {FileListModel::SIZE,
         widest({FileListModel::size_text(qint64(1023.9 * 1024 * 1024))}) + CELL_MARGINS},
        {FileListModel::STATUS, widest(status_samples()) + BAR_MARGINS + CELL_MARGINS}};
    for (const auto& [column, width] : fitted)
        setColumnWidth(column, std::max(width, horizontalHeader()->sectionSizeHint(column)));
    fitted_ = true;
    share_names();
}

void FileTable::share_names() {
    // The output's name gets two fifths of what the fixed columns leave and the input's name
    // the rest, both shortened in the middle.
    int fixed = 0;
    for (const int column : {FileListModel::FORMAT, FileListModel::SIZE, FileListModel::STATUS})
        fixed += columnWidth(column);
    const int names = viewport()->width() - fixed;
    setColumnWidth(FileListModel::OUTPUT,
                   std::max(horizontalHeader()->sectionSizeHint(FileListModel::OUTPUT), names * 2 / 5));
}

void FileTable::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    if (!fitted_)
        fit_columns();
    else
        share_names();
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
