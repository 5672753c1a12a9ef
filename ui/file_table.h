#pragma once

#include <QStringList>
#include <QTableView>

class FileListModel;
class QMimeData;

// The view of the file list: name, format, size, status, output. The name column takes the
// width the others leave, long names are shortened in the middle, and the status column
// draws a running row's bar. Files and folders dropped on it are reported as local paths.
class FileTable : public QTableView {
    Q_OBJECT
public:
    explicit FileTable(FileListModel* model, QWidget* parent = nullptr);

    // The local files and folders a drag carries, in order ("" entries dropped).
    static QStringList local_paths(const QMimeData* data);

signals:
    void paths_dropped(const QStringList& paths);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};
