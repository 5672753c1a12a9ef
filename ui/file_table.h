#pragma once

#include <QStringList>
#include <QTableWidget>

// The file list's table. Files and folders dropped on it are reported as local paths.
class FileTable : public QTableWidget {
    Q_OBJECT
public:
    explicit FileTable(QWidget* parent = nullptr);

    // The local files and folders a drag carries, in order ("" entries dropped).
    static QStringList local_paths(const QMimeData* data);

signals:
    void paths_dropped(const QStringList& paths);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};
