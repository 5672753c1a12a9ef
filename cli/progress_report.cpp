/*
 * Turns the per-file calls of a batch into terminal text or JSON lines and keeps the counts behind
 * the exit status. The public event methods and summary take the mutex and then choose by style;
 * the private writers take no lock and rely on the caller holding it, because locking a QMutex
 * twice on one thread deadlocks. Text and JSON both end in emit_bytes, which also notices that the
 * reader has left. An entry in running_ begins with progress or stage and goes with complete or
 * error, while drawn_lines_ remembers how many terminal rows must be erased before the next
 * output.
 */
#include "cli/progress_report.h"

#include "cli/cli_text.h"
#include "core/common/user_text.h"

#include "core/common/shell_quote.h"
#include "core/task/stage_text.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <cerrno>

namespace {

// Minutes are not carried into hours: 3725 seconds gives "62:05".
QString clock_text(qint64 seconds) {
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

ProgressReport::ProgressReport(Style style, bool quiet, QStringList files, FILE* out, FILE* err)
    : style_(style), quiet_(quiet), files_(std::move(files)), out_(out), err_(err) {}

// Ids count from 1 and the list from 0; value() gives an empty string for an id outside the list
// instead of asserting.
QString ProgressReport::file_of(int id) const { return files_.value(id - 1); }

QString ProgressReport::name_of(int id) const {
    // The three texts go in through one arg() call, so a "%1" inside a file name is not taken for
    // a placeholder.
    return QStringLiteral("[%1/%2] %3")
        .arg(QString::number(id), QString::number(files_.size()), QFileInfo(file_of(id)).fileName());
}

void ProgressReport::on_reader_gone(std::function<void()> handler) {
    QMutexLocker lock(&mutex_);
    reader_gone_ = std::move(handler);
}

// Flushes after each write, so a reader on a pipe gets every event as it happens.
void ProgressReport::emit_bytes(FILE* stream, const QByteArray& bytes) {
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    // Whoever reads our output has gone ("| head"). SIGPIPE cannot say so: starting child
    // processes leaves it ignored, so the failed write is the sign.
    if (std::fflush(stream) != 0 && errno == EPIPE && reader_gone_ && !reader_gone_told_) {
        // Set before the call, so the handler runs once at most. It runs with the mutex held and
        // must not call back into this report.
        reader_gone_told_ = true;
        reader_gone_();
    }
}

void ProgressReport::write_json(const QJsonObject& object) {
    // Compact JSON contains no line breaks, which keeps one object to a line.
    emit_bytes(out_, QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n');
}

// Takes no lock, although the pool's threads read range_ later; that is why it has to be set
// before the first event.
void ProgressReport::set_range(const TrimRange& range) { range_ = range; }

// With the whole input selected, the event gets neither key. Otherwise both are present, and a
// default QJsonValue writes an open end as null.
QJsonObject ProgressReport::with_range(QJsonObject object) const {
    if (range_.whole())
        return object;
    object.insert(QStringLiteral("start"), range_.start);
    object.insert(QStringLiteral("end"), range_.end ? QJsonValue(*range_.end) : QJsonValue());
    return object;
}

void ProgressReport::write_line(const QString& line) {
    // On a terminal the running block is cleared first and drawn again below the line.
    QByteArray bytes;
    // Each round moves the cursor up one row and clears it, ending with the count at 0. Only
    // redraw raises the count, so the Lines style never emits these codes.
    for (; drawn_lines_ > 0; --drawn_lines_)
        bytes += "\x1b[1A\x1b[2K";
    bytes += line.toUtf8() + '\n';
    emit_bytes(err_, bytes);
}

QString ProgressReport::running_line(int id, const Running& running) const {
    // Time left from the pace so far; the first few percent are start-up, not pace.
    QString left = QStringLiteral("--:--");
    // The lower bound also keeps the division below away from zero.
    if (running.percent >= 10 && running.percent < 100) {
        const qint64 elapsed = running.since.elapsed() / 1000;
        // With 30 seconds gone at 25 percent: 30 * 75 / 25 = 90, shown as "1:30".
        left = clock_text(elapsed * (100 - running.percent) / running.percent);
    }
    const QString name =
        running.stage.isEmpty() ? name_of(id) : name_of(id) + QStringLiteral("  ") + running.stage;
    return Cli::tr("%1  %2%  剩余 %3").arg(name).arg(running.percent, 3).arg(left);
}

void ProgressReport::redraw() {
    QByteArray bytes;
    for (; drawn_lines_ > 0; --drawn_lines_)
        bytes += "\x1b[1A\x1b[2K";
    // QMap iterates by id, so files keep their order in the block. With nothing running, the old
    // block is just erased.
    for (auto it = running_.cbegin(); it != running_.cend(); ++it) {
        bytes += running_line(it.key(), it.value()).toUtf8() + '\n';
        ++drawn_lines_;
    }
    emit_bytes(err_, bytes);
}

void ProgressReport::progress(int id, int percent, const QString& message) {
    QMutexLocker lock(&mutex_);
    switch (style_) {
    case Style::Json:
        // JSON events are written even when quiet is set.
        write_json(with_range({{"event", "progress"}, {"id", id}, {"file", file_of(id)},
                               {"percent", percent}, {"message", message}}));
        return;
    case Style::Lines:
        if (!quiet_)
            write_line(
                QStringLiteral("%1 %2% %3").arg(name_of(id)).arg(percent).arg(shown(message)));
        return;
    case Style::Terminal:
        if (quiet_)
            return;
        // The clock starts with the file's first event only; restarting it on each call would
        // spoil the estimate. If stage came first, it is already running.
        if (!running_.contains(id))
            running_[id].since.start();
        running_[id].percent = percent;
        redraw();
        return;
    }
}

namespace {

// The JSON name of a stage that says more than the percentage; "" for the others.
QString stage_name(TaskStage::Kind kind) {
    switch (kind) {
    case TaskStage::Kind::Reversing: return QStringLiteral("reversing");
    case TaskStage::Kind::Joining: return QStringLiteral("joining");
    case TaskStage::Kind::Measuring: return QStringLiteral("measuring");
    case TaskStage::Kind::Pass: return QStringLiteral("pass");
    case TaskStage::Kind::Quality: return QStringLiteral("quality");
    case TaskStage::Kind::Preparing:
    case TaskStage::Kind::Encoding: break;
    }
    // An empty name makes stage() write no JSON event.
    return QString();
}

} // namespace

void ProgressReport::stage(int id, const TaskStage& stage) {
    QMutexLocker lock(&mutex_);
    const QString text = stage_text(stage);
    if (style_ == Style::Json) {
        // Once as it begins; the progress events carry the percentages.
        if (const QString name = stage_name(stage.kind); stage.percent < 0 && !name.isEmpty())
            write_json(with_range({{"event", "stage"}, {"id", id}, {"file", file_of(id)},
                                   {"stage", name}, {"step", stage.step},
                                   {"steps", stage.steps}}));
        return;
    }
    if (quiet_)
        return;
    // Creates the entry if this is the file's first event, so time spent in an early stage counts
    // towards the pace.
    Running& running = running_[id];
    if (!running.since.isValid())
        running.since.start();
    // Repeated reports of one stage print a single line.
    if (running.stage == text)
        return;
    // An empty text is stored too, though Lines prints nothing for it: the same stage can then be
    // announced again later.
    running.stage = text;
    if (style_ == Style::Lines && !text.isEmpty())
        write_line(QStringLiteral("%1 %2").arg(name_of(id), text));
    else if (style_ == Style::Terminal)
        redraw();
}

void ProgressReport::complete(int id, const QString& output_path, const QString& message) {
    QMutexLocker lock(&mutex_);
    ++succeeded_;
    // Removed before the output below, so the redraw no longer includes the finished file.
    running_.remove(id);
    if (style_ == Style::Json) {
        // The size is read from disk at this moment, and passed as a double because JSON numbers
        // are doubles in Qt.
        write_json(with_range({{"event", "complete"}, {"id", id}, {"file", file_of(id)},
                               {"output", output_path},
                               {"size", double(QFileInfo(output_path).size())},
                               {"message", message}}));
        return;
    }
    if (!quiet_)
        write_line(Cli::tr("%1 完成 -> %2 %3").arg(name_of(id), output_path, shown(message)));
    if (style_ == Style::Terminal)
        redraw();
}

void ProgressReport::error(int id, const QString& message) {
    QMutexLocker lock(&mutex_);
    // Finished ids are not remembered, so a second result for the same file would be counted
    // again.
    ++failed_;
    running_.remove(id);
    if (style_ == Style::Json) {
        write_json(with_range(
            {{"event", "error"}, {"id", id}, {"file", file_of(id)}, {"message", message}}));
        return;
    }
    // Printed even when quiet is set. The full path is added because name_of gives only the file
    // name.
    write_line(Cli::tr("%1 失败: %2 (%3)").arg(name_of(id), shown(message), file_of(id)));
    if (style_ == Style::Terminal)
        redraw();
}

void ProgressReport::command(int id, const QString& output_path, const QStringList& command,
                             const QList<QStringList>& before, const QString& shell_lines) {
    QMutexLocker lock(&mutex_);
    // A planned command counts as a success though nothing has run, so a dry run's summary and
    // exit status work like a batch's.
    ++succeeded_;
    if (style_ == Style::Json) {
        // "shell" holds the final command alone; earlier runs appear only under "before", and
        // shell_lines is not used in this style.
        QJsonObject event{{"event", "command"}, {"id", id}, {"file", file_of(id)},
                          {"output", output_path}, {"command", QJsonArray::fromStringList(command)},
                          {"shell", shell_command(command)}};
        if (!before.isEmpty()) {
            QJsonArray runs;
            for (const QStringList& run : before)
                runs.append(QJsonArray::fromStringList(run));
            event.insert(QStringLiteral("before"), runs);
        }
        write_json(with_range(event));
        return;
    }
    // Standard output stays one command per line; people read the range beside it.
    if (!range_.whole() && !quiet_)
        write_line(Cli::tr("%1 剪辑范围: %2").arg(name_of(id), shown(trim::range_text(range_))));
    // The commands go to standard output, to be pasted or piped.
    if (!shell_lines.isEmpty()) {
        // shell_lines already covers the earlier runs as well, so printing before and command too
        // would repeat them.
        emit_bytes(out_, shell_lines.toUtf8() + '\n');
        return;
    }
    for (const QStringList& run : before)
        emit_bytes(out_, shell_command(run).toUtf8() + '\n');
    emit_bytes(out_, shell_command(command).toUtf8() + '\n');
}

int ProgressReport::summary(bool interrupted) {
    QMutexLocker lock(&mutex_);
    // An interruption outranks failures: two failed files and a Ctrl+C give 130, not 1.
    const int status = interrupted ? 130 : failed_ > 0 ? 1 : 0;
    if (style_ == Style::Json) {
        write_json({{"event", "summary"}, {"succeeded", succeeded_}, {"failed", failed_},
                    {"interrupted", interrupted}, {"exit_code", status}});
    } else {
        // Files cut off by an interruption may still have entries here; write_line erases their
        // rows and nothing draws them again.
        running_.clear();
        if (!quiet_ || interrupted)
            write_line(Cli::tr("成功 %1，失败 %2%3")
                           .arg(succeeded_)
                           .arg(failed_)
                           .arg(interrupted ? Cli::tr("（已中断）") : QString()));
    }
    return status;
}
