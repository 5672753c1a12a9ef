// Run control: Start and Stop, and how the window shows a batch the controller runs.
#include "ui/main_window.h"

#include "core/common/user_text.h"
#include "core/engine/converter_engine.h"
#include "core/files/file_entry.h"
#include "core/task/choice_texts.h"
#include "ui/batch_controller.h"
#include "ui/command_copy.h"
#include "ui/input_facts.h"
#include "ui/output_folder.h"
#include "ui/settings_panel.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>

// Needs batch_ to be set and should run once: a second call would connect the lambdas again and
// show the notice twice.
void MainWindow::_connect_batch() {
    BatchController* batch = batch_.get();
    connect(batch, &BatchController::running_changed, this, &MainWindow::_show_running);
    connect(batch, &BatchController::rows_changed, this, &MainWindow::update_stats);
    connect(batch, &BatchController::overall_changed, this, &MainWindow::_show_overall);
    connect(batch, &BatchController::paused_changed, this, &MainWindow::_show_paused);
    connect(batch, &BatchController::output_finished, this, &MainWindow::_output_finished);
    connect(batch, &BatchController::nothing_to_convert, this, [this] {
        services_.dialogs->information(this, tr("提示"),
                                       tr("没有需要转换的文件"));
    });
    // The panel is updated before the window's own signal goes out, so its listeners already find
    // the new support applied.
    connect(batch, &BatchController::gpu_support_known, this, [this](bool h264, bool hevc) {
        settings_panel->set_gpu_support(h264, hevc);
        emit gpu_support_known();
    });
}

void MainWindow::start_convert() {
    if (_ready_to_start())
        batch_->start(_batch_settings());
}

// Shared by Start and converting again. The checks run in order and stop at the first failure, so
// the user sees at most one dialog; a running batch is refused without any.
bool MainWindow::_ready_to_start() {
    if (batch_->is_running())
        return false; // the button is disabled meanwhile; a second batch would share the engine

    if (files_->rowCount() == 0) {
        services_.dialogs->warning(this, tr("提示"), tr("请先添加要转换的文件"));
        return false;
    }
    // Choices that cannot be converted are refused before anything starts.
    if (const QString problem = settings_panel->speed_problem(); !problem.isEmpty()) {
        services_.dialogs->warning(this, tr("提示"), shown(problem));
        return false;
    }
    if (const QString problem = settings_panel->trim_problem(); !problem.isEmpty()) {
        services_.dialogs->warning(this, tr("提示"), shown(problem));
        return false;
    }
    if (const QString problem = settings_panel->crop_problem(); !problem.isEmpty()) {
        services_.dialogs->warning(this, tr("提示"), shown(problem));
        return false;
    }
    if (const QString problem =
            output_folder_problem(settings_panel->control<QLineEdit>("output_dir")->text());
        !problem.isEmpty()) {
        services_.dialogs->warning(this, tr("提示"), shown(problem));
        return false;
    }
    if (!batch_->engine_ready()) {
        services_.dialogs->critical(this, tr("错误"), tr("未检测到 FFmpeg！"));
        return false;
    }
    return true;
}

ConvertTask MainWindow::_batch_settings() const {
    ConvertTask settings = settings_panel->settings_task();
    // The panel hands the folder over as typed, only trimmed. Expanding it here gives a started
    // batch, collect_tasks and a copied command the same folder.
    settings.output_dir = expand_output_folder(settings.output_dir);
    return settings;
}

ConverterEngine::TaskList MainWindow::collect_tasks() {
    return batch_->collect_tasks(_batch_settings());
}

void MainWindow::stop_convert() {
    batch_->stop();
}

// Rows no longer in the list are dropped first: of rows 1, 4 and 9 in a list of five, 1 and 4
// remain. The empty test comes before _ready_to_start, which may open a dialog, so nothing is
// shown when no row is left.
void MainWindow::_reconvert_rows(const QList<int>& rows) {
    QList<int> listed;
    for (int row : rows)
        if (files_->has_row(row))
            listed << row;
    // A refused start leaves the rows as they were.
    if (listed.isEmpty() || !_ready_to_start())
        return;
    // Done rows count again; their results stay, the new ones take the next free names.
    for (int row : std::as_const(listed))
        files_->set_waiting(row);
    batch_->start(_batch_settings(), listed);
}

void MainWindow::_reconvert_all() {
    QList<int> rows;
    for (int row = 0; row < files_->rowCount(); ++row)
        rows << row;
    _reconvert_rows(rows);
}

// The result is preferred while it is still on disk; a row not converted yet, or whose result was
// deleted or moved, falls back to its input file.
QString MainWindow::_row_target(int row) const {
    const QString output = files_->output(row);
    return !output.isEmpty() && QFileInfo::exists(output) ? output : files_->path(row);
}

void MainWindow::_open_row_file(int row) {
    if (!files_->has_row(row))
        return;
    if (!services_.open_url(QUrl::fromLocalFile(_row_target(row))))
        log(QStringLiteral("ERROR"),
            user_text("MainWindow", "%1: 无法打开文件，请确认系统中有能打开此类文件的程序")
                .arg(files_->name(row)));
}

void MainWindow::_open_row_folder(int row) {
    if (!files_->has_row(row))
        return;
    // Follows _row_target, so this is the result's folder when there is a result, which may differ
    // from the input's.
    const QString folder = QFileInfo(_row_target(row)).absolutePath();
    if (!services_.open_url(QUrl::fromLocalFile(folder)))
        log(QStringLiteral("ERROR"),
            user_text("MainWindow", "%1: 无法打开文件夹 %2").arg(files_->name(row), folder));
}

void MainWindow::_show_running(bool running) {
    settings_panel->btn_start()->setEnabled(!running);
    settings_panel->btn_start()->setText(running ? tr("正在转换中，请稍候...") : tr("开始转换"));
    settings_panel->btn_stop()->setEnabled(running);
    settings_panel->btn_pause()->setEnabled(running);
    // The pause button's text is read from the controller again here, so it is right even if the
    // running state changes without a paused_changed.
    _show_paused(batch_->is_paused());
}

void MainWindow::_show_paused(bool paused) {
    settings_panel->btn_pause()->setText(paused ? tr("继续") : tr("暂停"));
}

// Only the latest result is kept: when a batch writes to several folders, the button opens the one
// of the file that finished last.
void MainWindow::_output_finished(const QString& output_path) {
    last_output_ = output_path;
    btn_open_output->setEnabled(true);
    btn_open_output->setToolTip(QDir::toNativeSeparators(QFileInfo(output_path).absolutePath()));
}

void MainWindow::_open_output_folder() {
    if (last_output_.isEmpty())
        return;
    const QString folder = QFileInfo(last_output_).absolutePath();
    if (!services_.open_url(QUrl::fromLocalFile(folder)))
        log(QStringLiteral("ERROR"), tr("无法打开文件夹 %1").arg(folder));
}

// Works in two steps, as the length may arrive later: this one finds the length, _ask_row_range
// opens the dialog. The row's key is carried between them because row numbers can shift meanwhile.
void MainWindow::_set_row_range(int row) {
    if (!files_->has_row(row) || batch_->row_is_pending(row))
        return;
    const QString path = files_->path(row);
    // The dialog shows the file's length: read off the window's thread, the dialog opening
    // once it is known (at once when the list's probe has read it).
    const quint64 key = files_->key(row);
    // Without input_facts_, or when the path is not a file, there is no length to wait for; 0.0
    // stands for an unknown length.
    if (!input_facts_ || !QFileInfo(path).isFile()) {
        _ask_row_range(key, row, 0.0);
        return;
    }
    if (range_waits_for_ == path)
        return; // asked twice: one dialog
    // Must be set before when_known, which may call back at once. The callback then clears it and
    // the test below skips the waiting message; set afterwards, the mark would stay and block
    // later requests for this file.
    range_waits_for_ = path;
    input_facts_->when_known(path, this, [this, key, row](const MediaFacts& facts) {
        range_waits_for_.clear();
        // A probed length of 12.5 is passed on as 12.5; a failed probe, or a length of zero or
        // less, becomes 0.0.
        _ask_row_range(key, row, facts.probed && facts.duration > 0.0 ? facts.duration : 0.0);
    });
    if (range_waits_for_ == path) // not known yet
        log_file(QStringLiteral("INFO"), tr("正在读取文件长度，读取完成后打开剪辑范围…"), path,
                 files_->name(row), false);
}

// The row is looked up by key, with hint as its last known place, and a negative result means it
// has left the list. Pending is tested again because a batch may have started while the length was
// read.
void MainWindow::_ask_row_range(quint64 key, int hint, double length) {
    const int row = files_->row_of_key(key, hint);
    if (row < 0 || batch_->row_is_pending(row))
        return;
    const QString path = files_->path(row);
    std::optional<TrimRange> batch_range;
    // settings_task reads an unusable range as the whole file, so batch_range stays empty then
    // rather than presenting that as the user's choice.
    if (settings_panel->trim_problem().isEmpty())
        batch_range = settings_panel->settings_task().trim;
    const Dialogs::TrimChoice choice = services_.dialogs->trim_range(
        this, files_->name(row), length, files_->trim(row), batch_range);
    const int now = files_->row_of_key(key, row); // rows may have moved while it was open
    if (!choice.accepted || now < 0)
        return;
    files_->set_trim(now, choice.range);
    log_file(QStringLiteral("INFO"),
             choice.range ? tr("剪辑范围: %1").arg(shown(trim::range_text(*choice.range)))
                          : tr("剪辑范围: 使用设置中的范围"),
             path, files_->name(now), false);
    if (settings_store_)
        _remember();
}

void MainWindow::_set_row_crop(int row) {
    if (!files_->has_row(row) || batch_->row_is_pending(row))
        return;
    const QString path = files_->path(row);
    Dialogs::CropSource source;
    source.path = QFileInfo(path).absoluteFilePath();
    // The file's own range wins over the panel's, so the dialog gets the part of the video that
    // would be converted.
    source.trim = files_->trim(row).value_or(settings_panel->settings_task().trim);
    // Without a ready engine the tools stay at their defaults and the dialog still opens.
    if (const ConverterEngine* engine = batch_->engine_ready() ? batch_->engine() : nullptr)
        source.tools = {engine->ffmpeg_cmd(), engine->ffprobe_cmd(), engine->probe_helper()};
    const Dialogs::CropChoice choice =
        services_.dialogs->crop_area(this, files_->name(row), files_->crop(row), source);
    // The list may have changed while the dialog was open. The path is compared as well as the
    // row, so the area cannot land on another file that has moved into this row.
    if (!choice.accepted || !files_->has_row(row) || files_->path(row) != path)
        return;
    files_->set_crop(row, choice.area);
    log_file(QStringLiteral("INFO"),
             choice.area ? tr("裁剪区域: %1").arg(*choice.area) : tr("裁剪区域: 使用设置中的裁剪"),
             path, files_->name(row), false);
    if (settings_store_)
        _remember();
}

// Builds the task from the panel's settings and lays the file's own range and crop over them.
// Problems go to the log against the file, without a dialog.
void MainWindow::_copy_row_command(int row) {
    if (!files_->has_row(row))
        return;
    // The command names the engine's tools: without them there is none to copy.
    if (!command_copy_) {
        log_file(QStringLiteral("ERROR"), user_text("MainWindow", "未检测到 FFmpeg！"),
                 files_->path(row), files_->name(row), false);
        return;
    }
    ConvertTask task = _batch_settings();
    // An absolute path keeps the copied command independent of the working directory.
    task.file_path = QFileInfo(files_->path(row)).absoluteFilePath();
    if (const std::optional<TrimRange> own = files_->trim(row))
        task.trim = *own;
    // The crop choice is switched to CUSTOM along with the area, so the file's own area counts
    // even if the panel has another crop chosen.
    if (const std::optional<QString> own = files_->crop(row)) {
        task.crop = choice::CUSTOM;
        task.crop_area = *own;
    }
    const QString name = files_->name(row);
    if (!QFileInfo::exists(task.file_path)) {
        log_file(QStringLiteral("ERROR"), tr("输入文件不存在"), files_->path(row), name, false);
        return;
    }
    // Tested after existence, so a missing file is reported as missing and not as an unsuitable
    // input.
    if (const QString odd = non_regular_input_text(task.file_path); !odd.isEmpty()) {
        log_file(QStringLiteral("ERROR"), odd, files_->path(row), name, false);
        return;
    }
    // The input is read on InputFacts' thread; the clipboard gets the command after.
    command_copy_->request(task, files_->path(row), name);
}

void MainWindow::_show_overall(int percent, const QString& time_left) {
    if (!lbl_overall)
        return;
    // A negative percent means there is no progress to show and resets both places; 0 is a real
    // figure and is shown as 0%.
    if (percent < 0) {
        lbl_overall->clear();
        setWindowTitle(WINDOW_TITLE);
        return;
    }
    // One figure for both: the status bar and the title are set from the same event.
    QString text = tr("总进度: %1%").arg(percent);
    if (!time_left.isEmpty())
        text += QStringLiteral(" | ") + time_left;
    lbl_overall->setText(text);
    QString title = QStringLiteral("%1 - %2%").arg(WINDOW_TITLE).arg(percent);
    // _show_paused changes only the button; the title gains or loses this suffix when
    // overall_changed next arrives.
    if (batch_->is_paused())
        title += tr("（已暂停）");
    setWindowTitle(title);
}
