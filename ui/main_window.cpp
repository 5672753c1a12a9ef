#include "ui/main_window.h"

#include "ui/data_folder.h"
#include "ui/file_table.h"
#include "ui/log_pane.h"
#include "ui/row_actions.h"
#include "ui/settings_store.h"
#include "ui/status_delegate.h"
#include "ui/styles.h"
#include "utils/logger.h"

#include <QAction>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QUrl>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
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
        auto clock = std::make_shared<QElapsedTimer>();
        clock->start();
        services_.clock_ms = [clock] { return clock->elapsed(); };
    }

    logger = get_logger();

    // Relays first, so that nothing the engine reports can be lost.
    convert_signals = new ConvertSignals(this);
    connect(convert_signals, &ConvertSignals::progress, this, &MainWindow::_on_progress,
            Qt::QueuedConnection);
    connect(convert_signals, &ConvertSignals::complete, this, &MainWindow::_on_complete,
            Qt::QueuedConnection);
    connect(convert_signals, &ConvertSignals::error, this, &MainWindow::_on_error,
            Qt::QueuedConnection);

    init_ui();
    init_converter_engine();
    batch_notifier_ = new BatchNotifier(this, services_.notify);
    _restore_remembered();
}

MainWindow::~MainWindow() {
    // No encoder may outlive the window: cancel what still runs and wait for it.
    _cancel_running_batch(-1);
    if (gpu_detection_)
        gpu_detection_->wait();
    if (convert_worker) {
        _register_window_relays(); // the engine must not keep handlers into the worker
        convert_worker.reset();
    }
}

void MainWindow::init_ui() {
    setWindowTitle(WINDOW_TITLE);
    const QString icon_path = QDir(program_data_folder()).filePath(QStringLiteral("icon.ico"));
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
    layout->addWidget(splitter, 1);

    splitter->addWidget(_build_settings_panel());
    splitter->setStretchFactor(0, 8);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({1000, 290});

    lbl_overall = new QLabel(this);
    lbl_overall->setObjectName(QStringLiteral("lbl_overall"));
    statusBar()->addPermanentWidget(lbl_overall);

    apply_stylesheet();
}

void MainWindow::_build_menu() {
    QMenu* file_menu = menuBar()->addMenu(QStringLiteral("文件"));
    QAction* add_files_action = file_menu->addAction(QStringLiteral("添加文件"));
    add_files_action->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
    connect(add_files_action, &QAction::triggered, this, &MainWindow::add_files);
    QAction* add_folder_action = file_menu->addAction(QStringLiteral("添加文件夹"));
    connect(add_folder_action, &QAction::triggered, this, &MainWindow::add_folder);
    file_menu->addSeparator();
    QAction* quit_action = file_menu->addAction(QStringLiteral("退出"));
    quit_action->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    connect(quit_action, &QAction::triggered, this, &QWidget::close);

    QMenu* help_menu = menuBar()->addMenu(QStringLiteral("帮助"));
    QAction* about_action = help_menu->addAction(QStringLiteral("关于"));
    connect(about_action, &QAction::triggered, this, &MainWindow::show_about);
}

QWidget* MainWindow::_build_toolbar() {
    auto* toolbar = new QFrame(this);
    toolbar->setObjectName(QStringLiteral("toolbar"));
    auto* layout = new QHBoxLayout(toolbar);
    layout->setContentsMargins(0, 0, 0, 0);

    btn_add_files = new QPushButton(QStringLiteral("添加文件"), toolbar);
    connect(btn_add_files, &QPushButton::clicked, this, &MainWindow::add_files);
    layout->addWidget(btn_add_files);

    btn_add_folder = new QPushButton(QStringLiteral("添加文件夹"), toolbar);
    connect(btn_add_folder, &QPushButton::clicked, this, &MainWindow::add_folder);
    layout->addWidget(btn_add_folder);

    layout->addSpacing(SPACING.lg);

    btn_remove = new QPushButton(QStringLiteral("删除选中"), toolbar);
    connect(btn_remove, &QPushButton::clicked, this, &MainWindow::remove_selected);
    layout->addWidget(btn_remove);

    btn_clear = new QPushButton(QStringLiteral("清空列表"), toolbar);
    connect(btn_clear, &QPushButton::clicked, this, &MainWindow::clear_list);
    layout->addWidget(btn_clear);

    lbl_stats = new QLabel(QStringLiteral("待转换: 0"), toolbar);
    lbl_stats->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    layout->addWidget(lbl_stats);
    layout->addStretch();
    return toolbar;
}

QWidget* MainWindow::_build_file_panel() {
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("file_panel"));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, SPACING.sm, 0);
    layout->setSpacing(0);
    panel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    files_ = new FileTable(panel);
    file_table = files_;
    connect(files_, &FileTable::paths_dropped, this, &MainWindow::add_paths);
    layout->addWidget(file_table, 1);

    row_actions = new RowActions(this, files_);

    log_pane = new LogPane(panel);
    layout->addWidget(log_pane);
    return panel;
}

void MainWindow::apply_stylesheet() {
    setStyleSheet(get_stylesheet());
}

void MainWindow::log(const QString& level, const QString& message) {
    const QString line =
        QStringLiteral("[%1] %2 - %3")
            .arg(level, QTime::currentTime().toString(QStringLiteral("HH:mm:ss")), message);
    services_.console(line);
    if (log_pane)
        log_pane->append_line(level, line);
}

// The same size text as the engine's "转换成功 (...)" messages.
QString MainWindow::_format_size(qint64 bytes) {
    return ConverterEngine::_format_size(bytes);
}

QString MainWindow::_status(int row) const {
    const QTableWidgetItem* item = file_table->item(row, 3);
    return item ? item->text() : QString();
}

void MainWindow::_set_status(int row, const QString& status) {
    if (QTableWidgetItem* item = file_table->item(row, 3))
        item->setText(status);
}

void MainWindow::update_stats() {
    int waiting = 0;
    int running = 0;
    int done = 0;
    int failed = 0;
    for (int row = 0; row < file_table->rowCount(); ++row) {
        const QString status = _status(row);
        if (status == STATUS_WAITING)
            ++waiting;
        else if (status == STATUS_DONE)
            ++done;
        else if (status == STATUS_FAILED)
            ++failed;
        else if (StatusDelegate::percent_of(status) >= 0)
            ++running;
    }
    lbl_stats->setText(QStringLiteral("总计: %1 | 待转换: %2 | 转换中: %3 | 成功: %4 | 失败: %5")
                           .arg(file_list.size())
                           .arg(waiting)
                           .arg(running)
                           .arg(done)
                           .arg(failed));
    _update_overall();
}

void MainWindow::show_about() {
    const QString text =
        QStringLiteral("<h2>Marlinto</h2>"
                       "<p>版本 1.0</p>"
                       "<p style=\"color: #666;\">Pellwick出品</p>") +
        ABOUT_RULE +
        QStringLiteral("<p><b>软件介绍</b></p>"
                       "<p style=\"color: #555;\">一款功能强大的视频格式转换软件，支持批量转换、"
                       "GPU加速、多种参数自定义。</p>"
                       "<p style=\"color: #555;\">支持视频格式互转、视频转音频、GIF转换等多种功能。"
                       "</p>") +
        ABOUT_RULE +
        QStringLiteral("<p><b>联系我们</b></p>"
                       "<p><a href=\"%1\" style=\"color: #1a73e8;\">Pellwick官网：%1</a></p>")
            .arg(ABOUT_WEBSITE);
    services_.dialogs->about(this, QStringLiteral("关于"), text);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (is_converting) {
        const QMessageBox::StandardButton answer = services_.dialogs->question(
            this, QStringLiteral("确认"), QStringLiteral("正在转换中，确定要退出吗？"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer != QMessageBox::Yes) {
            event->ignore();
            return;
        }
        // Leave no encoder behind; the destructor waits for whatever is still ending.
        _cancel_running_batch(CLOSE_WAIT_MS);
    }
    _remember();
    event->accept();
}

// ---- settings panel ----

SettingsPanel* MainWindow::_build_settings_panel() {
    settings_panel = new SettingsPanel(this);
    SettingsPanel* p = settings_panel;
    mode_group = p->mode_group;
    cmb_format = p->cmb_format;
    video_settings = p->video_settings;
    cmb_video_codec = p->cmb_video_codec;
    cmb_frame_rate = p->cmb_frame_rate;
    cmb_quality = p->cmb_quality;
    cmb_resolution = p->cmb_resolution;
    spin_width = p->spin_width;
    chk_gpu_accel = p->chk_gpu_accel;
    audio_settings = p->audio_settings;
    cmb_audio_codec = p->cmb_audio_codec;
    cmb_channels = p->cmb_channels;
    cmb_sample_rate = p->cmb_sample_rate;
    cmb_bitrate = p->cmb_bitrate;
    slider_volume = p->slider_volume;
    lbl_volume = p->lbl_volume;
    cmb_speed = p->cmb_speed;
    cmb_gif_fps = p->cmb_gif_fps;
    chk_reverse = p->chk_reverse;
    edit_output_dir = p->edit_output_dir;
    btn_browse = p->btn_browse;
    btn_start = p->btn_start;
    btn_stop = p->btn_stop;

    connect(p, &SettingsPanel::mode_changed, this, &MainWindow::on_mode_changed);
    connect(p, &SettingsPanel::info, this,
            [this](const QString& message) { log(QStringLiteral("INFO"), message); });
    connect(btn_browse, &QPushButton::clicked, this, &MainWindow::browse_output_dir);
    connect(btn_start, &QPushButton::clicked, this, &MainWindow::start_convert);
    connect(btn_stop, &QPushButton::clicked, this, &MainWindow::stop_convert);
    return p;
}

QString MainWindow::_get_current_mode() const {
    return settings_panel->current_mode();
}

void MainWindow::on_mode_changed() {
    _update_format_options();
    _update_settings_visibility();
}

void MainWindow::_update_format_options() {
    settings_panel->update_format_options();
}

void MainWindow::_update_settings_visibility() {
    settings_panel->update_settings_visibility();
}

void MainWindow::_on_resolution_changed(const QString&) {
    settings_panel->apply_rules();
}

void MainWindow::_on_video_codec_changed(const QString&) {
    settings_panel->apply_rules();
}

void MainWindow::_on_volume_changed(int value) {
    lbl_volume->setText(QStringLiteral("%1%").arg(value));
}

void MainWindow::browse_output_dir() {
    const QString folder =
        services_.dialogs->get_existing_directory(this, QStringLiteral("选择输出目录"));
    if (folder.isEmpty())
        return;
    edit_output_dir->setText(folder);
    output_dir = folder;
    log(QStringLiteral("INFO"), QStringLiteral("输出目录已设置为: %1").arg(folder));
}
