// marlinto-cli: the conversion engine without the window, for scripts, servers and schedulers.
#include "cli/cli_options.h"
#include "cli/cli_text.h"
#include "cli/progress_report.h"

#include "core/checks/task_check.h"
#include "core/choices/preset_store.h"
#include "core/commands/command_builder.h"
#include "core/commands/route.h"
#include "core/commands/route.h"
#include "core/common/language.h"
#include "core/common/user_text.h"
#include "core/engine/converter_engine.h"
#include "core/engine/planned_command.h"
#include "core/files/file_entry.h"
#include "core/files/folder_scan.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSet>
#include <QSocketNotifier>
#include <atomic>
#include <memory>
#include <cstdio>

#ifdef Q_OS_UNIX
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#define MARLINTO_CLI_SIGNALS 1
#endif

namespace {

void print(FILE* stream, const QString& text) {
    QByteArray bytes = text.toUtf8();
    if (!bytes.endsWith('\n'))
        bytes += '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

#ifdef MARLINTO_CLI_SIGNALS
// SIGINT and SIGTERM write a byte here; the main thread reads it and cancels through the
// engine, outside the signal handler. A closed terminal (SIGHUP) or a reader of our output
// that went away (SIGPIPE, e.g. "| head", or the failed write ProgressReport notices) stops
// the batch the same clean way instead of killing the program with its partial files in place.
int signal_pipe[2] = {-1, -1};

extern "C" void on_stop_signal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signal_pipe[1], &byte, 1);
}

bool install_stop_signals() {
    if (::pipe(signal_pipe) != 0)
        return false;
    for (int fd : signal_pipe)
        ::fcntl(fd, F_SETFD, FD_CLOEXEC); // encoders must not inherit it
    struct sigaction action = {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
        if (::sigaction(signal_number, &action, nullptr) != 0)
            return false;
    return true;
}

// Ctrl+Z (SIGTSTP) and fg (SIGCONT) write 'z' and 'c' here. Ctrl+Z pauses the encoders (a
// plain "kill -TSTP" reaches only this program, not its children) and then stops the program
// the way SIGTSTP's default would; fg resumes both.
int job_pipe[2] = {-1, -1};

extern "C" void on_job_signal(int signal_number) {
    const char byte = signal_number == SIGTSTP ? 'z' : 'c';
    [[maybe_unused]] const ssize_t written = ::write(job_pipe[1], &byte, 1);
}

bool install_job_signals() {
    if (::pipe(job_pipe) != 0)
        return false;
    for (int fd : job_pipe) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::fcntl(fd, F_SETFL, O_NONBLOCK); // a handler never blocks on a full pipe
    }
    struct sigaction action = {};
    action.sa_handler = on_job_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal_number : {SIGTSTP, SIGCONT})
        if (::sigaction(signal_number, &action, nullptr) != 0)
            return false;
    return true;
}

// Whether a stop signal waits in the pipe; for the parts of a run outside the event loop.
bool stop_pending() {
    pollfd waiting{signal_pipe[0], POLLIN, 0};
    return signal_pipe[0] >= 0 && ::poll(&waiting, 1, 0) > 0;
}

// Whether a Ctrl+Z or fg waits: in its pipe, or sent but not yet handled (a stop signal
// raised now would discard that fg, and the program would wait for one that never comes).
bool job_signal_pending() {
    sigset_t sent;
    if (::sigpending(&sent) == 0 && (sigismember(&sent, SIGCONT) || sigismember(&sent, SIGTSTP)))
        return true;
    pollfd waiting{job_pipe[0], POLLIN, 0};
    return job_pipe[0] >= 0 && ::poll(&waiting, 1, 0) > 0;
}
#else
bool stop_pending() {
    return false;
}
#endif

} // namespace

int main(int argc, char* argv[]) {
#ifdef MARLINTO_CLI_SIGNALS
    // First of all: a signal during start-up (the tool checks run ffmpeg) waits in the pipe
    // and ends the run like one during the batch, with 130 and the summary line.
    const bool stop_signals = install_stop_signals();
    const bool job_signals = install_job_signals();
#endif
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("marlinto-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(MARLINTO_VERSION));
    // English for an English LC_ALL / LC_MESSAGES / LANG, Chinese otherwise.
    install_program_translation(app, language_from_environment());

    const CliParse parsed = parse_command_line(QCoreApplication::arguments(), user_preset_folder());
    if (!parsed.run) {
        if (!parsed.warnings.isEmpty())
            print(stderr, parsed.warnings);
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

    // Files as named (a missing one fails as its task, with its message), folders as the
    // window adds them.
    QStringList files;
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

    ConverterEngine::TaskList tasks;
    for (int i = 0; i < files.size(); ++i) {
        ConvertTask task = options.settings;
        task.file_path = files.at(i);
        if (const QString reason = task_refusal(task); !reason.isEmpty())
            return usage_error(QStringLiteral("%1: %2").arg(files.at(i), shown(reason)));
        tasks.append({i + 1, task});
    }

    ConverterEngine engine;
    if (!engine.is_available())
        return usage_error(
            Cli::tr("未检测到 FFmpeg：请安装 ffmpeg（Debian/Ubuntu: sudo apt-get install ffmpeg），"
                    "或把 ffmpeg 和 ffprobe 放在 marlinto-cli 旁边的 bin 文件夹中。"));

    const ProgressReport::Style style = options.json ? ProgressReport::Style::Json
#ifdef MARLINTO_CLI_SIGNALS
                                        : ::isatty(STDERR_FILENO) ? ProgressReport::Style::Terminal
#endif
                                                                  : ProgressReport::Style::Lines;
    ProgressReport report(style, options.quiet, files);
    report.set_range(options.settings.trim);

    if (options.dry_run) {
        for (const auto& [id, task] : tasks) {
            if (stop_pending())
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
        return report.summary(stop_pending());
    }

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
#ifdef MARLINTO_CLI_SIGNALS
    if (!stop_signals)
        print(stderr, Cli::tr("警告: 无法处理 Ctrl+C，中断时可能留下未完成的文件"));
    report.on_reader_gone([] { on_stop_signal(SIGPIPE); });
    QSocketNotifier stop_notifier(signal_pipe[0], QSocketNotifier::Read);
    std::unique_ptr<QSocketNotifier> job_notifier;
    if (job_signals)
        job_notifier = std::make_unique<QSocketNotifier>(job_pipe[0], QSocketNotifier::Read);
#endif
    // The handle exists before the batch's thread runs: a stop from here on cannot be lost.
    const std::unique_ptr<BatchHandle> batch =
        engine.start_batch(tasks, events, options.jobs, [&app] {
            QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
        });
#ifdef MARLINTO_CLI_SIGNALS
    // A signal that came before this point waits in the pipe and is read once exec() runs.
    QObject::connect(&stop_notifier, &QSocketNotifier::activated, &app, [&] {
        char byte = 0;
        [[maybe_unused]] const ssize_t got = ::read(signal_pipe[0], &byte, 1);
        // Running encoders stop and their partial files are removed; waiting files never start.
        interrupted = true;
        batch->cancel();
    });
    if (job_notifier)
        QObject::connect(job_notifier.get(), &QSocketNotifier::activated, &app, [&] {
            // Only the last of the signals waiting counts: after a burst of Ctrl+Z and fg the
            // program must not stop once for every Ctrl+Z still queued.
            char last = 0;
            char bytes[256];
            for (ssize_t got = 0; (got = ::read(job_pipe[0], bytes, sizeof bytes)) > 0;)
                last = bytes[got - 1];
            if (last == 'z' && !stop_pending()) {
                // Encoders suspended and waiting files held first, then stopped as SIGTSTP
                // would have; execution goes on here after fg, whose SIGCONT follows. An fg
                // that came while pausing is already in the pipe: stopping then would wait
                // for another that never comes, so the notifier takes it instead.
                batch->pause();
                if (!job_signal_pending() && !stop_pending())
                    ::raise(SIGSTOP);
            } else if (last != 0) {
                batch->resume();
            }
        });
#endif

    QCoreApplication::exec();
    batch->wait();
    return report.summary(interrupted);
}
