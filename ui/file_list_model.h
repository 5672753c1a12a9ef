#pragma once

#include "core/task/trim_range.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

// Row status texts of the file list ("{n}%" while running).
inline const QString STATUS_WAITING = QStringLiteral("待转换");
inline const QString STATUS_DONE = QStringLiteral("完成");
inline const QString STATUS_FAILED = QStringLiteral("失败");
// A file the user cancelled alone; the next Start converts it again.
inline const QString STATUS_CANCELLED = QStringLiteral("已取消");
// A file the current mode cannot take; Start skips it.
inline const QString STATUS_UNFIT = QStringLiteral("不适用");

// The listed files and what became of each: the one list the window shows and the batch
// reads. Columns: name, format, size, status, output. Each row has a key that follows it
// when rows above it are removed during a batch.
class FileListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { NAME = 0, FORMAT = 1, SIZE = 2, STATUS = 3, OUTPUT = 4, COLUMNS = 5 };
    enum class Status { Waiting, Running, Done, Failed, Cancelled };

    // The status cell's time-left text, drawn beside the bar.
    static constexpr int TIME_LEFT_ROLE = Qt::UserRole + 1;
    // The full path: the input's on the name cell, the output's on the output cell.
    static constexpr int PATH_ROLE = Qt::UserRole + 2;
    // The status cell's percentage while running, else -1.
    static constexpr int PERCENT_ROLE = Qt::UserRole + 3;

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    struct NewFile {
        QString path; // as the batch will be given it
        qint64 size = 0;
    };
    // Appends the files as waiting rows, in one insertion.
    void append(const QList<NewFile>& files);
    // Removes the rows (any order; out-of-range ones are ignored).
    void remove_rows(const QList<int>& rows);

    QStringList paths() const;
    QString path(int row) const;
    QString name(int row) const;
    QString output(int row) const;
    // Why the row failed, "" unless it did.
    QString reason(int row) const;
    // Why the current mode cannot take the file, or "" when it can.
    QString unfit(int row) const;
    // The file's size in bytes when it was listed.
    qint64 size(int row) const;
    // Running, before the encoder has reported a position: shown as a state, not a number.
    bool preparing(int row) const;
    Status status(int row) const;
    // How many rows have the status; kept as rows change, so it costs nothing per event.
    int count(Status status) const { return status_counts_[int(status)]; }
    quint64 key(int row) const;
    // Where the row with this key is now, or -1 once removed; hint is where it was. Looked up
    // in an index that is rebuilt once after rows are removed, not searched row by row.
    int row_of_key(quint64 key, int hint = -1) const;
    bool has_row(int row) const { return row >= 0 && row < rows_.size(); }

    // The file's own range, which overrides the batch's; nullopt: the batch's applies. The
    // name cell shows it after the name, and its tooltip says so.
    std::optional<TrimRange> trim(int row) const;
    void set_trim(int row, const std::optional<TrimRange>& range);
    // The file's own crop rectangle ("W:H:X:Y"), which overrides the settings' 裁剪 for it;
    // nullopt: the settings' applies. Shown like the range.
    std::optional<QString> crop(int row) const;
    void set_crop(int row, const std::optional<QString>& area);

    // Waiting again, its last failure forgotten.
    void set_waiting(int row);
    // Running at this percentage; a row still preparing keeps showing that.
    void set_progress(int row, int percent);
    // Running, preparing: no figure until set_stage brings one.
    void set_preparing(int row);
    // Running at a percentage from the encoder's position (percent < 0: none new), with the
    // name of the step ("" for a task of one step).
    void set_stage(int row, const QString& label, int percent);
    // Done, with what the engine said on finishing (its size and, for a target size met at
    // the chosen quality or missed, why), shown in the row's tooltip.
    void set_done(int row, const QString& output_path, const QString& said = {});
    void set_failed(int row, const QString& reason);
    void set_cancelled(int row);
    // Marks the file as one the current mode cannot take ("" clears the mark); an ended row
    // keeps showing how it ended.
    void set_unfit(int row, const QString& reason);
    void set_time_left(int row, const QString& text);
    void clear_time_left();

    static QString status_text(Status status, int percent);
    // The running status when nothing is measured yet.
    static QString preparing_text();
    // The size column's text, the same as in the engine's "转换成功 (...)" messages.
    static QString size_text(qint64 bytes);

private:
    struct Row {
        quint64 key = 0;
        QString path;
        QString full_path; // absolute, as when it was listed
        QString name;
        QString format;
        QString size_text;
        qint64 size = 0;
        Status status = Status::Waiting;
        int percent = 0;
        QString output;
        QString reason; // why it failed
        QString said;   // what the engine said when it finished
        QString unfit;  // why the current mode cannot take it
        QString time_left;
        bool preparing = false;
        QString stage; // the step of a task of several, e.g. "倒放：第 2/5 段"
        std::optional<TrimRange> trim;
        std::optional<QString> crop;
    };
    static QString running_text(const Row& row);
    QVariant tooltip(const Row& row, int column) const;
    static bool shows_unfit(const Row& row);
    // Changes the row (when there is one) and reports those columns changed.
    template <typename Change>
    void edit(int row, int first_column, int last_column, Change change);

    QList<Row> rows_;
    quint64 next_key_ = 1;
    std::array<int, 5> status_counts_{}; // rows per Status, by its value
    // key -> row; stale after a removal shifts the rows below it, rebuilt on the next lookup.
    mutable QHash<quint64, int> row_index_;
    mutable bool row_index_stale_ = false;
};
