#pragma once

#include "core/converter_engine.h"
#include "ui/batch_notifier.h"
#include "ui/convert_worker.h"
#include "ui/dialogs.h"

#include <QHash>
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
class SettingsStore;
namespace spdlog {
class logger;
}

// Conversion modes: the texts of the mode buttons. The mode only decides the offered formats
// and the visible groups; it is not passed to the engine.
inline const QString MODE_VIDEO_TO_VIDEO = QStringLiteral("视频转视频");
inline const QString MODE_VIDEO_TO_GIF = QStringLiteral("视频转GIF");
inline const QString MODE_VIDEO_TO_AUDIO = QStringLiteral("视频转音频");
inline const QString MODE_GIF_TO_VIDEO = QStringLiteral("GIF转视频");

// Row status texts of the file table ("{n}%" while running).
inline const QString STATUS_WAITING = QStringLiteral("待转换");
inline const QString STATUS_DONE = QStringLiteral("完成");
inline const QString STATUS_FAILED = QStringLiteral("失败");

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
        // Where the window remembers its settings and unfinished files; none: nothing is.
        std::shared_ptr<QSettings> settings;
        BatchNotifier::Delivery notify; // default: the desktop's notifications
    };

    // How long closing during a batch waits for the cancelled encoders to end.
    static constexpr int CLOSE_WAIT_MS = 5000;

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

    // Settings widgets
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

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void init_ui();
    QWidget* _build_toolbar();
    QWidget* _build_file_panel();
    void _build_menu();
    QWidget* _build_settings_panel();
    void apply_stylesheet();
    void init_converter_engine();
    void _register_window_relays();

    // Adds chosen files the way add_files does, logging the chosen count.
    void _add_chosen_files(const QStringList& paths);
    // Appends the folder's media files that are not listed yet; returns how many.
    int _add_folder_contents(const QString& folder);
    // False (and one ERROR line) when the file's size cannot be read.
    bool _add_file_to_table(const QString& path);

    QString _status(int row) const;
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
    quint64 next_row_key_ = 1;
    int batch_serial_ = 0;  // one number per started batch
    int current_batch_ = 0; // the batch whose events still reach the table
    bool batch_stopped_ = false;
    std::unique_ptr<SettingsStore> settings_store_; // none when nothing is remembered
    BatchNotifier* batch_notifier_ = nullptr;
};
