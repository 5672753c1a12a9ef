#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <memory>

class BatchController;
class FileTable;
class QMenu;
class QPoint;

// The file table's context menu: 打开文件, 打开所在文件夹, 重新转换 (the chosen rows),
// 全部重新转换 (every row), 取消此文件, 复制 FFmpeg 命令, 设置剪辑范围…, 设置裁剪区域…,
// 从列表移除.
// It acts on the rows under the pointer's selection by emitting the chosen action; the batch
// tells which entries can act now.
class RowActions : public QObject {
    Q_OBJECT
public:
    static inline const QString OPEN_FILE = QStringLiteral("打开文件");
    static inline const QString OPEN_FOLDER = QStringLiteral("打开所在文件夹");
    static inline const QString RECONVERT = QStringLiteral("重新转换");
    static inline const QString RECONVERT_ALL = QStringLiteral("全部重新转换");
    static inline const QString CANCEL = QStringLiteral("取消此文件");
    static inline const QString REMOVE = QStringLiteral("从列表移除");
    static inline const QString COPY_COMMAND = QStringLiteral("复制 FFmpeg 命令");
    static inline const QString SET_RANGE = QStringLiteral("设置剪辑范围…");
    static inline const QString SET_CROP = QStringLiteral("设置裁剪区域…");

    RowActions(FileTable* table, const BatchController* batch, QObject* parent);

    // The menu for these rows (ascending), with each entry enabled when it can act on them.
    std::unique_ptr<QMenu> menu_for(const QList<int>& rows);
    // The selected rows, ascending.
    QList<int> selected_rows() const;

signals:
    void open_file(int row);
    void open_folder(int row);
    // Converts these rows again, done ones too (their outputs stay: new ones get new names).
    void reconvert(const QList<int>& rows);
    void reconvert_all();
    void cancel(const QList<int>& rows);
    void remove(const QList<int>& rows);
    void copy_command(int row);
    void set_range(int row);
    void set_crop(int row);

private:
    void show_menu(const QPoint& position);

    FileTable* table_;
    const BatchController* batch_;
};
