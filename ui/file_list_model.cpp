/*
 * Holds the rows of the file table and turns them into text, colours, tooltips and custom roles
 * whenever a view asks. Files enter as waiting rows; setters then change a row through edit(),
 * which keeps the per-status counts in step and tells views what to redraw. Appending and removing
 * keep the same counts themselves. Row numbers shift on removal, so a caller following a file
 * keeps its key and asks row_of_key() for the present row. Accessors tolerate a row out of range:
 * getters return a default, setters do nothing.
 */
#include "ui/file_list_model.h"

#include "core/common/user_text.h"

#include "core/engine/converter_engine.h"
#include "ui/styles.h"

#include <QBrush>
#include <QColor>
#include <QFileInfo>
#include <algorithm>
#include <functional>
#include <set>

// Cells have no children: Qt asks a table model to answer 0 for a valid parent.
int FileListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

int FileListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : COLUMNS;
}

namespace {

// For lupdate: the status texts, shown translated.
[[maybe_unused]] const char* const STATUS_TEXTS[] = {
    QT_TRANSLATE_NOOP("FileListModel", "待转换"), QT_TRANSLATE_NOOP("FileListModel", "完成"),
    QT_TRANSLATE_NOOP("FileListModel", "失败"), QT_TRANSLATE_NOOP("FileListModel", "已取消"),
    QT_TRANSLATE_NOOP("FileListModel", "不适用")};

// The status constant itself is the translation key, so its text must match an entry of
// STATUS_TEXTS exactly; without a match tr() returns the text untranslated.
QString shown_status(const QString& status) {
    return FileListModel::tr(status.toUtf8().constData());
}

} // namespace

// percent matters only for Running. Unfit is a mark beside the status, not a Status, so data()
// chooses its text.
QString FileListModel::status_text(Status status, int percent) {
    switch (status) {
    case Status::Waiting:
        return shown_status(STATUS_WAITING);
    case Status::Running:
        return QStringLiteral("%1%").arg(percent);
    case Status::Done:
        return shown_status(STATUS_DONE);
    case Status::Failed:
        return shown_status(STATUS_FAILED);
    case Status::Cancelled:
        return shown_status(STATUS_CANCELLED);
    }
    // Reached only by a value outside the enum. Without a default case, compilers can warn when a
    // new status has no text.
    return QString();
}

QString FileListModel::preparing_text() {
    return tr("准备中…");
}

// Preparing hides both stage and figure. Otherwise a stage "倒放：第 2/5 段" at 40 reads "倒放：第 2/5 段
// 40%", and an empty stage leaves "40%".
QString FileListModel::running_text(const Row& row) {
    if (row.preparing)
        return preparing_text();
    const QString percent = status_text(Status::Running, row.percent);
    return row.stage.isEmpty() ? percent : row.stage + QLatin1Char(' ') + percent;
}

QString FileListModel::size_text(qint64 bytes) {
    return ConverterEngine::_format_size(bytes);
}

QVariant FileListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !has_row(index.row()))
        return QVariant();
    const Row& row = rows_[index.row()];
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case NAME: {
            // One arg() call fills both places in a single pass; chained calls would take a "%2"
            // inside a file name for a place to fill. The crop is appended after the range, so a
            // file with both shows two bracketed parts.
            QString text =
                row.trim
                    ? QStringLiteral("%1  [%2]").arg(row.name, shown(trim::range_text(*row.trim)))
                    : row.name;
            if (row.crop)
                text += QStringLiteral("  [") + tr("裁剪 %1").arg(*row.crop) + QLatin1Char(']');
            return text;
        }
        case FORMAT:
            return row.format;
        case SIZE:
            return row.size_text;
        case STATUS:
            // Tested before the status, since an unfit row is still Waiting or Cancelled
            // underneath.
            if (shows_unfit(row))
                return shown_status(STATUS_UNFIT);
            return row.status == Status::Running ? running_text(row)
                                                 : status_text(row.status, row.percent);
        case OUTPUT:
            return row.output.isEmpty() ? QString() : QFileInfo(row.output).fileName();
        }
        return QVariant();
    case Qt::ForegroundRole:
        // An ended row in the theme's success or error colour.
        if (row.status == Status::Done)
            return QBrush(QColor(QLatin1String(COLORS.success)));
        // These colours ignore the column, so the whole row takes them.
        if (row.status == Status::Failed)
            return QBrush(QColor(QLatin1String(COLORS.error)));
        if (shows_unfit(row))
            return QBrush(QColor(QLatin1String(COLORS.text_disabled)));
        return QVariant();
    case Qt::ToolTipRole:
        return tooltip(row, column);
    case TIME_LEFT_ROLE:
        return column == STATUS && !row.time_left.isEmpty() ? QVariant(row.time_left) : QVariant();
    case PATH_ROLE:
        return column == NAME ? QVariant(row.full_path) : column == OUTPUT ? QVariant(row.output)
                                                                      : QVariant();
    case PERCENT_ROLE:
        // The row keeps its last percent after it ends, so the status is tested as well: a file
        // cancelled at 40 gives -1, not 40.
        return column == STATUS && row.status == Status::Running && !row.preparing ? row.percent
                                                                                   : -1;
    }
    return QVariant();
}

// The mark stays stored while the row runs or after it is done or failed, and shows again once the
// row is waiting.
bool FileListModel::shows_unfit(const Row& row) {
    return !row.unfit.isEmpty() &&
           (row.status == Status::Waiting || row.status == Status::Cancelled);
}

// The name's tooltip is the full input path; an ended row adds the output path (success) or
// the reason (failure) to every cell, an unfit row why the mode cannot take it.
QVariant FileListModel::tooltip(const Row& row, int column) const {
    // Only the name cell starts with text, so the later tests for an empty tip tell the other
    // cells from it.
    QString tip = column == NAME ? row.full_path : QString();
    if (column == NAME && row.trim)
        tip += QLatin1Char('\n') + tr("剪辑范围（只用于此文件）: ") + shown(trim::range_text(*row.trim));
    if (column == NAME && row.crop)
        tip += QLatin1Char('\n') + tr("裁剪区域（只用于此文件）: ") + *row.crop;
    if (row.status == Status::Done) {
        // The output cell gets the bare path and the name cell keeps its own tip; the remaining
        // cells get the labelled output, followed by the engine's words if there are any.
        if (column == OUTPUT)
            tip = row.output;
        else if (tip.isEmpty())
            tip = tr("输出: ") + row.output +
                  (row.said.isEmpty() ? QString() : QLatin1Char('\n') + shown(row.said));
    } else if (row.status == Status::Failed) {
        const QString reason = tr("失败原因: ") + shown(row.reason);
        tip = tip.isEmpty() ? reason : tip + QLatin1Char('\n') + reason;
    } else if (shows_unfit(row)) {
        tip = tip.isEmpty() ? row.unfit : tip + QLatin1Char('\n') + row.unfit;
    } else if (row.preparing && row.status == Status::Running && column == STATUS) {
        tip = tr("正在准备：检查文件、读取媒体信息、启动编码器");
    }
    // An invalid QVariant tells the view there is no tooltip.
    return tip.isEmpty() ? QVariant() : QVariant(tip);
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // The order must follow the Column enum, since section indexes this array directly.
    const QString titles[COLUMNS] = {tr("文件名"), tr("格式"), tr("大小"), tr("状态"), tr("输出")};
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < COLUMNS)
        return titles[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

void FileListModel::append(const QList<NewFile>& files) {
    if (files.isEmpty())
        return;
    const int first = int(rows_.size());
    // The last row is inclusive: two files added to three rows give 3 to 4. No files would give an
    // end before the start, hence the early return above.
    beginInsertRows(QModelIndex(), first, first + int(files.size()) - 1);
    for (const NewFile& file : files) {
        Row row;
        // Keys start at 1 and are not reused after a removal, so key() can return 0 for "no such
        // row".
        row.key = next_key_++;
        row.path = file.path;
        row.full_path = QFileInfo(file.path).absoluteFilePath();
        row.name = QFileInfo(file.path).fileName();
        row.format = ConverterEngine::get_format(file.path).toUpper();
        row.size_text = size_text(file.size);
        row.size = file.size;
        // Before the append, size() is the new row's number. A stale index is left alone, as its
        // rebuild will pick up this row too.
        if (!row_index_stale_)
            row_index_.insert(row.key, int(rows_.size()));
        rows_.append(row);
        ++status_counts_[int(Status::Waiting)];
    }
    endInsertRows();
}

void FileListModel::remove_rows(const QList<int>& rows) {
    // Highest first, so the lower row numbers stay valid while removing.
    const std::set<int, std::greater<int>> ordered(rows.cbegin(), rows.cend());
    // The set also drops duplicates; a number given twice would otherwise remove the row that had
    // moved up into its place. Each row gets its own begin/end pair because the rows need not be
    // adjacent.
    for (int row : ordered) {
        if (!has_row(row))
            continue;
        beginRemoveRows(QModelIndex(), row, row);
        // Must come before removeAt(), while the number still names this row.
        --status_counts_[int(rows_[row].status)];
        rows_.removeAt(row);
        // Set before endRemoveRows(), which emits rowsRemoved: a slot that looks up a key there
        // must not get a shifted row.
        row_index_stale_ = true;
        endRemoveRows();
    }
}

QStringList FileListModel::paths() const {
    QStringList result;
    result.reserve(rows_.size());
    for (const Row& row : rows_)
        result << row.path;
    return result;
}

QString FileListModel::path(int row) const {
    return has_row(row) ? rows_[row].path : QString();
}

QString FileListModel::name(int row) const {
    return has_row(row) ? rows_[row].name : QString();
}

QString FileListModel::output(int row) const {
    return has_row(row) ? rows_[row].output : QString();
}

QString FileListModel::reason(int row) const {
    return has_row(row) ? rows_[row].reason : QString();
}

QString FileListModel::unfit(int row) const {
    return has_row(row) ? rows_[row].unfit : QString();
}

qint64 FileListModel::size(int row) const {
    return has_row(row) ? rows_[row].size : 0;
}

bool FileListModel::preparing(int row) const {
    return has_row(row) && rows_[row].status == Status::Running && rows_[row].preparing;
}

// A row out of range reads as Waiting, so callers that need to tell the two apart ask has_row()
// first.
FileListModel::Status FileListModel::status(int row) const {
    return has_row(row) ? rows_[row].status : Status::Waiting;
}

quint64 FileListModel::key(int row) const {
    return has_row(row) ? rows_[row].key : 0;
}

// A wrong hint does no harm, because the key found there is compared. With hint 5 and row 2 since
// removed, the comparison fails and the index gives 4. Removing a hundred rows only sets the flag;
// the next lookup that misses its hint pays for one rebuild. The index is mutable so that this
// const method can do it.
int FileListModel::row_of_key(quint64 key, int hint) const {
    // Usually the row is still where it was.
    if (has_row(hint) && rows_[hint].key == key)
        return hint;
    if (row_index_stale_) {
        row_index_.clear();
        row_index_.reserve(rows_.size());
        for (int row = 0; row < rows_.size(); ++row)
            row_index_.insert(rows_[row].key, row);
        row_index_stale_ = false;
    }
    return row_index_.value(key, -1);
}

// The one way a listed row is changed. The change runs at once, before edit() returns, so callers'
// lambdas may capture their arguments by reference. The column range must cover the cells whose
// look depends on the change, as views are told of no others.
template <typename Change>
void FileListModel::edit(int row, int first_column, int last_column, Change change) {
    if (!has_row(row))
        return;
    // Read before the change, since the change may replace it. If the status stays the same, the
    // decrement and increment below cancel out.
    const Status before = rows_[row].status;
    change(rows_[row]);
    --status_counts_[int(before)];
    ++status_counts_[int(rows_[row].status)];
    // Emitted last, so that a directly connected slot reads the new row and counts.
    emit dataChanged(index(row, first_column), index(row, last_column));
}

// Colour and tooltip can change in every cell, so all columns are reported. The old percent may
// stay, because a waiting row does not show it.
void FileListModel::set_waiting(int row) {
    edit(row, NAME, OUTPUT, [](Row& file) {
        file.status = Status::Waiting;
        file.reason.clear();
        file.preparing = false;
        file.stage.clear();
    });
}

void FileListModel::set_progress(int row, int percent) {
    edit(row, STATUS, STATUS, [percent](Row& file) {
        file.status = Status::Running;
        // A figure does not end the preparing state here; only set_stage() with a percentage of 0
        // or more does that while the row runs.
        if (!file.preparing)
            file.percent = percent;
    });
}

void FileListModel::set_preparing(int row) {
    edit(row, STATUS, STATUS, [](Row& file) {
        file.status = Status::Running;
        file.preparing = true;
        // Clears what an earlier run of the same row left behind.
        file.percent = 0;
        file.stage.clear();
    });
}

void FileListModel::set_stage(int row, const QString& label, int percent) {
    edit(row, STATUS, STATUS, [&label, percent](Row& file) {
        file.status = Status::Running;
        file.stage = label;
        // After set_preparing(), a label with -1 still shows the preparing text, and the same
        // label with 12 then shows "label 12%". On a row already measured, -1 changes the label
        // and keeps the last figure.
        if (percent >= 0) {
            file.preparing = false;
            file.percent = percent;
        }
    });
}

// Reports the whole row: the colour changes in every cell and the output name appears. Stage and
// percent may stay, since only a running row shows them.
void FileListModel::set_done(int row, const QString& output_path, const QString& said) {
    edit(row, NAME, OUTPUT, [&output_path, &said](Row& file) {
        file.status = Status::Done;
        file.output = output_path;
        file.said = said;
        file.preparing = false;
    });
}

void FileListModel::set_failed(int row, const QString& reason) {
    edit(row, NAME, OUTPUT, [&reason](Row& file) {
        file.status = Status::Failed;
        file.reason = reason;
        file.preparing = false;
    });
}

void FileListModel::set_cancelled(int row) {
    edit(row, STATUS, STATUS, [](Row& file) {
        file.status = Status::Cancelled;
        file.preparing = false;
    });
}

// nullopt means either no range of its own or no such row.
std::optional<TrimRange> FileListModel::trim(int row) const {
    return has_row(row) ? rows_[row].trim : std::nullopt;
}

std::optional<QString> FileListModel::crop(int row) const {
    return has_row(row) ? rows_[row].crop : std::nullopt;
}

// Setting the same value again emits nothing. nullopt and an empty text differ here, so changing
// one to the other does count as a change.
void FileListModel::set_crop(int row, const std::optional<QString>& area) {
    if (has_row(row) && rows_[row].crop != area)
        edit(row, NAME, NAME, [&area](Row& file) { file.crop = area; });
}

void FileListModel::set_trim(int row, const std::optional<TrimRange>& range) {
    if (has_row(row) && rows_[row].trim != range)
        edit(row, NAME, NAME, [&range](Row& file) { file.trim = range; });
}

// Covers all columns, as the mark greys the whole row and adds to its tooltips, not just the
// status cell.
void FileListModel::set_unfit(int row, const QString& reason) {
    if (has_row(row) && rows_[row].unfit != reason)
        edit(row, NAME, OUTPUT, [&reason](Row& file) { file.unfit = reason; });
}

// The comparison spares a redraw when an updated estimate comes out as the same text.
void FileListModel::set_time_left(int row, const QString& text) {
    if (has_row(row) && rows_[row].time_left != text)
        edit(row, STATUS, STATUS, [&text](Row& file) { file.time_left = text; });
}

// Goes through set_time_left(), so only rows that had a text are reported as changed.
void FileListModel::clear_time_left() {
    for (int row = 0; row < rows_.size(); ++row)
        set_time_left(row, QString());
}
