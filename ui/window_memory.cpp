// What the window remembers between runs, through SettingsStore.
#include "ui/main_window.h"

#include "core/common/user_text.h"

#include "ui/settings_panel.h"
#include "ui/settings_store.h"

#include <QSettings>
#include <QSplitter>
#include <QTimer>

// Without a settings service settings_store_ stays null, and _remember() and _forget_unfinished()
// then do nothing.
void MainWindow::_restore_remembered() {
    if (!services_.settings)
        return;
    settings_store_ = std::make_unique<SettingsStore>(services_.settings);
    settings_store_->restore_layout(*this, *splitter);
    settings_store_->restore_controls(*this, *settings_panel->mode_group());
    // Saved as they change, not only at close: a program that is killed keeps them too.
    // Changes in quick succession (typing, a slider's drag) are saved once.
    auto* save_soon = new QTimer(this);
    // Each start() of a running timer begins the delay anew, so the save happens once the changes
    // pause.
    save_soon->setSingleShot(true);
    save_soon->setInterval(SETTINGS_SAVE_DELAY_MS);
    connect(save_soon, &QTimer::timeout, this, [this] {
        settings_store_->save_controls(*this, *settings_panel->mode_group());
        // Writes the values to permanent storage now rather than whenever QSettings next does it.
        services_.settings->sync();
    });
    settings_store_->watch_controls(*this, *settings_panel->mode_group(), save_soon,
                                    [save_soon] { save_soon->start(); });

    int missing = 0;
    // Rows from here on are the ones appended next. With 3 rows present and 2 restored, the loops
    // below visit rows 3 and 4 and leave the earlier ones alone.
    const int first = files_->rowCount();
    const int listed = _append_files(settings_store_->unfinished(&missing));
    // When every remembered file has disappeared, listed is 0 but missing is not, and the user is
    // still told.
    if (listed == 0 && missing == 0)
        return;
    // A file that failed comes back failed, with its reason.
    const QMap<QString, QString> failures = settings_store_->failures();
    // Matched by path and not by position, since skipped files shift the rows.
    for (int row = first; row < files_->rowCount(); ++row)
        if (const auto failure = failures.constFind(files_->path(row)); failure != failures.cend())
            files_->set_failed(row, *failure);
    // A file's own range comes back with it.
    const QMap<QString, TrimRange> ranges = settings_store_->ranges();
    for (int row = first; row < files_->rowCount(); ++row)
        if (const auto range = ranges.constFind(files_->path(row)); range != ranges.cend())
            files_->set_trim(row, *range);
    const QMap<QString, QString> crops = settings_store_->crops();
    for (int row = first; row < files_->rowCount(); ++row)
        if (const auto area = crops.constFind(files_->path(row)); area != crops.cend())
            files_->set_crop(row, *area);
    UserText line = user_text("MainWindow", "已恢复 %1 个未完成的文件").arg(listed);
    if (missing > 0)
        line += user_text("MainWindow", "（%1 个已不存在，已跳过）").arg(missing);
    log(QStringLiteral("INFO"), line);
    update_stats();
}

// Takes a snapshot of the layout, the controls and each row that is not Done. Failed rows count as
// unfinished and so are listed again. The maps are keyed by path: if two rows shared one, the
// later row's entry would win.
void MainWindow::_remember() {
    if (!settings_store_)
        return;
    settings_store_->save_layout(*this, *splitter);
    settings_store_->save_controls(*this, *settings_panel->mode_group());
    QStringList unfinished;
    QMap<QString, QString> failures;
    QMap<QString, TrimRange> ranges;
    QMap<QString, QString> crops;
    for (int row = 0; row < files_->rowCount(); ++row) {
        if (files_->status(row) == FileListModel::Status::Done)
            continue;
        unfinished << files_->path(row);
        // Only a range of the row's own is stored; a row without one goes on following the
        // settings after a restart.
        if (const std::optional<TrimRange> range = files_->trim(row))
            ranges.insert(files_->path(row), *range);
        if (const std::optional<QString> area = files_->crop(row))
            crops.insert(files_->path(row), *area);
        if (files_->status(row) == FileListModel::Status::Failed)
            failures.insert(files_->path(row), files_->reason(row));
    }
    // All four are handed over even when empty. The paths decide which rows come back, and the
    // three maps only add to those rows.
    settings_store_->save_unfinished(unfinished);
    settings_store_->save_failures(failures);
    settings_store_->save_ranges(ranges);
    settings_store_->save_crops(crops);
}

// Clears the list together with the details keyed to its paths, so none is left for a file added
// later. Layout and controls are not touched.
void MainWindow::_forget_unfinished() {
    if (settings_store_) {
        settings_store_->save_unfinished({});
        settings_store_->save_failures({});
        settings_store_->save_ranges({});
        settings_store_->save_crops({});
    }
}
