#pragma once

#include <QStringList>
#include <QTableView>

class FileListModel;
class QMimeData;

// The view of the file list: name, format, size, status, output. Format and size fit their
// texts; the status and the names share the rest (the status up to its longest text, the
// names shortened in the middle); the status column draws a running row's bar. Files and folders
// dropped on it are reported as local paths.
class FileTable : public QTableView {
    Q_OBJECT
public:
    explicit FileTable(FileListModel* model, QWidget* parent = nullptr);

    // The local files and folders a drag carries, in order ("" entries dropped).
    static QStringList local_paths(const QMimeData* data);
    // Every text the status column shows, in the user's language; the column fits the widest
    // where the table has the room.
    static QStringList status_samples();
    // A running row's percentage and time left, which the status column always has room for.
    static QString progress_sample();
    // The narrowest the table shows every heading, the percentage and time left and the
    // input's name at least LEAST_NAME_WIDTH wide in, in the style sheet's fonts.
    int least_width();
    static constexpr int LEAST_NAME_WIDTH = 100;

signals:
    void paths_dropped(const QStringList& paths);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Format and size fitted to their texts in the table's font, the status's bounds
    // measured, then share_width.
    void fit_columns();
    // The status and the two names share what format and size leave.
    void share_width();
    // The names at their least: the input's LEAST_NAME_WIDTH, the output's its heading.
    int least_names() const;

    bool fitted_ = false;
    int status_full_ = 0; // the longest status text whole
    int status_core_ = 0; // the percentage and the time left whole
};
