// The file list: adding files and folders, removing rows, clearing.
#include "ui/main_window.h"

#include "core/common/user_text.h"

#include "core/files/file_entry.h"
#include "core/files/folder_scan.h"
#include "core/task/formats.h"
#include "ui/batch_controller.h"
#include "ui/file_table.h"
#include "ui/mode_fit.h"
#include "ui/settings_panel.h"

#include <QComboBox>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QSet>
#include <set>

namespace {

// The open-files dialog for the mode: its title, and its filters. "所有支持的文件" comes first:
// every extension the mode takes (the add-folder scan's, less those the mode would skip);
// then each kind of file on its own when the mode takes more than one.
struct OpenFiles {
    // The title follows the kinds of file the mode takes, not the chosen filter; filter holds
    // several entries in one string, joined the way QFileDialog expects.
    QString title;
    QString filter;
};

// Sorts the extensions into kinds first, then builds filters and title from whichever lists are
// not empty. A mode that takes no scanned extension still gets a usable dialog through the last
// filter, which admits any file.
OpenFiles open_files_for(const QString& mode, Route route, const QString& format) {
    QStringList all;
    QStringList video;
    QStringList gif;
    QStringList audio;
    for (const QString& extension : scanned_extensions(format)) {
        // mode_unfit_reason takes a file name, so the extension is put on a made-up one. A
        // non-empty reason keeps the extension out of every list below.
        const QString name = QStringLiteral("a.") + extension;
        if (!mode_unfit_reason(mode, route, name, format).isEmpty())
            continue;
        const QString pattern = QStringLiteral("*.") + extension;
        all << pattern;
        // What is neither GIF nor in AUDIO_INPUT_FORMATS counts as video, so a newly scanned
        // extension lands there by default.
        if (is_gif_file(name))
            gif << pattern;
        else if (AUDIO_INPUT_FORMATS.contains(extension))
            audio << pattern;
        else
            video << pattern;
    }
    const QString space = QStringLiteral(" ");
    QStringList filters{MainWindow::tr("所有支持的文件 (%1)").arg(all.join(space))};
    // With a single kind, its own filter would repeat the first entry. Video and audio together
    // make kinds 2 and give four entries: all supported, video, audio, all files.
    const int kinds = int(!video.isEmpty()) + int(!gif.isEmpty()) + int(!audio.isEmpty());
    if (kinds > 1) {
        if (!video.isEmpty())
            filters << MainWindow::tr("视频文件 (%1)").arg(video.join(space));
        if (!gif.isEmpty())
            filters << MainWindow::tr("GIF文件 (%1)").arg(gif.join(space));
        if (!audio.isEmpty())
            filters << MainWindow::tr("音频文件 (%1)").arg(audio.join(space));
    }
    filters << MainWindow::tr("所有文件 (*)");

    // The order of the tests decides: GIF without video comes first, then audio wins over GIF, so
    // a mode taking all three kinds gets the video-or-audio title.
    QString title = MainWindow::tr("选择视频文件");
    if (video.isEmpty() && !gif.isEmpty())
        title = MainWindow::tr("选择GIF文件");
    else if (!audio.isEmpty())
        title = MainWindow::tr("选择视频或音频文件");
    else if (!gif.isEmpty())
        title = MainWindow::tr("选择视频或GIF文件");
    // Qt splits a filter string at ";;".
    return {title, filters.join(QStringLiteral(";;"))};
}

} // namespace

// Mode, route and format are read at each call, so the dialog matches the settings of the moment.
// The filter is only a convenience: a file picked through the all-files entry is listed too,
// whatever its extension.
void MainWindow::add_files() {
    const OpenFiles dialog =
        open_files_for(settings_panel->current_mode(), settings_panel->current_route(),
                       settings_panel->control<QComboBox>("output_format")->currentText());
    const QStringList chosen =
        services_.dialogs->get_open_file_names(this, dialog.title, dialog.filter);
    if (chosen.isEmpty())
        return;
    _add_chosen_files(chosen);
}

void MainWindow::add_folder() {
    const QString folder = services_.dialogs->get_existing_directory(this, tr("选择文件夹"));
    if (folder.isEmpty())
        return;
    _add_folder(folder);
}

// Plain files go in first as one addition, then each folder as its own, so each gets its own count
// in the log. A path that does not exist is no folder and goes with the files, where _append_files
// reports it.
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
    for (const QString& folder : folders)
        _add_folder(folder);
}

namespace {

// How many files an addition listed, and how many of those named were listed already.
UserText added_text(int added, int already) {
    UserText text = user_text("MainWindow", "已添加 %1 个文件").arg(added);
    // Five paths with two listed before read "已添加 3 个文件（2 个已在列表中）".
    if (already > 0)
        text += user_text("MainWindow", "（%1 个已在列表中）").arg(already);
    return text;
}

} // namespace

void MainWindow::_add_chosen_files(const QStringList& paths) {
    int already = 0;
    const int added = _append_files(paths, &already);
    log(QStringLiteral("INFO"), added_text(added, already));
    update_stats();
}

void MainWindow::_add_folder(const QString& folder) {
    int skipped = 0;
    const QString format = settings_panel->control<QComboBox>("output_format")->currentText();
    const QStringList paths = media_files_in_folder(folder, false, &skipped, format);
    // Said only when the scan skipped nothing either; otherwise the skipped count explains the
    // empty result. Neither case returns early, so the count line follows even when it is 0.
    if (paths.isEmpty() && skipped == 0)
        log(QStringLiteral("INFO"), nothing_found_text(folder, format));
    if (skipped > 0)
        log(QStringLiteral("ERROR"), skipped_entries_text(skipped));
    int already = 0;
    const int added = _append_files(paths, &already);
    log(QStringLiteral("INFO"), added_text(added, already));
    update_stats();
}

// Returns how many files were added and puts the repeats in already, which may be null. Paths are
// compared as exact text, so two spellings of one file count as two.
int MainWindow::_append_files(const QStringList& paths, int* already) {
    const QStringList listed_paths = files_->paths();
    QSet<QString> listed(listed_paths.cbegin(), listed_paths.cend());
    QList<FileListModel::NewFile> added;
    int repeated = 0;
    for (const QString& path : paths) {
        if (listed.contains(path)) {
            ++repeated;
            continue;
        }
        const QFileInfo info(path);
        // A path that is missing or not a regular file is logged and left out of both counts. An
        // empty text from non_regular_input_text selects the general message.
        if (!info.isFile()) {
            const QString odd = non_regular_input_text(path);
            log(QStringLiteral("ERROR"),
                odd.isEmpty()
                    ? QString(user_text("MainWindow", "无法读取文件大小，已跳过: %1").arg(path))
                    : odd);
            continue;
        }
        added.append({path, info.size()});
        // Noting the path here catches repeats within the same call: for a, a, b with b listed
        // before, one file is added and two are repeats.
        listed.insert(path);
    }
    // One insertion, however many files a folder holds.
    files_->append(added);
    if (already)
        *already = repeated;
    return int(added.size());
}

// The selection holds an index for each selected cell, so one row turns up once per column; the
// set reduces that to one number per row. The table shows the model without a proxy, so its row
// numbers are the model's.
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
