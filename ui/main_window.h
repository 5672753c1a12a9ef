#pragma once

#include "core/common/language.h"
#include "core/engine/converter_engine.h"
#include "ui/batch_notifier.h"
#include "ui/dialogs.h"
#include "ui/file_list_model.h"

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class BatchController;
class CommandCopy;
class FileTable;
class LogPane;
class PresetBar;
class QCloseEvent;
class QLabel;
class QPushButton;
class QSettings;
class QSplitter;
class QUrl;
class QWidget;
class RowActions;
class SettingsPanel;
class SettingsStore;
class WhenDone;
namespace spdlog {
class logger;
}

// The one window: builds the views (file table, settings panel, log, status bar) and wires
// them to the file list model and the batch controller, which runs the engine. Widgets are
// touched only on this window's thread.
//
// The named controls are public so that tests reach them by the names the UI is described
// with; Qt's parent ownership keeps them alive as long as the window. The settings controls
// are the settings panel's.
class InputFacts;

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
        int when_done_seconds = 60;     // 完成后's countdown
        // The language the texts were loaded in (default: the system's); the language menu
        // shows it chosen.
        Language language = system_language();
        // Where the user's presets are kept (user_preset_folder()); empty: the built-ins only.
        QString preset_folder;
    };

    // How long closing during a batch waits for the cancelled encoders to end.
    static constexpr int CLOSE_WAIT_MS = 5000;
    // Settings are saved this long after the last change, not only at close.
    static constexpr int SETTINGS_SAVE_DELAY_MS = 500;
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

    // A signal asked the program to end (a logout, kill): closes as the close button does,
    // without asking about a running batch, and ends the program.
    void close_for_signal();

    // Run control
    void start_convert();
    void stop_convert();
    // The batch Start would run now: every row not yet done, with the panel's settings.
    // Marks those rows "待转换".
    ConverterEngine::TaskList collect_tasks();

    void browse_output_dir();
    void show_about();
    void log(const QString& level, const QString& message);
    // A line about one file: the console gets the message as it is, the pane names the
    // file and leaves out mere percentages (the row shows them).
    void log_file(const QString& level, const QString& message, const QString& path,
                  const QString& name, bool percentage);

    FileListModel* file_model() const { return files_; }
    BatchController* batch() const { return batch_.get(); }

    QString output_dir;
    std::shared_ptr<spdlog::logger> logger;

    // File list
    FileTable* file_table = nullptr;
    QLabel* lbl_stats = nullptr;
    QPushButton* btn_add_files = nullptr;
    QPushButton* btn_add_folder = nullptr;
    QPushButton* btn_remove = nullptr;
    QPushButton* btn_clear = nullptr;
    // Opens the folder of the last finished output; enabled once there is one.
    QPushButton* btn_open_output = nullptr;
    QSplitter* splitter = nullptr;
    LogPane* log_pane = nullptr;
    RowActions* row_actions = nullptr;
    QLabel* lbl_overall = nullptr; // status bar: the batch's progress and time left
    // Settings, Start and Stop
    SettingsPanel* settings_panel = nullptr;
    PresetBar* preset_bar = nullptr; // the presets over the settings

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
    void _connect_batch();

    // Adds chosen files the way add_files does, logging how many were added and how many
    // were listed already.
    void _add_chosen_files(const QStringList& paths);
    // Appends the folder's media files that are not listed yet, logging the same.
    void _add_folder(const QString& folder);
    // Appends the files not listed yet whose size can be read (one ERROR line for each
    // other); returns how many. already, when given, counts those listed before.
    int _append_files(const QStringList& paths, int* already = nullptr);

    void update_stats();
    // Marks the rows the current mode cannot take, with the reason; clears the others.
    void _mark_unfit_rows();
    // Start's checks of the list, the settings and the engine, each refusal shown; true when
    // a batch can start.
    bool _ready_to_start();
    ConvertTask _batch_settings() const;
    // 重新转换 / 全部重新转换: the rows wait again, done ones too, and convert.
    void _reconvert_rows(const QList<int>& rows);
    void _reconvert_all();
    // Opens the row's output (or, before there is one, its input) / the folder holding it.
    void _open_row_file(int row);
    void _open_row_folder(int row);
    QString _row_target(int row) const;
    void _show_running(bool running);
    void _show_overall(int percent, const QString& time_left);
    void _show_paused(bool paused);
    void _open_output_folder();
    void _output_finished(const QString& output_path);
    // Copies the encoder command the row's file would get now, as marlinto-cli --dry-run
    // prints it.
    void _copy_row_command(int row);
    // "设置剪辑范围…": the row's own range from the dialog.
    void _set_row_range(int row);
    // The range dialog for the row with key (at hint when the list has not moved), with the
    // file's length in seconds, 0 unknown.
    void _ask_row_range(quint64 key, int hint, double length);
    // "设置裁剪区域…": the row's own crop rectangle from the dialog.
    void _set_row_crop(int row);

    // Remembered between runs.
    void _restore_remembered();
    void _remember();
    void _forget_unfinished();

    Services services_;
    FileListModel* files_ = nullptr;
    // Destroyed before the views and the model it shows its batch on.
    std::unique_ptr<BatchController> batch_;
    std::unique_ptr<SettingsStore> settings_store_; // none when nothing is remembered
    bool closing_for_signal_ = false;
    BatchNotifier* batch_notifier_ = nullptr;
    WhenDone* when_done_ = nullptr; // 完成后
    QString last_output_; // the last output a batch finished
    InputFacts* input_facts_ = nullptr; // none without an engine
    QString range_waits_for_; // the file whose range dialog waits for its length
    CommandCopy* command_copy_ = nullptr; // "复制 FFmpeg 命令"; none without an engine
};
