/*
 * Builds the main window and connects the file table, settings panel, log pane, menus and batch
 * controller. Construction goes in steps that rely on each other: default services, the file model
 * and controller, the widgets, then the engine and the probes that need its commands. User actions
 * reach slots here or go straight to the controller, whose messages come back to the console and
 * the log pane. Changed rows, settings or probe results run _mark_unfit_rows, which judges every
 * row anew. Closing during a batch needs a Yes, then cancels what runs.
 */
#include "ui/main_window.h"

#include "core/common/user_text.h"
#include "ui/batch_controller.h"
#include "ui/command_copy.h"
#include "ui/data_folder.h"
#include "ui/file_table.h"
#include "ui/input_facts.h"
#include "ui/language_menu.h"
#include "ui/log_pane.h"
#include "ui/mode_fit.h"
#include "ui/preset_bar.h"
#include "ui/row_actions.h"
#include "ui/settings_panel.h"
#include "ui/settings_store.h"
#include "ui/styles.h"
#include "ui/when_done.h"
#include "utils/logger.h"

#include <QAction>
#include <QCloseEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QUrl>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTime>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

namespace {

void write_to_stdout(const QString& line) {
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout); // the trace is read live while a batch runs
}

const QString ABOUT_RULE =
    QStringLiteral("<hr style=\"margin: 15px 0; border: none; border-top: 1px solid #ddd;\">");

} // namespace

MainWindow::MainWindow(QWidget* parent) : MainWindow(Services{}, parent) {}

// A service the caller leaves empty gets its default here, before anything below uses it. The
// dialogs, for one, are dereferenced without a test while the menu and the settings panel are
// built.
MainWindow::MainWindow(Services services, QWidget* parent)
    : QMainWindow(parent), services_(std::move(services)) {
    if (!services_.dialogs)
        services_.dialogs = std::make_unique<SystemDialogs>();
    if (!services_.make_engine)
        services_.make_engine = [] { return std::make_unique<ConverterEngine>(); };
    if (!services_.console)
        services_.console = write_to_stdout;
    if (!services_.open_url)
        services_.open_url = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    if (!services_.clock_ms) {
        // The lambda shares the timer, which therefore lives as long as any copy of the function.
        // A unique_ptr would not do, as std::function needs something copyable.
        auto clock = std::make_shared<QElapsedTimer>();
        clock->start();
        services_.clock_ms = [clock] { return clock->elapsed(); };
    }

    logger = get_logger();

    files_ = new FileListModel(this);
    // Connected before init_ui makes the settings panel, which _mark_unfit_rows reads without a
    // test; rows inserted earlier than that are left unmarked.
    connect(files_, &QAbstractItemModel::rowsInserted, this, [this] {
        if (settings_panel)
            _mark_unfit_rows();
    });
    // Made before init_ui, since the row actions and the pause button connect to it there.
    batch_ = std::make_unique<BatchController>(*files_, services_.clock_ms);
    // Also needed before init_ui, because _build_menu puts its menu into the menu bar.
    when_done_ = new WhenDone(this, services_.when_done_seconds);
    connect(when_done_, &WhenDone::message, this, &MainWindow::log);
    connect(batch_.get(), &BatchController::finished, when_done_, &WhenDone::batch_ended);
    connect(batch_.get(), &BatchController::running_changed, when_done_, [this](bool running) {
        if (running)
            when_done_->cancel();
    });
    connect(batch_.get(), &BatchController::message, this, &MainWindow::log);
    connect(batch_.get(), &BatchController::file_message, this, &MainWindow::log_file);

    // The widgets come before the engine, so a message emitted during init_engine already finds a
    // log pane to appear in.
    init_ui();
    _connect_batch();
    batch_->init_engine(services_.make_engine, services_.detect_gpu);
    // Without a ready engine input_facts_ is not made, and _mark_unfit_rows then judges rows by
    // mode and format alone, with no reasons about stream copies.
    if (batch_->engine_ready()) {
        const ConverterEngine& engine = *batch_->engine();
        input_facts_ = new InputFacts(engine.ffprobe_cmd(), engine.probe_helper(), this);
        // The signal is emitted on the probe thread. As this window lives on another thread, Qt
        // queues the call, and the rows are touched only on the window's own thread.
        connect(input_facts_, &InputFacts::known, this, &MainWindow::_mark_unfit_rows);
        command_copy_ = new CommandCopy(engine, *input_facts_, this);
        // Shown without a timeout, so the text stays until ended clears it.
        connect(command_copy_, &CommandCopy::slow, this,
                [this](const QString& text) { statusBar()->showMessage(text); });
        connect(command_copy_, &CommandCopy::ended, this,
                [this](const QString& level, const QString& text, const QString& path,
                       const QString& name) {
                    statusBar()->clearMessage();
                    log_file(level, text, path, name, false);
                });
    }
    // The reasons on the copy items are about the current row, so they are worked out again when
    // it changes.
    connect(file_table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &MainWindow::_mark_unfit_rows);
    batch_notifier_ = new BatchNotifier(this, services_.notify);
    connect(batch_.get(), &BatchController::finished, batch_notifier_,
            &BatchNotifier::batch_ended);
    // Comes after the connections above, so that a control changed while restoring reaches its
    // handlers.
    _restore_remembered();
}

// No encoder may outlive the window: the controller cancels what still runs and waits for
// it, before the views go.
MainWindow::~MainWindow() = default;

void MainWindow::init_ui() {
    setWindowTitle(WINDOW_TITLE);
    const QString icon_path = QDir(program_data_folder()).filePath(QStringLiteral("icon.ico"));
    // Without the file the window keeps the default icon.
    if (QFileInfo::exists(icon_path))
        setWindowIcon(QIcon(icon_path));
    setMinimumSize(1100, 700);

    _build_menu();

    auto* central = new QWidget(this);
    setCentralWidget(central);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(SPACING.md, SPACING.md, SPACING.md, SPACING.md);
    layout->setSpacing(SPACING.md);

    layout->addWidget(_build_toolbar());

    splitter = new QSplitter(Qt::Horizontal, central);
    splitter->setObjectName(QStringLiteral("splitter"));
    splitter->addWidget(_build_file_panel());
    // The stretch of 1 gives the splitter the height the toolbar does not need.
    layout->addWidget(splitter, 1);

    // Added second, so the file panel is index 0 and the settings index 1. The stretch factors,
    // widget(0) and setSizes below all depend on this order.
    splitter->addWidget(_build_settings_panel());
    splitter->setStretchFactor(0, 8);
    splitter->setStretchFactor(1, 1);

    lbl_overall = new QLabel(this);
    lbl_overall->setObjectName(QStringLiteral("lbl_overall"));
    lbl_overall->setToolTip(
        tr("剩余时间按实测的编码速度估算：每个文件编码满 3 秒且完成 2% 后显示"));
    statusBar()->addPermanentWidget(lbl_overall);

    // Must come before the widths are measured, because the sheet sets the fonts they depend on.
    setStyleSheet(get_stylesheet());
    // At the smallest window the settings take what the file table's columns leave, in the
    // sheet's fonts: enough for their lists beside the labels where that fits, never less than
    // two columns. A wider window gives most of its extra width to the table.
    const int room = minimumWidth() - 2 * SPACING.md - splitter->handleWidth();
    // The margins are added because least_width covers the table alone, not the panel around it.
    const QMargins file_margins = splitter->widget(0)->layout()->contentsMargins();
    const int table = file_table->least_width() + file_margins.left() + file_margins.right();
    const int widest = settings_panel->side_by_side_width();
    // Say room is 1060, two columns need 300 and side by side needs 400. A table of 700 leaves
    // 360, which is taken; one of 800 leaves 260, raised to 300; one of 600 leaves 460, cut to
    // 400. The inner min keeps the lower bound from exceeding the upper one, for which std::clamp
    // is undefined.
    const int settings_width =
        std::clamp(room - table, std::min(settings_panel->two_column_width(), widest), widest);
    splitter->setSizes({room - settings_width, settings_width});
}

void MainWindow::_build_menu() {
    QMenu* file_menu = menuBar()->addMenu(tr("文件"));
    QAction* add_files_action = file_menu->addAction(tr("添加文件"));
    add_files_action->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
    connect(add_files_action, &QAction::triggered, this, &MainWindow::add_files);
    QAction* add_folder_action = file_menu->addAction(tr("添加文件夹"));
    connect(add_folder_action, &QAction::triggered, this, &MainWindow::add_folder);
    file_menu->addSeparator();
    QAction* quit_action = file_menu->addAction(tr("退出"));
    quit_action->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    // Goes through closeEvent, so quitting from the menu asks the same question during a batch as
    // closing the window does.
    connect(quit_action, &QAction::triggered, this, &QWidget::close);

    menuBar()->addMenu(when_done_->menu());

    // The constructor makes this window its parent, which deletes it, so no pointer needs to be
    // kept.
    auto* language_menu =
        new LanguageMenu(services_.language, services_.settings, *services_.dialogs, this);
    menuBar()->addMenu(language_menu->menu());

    QMenu* help_menu = menuBar()->addMenu(tr("帮助"));
    QAction* about_action = help_menu->addAction(tr("关于"));
    connect(about_action, &QAction::triggered, this, &MainWindow::show_about);
}

QWidget* MainWindow::_build_toolbar() {
    auto* toolbar = new QFrame(this);
    toolbar->setObjectName(QStringLiteral("toolbar"));
    auto* layout = new QHBoxLayout(toolbar);
    layout->setContentsMargins(0, 0, 0, 0);

    btn_add_files = new QPushButton(tr("添加文件"), toolbar);
    connect(btn_add_files, &QPushButton::clicked, this, &MainWindow::add_files);
    layout->addWidget(btn_add_files);

    btn_add_folder = new QPushButton(tr("添加文件夹"), toolbar);
    connect(btn_add_folder, &QPushButton::clicked, this, &MainWindow::add_folder);
    layout->addWidget(btn_add_folder);

    layout->addSpacing(SPACING.lg);

    btn_remove = new QPushButton(tr("删除选中"), toolbar);
    connect(btn_remove, &QPushButton::clicked, this, &MainWindow::remove_selected);
    layout->addWidget(btn_remove);

    btn_clear = new QPushButton(tr("清空列表"), toolbar);
    connect(btn_clear, &QPushButton::clicked, this, &MainWindow::clear_list);
    layout->addWidget(btn_clear);

    lbl_stats = new QLabel(tr("待转换: 0"), toolbar);
    lbl_stats->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Longer wordings (English) wrap onto a second line instead of squeezing the buttons.
    lbl_stats->setWordWrap(true);
    // With its width ignored, a long text does not widen the toolbar; the stretch below gives the
    // label whatever the buttons leave.
    lbl_stats->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(lbl_stats, 1);

    btn_open_output = new QPushButton(tr("打开输出文件夹"), toolbar);
    btn_open_output->setObjectName(QStringLiteral("btn_open_output"));
    btn_open_output->setEnabled(false);
    btn_open_output->setToolTip(tr("转换完成后，打开输出文件所在的文件夹"));
    connect(btn_open_output, &QPushButton::clicked, this, &MainWindow::_open_output_folder);
    layout->addWidget(btn_open_output);
    return toolbar;
}

QWidget* MainWindow::_build_file_panel() {
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("file_panel"));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, SPACING.sm, 0);
    layout->setSpacing(0);
    panel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    file_table = new FileTable(files_, panel);
    connect(file_table, &FileTable::paths_dropped, this, &MainWindow::add_paths);
    layout->addWidget(file_table, 1);

    // Takes the table made just above and the controller made before init_ui, so neither can be
    // moved after this.
    row_actions = new RowActions(file_table, batch_.get(), this);
    connect(row_actions, &RowActions::open_file, this, &MainWindow::_open_row_file);
    connect(row_actions, &RowActions::open_folder, this, &MainWindow::_open_row_folder);
    connect(row_actions, &RowActions::reconvert, this, &MainWindow::_reconvert_rows);
    connect(row_actions, &RowActions::reconvert_all, this, &MainWindow::_reconvert_all);
    connect(row_actions, &RowActions::copy_command, this, &MainWindow::_copy_row_command);
    connect(row_actions, &RowActions::set_range, this, &MainWindow::_set_row_range);
    connect(row_actions, &RowActions::set_crop, this, &MainWindow::_set_row_crop);
    // Cancel and remove need nothing from the window and go straight to the controller; the other
    // actions pass through slots here.
    connect(row_actions, &RowActions::cancel, batch_.get(), &BatchController::cancel_rows);
    connect(row_actions, &RowActions::remove, batch_.get(), &BatchController::remove_rows);

    log_pane = new LogPane(panel);
    layout->addWidget(log_pane);
    // The pane's filter follows the table's current row.
    connect(file_table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // With no current row the index is invalid and its row is -1. A row the model does
                // not have is passed on as an empty path, which also switches the pane's filter
                // off.
                const int row = current.row();
                log_pane->set_current_file(files_->has_row(row) ? files_->path(row) : QString(),
                                           files_->has_row(row) ? files_->name(row) : QString());
            });
    return panel;
}

namespace {

// All three texts go in with one arg call: chained calls would take a "%1" inside a message or a
// file name for another place to fill.
QString log_line(const QString& level, const QString& time, const QString& message) {
    return QStringLiteral("[%1] %2 - %3").arg(level, time, message);
}

} // namespace

void MainWindow::log(const QString& level, const QString& message) {
    // The console keeps the defined wording; the pane shows the user's.
    const QString time = QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
    const QString line = log_line(level, time, message);
    services_.console(line);
    // The controller's messages are connected before init_ui, so one may arrive while the pane
    // does not exist yet; the console still gets it.
    if (log_pane)
        log_pane->append_line(level, log_line(level, time, shown(message)));
}

// Sends every message to the console as it came, but shows the pane a translated line that names
// its file. The path goes along with the line, so the pane's filter can match it with the table's
// current row.
void MainWindow::log_file(const QString& level, const QString& message, const QString& path,
                          const QString& name, bool percentage) {
    const QString time = QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
    services_.console(log_line(level, time, message));
    // Percentages stay out of the pane, where they would push other lines out of the limited
    // number it keeps.
    if (!log_pane || percentage)
        return;
    // For a.mp4 the message "failed" becomes "a.mp4: failed", while "a.mp4: failed" stays as it is
    // and does not get the name twice.
    const QString prefix = name + QStringLiteral(": ");
    const QString text = shown(message);
    log_pane->append_line(
        level, log_line(level, time, text.startsWith(prefix) ? text : prefix + text), path);
}

// Reads the settings once, then gives each row its reason, or an empty one when it fits. It runs
// again whenever a probe ends, so it must stay cheap: it only looks up facts and leaves the
// probing to the worker.
void MainWindow::_mark_unfit_rows() {
    const QString mode = settings_panel->current_mode();
    const Route route = settings_panel->current_route();
    const QString format = settings_panel->control<QComboBox>("output_format")->currentText();
    const ConvertTask task = settings_panel->settings_task();
    const bool copying = copies_video(route, task) || copies_audio(route, task);
    // A stream copy the row's input cannot give is known once its probe is: the row is
    // marked with the reason, and Start skips it as the engine would refuse it.
    const auto copy_reason = [&](const ConvertTask& wanted, int row) {
        if (!input_facts_)
            return QString();
        // Asking also queues a probe when nothing is known yet. Until then the row counts as fit,
        // and the known signal brings it back here with the facts.
        const std::optional<MediaFacts> facts = input_facts_->facts(files_->path(row));
        return facts ? copy_refusal(route, wanted, *facts) : QString();
    };
    for (int row = 0; row < files_->rowCount(); ++row) {
        QString reason = mode_unfit_reason(mode, route, files_->path(row), format);
        // A reason from mode or format comes first and spares the lookup. When no stream is
        // copied, this loop asks for no facts, so a long list is not probed for nothing.
        if (reason.isEmpty() && copying)
            reason = shown(copy_reason(task, row));
        // Also called with an empty reason, so that one from earlier settings does not stay on the
        // row.
        files_->set_unfit(row, reason);
    }
    // The copy items of the lists say why the current row's input cannot be copied.
    const int row = file_table->currentIndex().row();
    QString video_reason;
    QString audio_reason;
    // Does not depend on copying: the lists can explain a refusal before the user picks a copy.
    // The current row may therefore be probed even when the settings copy nothing.
    if (files_->has_row(row) && mode_unfit_reason(mode, route, files_->path(row), format).isEmpty() &&
        (route == Route::Video || route == Route::ToAudio)) {
        // Each trial task copies one stream and sets the other to KEEP_CODEC, so a refusal can be
        // put down to that stream. Using the settings as they are could show a reason about the
        // audio on the video list.
        ConvertTask video = task;
        video.video_codec = choice::STREAM_COPY;
        video.audio_codec = choice::KEEP_CODEC;
        ConvertTask audio = task;
        audio.video_codec = choice::KEEP_CODEC;
        audio.audio_codec = choice::STREAM_COPY;
        video_reason = copy_reason(video, row);
        audio_reason = copy_reason(audio, row);
    }
    // Called with empty texts too when no row is current or the row does not fit the mode, so the
    // reasons of the row before do not remain.
    settings_panel->set_row_copy_refusals(video_reason, audio_reason);
}

// The counts are read from the model each time instead of being kept here, so they cannot drift
// from the rows.
void MainWindow::update_stats() {
    using Status = FileListModel::Status;
    lbl_stats->setText(tr("总计: %1 | 待转换: %2 | 转换中: %3 | 成功: %4 | 失败: %5")
                           .arg(files_->rowCount())
                           .arg(files_->count(Status::Waiting))
                           .arg(files_->count(Status::Running))
                           .arg(files_->count(Status::Done))
                           .arg(files_->count(Status::Failed)));
    batch_->update_overall();
}

// The guide's path goes in twice, as an encoded URL for the link and with native separators for
// reading. Both are escaped, since a folder name may hold "&". One arg call fills both, so a
// percent escape in the URL is not taken for a place to fill.
void MainWindow::show_about() {
    QString text = tr("<h2>Marlinto</h2>"
                      "<p>版本 1.0</p>"
                      "<p style=\"color: #666;\">Pellwick出品</p>") +
                   ABOUT_RULE +
                   tr("<p><b>软件介绍</b></p>"
                      "<p style=\"color: #555;\">一款功能强大的视频格式转换软件，支持批量转换、"
                      "GPU加速、多种参数自定义。</p>"
                      "<p style=\"color: #555;\">支持视频格式互转、视频转音频、GIF转换等多种功能。"
                      "</p>");
    // The link opens the guide that came with the program; without one there is no link.
    if (const QString guide = user_guide_in(program_data_folder()); !guide.isEmpty())
        text += ABOUT_RULE +
                tr("<p><b>使用说明</b></p>"
                   "<p><a href=\"%1\" style=\"color: #1a73e8;\">%2</a></p>")
                    .arg(QUrl::fromLocalFile(guide).toString(QUrl::FullyEncoded).toHtmlEscaped(),
                         QDir::toNativeSeparators(guide).toHtmlEscaped());
    services_.dialogs->about(this, tr("关于"), text);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (batch_->is_running()) {
        // A close caused by a signal counts as Yes without asking, as nobody may be there to
        // answer. Otherwise No is the default button, and any answer but Yes keeps the window
        // open.
        const QMessageBox::StandardButton answer =
            closing_for_signal_
                ? QMessageBox::Yes
                : services_.dialogs->question(this, tr("确认"),
                                              tr("正在转换中，确定要退出吗？"),
                                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer != QMessageBox::Yes) {
            event->ignore();
            return;
        }
        // Leave no encoder behind; the destructor waits for whatever is still ending.
        batch_->cancel_running(CLOSE_WAIT_MS);
    }
    // Reached only when the window really closes; a refused close returns above.
    _remember();
    event->accept();
}

void MainWindow::close_for_signal() {
    // Set first, because close runs closeEvent before it returns, and the question there would
    // hold up the exit.
    closing_for_signal_ = true;
    close();
    // Also ends the loop of a dialog that is open now.
    QCoreApplication::quit();
}

// ---- settings panel ----

SettingsPanel* MainWindow::_build_settings_panel() {
    settings_panel = new SettingsPanel(this);
    // The panel is also the bar's parent, so the bar is deleted with the panel it holds a
    // reference to.
    preset_bar = new PresetBar(*settings_panel, *services_.dialogs, services_.preset_folder,
                               settings_panel);
    settings_panel->set_top_bar(preset_bar);
    connect(preset_bar, &PresetBar::log_line, this,
            [this](const QString& level, const QString& text) { log(level, text); });
    // The marks come last because they read the mode and the chosen format from the panel; before
    // update_format_options they could judge rows by a format left from the previous mode.
    connect(settings_panel, &SettingsPanel::mode_changed, this, [this] {
        settings_panel->update_format_options();
        settings_panel->update_settings_visibility();
        _mark_unfit_rows();
    });
    // May also fire while update_format_options changes the list, so one change of mode can work
    // out the marks more than once; each run starts afresh from the panel's state.
    connect(settings_panel->control<QComboBox>("output_format"), &QComboBox::currentTextChanged,
            this, &MainWindow::_mark_unfit_rows);
    // A stream copy's fit follows the codecs and whether every track goes in.
    for (QComboBox* codec : {settings_panel->control<QComboBox>("video_codec"),
                             settings_panel->control<QComboBox>("audio_codec")})
        connect(codec, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                &MainWindow::_mark_unfit_rows);
    // Needed as well as the codecs, since it changes the task that a copy is judged by without
    // changing either list.
    connect(settings_panel->control<QCheckBox>("all_tracks"), &QCheckBox::toggled, this,
            &MainWindow::_mark_unfit_rows);
    connect(settings_panel, &SettingsPanel::info, this,
            [this](const QString& message) { log(QStringLiteral("INFO"), message); });
    connect(settings_panel->btn_browse(), &QPushButton::clicked, this,
            &MainWindow::browse_output_dir);
    connect(settings_panel->btn_start(), &QPushButton::clicked, this, &MainWindow::start_convert);
    connect(settings_panel->btn_stop(), &QPushButton::clicked, this, &MainWindow::stop_convert);
    // Pausing goes straight to the controller, while start and stop pass through the window's own
    // slots.
    connect(settings_panel->btn_pause(), &QPushButton::clicked, batch_.get(),
            &BatchController::toggle_pause);
    return settings_panel;
}

void MainWindow::browse_output_dir() {
    const QString folder = services_.dialogs->get_existing_directory(this, tr("选择输出目录"));
    // An empty path means the dialog was cancelled; the folder set before stays in use.
    if (folder.isEmpty())
        return;
    // The field and output_dir are set together so that both name the same folder.
    settings_panel->control<QLineEdit>("output_dir")->setText(folder);
    output_dir = folder;
    // Not tr: log needs the defined wording for the console and translates it for the pane itself.
    log(QStringLiteral("INFO"), user_text("MainWindow", "输出目录已设置为: %1").arg(folder));
}
