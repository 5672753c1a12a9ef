#pragma once

#include "core/converter_engine.h"
#include "ui/batch_notifier.h"
#include "ui/convert_worker.h"
#include "ui/dialogs.h"
#include "ui/settings_panel.h"
#include "ui/time_estimate.h"

#include <QHash>
#include <QSet>
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QCloseEvent;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSettings;
class QSlider;
class QSpinBox;
class QSplitter;
class QTableWidget;
class QWidget;
class QUrl;
class FileTable;
class LogPane;
class RowActions;
class SettingsStore;
namespace spdlog {
class logger;
}

// Row status texts of the file table ("{n}%" while running).
inline const QString STATUS_WAITING = QStringLiteral("待转换");
inline const QString STATUS_DONE = QStringLiteral("完成");
inline const QString STATUS_FAILED = QStringLiteral("失败");
// A file the user cancelled alone; the next Start converts it again.
inline const QString STATUS_CANCELLED = QStringLiteral("已取消");

// Where the About box's link points.
inline const QString ABOUT_WEBSITE = QStringLiteral("https://pellwick.example.com");

// The one window: file list on the left, settings on the right, Start and Stop driving the
// engine on a ConvertWorker thread. Widgets are touched only on this window's thread.
//
// The widget fields are public so that tests reach them by the names the UI is described
// with; Qt's parent ownership keeps them alive as long as the window.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    using EngineFactory = std::function<std::unique_ptr<ConverterEngine>()>;
    using ConsoleWriter = std::function<void(const QString& line)>;

    // What the window talks to outside itself; tests replace any of them.
    struct Services {
        std::unique_ptr<Dialogs> dialogs; // default: the platform's dialogs
        EngineFactory make_engine;        // default: an engine that locates the tools
        ConsoleWriter console;            // default: standard output
        std::function<bool(const QUrl&)> open_url; // default: QDesktopServices::openUrl
        std::function<qint64()> clock_ms;          // default: a monotonic clock
        bool detect_gpu = true; // run the GPU test encodes at start-up
        // Where the window remembers its settings and unfinished files; none: nothing is.
        std::shared_ptr<QSettings> settings;
        BatchNotifier::Delivery notify; // default: the desktop's notifications
    };

    // How long closing during a batch waits for the cancelled encoders to end.
    static constexpr int CLOSE_WAIT_MS = 5000;
    static inline const QString WINDOW_TITLE = QStringLiteral("Marlinto");

    explicit MainWindow(QWidget* parent = nullptr);
    explicit MainWindow(Services services, QWidget* parent = nullptr);
    ~MainWindow() override;

    // File list
    void add_files();
    void add_folder();
    // Files and folders named on the command line or dropped on the table: files are added
    // as add_files adds them, every folder as add_folder adds it.
    void add_paths(const QStringList& paths);
    void remove_selected();
    void clear_list();
    // Removes the rows; those still running or waiting in the batch are cancelled alone.
    void remove_rows(const QList<int>& rows);
    // Cancels the rows' files in the running batch (running or waiting); the rest go on.
    void cancel_rows(const QList<int>& rows);
    // Converts the row's file again, now when idle.
    void reconvert_row(int row);
    // Opens the row's output (or, before there is one, its input) / the folder holding it.
    void open_row_file(int row);
    void open_row_folder(int row);
    // The rows in the running batch that have not ended yet.
    bool row_is_pending(int row) const;
    // Cancels a waiting or running row's file alone and forgets its progress; false when the
    // row is neither.
    bool _cancel_pending_row(int row);
    void update_stats();
    void log(const QString& level, const QString& message);
    void show_about();
    static QString _format_size(qint64 bytes);

    // Settings panel
    QString _get_current_mode() const;
    void on_mode_changed();
    void _update_format_options();
    void _update_settings_visibility();
    void _on_resolution_changed(const QString& text);
    void _on_video_codec_changed(const QString& text);
    void _on_volume_changed(int value);
    void browse_output_dir();

    // Run control
    void start_convert();
    void stop_convert();
    void _on_progress(int row, int percent, const QString& message);
    void _on_complete(int row, bool success, const QString& output_path, const QString& message);
    void _on_error(int row, const QString& error);
    void _on_all_complete();
    // The batch Start would run now: every row not yet done, with the panel's settings.
    // Marks those rows "待转换".
    ConverterEngine::TaskList _collect_tasks();

    // Part of the window's state
    QStringList file_list;
    QString output_dir;
    bool is_converting = false;
    std::shared_ptr<spdlog::logger> logger;

    // File list widgets
    QTableWidget* file_table = nullptr;
    QLabel* lbl_stats = nullptr;
    QPushButton* btn_add_files = nullptr;
    QPushButton* btn_add_folder = nullptr;
    QPushButton* btn_remove = nullptr;
    QPushButton* btn_clear = nullptr;
    QSplitter* splitter = nullptr;
    LogPane* log_pane = nullptr;
    RowActions* row_actions = nullptr;
    QLabel* lbl_overall = nullptr; // status bar: the batch's progress and time left

    // Settings widgets: pointers into the settings panel, by the names the UI is described with.
    SettingsPanel* settings_panel = nullptr;
    QButtonGroup* mode_group = nullptr;
    QComboBox* cmb_format = nullptr;
    QGroupBox* video_settings = nullptr;
    QComboBox* cmb_video_codec = nullptr;
    QComboBox* cmb_frame_rate = nullptr;
    QComboBox* cmb_quality = nullptr;
    QComboBox* cmb_resolution = nullptr;
    QSpinBox* spin_width = nullptr;
    QCheckBox* chk_gpu_accel = nullptr;
    QGroupBox* audio_settings = nullptr;
    QComboBox* cmb_audio_codec = nullptr;
    QComboBox* cmb_channels = nullptr;
    QComboBox* cmb_sample_rate = nullptr;
    QComboBox* cmb_bitrate = nullptr;
    QSlider* slider_volume = nullptr;
    QLabel* lbl_volume = nullptr;
    QComboBox* cmb_speed = nullptr;
    QComboBox* cmb_gif_fps = nullptr;
    QCheckBox* chk_reverse = nullptr;
    QLineEdit* edit_output_dir = nullptr;
    QPushButton* btn_browse = nullptr;
    QPushButton* btn_start = nullptr;
    QPushButton* btn_stop = nullptr;

    // Engine side. The engine is declared before the worker so the worker (which uses it)
    // is destroyed first.
    std::unique_ptr<ConverterEngine> converter_engine;
    ConvertSignals* convert_signals = nullptr;
    std::unique_ptr<ConvertWorker> convert_worker;
    // The GPU test encodes, run once off the window's thread; declared after the engine it
    // uses, and waited for before the engine goes.
    std::unique_ptr<QThread> gpu_detection_;

signals:
    // The GPU test encodes have answered and the GPU box follows them.
    void gpu_support_known();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void init_ui();
    QWidget* _build_toolbar();
    QWidget* _build_file_panel();
    void _build_menu();
    SettingsPanel* _build_settings_panel();
    void apply_stylesheet();
    void init_converter_engine();
    void _detect_gpu_encoders();
    void _register_window_relays();

    // Adds chosen files the way add_files does, logging the chosen count.
    void _add_chosen_files(const QStringList& paths);
    // Appends the folder's media files that are not listed yet; returns how many.
    int _add_folder_contents(const QString& folder);
    // False (and one ERROR line) when the file's size cannot be read.
    bool _add_file_to_table(const QString& path);

    QString _status(int row) const;
    int _task_of_row(int row) const;
    QString _row_name(int row) const;
    void _update_time_left(int row, int percent);
    void _file_ended(int row);
    bool _task_pending(int task_id) const;
    QString _row_output(int row) const;
    void _end_batch_if_nothing_left();
    void _start_batch(const QList<int>& only_rows);
    ConverterEngine::TaskList _collect_tasks_of(const QList<int>& only_rows);
    void _update_overall();
    void _set_status(int row, const QString& status);
    void _set_idle_controls();
    int _row_of_task(int task_id) const;
    void _wait_for_previous_batch();
    void _cancel_running_batch(int wait_ms);
    // Remembered between runs, and the note when a batch ends in the background.
    void _restore_remembered();
    void _remember();
    void _forget_unfinished();
    void _notify_batch_end();

    Services services_;
    QHash<int, quint64> batch_row_keys_; // task id -> key of the row it was taken from
    QHash<quint64, int> batch_percent_;  // row key -> percent of each file in the batch
    QHash<quint64, TimeEstimate> row_estimates_; // row key -> its file's time left
    TimeEstimate batch_estimate_;
    FileTable* files_ = nullptr; // file_table, with the table's own helpers
    quint64 next_row_key_ = 1;
    int batch_serial_ = 0;  // one number per started batch
    int current_batch_ = 0; // the batch whose events still reach the table
    bool batch_stopped_ = false;
    bool batch_ended_early_ = false; // every file was cancelled or removed before the end
    QSet<quint64> pending_keys_;     // row keys of batch files not ended yet
    std::unique_ptr<SettingsStore> settings_store_; // none when nothing is remembered
    BatchNotifier* batch_notifier_ = nullptr;
};
