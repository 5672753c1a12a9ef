#pragma once

#include <QStringList>
#include <QTableView>

class FileListModel;
class QMimeData;

// The view of the file list: name, format, size, status, output. Format, size and status fit
// their texts; the input's and the output's names share the rest and are shortened in the
// middle; the status column draws a running row's bar. Files and folders dropped on it are reported as local paths.
class FileTable : public QTableView {
    Q_OBJECT
public:
    explicit FileTable(FileListModel* model, QWidget* parent = nullptr);

    // The local files and folders a drag carries, in order ("" entries dropped).
    static QStringList local_paths(const QMimeData* data);
    // Every text the status column shows, in the user's language; the column fits the widest.
    static QStringList status_samples();


signals:
    void paths_dropped(const QStringList& paths);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Format, size and status fitted to their texts in the table's font, then share_names.
    void fit_columns();
    // The two names share what the other columns leave.
    void share_names();

    bool fitted_ = false;
};
