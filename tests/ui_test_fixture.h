#pragma once

// Shared by the window tests: a window whose dialogs are answered in advance, whose console
// lines are collected, and whose engine is chosen by the test.

#include "test_support.h"
#include "ui/batch_controller.h"
#include "ui/dialogs.h"
#include "ui/file_list_model.h"
#include "ui/file_table.h"
#include "ui/main_window.h"
#include "ui/settings_panel.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>

namespace ui_test {

// What the dialogs answer and what the window showed.
struct DialogScript {
    QList<QStringList> open_files; // next answers of the open-files dialog; none: cancel
    QStringList directories;       // next answers of the folder dialog; none: cancel
    QMessageBox::StandardButton question_answer = QMessageBox::No;
    // Next answers of "设置剪辑范围…"; none: cancel. What it was shown lands in trim_asked.
    QList<Dialogs::TrimChoice> trim_answers;
    struct TrimAsked {
        QString file_name;
        double length_seconds = 0.0;
        std::optional<TrimRange> current;
        std::optional<TrimRange> batch_range;
    };
    QList<TrimAsked> trim_asked;
    // Next answers of "设置裁剪区域…"; none: cancel. What it was shown lands in crop_asked.
    QList<Dialogs::CropChoice> crop_answers;
    struct CropAsked {
        QString file_name;
        std::optional<QString> current;
        Dialogs::CropSource source;
    };
    QList<CropAsked> crop_asked;
    QList<std::optional<QString>> texts; // next answers of a text question; none: cancel
    QStringList save_files;              // next answers of the save-file dialog; none: cancel

    struct Shown {
        QString kind; // "warning", "critical", "information", "question", "about",
                      // "open_files", "directory", "text", "save_file"
        QString title;
        QString text; // the filter for "open_files"
    };
    QList<Shown> shown;
    // Run while a message box is up, as the user would look at the window behind it.
    std::function<void()> while_shown;

    QList<Shown> of_kind(const QString& kind) const {
        QList<Shown> matching;
        for (const Shown& item : shown)
            if (item.kind == kind)
                matching << item;
        return matching;
    }
    int message_boxes() const {
        int count = 0;
        for (const Shown& item : shown)
            if (item.kind != "open_files" && item.kind != "directory" && item.kind != "text" &&
                item.kind != "save_file")
                ++count;
        return count;
    }
};

class ScriptedDialogs final : public Dialogs {
public:
    explicit ScriptedDialogs(std::shared_ptr<DialogScript> script) : script_(std::move(script)) {}

    QStringList get_open_file_names(QWidget*, const QString& title,
                                    const QString& filter) override {
        script_->shown.append({"open_files", title, filter});
        return script_->open_files.isEmpty() ? QStringList() : script_->open_files.takeFirst();
    }
    QString get_existing_directory(QWidget*, const QString& title) override {
        script_->shown.append({"directory", title, QString()});
        return script_->directories.isEmpty() ? QString() : script_->directories.takeFirst();
    }
    void warning(QWidget*, const QString& title, const QString& text) override {
        script_->shown.append({"warning", title, text});
        look_behind();
    }
    void critical(QWidget*, const QString& title, const QString& text) override {
        script_->shown.append({"critical", title, text});
        look_behind();
    }
    void information(QWidget*, const QString& title, const QString& text) override {
        script_->shown.append({"information", title, text});
        look_behind();
    }
    QMessageBox::StandardButton question(QWidget*, const QString& title, const QString& text,
                                         QMessageBox::StandardButtons buttons,
                                         QMessageBox::StandardButton default_button) override {
        script_->shown.append({"question", title, text});
        look_behind();
        last_buttons = buttons;
        last_default = default_button;
        return script_->question_answer;
    }
    void about(QWidget*, const QString& title, const QString& text) override {
        script_->shown.append({"about", title, text});
    }
    TrimChoice trim_range(QWidget*, const QString& file_name, double length_seconds,
                          const std::optional<TrimRange>& current,
                          const std::optional<TrimRange>& batch_range) override {
        script_->trim_asked.append({file_name, length_seconds, current, batch_range});
        return script_->trim_answers.isEmpty() ? TrimChoice{} : script_->trim_answers.takeFirst();
    }
    CropChoice crop_area(QWidget*, const QString& file_name, const std::optional<QString>& current,
                         const CropSource& source) override {
        script_->crop_asked.append({file_name, current, source});
        return script_->crop_answers.isEmpty() ? CropChoice{} : script_->crop_answers.takeFirst();
    }
    std::optional<QString> get_text(QWidget*, const QString& title, const QString& label,
                                    const QString& text) override {
        script_->shown.append({"text", title, label + '|' + text});
        return script_->texts.isEmpty() ? std::nullopt : script_->texts.takeFirst();
    }
    QString get_save_file_name(QWidget*, const QString& title, const QString& suggested,
                               const QString&) override {
        script_->shown.append({"save_file", title, suggested});
        return script_->save_files.isEmpty() ? QString() : script_->save_files.takeFirst();
    }

    QMessageBox::StandardButtons last_buttons;
    QMessageBox::StandardButton last_default = QMessageBox::NoButton;

private:
    void look_behind() const {
        if (script_->while_shown)
            script_->while_shown();
    }

    std::shared_ptr<DialogScript> script_;
};

struct LogLine {
    QString level;
    QString message;
};

// The console lines, checked against the window's line format as they arrive.
struct Console {
    QStringList lines;
    int malformed = 0;

    void write(const QString& line) {
        static const QRegularExpression format(
            QStringLiteral(R"(^\[(INFO|ERROR)\] \d\d:\d\d:\d\d - .*$)"));
        if (!format.match(line).hasMatch())
            ++malformed;
        lines << line;
    }
    QList<LogLine> entries() const {
        QList<LogLine> result;
        for (const QString& line : lines) {
            const qsizetype close = line.indexOf(']');
            const qsizetype dash = line.indexOf(QStringLiteral(" - "));
            if (close > 0 && dash > close)
                result.append({line.mid(1, close - 1), line.mid(dash + 3)});
        }
        return result;
    }
    QStringList messages(const QString& level) const {
        QStringList result;
        for (const LogLine& entry : entries())
            if (entry.level == level)
                result << entry.message;
        return result;
    }
};

// An engine on the machine's real tools.
inline MainWindow::EngineFactory real_engine() {
    return [] {
        return std::make_unique<ConverterEngine>(test_support::ffmpeg(), test_support::ffprobe());
    };
}

// An engine whose encoder is not there.
inline MainWindow::EngineFactory missing_engine() {
    return [] {
        return std::make_unique<ConverterEngine>(QStringLiteral("/nonexistent/ffmpeg"),
                                                 QStringLiteral("/nonexistent/ffprobe"));
    };
}

struct Harness {
    std::shared_ptr<DialogScript> dialogs = std::make_shared<DialogScript>();
    std::shared_ptr<Console> console = std::make_shared<Console>();
    ScriptedDialogs* scripted = nullptr; // owned by the window
    std::shared_ptr<QList<QUrl>> opened = std::make_shared<QList<QUrl>>(); // open_url calls
    std::shared_ptr<qint64> now_ms = std::make_shared<qint64>(0);          // the window's clock
    std::unique_ptr<MainWindow> window;

    // Desktop notifications the window sent: {title, text} each.
    std::shared_ptr<QList<QStringList>> notifications = std::make_shared<QList<QStringList>>();

    // settings: where the window remembers itself; none (the default) remembers nothing.
    // detect_gpu: whether the window runs its GPU test encodes (off by default: their answer
    // arrives at an unknown moment and would change the GPU box under a test).
    // preset_folder: where the user's presets are kept; none: the built-ins only.
    explicit Harness(MainWindow::EngineFactory engine = real_engine(),
                     std::shared_ptr<QSettings> settings = nullptr, bool detect_gpu = false,
                     const QString& preset_folder = {}) {
        auto dialog_seam = std::make_unique<ScriptedDialogs>(dialogs);
        scripted = dialog_seam.get();
        MainWindow::Services services;
        services.dialogs = std::move(dialog_seam);
        services.make_engine = std::move(engine);
        auto sink = console;
        services.console = [sink](const QString& line) { sink->write(line); };
        auto urls = opened;
        services.open_url = [urls](const QUrl& url) {
            urls->append(url);
            return true;
        };
        auto clock = now_ms;
        services.clock_ms = [clock] { return *clock; };
        services.detect_gpu = detect_gpu;
        services.settings = std::move(settings);
        services.preset_folder = preset_folder;
        auto notes = notifications;
        services.notify = [notes](const QString& title, const QString& text) {
            notes->append({title, text});
        };
        window = std::make_unique<MainWindow>(std::move(services));
    }

    MainWindow* operator->() const { return window.get(); }

    QString status(int row) const { return cell(row, 3); }
    QString cell(int row, int column) const {
        if (row < 0 || row >= window->file_model()->rowCount())
            return QStringLiteral("<no item>");
        return data(row, column).toString();
    }
    QVariant data(int row, int column, int role = Qt::DisplayRole) const {
        const QAbstractItemModel* model = window->file_table->model();
        return model->index(row, column).data(role);
    }
    // Shows a status on the row as the batch would: "完成", "待转换" or "{n}%".
    void set_status(int row, const QString& status) const {
        FileListModel* model = window->file_model();
        if (status == STATUS_DONE)
            model->set_done(row, model->output(row));
        else if (status == STATUS_WAITING)
            model->set_waiting(row);
        else if (status.endsWith('%'))
            model->set_progress(row, status.chopped(1).toInt());
    }
    QStringList statuses() const {
        QStringList result;
        for (int row = 0; row < window->file_model()->rowCount(); ++row)
            result << status(row);
        return result;
    }
    QStringList names() const {
        QStringList result;
        for (int row = 0; row < window->file_model()->rowCount(); ++row)
            result << cell(row, 0);
        return result;
    }
    // Lists files as the open-files dialog would.
    void add(const QStringList& paths) {
        dialogs->open_files.append(paths);
        window->add_files();
    }
};

// Writes a small file with the given number of bytes.
// Makes the tab holding control current, as a user clicks it to reach the control.
inline void show_tab_of(SettingsPanel* panel, QWidget* control) {
    SettingsTabs* tabs = panel->tabs();
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->widget(i)->isAncestorOf(control))
            tabs->setCurrentIndex(i);
}

inline bool write_file(const QString& path, qint64 size = 16) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(QByteArray(static_cast<int>(size), 'x'));
    return true;
}

} // namespace ui_test

#include <QCoreApplication>
#include <QDirIterator>

namespace ui_test {

// Names of this process's running children (Linux; empty elsewhere).
inline QStringList child_processes() {
    QStringList children;
    const QString self = QString::number(QCoreApplication::applicationPid());
    QDirIterator it(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QString dir = it.next();
        QFile stat(dir + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // pid (comm) state ppid ...; comm may hold spaces, so split after the last ')'.
        const QString text = QString::fromUtf8(stat.readAll());
        const qsizetype close = text.lastIndexOf(')');
        if (close < 0)
            continue;
        const QStringList fields = text.mid(close + 2).split(' ');
        if (fields.size() > 1 && fields[1] == self && fields[0] != QLatin1String("Z"))
            children << text.mid(text.indexOf('(') + 1, close - text.indexOf('(') - 1);
    }
    return children;
}

} // namespace ui_test
