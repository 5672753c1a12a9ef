// marlinto-cli: the conversion engine without the window, for scripts, servers and schedulers.
#include "cli/cli_options.h"
#include "cli/cli_signals.h"
#include "cli/cli_text.h"
#include "cli/progress_report.h"

#include "core/checks/task_check.h"
#include "core/choices/batch_file.h"
#include "core/choices/preset_store.h"
#include "core/common/plain_file.h"
#include "core/commands/command_builder.h"
#include "core/commands/route.h"
#include "core/common/language.h"
#include "core/common/user_text.h"
#include "core/engine/converter_engine.h"
#include "core/engine/planned_command.h"
#include "core/files/file_entry.h"
#include "core/files/folder_scan.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSet>
#include <atomic>
#include <cstdio>
#include <memory>
#include <optional>

#ifdef MARLINTO_HAVE_DBUS
#include "utils/logind.h"
#endif

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

// --when-done's countdown, in seconds.
constexpr int WHEN_DONE_SECONDS = 60;

void print(FILE* stream, const QString& text) {
    QByteArray bytes = text.toUtf8();
    if (!bytes.endsWith('\n'))
        bytes += '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

int main(int argc, char* argv[]) {
    // First of all, before Qt starts a thread: a signal during start-up (the tool checks run
    // ffmpeg) waits and ends the run like one during the batch, with 130 and the summary line.
    const bool signals_blocked = cli_signals::block();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("marlinto-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(MARLINTO_VERSION));
    // English for an English LC_ALL / LC_MESSAGES / LANG, Chinese otherwise.
    install_program_translation(app, language_from_environment());

    const CliParse parsed = parse_command_line(QCoreApplication::arguments(), user_preset_folder());
    if (!parsed.warnings.isEmpty())
        print(stderr, parsed.warnings);
    if (!parsed.run) {
        print(parsed.exit_code == 0 ? stdout : stderr, parsed.text);
        return parsed.exit_code;
    }
    const CliOptions& options = parsed.options;
    const auto usage_error = [](const QString& message) {
        print(stderr, message);
        return 2;
    };

    // The engine's diagnostic lines (the exact commands, return codes) go to standard error.
    QLoggingCategory::setFilterRules(options.verbose
                                         ? QStringLiteral("core.converter_engine.info=true")
                                         : QString());

    if (!options.settings.output_dir.isEmpty()) {
        const QFileInfo folder(options.settings.output_dir);
        if (folder.exists() && !folder.isDir())
            return usage_error(
                Cli::tr("选项 --output-dir: 不是文件夹: %1").arg(options.settings.output_dir));
    }

    QStringList files;
    ConverterEngine::TaskList tasks;
    if (!options.batch_file.isEmpty()) {
        // Every entry is checked before anything runs: a fault names the entry and its key.
        QString why;
        const std::optional<QByteArray> bytes =
            plain_file::read(options.batch_file, batch_file::MAX_BYTES, &why);
        if (!bytes)
            return usage_error(Cli::tr("选项 --batch: %1").arg(shown(why)));
        const PresetStore presets(user_preset_folder());
        const std::optional<QList<ConvertTask>> listed = batch_file::read(
            *bytes, options.settings, QFileInfo(options.batch_file).absolutePath(),
            [&presets](const QString& name) { return presets.find(name); }, &why);
        if (!listed)
            return usage_error(shown(why));
        for (const ConvertTask& task : *listed) {
            tasks.append({int(tasks.size()) + 1, task});
            files << task.file_path;
        }
    } else {
        // Files as named (a missing one fails as its task, with its message), folders as the
        // window adds them.
        QSet<QString> listed;
        QStringList empty_folders;
        int skipped = 0;
        for (const QString& input : options.inputs) {
            const QFileInfo info(input);
            QStringList found;
            if (info.isDir()) {
                int special = 0;
                found = media_files_in_folder(info.absoluteFilePath(), options.recursive, &special,
                                              options.settings.output_format);
                skipped += special;
                if (found.isEmpty())
                    empty_folders << input;
            } else {
                found << info.absoluteFilePath();
            }
            for (const QString& file : found)
                if (!listed.contains(file)) {
                    listed.insert(file);
                    files << file;
                }
        }
        if (skipped > 0)
            print(stderr, shown(skipped_entries_text(skipped)));
        if (files.isEmpty())
            return usage_error(
                nothing_found_text(empty_folders.join(QStringLiteral(", ")),
                                   options.settings.output_format) +
                (options.recursive ? QString() : Cli::tr("（子文件夹要加 -r）")));

        for (int i = 0; i < files.size(); ++i) {
            ConvertTask task = options.settings;
            task.file_path = files.at(i);
            if (const QString reason = task_refusal(task); !reason.isEmpty())
                return usage_error(QStringLiteral("%1: %2").arg(files.at(i), shown(reason)));
            tasks.append({i + 1, task});
        }
    }

    ConverterEngine engine;
    if (!engine.is_available())
        return usage_error(
            Cli::tr("未检测到 FFmpeg：请安装 ffmpeg（Debian/Ubuntu: sudo apt-get install ffmpeg），"
                    "或把 ffmpeg 和 ffprobe 放在 marlinto-cli 旁边的 bin 文件夹中。"));

    const ProgressReport::Style style = options.json ? ProgressReport::Style::Json
#ifdef Q_OS_UNIX
                                        : ::isatty(STDERR_FILENO) ? ProgressReport::Style::Terminal
#endif
                                                                  : ProgressReport::Style::Lines;
    ProgressReport report(style, options.quiet, files);
    report.set_range(options.settings.trim);

    if (options.dry_run) {
        for (const auto& [id, task] : tasks) {
            if (cli_signals::stop_pending())
                return report.summary(true);
            if (!QFileInfo::exists(task.file_path)) {
                report.error(id, missing_input_text(task.file_path));
                continue;
            }
            if (const QString odd = non_regular_input_text(task.file_path); !odd.isEmpty()) {
                report.error(id, odd); // never probed: a pipe would block the probe
                continue;
            }
            if (const QString closed = unreadable_input_text(task.file_path); !closed.isEmpty()) {
                report.error(id, closed);
                continue;
            }
            try {
                const PlannedCommand planned = plan_command(engine, task);
                if (!planned.refusal.isEmpty())
                    report.error(id, planned.refusal);
                else
                    report.command(id, planned.output_path, planned.command, planned.before,
                                   planned.shell_line());
            } catch (const SettingError& error) {
                report.error(id, error.text);
            }
        }
        return report.summary(cli_signals::stop_pending());
    }

#ifdef MARLINTO_HAVE_DBUS
    const std::optional<logind::Action> when_done =
        options.when_done.isEmpty()        ? std::nullopt
        : options.when_done == "suspend" ? std::optional(logind::Action::Suspend)
                                           : std::optional(logind::Action::PowerOff);
    if (when_done) {
        // Asked before the batch: a machine that will not do it says so now, not hours later.
        QString refusal;
        QEventLoop asking;
        logind::check(*when_done, &asking, [&](const QString& why) {
            refusal = why;
            asking.quit();
        });
        asking.exec();
        if (!refusal.isEmpty())
            return usage_error(Cli::tr("选项 --when-done: %1").arg(shown(refusal)));
    }
#else
    if (!options.when_done.isEmpty())
        return usage_error(Cli::tr("选项 --when-done: 此版本不支持休眠和关机（编译时没有 Qt D-Bus）"));
#endif

    // The report takes the events on the pool's threads as they come.
    ConversionEvents events;
    events.on_progress = [&report](int id, int percent, const QString& message) {
        report.progress(id, percent, message);
    };
    events.on_complete = [&report](int id, bool success, const QString& output,
                                   const QString& message) {
        if (success)
            report.complete(id, output, message);
        else
            report.error(id, message);
    };
    events.on_error = [&report](int id, const QString& message) { report.error(id, message); };
    events.on_stage = [&report](int id, const TaskStage& stage) { report.stage(id, stage); };

    std::atomic<bool> interrupted{false};
    bool counting_down = false; // --when-done's countdown runs: Ctrl+C cancels it
    bool countdown_cancelled = false;
    // The handle exists before the batch's thread runs: a stop from here on cannot be lost.
    const std::unique_ptr<BatchHandle> batch =
        engine.start_batch(tasks, events, options.jobs, [&app] {
            QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
        });
    // Read on this thread once exec() runs, also what came before.
    SignalReader::Actions actions;
    actions.stop = [&] {
        if (counting_down) {
            counting_down = false;
            countdown_cancelled = true;
            QCoreApplication::quit();
            return;
        }
        // Running encoders stop and their partial files are removed; waiting files never start.
        interrupted = true;
        batch->cancel();
    };
    // Ctrl+Z pauses the encoders (a plain "kill -TSTP" reaches only this program, not its
    // children) and holds the waiting files, then the program stops; fg resumes both.
    actions.pause = [&] { batch->pause(); };
    actions.resume = [&] { batch->resume(); };
    const SignalReader signal_reader(std::move(actions));
#ifdef MARLINTO_CLI_SIGNALS
    if (!signals_blocked || !signal_reader.reading())
        print(stderr, Cli::tr("警告: 无法处理 Ctrl+C，中断时可能留下未完成的文件"));
    report.on_reader_gone([] { cli_signals::send_reader_gone(); });
#else
    Q_UNUSED(signals_blocked);
#endif

    QCoreApplication::exec();
    batch->wait();
    // A Ctrl+C that came as the last file ended, not read before the loop left, still counts.
    const bool stopped = interrupted || cli_signals::stop_pending();
    const int status = report.summary(stopped);
#ifdef MARLINTO_HAVE_DBUS
    if (when_done && !stopped) {
        const QString what = *when_done == logind::Action::Suspend ? Cli::tr("休眠") : Cli::tr("关机");
        print(stderr, Cli::tr("全部文件已处理，%1 秒后%2（按 Ctrl+C 取消）").arg(WHEN_DONE_SECONDS).arg(what));
        counting_down = true;
        QTimer::singleShot(WHEN_DONE_SECONDS * 1000, &app, [&] {
            if (!counting_down)
                return;
            counting_down = false;
            logind::request(*when_done, &app, [&](const QString& refusal) {
                if (!refusal.isEmpty())
                    print(stderr, shown(refusal));
                QCoreApplication::quit();
            });
        });
        QCoreApplication::exec();
        if (countdown_cancelled)
            print(stderr, Cli::tr("已取消%1").arg(what));
    }
#endif
    return status;
}
