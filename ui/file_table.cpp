#include "ui/file_table.h"

#include "core/task/stage_text.h"
#include "ui/file_list_model.h"
#include "ui/status_delegate.h"
#include "ui/time_estimate.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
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
    // them so), with minutes left, the usual case.
    QStringList samples;
    for (const TaskStage& stage : {TaskStage{TaskStage::Kind::Pass, 100, 2, 2},
                                   TaskStage{TaskStage::Kind::Reversing, 100, 10, 10},
                                   TaskStage{TaskStage::Kind::Joining, 100, 0, 0},
                                   TaskStage{TaskStage::Kind::Measuring, 100, 0, 0}})
        samples << stage_text(stage) + QLatin1Char(' ') + progress_sample();
    samples << FileListModel::preparing_text();
    for (const FileListModel::Status status :
         {FileListModel::Status::Waiting, FileListModel::Status::Done,
          FileListModel::Status::Failed, FileListModel::Status::Cancelled})
        samples << FileListModel::status_text(status, 100);
    return samples;
}

QString FileTable::progress_sample() {
    return FileListModel::status_text(FileListModel::Status::Running, 100) + QStringLiteral("  ") +
           TimeEstimate::format_remaining(59 * 60 * 1000);
}

void FileTable::fit_columns() {
    ensurePolished();
    const QFontMetrics metrics(font());
    // The cell's padding (style sheet: 4 px a side) and the grid line, with a little air.
    constexpr int CELL_MARGINS = 16;
    // The status bar's room on both sides, and the text's inside it.
    constexpr int BAR_MARGINS = 2 * StatusDelegate::BAR_MARGIN + 4;
    const auto widest = [&metrics](const QStringList& texts) {
        int width = 0;
        for (const QString& text : texts)
            width = std::max(width, metrics.horizontalAdvance(text));
        return width;
    };
    QHeaderView* header = horizontalHeader();
    const QList<std::pair<int, int>> fitted = {
        {FileListModel::FORMAT, widest({QStringLiteral("WEBM")}) + CELL_MARGINS},
        {FileListModel::SIZE,
         widest({FileListModel::size_text(qint64(1023.9 * 1024 * 1024))}) + CELL_MARGINS}};
    for (const auto& [column, width] : fitted)
        setColumnWidth(column, std::max(width, header->sectionSizeHint(column)));
    status_full_ = std::max(widest(status_samples()) + BAR_MARGINS + CELL_MARGINS,
                            header->sectionSizeHint(FileListModel::STATUS));
    status_core_ = std::max(widest({progress_sample()}) + BAR_MARGINS + CELL_MARGINS,
                            header->sectionSizeHint(FileListModel::STATUS));
    fitted_ = true;
    share_width();
}

int FileTable::least_names() const {
    return std::max(LEAST_NAME_WIDTH, horizontalHeader()->sectionSizeHint(FileListModel::NAME)) +
           horizontalHeader()->sectionSizeHint(FileListModel::OUTPUT);
}

void FileTable::share_width() {
    // What format and size leave goes half to the status, up to its longest text, and half
    // to the names; a narrow table keeps the names readable first and shortens the status
    // from its front, never below the percentage and the time left.
    const int shared =
        viewport()->width() - columnWidth(FileListModel::FORMAT) - columnWidth(FileListModel::SIZE);
    const int status =
        std::max(status_core_, std::min({status_full_, shared / 2, shared - least_names()}));
    setColumnWidth(FileListModel::STATUS, status);
    // The output's name a third of the names' part, the input's the rest (it stretches).
    setColumnWidth(FileListModel::OUTPUT,
                   std::max(horizontalHeader()->sectionSizeHint(FileListModel::OUTPUT),
                            (shared - status) / 3));
}

int FileTable::least_width() {
    if (!fitted_)
        fit_columns();
    return 2 * frameWidth() + columnWidth(FileListModel::FORMAT) +
           columnWidth(FileListModel::SIZE) + status_core_ + least_names();
}

void FileTable::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    // A new font or style sheet: the columns are fitted again at the next resize.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fitted_ = false;
}

void FileTable::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    if (!fitted_)
        fit_columns();
    else
        share_width();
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
