// The file list: adding files and folders, removing rows, clearing.
#include "ui/main_window.h"

#include "core/common/user_text.h"

#include "core/files/file_entry.h"
#include "core/files/folder_scan.h"
#include "ui/batch_controller.h"
#include "ui/file_table.h"
#include "ui/settings_panel.h"

#include <QComboBox>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QSet>
#include <set>

namespace {

QString open_files_filter() {
    return MainWindow::tr(
        "视频文件 (*.mp4 *.avi *.mkv *.mov *.wmv *.flv *.webm *.f4v *.ogv *.mpg *.mpeg *.ts *.mts "
        "*.m2ts *.vob *.rmvb *.rm *.asf *.m4v *.m2v *.dv *.mxf *.h264 *.h265 *.gif);;所有文件 "
        "(*.*)");
}

} // namespace

void MainWindow::add_files() {
    const QStringList chosen =
        services_.dialogs->get_open_file_names(this, tr("选择视频文件"), open_files_filter());
    if (chosen.isEmpty())
        return;
    _add_chosen_files(chosen);
}

void MainWindow::add_folder() {
    const QString folder = services_.dialogs->get_existing_directory(this, tr("选择文件夹"));
    if (folder.isEmpty())
        return;
    const int added = _add_folder_contents(folder);
    log(QStringLiteral("INFO"), user_text("MainWindow", "已添加 %1 个文件").arg(added));
    update_stats();
}

void MainWindow::add_paths(const QStringList& paths) {
    QStringList files;
    QStringList folders;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        // Relative names from a shell become absolute, so outputs land beside their inputs
        // whatever the working folder is later.
        (info.isDir() ? folders : files) << info.absoluteFilePath();
    }
    if (!files.isEmpty())
        _add_chosen_files(files);
    for (const QString& folder : folders) {
        const int added = _add_folder_contents(folder);
        log(QStringLiteral("INFO"), user_text("MainWindow", "已添加 %1 个文件").arg(added));
        update_stats();
    }
}

void MainWindow::_add_chosen_files(const QStringList& paths) {
    _append_files(paths);
    // The count is what was chosen, already listed files included.
    log(QStringLiteral("INFO"), user_text("MainWindow", "已添加 %1 个文件").arg(paths.size()));
    update_stats();
}

int MainWindow::_add_folder_contents(const QString& folder) {
    int skipped = 0;
    const QString format = settings_panel->control<QComboBox>("output_format")->currentText();
    const QStringList paths = media_files_in_folder(folder, false, &skipped, format);
    if (paths.isEmpty() && skipped == 0)
        log(QStringLiteral("INFO"), nothing_found_text(folder, format));
    if (skipped > 0)
        log(QStringLiteral("ERROR"), skipped_entries_text(skipped));
    return _append_files(paths);
}

int MainWindow::_append_files(const QStringList& paths) {
    const QStringList listed_paths = files_->paths();
    QSet<QString> listed(listed_paths.cbegin(), listed_paths.cend());
    QList<FileListModel::NewFile> added;
    for (const QString& path : paths) {
        if (listed.contains(path))
            continue;
        const QFileInfo info(path);
        if (!info.isFile()) {
            const QString odd = non_regular_input_text(path);
            log(QStringLiteral("ERROR"),
                odd.isEmpty()
                    ? QString(user_text("MainWindow", "无法读取文件大小，已跳过: %1").arg(path))
                    : odd);
            continue;
        }
        added.append({path, info.size()});
        listed.insert(path);
    }
    // One insertion, however many files a folder holds.
    files_->append(added);
    return int(added.size());
}

void MainWindow::remove_selected() {
    std::set<int> rows;
    for (const QModelIndex& index : file_table->selectionModel()->selectedIndexes())
        rows.insert(index.row());
    batch_->remove_rows(QList<int>(rows.cbegin(), rows.cend()));
}

void MainWindow::clear_list() {
    QList<int> rows;
    for (int row = 0; row < files_->rowCount(); ++row)
        rows << row;
    batch_->remove_rows(rows);
    _forget_unfinished();
    log(QStringLiteral("INFO"), user_text("MainWindow", "列表已清空"));
}
