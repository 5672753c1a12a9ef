#pragma once

#include <QStringList>
#include <QTableWidget>

// The file list's table: name, format, size, status, output. The name column takes the
// width the others leave, long names are shortened in the middle, and the full paths are the
// name's and the output's tooltips. Files and folders dropped on it are reported as local paths.
class FileTable : public QTableWidget {
    Q_OBJECT
public:
    enum Column { NAME = 0, FORMAT = 1, SIZE = 2, STATUS = 3, OUTPUT = 4 };
    // The role of the status cell that holds the time-left text drawn beside the bar.
    static constexpr int TIME_LEFT_ROLE = Qt::UserRole + 1;
    // The role of the name cell that holds the input's full path (Qt::UserRole holds the
    // row's key).
    static constexpr int PATH_ROLE = Qt::UserRole + 2;

    explicit FileTable(QWidget* parent = nullptr);

    // How a row looks once its file ended: the theme's success or error colour on every cell,
    // the reason (failure) or the output path (success) as the row's tooltip.
    enum class Outcome { None, Done, Failed };
    void show_outcome(int row, Outcome outcome, const QString& detail);

    // The local files and folders a drag carries, in order ("" entries dropped).
    static QStringList local_paths(const QMimeData* data);

signals:
    void paths_dropped(const QStringList& paths);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};
