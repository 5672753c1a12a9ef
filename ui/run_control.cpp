// Run control: the engine, Start and Stop, and the handlers that show the engine's events.
#include "ui/main_window.h"

#include "core/choice_texts.h"
#include "ui/file_table.h"
#include "ui/output_folder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTableWidget>
#include <QThread>
#include <QUrl>
#include <exception>
#include <functional>
#include <set>
#include <utility>

namespace {

const QString START_TEXT = QStringLiteral("开始转换");
const QString CONVERTING_TEXT = QStringLiteral("正在转换中，请稍后...");

bool is_percent(const QString& status) {
    return status.endsWith(QLatin1Char('%'));
}

// Handlers run from the event loop; a failure in one must not take the window down.
template <typename F> void guarded(F&& body) {
    try {
        body();
    } catch (...) {
    }
}

} // namespace

void MainWindow::init_converter_engine() {
    try {
        converter_engine = services_.make_engine();
        if (!converter_engine)
            throw std::runtime_error("no engine");
        _register_window_relays();
        log(QStringLiteral("INFO"), QStringLiteral("转换引擎初始化完成"));
        _detect_gpu_encoders();
        log(QStringLiteral("INFO"),
            QStringLiteral("FFmpeg可用: ") +
                (converter_engine->is_available() ? QStringLiteral("是") : QStringLiteral("否")));
    } catch (const std::exception& failure) {
        converter_engine.reset();
        log(QStringLiteral("ERROR"),
            QStringLiteral("转换引擎初始化失败: %1").arg(QString::fromUtf8(failure.what())));
    }
}

void MainWindow::_detect_gpu_encoders() {
    if (!services_.detect_gpu || !converter_engine || !converter_engine->is_available())
        return;
    // The test encodes take a while: they run on their own thread, once; until the answer
    // comes the GPU box follows the codec alone. The engine outlives the thread (the
    // destructor waits for it), and the answer is delivered on the window's thread.
    const ConverterEngine* engine = converter_engine.get();
    gpu_detection_.reset(QThread::create([this, engine] {
        const GpuEncoders found = engine->detect_gpu_encoders();
        QMetaObject::invokeMethod(
            this,
            [this, found] {
                settings_panel->set_gpu_support(found.h264, found.hevc);
                emit gpu_support_known();
            },
            Qt::QueuedConnection);
    }));
    gpu_detection_->start();
}

void MainWindow::_register_window_relays() {
    if (!converter_engine)
        return;
    ConvertSignals* relay = convert_signals;
    converter_engine->set_callback(
        QStringLiteral("progress"),
        ConverterEngine::ProgressCallback([relay](int row, int percent, const QString& message) {
            emit relay->progress(row, percent, message);
        }));
    converter_engine->set_callback(
        QStringLiteral("complete"),
        ConverterEngine::CompleteCallback(
            [relay](int row, bool success, const QString& output, const QString& message) {
                emit relay->complete(row, success, output, message);
            }));
    converter_engine->set_callback(
        QStringLiteral("error"),
        ConverterEngine::ErrorCallback(
            [relay](int row, const QString& error) { emit relay->error(row, error); }));
}

void MainWindow::start_convert() {
    _start_batch({});
}

void MainWindow::_start_batch(const QList<int>& only_rows) {
    if (is_converting)
        return; // the button is disabled meanwhile; a second batch would share the engine

    if (file_list.isEmpty()) {
        services_.dialogs->warning(this, QStringLiteral("提示"),
                                   QStringLiteral("请先添加要转换的文件"));
        return;
    }
    // Choices that cannot be converted are refused before anything starts.
    if (const QString problem = settings_panel->speed_problem(); !problem.isEmpty()) {
        services_.dialogs->warning(this, QStringLiteral("提示"), problem);
        return;
    }
    if (const QString problem = output_folder_problem(edit_output_dir->text());
        !problem.isEmpty()) {
        services_.dialogs->warning(this, QStringLiteral("提示"), problem);
        return;
    }

    if (!converter_engine || !converter_engine->is_available()) {
        services_.dialogs->critical(this, QStringLiteral("错误"),
                                    QStringLiteral("未检测到 FFmpeg！"));
        return;
    }

    // A stopped batch may still be ending: let it end, and show what it finished, before
    // the rows are read for the new one.
    _wait_for_previous_batch();

    is_converting = true;
    batch_ended_early_ = false;
    btn_start->setEnabled(false);
    btn_start->setText(CONVERTING_TEXT);
    btn_stop->setEnabled(true);

    ConverterEngine::TaskList tasks = _collect_tasks_of(only_rows);
    if (tasks.isEmpty()) {
        services_.dialogs->information(this, QStringLiteral("提示"),
                                       QStringLiteral("没有需要转换的文件"));
        _set_idle_controls();
        return;
    }

    log(QStringLiteral("INFO"), QStringLiteral("开始转换 %1 个文件...").arg(tasks.size()));

    // Events carry the batch's number; those of an older batch never reach the table.
    const int serial = ++batch_serial_;
    current_batch_ = serial;
    batch_stopped_ = false;
    batch_estimate_ = TimeEstimate();
    batch_estimate_.add(0, services_.clock_ms());
    row_estimates_.clear();
    update_stats();
    convert_worker = std::make_unique<ConvertWorker>(*converter_engine, std::move(tasks));
    ConvertWorker* worker = convert_worker.get();
    connect(
        worker, &ConvertWorker::progress, this,
        [this, serial](int task_id, int percent, const QString& message) {
            if (serial == current_batch_ && !batch_stopped_ && _task_pending(task_id))
                _on_progress(_row_of_task(task_id), percent, message);
        },
        Qt::QueuedConnection);
    // A file that finished just as Stop was pressed is done all the same.
    connect(
        worker, &ConvertWorker::complete, this,
        [this, serial](int task_id, bool success, const QString& output_path,
                       const QString& message) {
            if (serial == current_batch_)
                _on_complete(_row_of_task(task_id), success, output_path, message);
        },
        Qt::QueuedConnection);
    // After Stop, errors are the cancellation itself: those rows stay "待转换".
    connect(
        worker, &ConvertWorker::error, this,
        [this, serial](int task_id, const QString& error) {
            // A file cancelled alone already shows it; its "转换已取消" is no failure.
            if (serial == current_batch_ && !batch_stopped_ && _task_pending(task_id))
                _on_error(_row_of_task(task_id), error);
        },
        Qt::QueuedConnection);
    connect(
        worker, &QThread::finished, this,
        [this, serial] {
            if (serial != current_batch_)
                return;
            if (!batch_stopped_)
                _on_all_complete();
            else if (!batch_ended_early_)
                log(QStringLiteral("INFO"), QStringLiteral("转换已停止"));
        },
        Qt::QueuedConnection);
    worker->start();
}

ConverterEngine::TaskList MainWindow::_collect_tasks() {
    return _collect_tasks_of({});
}

ConverterEngine::TaskList MainWindow::_collect_tasks_of(const QList<int>& only_rows) {
    ConvertTask settings = settings_panel->settings_task();
    settings.output_dir = expand_output_folder(settings.output_dir);

    ConverterEngine::TaskList tasks;
    batch_row_keys_.clear();
    pending_keys_.clear();
    batch_percent_.clear();
    for (int row = 0; row < file_list.size(); ++row) {
        if (_status(row) == STATUS_DONE || (!only_rows.isEmpty() && !only_rows.contains(row)))
            continue;
        ConvertTask task = settings;
        task.file_path = file_list[row];
        tasks.append({row, task});
        const quint64 key = file_table->item(row, 0)->data(Qt::UserRole).toULongLong();
        batch_row_keys_.insert(row, key);
        pending_keys_.insert(key);
        batch_percent_.insert(key, 0);
        _set_status(row, STATUS_WAITING);
        files_->show_outcome(row, FileTable::Outcome::None, QString());
    }
    return tasks;
}

bool MainWindow::_task_pending(int task_id) const {
    const auto key = batch_row_keys_.constFind(task_id);
    return key != batch_row_keys_.constEnd() && pending_keys_.contains(*key);
}

int MainWindow::_task_of_row(int row) const {
    const QTableWidgetItem* item = file_table->item(row, 0);
    if (!item)
        return -1;
    const quint64 key = item->data(Qt::UserRole).toULongLong();
    for (auto it = batch_row_keys_.cbegin(); it != batch_row_keys_.cend(); ++it)
        if (it.value() == key)
            return it.key();
    return -1;
}

bool MainWindow::row_is_pending(int row) const {
    const QTableWidgetItem* item = file_table->item(row, 0);
    return is_converting && item && pending_keys_.contains(item->data(Qt::UserRole).toULongLong());
}

QString MainWindow::_row_name(int row) const {
    const QTableWidgetItem* item = file_table->item(row, 0);
    return item ? item->text() : QString();
}

bool MainWindow::_cancel_pending_row(int row) {
    if (!row_is_pending(row))
        return false;
    const quint64 key = file_table->item(row, 0)->data(Qt::UserRole).toULongLong();
    if (converter_engine)
        converter_engine->cancel_task(_task_of_row(row));
    pending_keys_.remove(key);
    batch_percent_.remove(key);
    row_estimates_.remove(key);
    return true;
}

void MainWindow::cancel_rows(const QList<int>& rows) {
    guarded([&] {
        for (int row : rows) {
            if (!_cancel_pending_row(row))
                continue;
            _set_status(row, STATUS_CANCELLED);
            if (QTableWidgetItem* status = file_table->item(row, FileTable::STATUS))
                status->setData(FileTable::TIME_LEFT_ROLE, QVariant());
            log(QStringLiteral("INFO"), QStringLiteral("%1: 已取消转换").arg(_row_name(row)));
        }
        update_stats();
        _end_batch_if_nothing_left();
    });
}

void MainWindow::remove_rows(const QList<int>& rows) {
    guarded([&] {
        // Files still converting or waiting are cancelled alone; the rest of the batch goes on.
        for (int row : rows)
            _cancel_pending_row(row);
        // Highest first, so the lower row numbers stay valid while removing.
        std::set<int, std::greater<int>> ordered(rows.cbegin(), rows.cend());
        for (int row : ordered) {
            if (row < 0 || row >= file_table->rowCount())
                continue;
            file_table->removeRow(row);
            file_list.removeAt(row);
        }
        update_stats();
        _end_batch_if_nothing_left();
    });
}

void MainWindow::_end_batch_if_nothing_left() {
    if (!is_converting || !pending_keys_.isEmpty())
        return;
    // Every file of the batch was cancelled or removed: the window is idle at once, while
    // the cancelled encoders end in the background.
    batch_stopped_ = true;
    batch_ended_early_ = true;
    _on_all_complete();
}

void MainWindow::reconvert_row(int row) {
    if (is_converting || row < 0 || row >= file_table->rowCount())
        return;
    _set_status(row, STATUS_WAITING);
    _start_batch({row});
}

QString MainWindow::_row_output(int row) const {
    const QTableWidgetItem* output = file_table->item(row, FileTable::OUTPUT);
    return output ? output->data(FileTable::PATH_ROLE).toString() : QString();
}

void MainWindow::open_row_file(int row) {
    if (row < 0 || row >= file_list.size())
        return;
    const QString output = _row_output(row);
    const QString path = !output.isEmpty() && QFileInfo::exists(output) ? output : file_list[row];
    if (!services_.open_url(QUrl::fromLocalFile(path)))
        log(QStringLiteral("ERROR"),
            QStringLiteral("%1: 无法打开文件，请确认系统中有能打开此类文件的程序").arg(_row_name(row)));
}

void MainWindow::open_row_folder(int row) {
    if (row < 0 || row >= file_list.size())
        return;
    const QString output = _row_output(row);
    const QString path = !output.isEmpty() && QFileInfo::exists(output) ? output : file_list[row];
    const QString folder = QFileInfo(path).absolutePath();
    if (!services_.open_url(QUrl::fromLocalFile(folder)))
        log(QStringLiteral("ERROR"),
            QStringLiteral("%1: 无法打开文件夹 %2").arg(_row_name(row), folder));
}

int MainWindow::_row_of_task(int task_id) const {
    const auto key = batch_row_keys_.constFind(task_id);
    if (key == batch_row_keys_.constEnd())
        return -1;
    auto key_of = [this](int row) {
        const QTableWidgetItem* item = file_table->item(row, 0);
        return item ? item->data(Qt::UserRole).toULongLong() : 0;
    };
    // Usually the row is still where it was when Start was pressed.
    if (task_id < file_table->rowCount() && key_of(task_id) == *key)
        return task_id;
    // Rows above it were removed meanwhile: find where it went, if it is still listed.
    for (int row = 0; row < file_table->rowCount(); ++row)
        if (key_of(row) == *key)
            return row;
    return -1;
}

void MainWindow::stop_convert() {
    guarded([this] {
        // Running encoders end, waiting tasks never start; the worker then finishes by itself.
        if (converter_engine)
            converter_engine->cancel();
        batch_stopped_ = true;
        _set_idle_controls();
        log(QStringLiteral("INFO"), QStringLiteral("正在停止转换..."));
        // What did not finish can be converted by the next Start.
        for (int row = 0; row < file_table->rowCount(); ++row)
            if (is_percent(_status(row)))
                _set_status(row, STATUS_WAITING);
        update_stats();
    });
}

void MainWindow::_set_idle_controls() {
    is_converting = false;
    btn_start->setEnabled(true);
    btn_start->setText(START_TEXT);
    btn_stop->setEnabled(false);
    for (int row = 0; row < file_table->rowCount(); ++row)
        if (QTableWidgetItem* status = file_table->item(row, FileTable::STATUS))
            status->setData(FileTable::TIME_LEFT_ROLE, QVariant());
    _update_overall();
}

void MainWindow::_wait_for_previous_batch() {
    if (!convert_worker)
        return;
    if (convert_worker->isRunning() && converter_engine)
        converter_engine->cancel(); // only a stopped batch can still run here
    convert_worker->wait();
    // Deliver the events it queued before it ended, under its own batch's rules.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    _register_window_relays(); // the engine must not keep handlers into a deleted worker
    convert_worker.reset();
}

void MainWindow::_cancel_running_batch(int wait_ms) {
    if (!convert_worker || !convert_worker->isRunning())
        return;
    if (converter_engine)
        converter_engine->cancel();
    batch_stopped_ = true;
    if (wait_ms < 0)
        convert_worker->wait();
    else
        convert_worker->wait(static_cast<unsigned long>(wait_ms));
}

void MainWindow::_on_progress(int row, int percent, const QString& message) {
    guarded([&] {
        if (row >= 0 && row < file_table->rowCount()) {
            _set_status(row, QStringLiteral("%1%").arg(percent));
            _update_time_left(row, percent);
            if (!message.isEmpty())
                log(QStringLiteral("INFO"), message);
        }
        update_stats();
    });
}

void MainWindow::_update_time_left(int row, int percent) {
    const quint64 key = file_table->item(row, 0)->data(Qt::UserRole).toULongLong();
    TimeEstimate& estimate = row_estimates_[key];
    estimate.add(percent, services_.clock_ms());
    if (QTableWidgetItem* status = file_table->item(row, FileTable::STATUS))
        status->setData(FileTable::TIME_LEFT_ROLE, estimate.text());
    if (batch_percent_.contains(key))
        batch_percent_[key] = percent;
}

// Marks a batch file as ended for the overall progress.
void MainWindow::_file_ended(int row) {
    const QTableWidgetItem* item = file_table->item(row, 0);
    if (!item)
        return;
    const quint64 key = item->data(Qt::UserRole).toULongLong();
    pending_keys_.remove(key);
    row_estimates_.remove(key);
    if (batch_percent_.contains(key))
        batch_percent_[key] = 100;
    if (QTableWidgetItem* status = file_table->item(row, FileTable::STATUS))
        status->setData(FileTable::TIME_LEFT_ROLE, QVariant());
}

void MainWindow::_update_overall() {
    if (!lbl_overall)
        return;
    if (!is_converting || batch_percent_.isEmpty()) {
        lbl_overall->clear();
        setWindowTitle(WINDOW_TITLE);
        return;
    }
    int sum = 0;
    for (int percent : std::as_const(batch_percent_))
        sum += percent;
    const int overall = sum / int(batch_percent_.size());
    batch_estimate_.add(overall, services_.clock_ms());
    QString text = QStringLiteral("总进度: %1%").arg(overall);
    if (const QString left = batch_estimate_.text(); !left.isEmpty())
        text += QStringLiteral(" | ") + left;
    lbl_overall->setText(text);
    setWindowTitle(QStringLiteral("%1 - %2%").arg(WINDOW_TITLE).arg(overall));
}

void MainWindow::_on_complete(int row, bool success, const QString& output_path,
                              const QString& /*message: the size is not shown*/) {
    guarded([&] {
        if (row >= 0 && row < file_table->rowCount()) {
            _file_ended(row);
            if (success) {
                _set_status(row, STATUS_DONE);
                const QString name =
                    output_path.isEmpty() ? QString() : QFileInfo(output_path).fileName();
                if (QTableWidgetItem* item = file_table->item(row, FileTable::OUTPUT)) {
                    item->setText(name);
                    item->setData(FileTable::PATH_ROLE, output_path);
                }
                files_->show_outcome(row, FileTable::Outcome::Done, output_path);
            } else {
                _set_status(row, STATUS_FAILED);
                files_->show_outcome(row, FileTable::Outcome::Failed, QStringLiteral("转换失败"));
            }
        }
        update_stats();
    });
}

void MainWindow::_on_error(int row, const QString& error) {
    guarded([&] {
        QString name;
        if (row >= 0 && row < file_table->rowCount()) {
            _file_ended(row);
            _set_status(row, STATUS_FAILED);
            files_->show_outcome(row, FileTable::Outcome::Failed, error);
            name = _row_name(row);
        }
        // With several failures, each line says which file it belongs to.
        log(QStringLiteral("ERROR"), name.isEmpty() ? error : name + QStringLiteral(": ") + error);
        update_stats();
    });
}

void MainWindow::_on_all_complete() {
    guarded([this] {
        _set_idle_controls();
        log(QStringLiteral("INFO"), QStringLiteral("转换任务已完成"));
        _notify_batch_end();
    });
}
