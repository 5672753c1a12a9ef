// What the window remembers between runs (through SettingsStore) and the desktop note when a
// batch ends in the background (through BatchNotifier).
#include "ui/main_window.h"

#include "ui/settings_store.h"

#include <QSet>
#include <QSplitter>
#include <QTableWidget>

void MainWindow::_restore_remembered() {
    if (!services_.settings)
        return;
    settings_store_ = std::make_unique<SettingsStore>(services_.settings);
    settings_store_->restore_layout(*this, *splitter);
    settings_store_->restore_controls(*this, *mode_group);

    int missing = 0;
    const QStringList files = settings_store_->unfinished(&missing);
    QSet<QString> known(file_list.cbegin(), file_list.cend());
    int listed = 0;
    for (const QString& path : files) {
        if (!known.contains(path) && _add_file_to_table(path)) {
            file_list.append(path);
            known.insert(path);
            ++listed;
        }
    }
    if (listed == 0 && missing == 0)
        return;
    QString line = QStringLiteral("已恢复 %1 个未完成的文件").arg(listed);
    if (missing > 0)
        line += QStringLiteral("（%1 个已不存在，已跳过）").arg(missing);
    log(QStringLiteral("INFO"), line);
    update_stats();
}

void MainWindow::_remember() {
    if (!settings_store_)
        return;
    settings_store_->save_layout(*this, *splitter);
    settings_store_->save_controls(*this, *mode_group);
    QStringList unfinished;
    for (int row = 0; row < file_list.size(); ++row)
        if (_status(row) != STATUS_DONE)
            unfinished << file_list[row];
    settings_store_->save_unfinished(unfinished);
}

void MainWindow::_forget_unfinished() {
    if (settings_store_)
        settings_store_->save_unfinished({});
}

void MainWindow::_notify_batch_end() {
    int succeeded = 0;
    int failed = 0;
    for (auto task = batch_row_keys_.cbegin(); task != batch_row_keys_.cend(); ++task) {
        const int row = _row_of_task(task.key());
        if (row < 0)
            continue; // removed from the list meanwhile
        const QString status = _status(row);
        succeeded += status == STATUS_DONE;
        failed += status == STATUS_FAILED;
    }
    batch_notifier_->batch_ended(succeeded, failed);
}
