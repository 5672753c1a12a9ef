#include "core/engine/encoder_run.h"

#include "core/checks/failure_text.h"
#include "core/commands/command_builder.h"
#include "core/common/child_process.h"
#include "core/common/engine_log.h"
#include "core/common/user_text.h"
#include "core/engine/encoder_output.h"
#include "core/engine/pause_board.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <cmath>
#include <csignal>
#include <exception>
#include <new>
#include <optional>

namespace {

constexpr int POLL_MS = 300;          // progress rhythm
constexpr int CHECK_MS = 100;         // longest wait before cancellation is noticed

// The argument after the first "-i", or "" when there is none.
QString input_of(const QStringList& command) {
    const qsizetype i = command.indexOf(QStringLiteral("-i"));
    return i >= 0 && i + 1 < command.size() ? command.at(i + 1) : QString();
}

// Stops the encoder at once. Its output is removed after a stop, so there is nothing to let it
// finish: asking it to end (SIGTERM) made it flush its encoders and write the trailer first,
// which took about a second per file and held up Stop and closing the window.
void stop_encoder(QProcess& process) {
    if (process.state() == QProcess::NotRunning)
        return;
    // A paused encoder is woken first, so no stopped process is left behind whatever the
    // platform does with a kill to it.
    PauseBoard::resume_process(process.processId());
    process.kill();
    process.waitForFinished(-1);
}

// Waits up to limit_ms for output or the encoder's end. Should waitForReadyRead give up early
// (an encoder that closed its error stream but runs on), the rest of the wait goes to
// waitForFinished, so the loop never spins.
void wait_for_encoder(QProcess& process, int limit_ms) {
    QElapsedTimer waited;
    waited.start();
    if (process.waitForReadyRead(limit_ms))
        return;
    const qint64 left = limit_ms - waited.elapsed();
    if (left > 0 && process.state() != QProcess::NotRunning)
        process.waitForFinished(int(left));
}

// Removes what a failed run left at output_path: a truncated file must not pass for a result,
// and the name is free for the next attempt. Never a file that was there before, nor the input.
void remove_partial_output(const QString& output_path, const QString& input_path) {
    const QFileInfo output(output_path);
    if (!output.isFile())
        return;
    const QFileInfo input(input_path);
    if (input.exists() && input.canonicalFilePath() == output.canonicalFilePath())
        return;
    QFile::remove(output_path);
}

// What the user is told when the encoder did not exit but was ended by a signal: ffmpeg's own
// lines say nothing then, and the likeliest cause differs by signal.
QString killed_text(int signal_number) {
#ifdef Q_OS_WIN
    Q_UNUSED(signal_number);
    return user_text("EncoderRun", "编码器异常终止。请重试；如仍失败，请更换编码或更新 FFmpeg。");
#else
    static const QList<std::pair<int, const char*>> names = {
        {SIGKILL, "SIGKILL"}, {SIGSEGV, "SIGSEGV"}, {SIGABRT, "SIGABRT"}, {SIGBUS, "SIGBUS"},
        {SIGFPE, "SIGFPE"},   {SIGILL, "SIGILL"},   {SIGTERM, "SIGTERM"}, {SIGXFSZ, "SIGXFSZ"},
        {SIGXCPU, "SIGXCPU"}, {SIGPIPE, "SIGPIPE"}, {SIGHUP, "SIGHUP"},   {SIGINT, "SIGINT"}};
    QString name = QStringLiteral("%1").arg(signal_number);
    for (const auto& [number, text] : names)
        if (number == signal_number)
            name = QString::fromLatin1(text);
    if (signal_number == SIGKILL || signal_number == SIGTERM || signal_number == SIGHUP ||
        signal_number == SIGINT)
        // The kernel's out-of-memory killer sends SIGKILL; the others come from outside too.
        return user_text("EncoderRun", "编码器被系统终止（信号 %1），可能是内存不足。"
                                       "请关闭其他程序或减少同时转换的文件后重试。")
            .arg(name);
    if (signal_number == SIGXFSZ)
        return user_text("EncoderRun", "编码器被系统终止（信号 %1）：输出文件超过了系统允许的大小。"
                                       "请解除文件大小限制或换用其他输出位置后重试。")
            .arg(name);
    return user_text("EncoderRun",
                     "编码器异常终止（信号 %1）。请重试；如仍失败，请更换编码或更新 FFmpeg。")
        .arg(name);
#endif
}

// ffmpeg exits with 0 even when it could not finish writing its output (a full disk, a file
// size limit): its lines then say so, and the truncated file must not pass for a result.
bool output_unfinished(const EncoderOutput& output) {
    for (const QStringList& lines : {output.error_lines(), output.cause_lines()})
        for (const QString& line : lines)
            if (line.startsWith(QLatin1String("Error writing trailer")) ||
                line.startsWith(QLatin1String("Error closing file")) ||
                line.contains(QLatin1String("No space left on device")) ||
                line.contains(QLatin1String("File too large")))
                return true;
    return false;
}

// The message for such a run: the cause's sentence when one is known (a full disk), else one
// saying the file was cut short; then ffmpeg's lines.
QString unfinished_text(const EncoderOutput& output, const QString& input) {
    const QString plain = output.error_lines().join(QLatin1Char('\n'));
    const QString message = failure_text::failure_message(output.cause_lines(), plain, input);
    if (message != plain)
        return message;
    return user_text("EncoderRun",
                     "输出文件没有写完。请检查输出位置能否写入足够大的文件后重试。\n") +
           plain;
}

// Why the encoder program did not start, in a sentence saying what to do: Qt's own reason
// ("execve: No such file or directory") is English and names no remedy. What stands at the
// program's path tells the cases apart.
QString start_failure_text(const QString& program) {
    const QString path = program.contains(QLatin1Char('/')) || program.contains(QLatin1Char('\\'))
                             ? program
                             : QStandardPaths::findExecutable(program);
    const QFileInfo file(path);
    const QString shown = QDir::toNativeSeparators(path.isEmpty() ? program : path);
    if (path.isEmpty() || !file.exists())
        return user_text("EncoderRun", "找不到 FFmpeg 程序（%1）。请安装 FFmpeg，或把 ffmpeg 放到"
                                       "本程序所在的文件夹后重试。")
            .arg(shown);
    if (!file.isFile() || !file.isExecutable())
        return user_text("EncoderRun", "FFmpeg 程序（%1）不是可以运行的文件（没有执行权限，或是一个"
                                       "文件夹）。请给它加上执行权限，或重新安装 FFmpeg 后重试。")
            .arg(shown);
    return user_text("EncoderRun", "FFmpeg 程序（%1）无法启动，它可能已损坏或不适用于这台电脑。"
                                   "请重新安装 FFmpeg 后重试。")
        .arg(shown);
}

void read_errors(QProcess& process, EncoderOutput& output, const EncoderRunHooks& hooks) {
    const QByteArray bytes = process.readAllStandardError();
    output.append(bytes);
    if (hooks.error_stream && !bytes.isEmpty())
        hooks.error_stream(bytes);
}

} // namespace

EncoderRun::EncoderRun(QStringList command, QString output_path)
    : command_(std::move(command)), output_path_(std::move(output_path)),
      process_(std::make_unique<ChildProcess>(ChildProcess::Ending::WithProgram)) {}

EncoderRun::~EncoderRun() { stop_encoder(*process_); }

void EncoderRun::pause() {
    PauseBoard::suspend_process(pid_.load());
}

void EncoderRun::resume() {
    PauseBoard::resume_process(pid_.load());
}

std::pair<bool, QString> EncoderRun::run(const EncoderRunHooks& hooks, double duration_scale,
                                         double input_duration, const ProgressSpan& span) {
    const QStringList& command = command_;
    const QString& output_path = output_path_;
    const QString input = input_of(command);
    const bool writes_file = output_path != NO_OUTPUT_FILE;
    const QFileInfo output_before(output_path);
    const bool output_existed = !writes_file || output_before.exists();
    // An empty file there is the conversion's own claim on the name (see OutputNames::reserve).
    const bool output_claimed = output_existed && output_before.isFile() && output_before.size() == 0;
    std::pair<bool, QString> result;
    try {
        qCInfo(lcEngine).noquote() << QStringLiteral("[FFmpeg] 命令: ") + display_command(command);
        if (span.opens)
            hooks.progress(5, user_text("EncoderRun", "开始转换..."));
        // A paused batch starts no encoder, also not the next step of a started task.
        if (hooks.pause)
            hooks.pause->wait_while_paused(hooks.stop);
        if (hooks.stop.stop_requested())
            return {false, failure_text::cancelled()};

        QProcess& process = *process_;
        process.setProgram(command.value(0));
        process.setArguments(command.mid(1));
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setReadChannel(QProcess::StandardError);
        process.start();
        if (!process.waitForStarted(-1)) {
            // Qt's English reason stays in the log; the user gets what to do.
            qCInfo(lcEngine).noquote() << QStringLiteral("[FFmpeg] 无法启动: ") + process.errorString();
            result = {false, start_failure_text(command.value(0))};
        } else {
            pid_ = process.processId();
            std::optional<PauseBoard::Entry> pausable;
            if (hooks.pause)
                pausable.emplace(*hooks.pause, pid_.load());
            // The duration probe runs while the encoder starts up rather than before it: the
            // first progress poll is 0.3 s away, and a short file's whole conversion is only a
            // few probe times long. The encoder's error pipe holds what it writes meanwhile.
            // Percentages follow the expected output length: a speed change makes the output
            // longer or shorter than the input.
            double total = input_duration >= 0.0                 ? input_duration
                           : input.isEmpty() || !hooks.input_duration ? 0.0
                                                                      : hooks.input_duration(input);
            if (std::isfinite(duration_scale) && duration_scale > 0.0)
                total *= duration_scale;
            EncoderOutput output;
            QElapsedTimer since_poll;
            since_poll.start();
            int last_reported = std::max(5, span.from);
            bool cancelled = false;
            bool enough = false;
            double last_time = -1.0;
            while (process.state() != QProcess::NotRunning) {
                const qint64 to_poll = POLL_MS - since_poll.elapsed();
                wait_for_encoder(process, int(std::clamp<qint64>(to_poll, 1, CHECK_MS)));
                read_errors(process, output, hooks);
                if (hooks.stop.stop_requested()) {
                    cancelled = true;
                    stop_encoder(process);
                    break;
                }
                if (since_poll.elapsed() < POLL_MS)
                    continue;
                since_poll.restart();
                if (hooks.enough && hooks.enough()) {
                    enough = true;
                    stop_encoder(process);
                    break;
                }
                const std::optional<double> now = output.newest_time();
                if (total <= 0.0 || !now)
                    continue;
                // 100 belongs to "转换完成"; while the encoder runs the value stays below it.
                const double percent = span.from + *now / total * (span.to - span.from);
                const int progress = percent >= 99.0 ? 99 : int(percent);
                if (hooks.encoding && *now != last_time) {
                    last_time = *now;
                    hooks.encoding(progress);
                }
                if (progress >= last_reported && (progress >= last_reported + 10 || progress >= 95)) {
                    hooks.progress(progress,
                                   user_text("EncoderRun", "转换中... %1%").arg(progress));
                    last_reported = progress;
                }
            }
            pausable.reset();
            pid_ = 0;
            read_errors(process, output, hooks);
            output.finish();

            // A crash has no exit status; it is shown as the negative signal number.
            const bool crashed = process.exitStatus() == QProcess::CrashExit;
            const int status = crashed ? -std::max(process.exitCode(), 1) : process.exitCode();
            qCInfo(lcEngine).noquote() << QStringLiteral("[FFmpeg] 返回码: %1").arg(status);

            const QFileInfo written(output_path);
            if (cancelled) {
                result = {false, failure_text::cancelled()};
            } else if (enough) {
                result = {false, QString()};
            } else if (status == 0 && output_unfinished(output)) {
                result = {false, unfinished_text(output, input)};
            } else if (status == 0 && (!writes_file || (written.exists() && written.size() > 0))) {
                if (span.closes)
                    hooks.progress(100, user_text("EncoderRun", "转换完成"));
                result = {true, output_path};
            } else if (crashed) {
                result = {false, killed_text(-status)};
            } else if (const QString folder = failure_text::output_folder_problem(output_path); !folder.isEmpty()) {
                result = {false, folder};
            } else if (status != 0) {
                const QStringList lines = output.error_lines();
                // The user gets a sentence saying what to do; ffmpeg's own lines stay in the log.
                QStringList said = lines + output.cause_lines();
                said.removeDuplicates();
                for (const QString& line : std::as_const(said))
                    qCInfo(lcEngine).noquote() << QStringLiteral("[FFmpeg] ") + line;
                const QString plain = lines.isEmpty() ? failure_text::unexplained_failure()
                                                      : lines.join(QLatin1Char('\n'));
                result = {false,
                          failure_text::failure_message(output.cause_lines(), plain, input)};
            } else {
                result = {false, user_text("EncoderRun", "未生成输出文件")};
            }
        }
    } catch (const std::bad_alloc&) {
        result = {false, failure_text::advice(failure_text::Cause::OutOfMemory)};
    } catch (const std::exception& e) {
        result = {false, QString::fromUtf8(e.what())};
    } catch (...) {
        result = {false, user_text("EncoderRun", "未知错误")};
    }
    if (!result.first && !output_existed)
        remove_partial_output(output_path, input);
    else if (!result.first && output_claimed && writes_file)
        QFile::resize(output_path, 0); // the claim stays, the failed run's data goes
    return result;
}
