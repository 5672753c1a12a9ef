// Run control: the engine, Start and Stop, and the handlers that show the engine's events.
#include "ui/main_window.h"

#include "core/choice_texts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTableWidget>
#include <exception>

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
        log(QStringLiteral("INFO"),
            QStringLiteral("FFmpeg可用: ") +
                (converter_engine->is_available() ? QStringLiteral("是") : QStringLiteral("否")));
    } catch (const std::exception& failure) {
        converter_engine.reset();
        log(QStringLiteral("ERROR"),
            QStringLiteral("转换引擎初始化失败: %1").arg(QString::fromUtf8(failure.what())));
    }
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
    if (is_converting)
        return; // the button is disabled meanwhile; a second batch would share the engine

    if (file_list.isEmpty()) {
        services_.dialogs->warning(this, QStringLiteral("提示"),
                                   QStringLiteral("请先添加要转换的文件"));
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
    btn_start->setEnabled(false);
    btn_start->setText(CONVERTING_TEXT);
    btn_stop->setEnabled(true);

    ConverterEngine::TaskList tasks = _collect_tasks();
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
    convert_worker = std::make_unique<ConvertWorker>(*converter_engine, std::move(tasks));
    ConvertWorker* worker = convert_worker.get();
    connect(
        worker, &ConvertWorker::progress, this,
        [this, serial](int task_id, int percent, const QString& message) {
            if (serial == current_batch_ && !batch_stopped_)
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
            if (serial == current_batch_ && !batch_stopped_)
                _on_error(_row_of_task(task_id), error);
        },
        Qt::QueuedConnection);
    connect(
        worker, &QThread::finished, this,
        [this, serial] {
            if (serial == current_batch_ && !batch_stopped_)
                _on_all_complete();
        },
        Qt::QueuedConnection);
    worker->start();
}

ConverterEngine::TaskList MainWindow::_collect_tasks() {
    const QString output_format = cmb_format->currentText();
    const QString folder = edit_output_dir->text().trimmed();
    const bool custom_size = cmb_resolution->currentText() == choice::CUSTOM;

    ConverterEngine::TaskList tasks;
    batch_row_keys_.clear();
    for (int row = 0; row < file_list.size(); ++row) {
        if (_status(row) == STATUS_DONE)
            continue;
        ConvertTask task;
        task.file_path = file_list[row];
        task.output_dir = folder;
        task.output_format = output_format;
        // Every setting goes in whatever the mode and whether its group is shown.
        task.video_codec = cmb_video_codec->currentText();
        task.frame_rate = cmb_frame_rate->currentText();
        task.quality = cmb_quality->currentText();
        task.resolution = cmb_resolution->currentText();
        task.custom_width = custom_size ? spin_width->value() : 0;
        task.custom_height = 0;
        task.speed_change = cmb_speed->currentText();
        task.reverse = chk_reverse->isChecked();
        task.gpu_accel = chk_gpu_accel->isChecked();
        task.audio_codec = cmb_audio_codec->currentText();
        task.audio_channels = cmb_channels->currentText();
        task.sample_rate = cmb_sample_rate->currentText();
        task.audio_bitrate = cmb_bitrate->currentText();
        task.volume = slider_volume->value() / 100.0;
        task.gif_fps = cmb_gif_fps->currentText();
        tasks.append({row, task});
        batch_row_keys_.insert(row, file_table->item(row, 0)->data(Qt::UserRole).toULongLong());
        _set_status(row, STATUS_WAITING);
    }
    return tasks;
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
            if (!message.isEmpty())
                log(QStringLiteral("INFO"), message);
        }
        update_stats();
    });
}

void MainWindow::_on_complete(int row, bool success, const QString& output_path,
                              const QString& /*message: the size is not shown*/) {
    guarded([&] {
        if (row >= 0 && row < file_table->rowCount()) {
            if (success) {
                _set_status(row, STATUS_DONE);
                const QString name =
                    output_path.isEmpty() ? QString() : QFileInfo(output_path).fileName();
                if (QTableWidgetItem* item = file_table->item(row, 4))
                    item->setText(name);
            } else {
                _set_status(row, STATUS_FAILED);
            }
        }
        update_stats();
    });
}

void MainWindow::_on_error(int row, const QString& error) {
    guarded([&] {
        if (row >= 0 && row < file_table->rowCount())
            _set_status(row, STATUS_FAILED);
        log(QStringLiteral("ERROR"), error);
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
