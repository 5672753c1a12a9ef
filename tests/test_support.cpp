/*
 * Gives the tests real media files, fake encoder scripts, and ways to run and inspect other
 * processes. The clip maker drives ffmpeg, and the probe functions pass ffprobe's text through one
 * bounded runner and parse it; what cannot be read comes back as -1, an empty list or an invalid
 * size. The process checks read /proc, with one parser shared by the state and child lookups. One
 * cached clip lasts for the whole program, and fake encoder scripts copy it as their result. Under
 * ThreadSanitizer on Linux a replacement for clone is compiled in as well.
 */
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <csignal>

#if defined(__SANITIZE_THREAD__) && defined(__linux__)
#include <dlfcn.h>
#include <sched.h>
#include <stdarg.h>
#include <sys/types.h>

// Qt 6 starts a process with clone(CLONE_VM | CLONE_VFORK). ThreadSanitizer intercepts clone as
// a fork and runs its after-fork bookkeeping in that child, which shares the parent's memory: the
// starting thread is left marked as one whose accesses and synchronisation are ignored. What it
// did before starting an encoder then looks unordered with everything after (a false race), and
// what it does after is never checked. Such a clone goes straight to the C library; a clone that
// copies the memory (a real fork) still goes through the sanitizer. The tests' executables define
// it, so Qt's call binds here.
extern "C" int clone(int (*child)(void*), void* stack, int flags, void* argument, ...) {
    // The optional arguments must be read in the order of the C library's prototype: parent id,
    // thread storage, child id.
    va_list more;
    va_start(more, argument);
    pid_t* parent_tid = va_arg(more, pid_t*);
    void* tls = va_arg(more, void*);
    pid_t* child_tid = va_arg(more, pid_t*);
    va_end(more);
    using Clone = int (*)(int (*)(void*), void*, int, void*, ...);
    // RTLD_NEXT skips the definition in this executable, so the lookup does not find this function
    // again.
    static const Clone sanitizer = reinterpret_cast<Clone>(dlsym(RTLD_NEXT, "clone"));
    // RTLD_NOLOAD only asks for the C library already in the process; looking the symbol up
    // through that handle passes by the sanitizer's wrapper.
    static const Clone library = reinterpret_cast<Clone>(
        dlsym(dlopen("libc.so.6", RTLD_LAZY | RTLD_NOLOAD), "clone"));
    const Clone real = (flags & CLONE_VM) && library ? library : sanitizer;
    return real(child, stack, flags, argument, parent_tid, tls, child_tid);
}
#endif

namespace test_support {

QString ffmpeg() { return QStandardPaths::findExecutable(QStringLiteral("ffmpeg")); }
QString ffprobe() { return QStandardPaths::findExecutable(QStringLiteral("ffprobe")); }
QString probe_helper() { return QStringLiteral(MARLINTO_PROBE_HELPER); }

static QString run(const QString& program, const QStringList& args, int* exit_code = nullptr) {
    QProcess process;
    process.start(program, args);
    // After the kill a second wait collects the process, so that it has ended before its status
    // and remaining output are read.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
    }
    if (exit_code)
        *exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAllStandardOutput());
}

bool make_clip(const QString& path, const ClipOptions& options) {
    const QString seconds = QString::number(options.seconds);
    QStringList args{"-y", "-v", "error", "-f", "lavfi", "-i",
                     QStringLiteral("testsrc=size=%1:rate=%2:duration=%3")
                         .arg(options.size)
                         .arg(options.rate)
                         .arg(seconds)};
    if (options.audio)
        args << "-f" << "lavfi" << "-i"
             << QStringLiteral("sine=frequency=440:sample_rate=8000:duration=%1").arg(seconds);
    // ffmpeg applies options to the next file named, so the extra ones must come after the inputs
    // and right before the output path.
    args << options.extra_output_args << path;
    QProcess process;
    process.start(ffmpeg(), args);
    const bool ok = process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
                    process.exitCode() == 0 && QFile::exists(path);
    if (!ok)
        qWarning().noquote() << "make_clip failed:" << process.readAllStandardError();
    return ok;
}

// The folder is declared before the path because the path's initializer makes the clip inside it.
// Both are initialized once, on the first call; a failure is kept as an empty string and not tried
// again. The folder and its clip are removed when the program exits.
QString playable_clip() {
    static const QTemporaryDir dir;
    static const QString path = [] {
        const QString clip = dir.filePath(QStringLiteral("playable.mkv"));
        return dir.isValid() && make_clip(clip, {0.5, true, QStringLiteral("64x48"), 10, {}})
                   ? clip
                   : QString();
    }();
    return path;
}

// Single quotes keep the clip's path literal, while double quotes let the shell expand the
// variable: "$out" gives cat '/tmp/x/playable.mkv' > "$out". The bytes are Matroska whatever
// extension the target has.
QString write_playable(const QString& variable) {
    return QStringLiteral("cat '%1' > \"%2\"").arg(playable_clip(), variable);
}

bool write_script(const QString& path, const QString& body) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write("#!/bin/sh\n");
    file.write(body.toUtf8());
    file.write("\n");
    // The file must be closed before the script is run: Linux refuses to execute a file that is
    // still open for writing.
    file.close();
    return file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
}

QStringList probe_streams(const QString& path) {
    const QString out = run(ffprobe(), {"-v", "error", "-show_entries",
                                        "stream=codec_type,codec_name", "-of", "json", path});
    // JSON keeps the top-level streams apart from the copies MPEG-TS lists under its programs.
    QStringList streams;
    // Output that is not JSON parses to a null document, which ends here as an empty list.
    const QJsonArray list = QJsonDocument::fromJson(out.toUtf8()).object().value("streams").toArray();
    for (const QJsonValue& stream : list)
        streams << stream["codec_type"].toString() + ':' + stream["codec_name"].toString();
    return streams;
}

// Empty output and ffprobe's "N/A" both fail to convert and give -1, which no real duration can
// be.
static double to_seconds(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? value : -1.0;
}

double probe_duration(const QString& path) {
    return to_seconds(run(ffprobe(), {"-v", "error", "-show_entries", "format=duration", "-of",
                                      "default=noprint_wrappers=1:nokey=1", path}));
}

// The selector must match a single stream: two matches print two lines, which do not convert to
// one number, so the result is -1.
double probe_stream_duration(const QString& path, const QString& selector) {
    return to_seconds(run(ffprobe(), {"-v", "error", "-select_streams", selector, "-show_entries",
                                      "stream=duration", "-of",
                                      "default=noprint_wrappers=1:nokey=1", path}));
}

QSize probe_size(const QString& path) {
    // A 64x48 picture prints "64x48", which splits into two sides. With no video stream the text
    // is empty and splits into one part, giving an invalid size.
    const QStringList sides =
        run(ffprobe(), {"-v", "error", "-select_streams", "v:0", "-show_entries",
                        "stream=width,height", "-of", "csv=p=0:s=x", path})
            .trimmed()
            .split(QLatin1Char('x'));
    return sides.size() == 2 ? QSize(sides.at(0).toInt(), sides.at(1).toInt()) : QSize();
}

ConvertTask window_task(const QString& format, const TaskChange& change) {
    ConvertTask task = window_opening_task();
    // The format is set before the change runs, so the change sees it and may replace it.
    task.output_format = format;
    if (change)
        change(task);
    return task;
}

bool process_gone(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    // Signal 0 sends nothing and only tests for existence. ESRCH alone means gone; EPERM would
    // mean that the process exists under another user.
    if (!stat.open(QIODevice::ReadOnly))
        return ::kill(pid_t(pid), 0) == -1 && errno == ESRCH;
    const QByteArray text = stat.readAll();
    // The name may itself hold ")", so the last one ends it: in "12 (a) b) Z 1" the state is two
    // characters further on.
    const qsizetype end_of_name = text.lastIndexOf(')');
    return end_of_name >= 0 && text.mid(end_of_name + 2, 1) == "Z";
}

namespace {

// The fields of /proc/PID/stat after the name (which may hold spaces), from the state on;
// the name itself through name when given.
QList<QByteArray> stat_fields(qint64 pid, QString* name = nullptr) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = stat.readAll();
    // For "12 (my prog) S 1" the name is "my prog" and the returned fields are "S" and "1".
    const qsizetype open = text.indexOf('(');
    const qsizetype close = text.lastIndexOf(')');
    if (open < 0 || close < open)
        return {};
    if (name)
        *name = QString::fromUtf8(text.mid(open + 1, close - open - 1));
    return text.mid(close + 2).split(' ');
}

} // namespace

ProcStat proc_stat(qint64 pid) {
    // An index is the field number less 3, so field 15 is at 12 and 13 entries are needed.
    // Otherwise the defaults '?' and -1 are returned, which differ from a process with 0 ticks.
    const QList<QByteArray> fields = stat_fields(pid);
    // fields[0] is field 3 (state); utime and stime are fields 14 and 15.
    if (fields.size() < 13 || fields.at(0).isEmpty())
        return {};
    return {fields.at(0).at(0), fields.at(11).toLongLong() + fields.at(12).toLongLong()};
}

// The kernel cuts the name in stat to 15 bytes, so a longer name finds nothing. Ids come in the
// text order of the folder listing, "10" before "9", not by age or number.
QList<qint64> children_named(qint64 parent, const QString& name) {
    QList<qint64> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QString comm;
        const QList<QByteArray> fields = stat_fields(pid, &comm);
        // Field 1 is the parent's id. A process that ended after the listing has no fields and is
        // passed over.
        if (fields.size() > 1 && fields.at(0) != "Z" && fields.at(1).toLongLong() == parent &&
            comm == name)
            found << pid;
    }
    return found;
}

void start_program(QProcess& process, const QString& program, const QStringList& args,
                   const ProgramSetup& setup) {
    QProcessEnvironment environment = setup.environment;
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (!setup.home.isEmpty()) {
        environment.insert(QStringLiteral("HOME"), setup.home);
        // Set along with HOME because an inherited XDG_CONFIG_HOME would otherwise still lead to
        // the tester's own settings.
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                           QDir(setup.home).filePath(QStringLiteral("config")));
    }
    process.setProcessEnvironment(environment);
    if (!setup.working_dir.isEmpty())
        process.setWorkingDirectory(setup.working_dir);
    // Environment and working folder take effect only at the start, so this comes last.
    process.start(program, args);
}

ProgramRun run_program(const QString& program, const QStringList& args,
                       const ProgramSetup& setup, int limit_ms) {
    QProcess process;
    start_program(process, program, args, setup);
    if (!process.waitForFinished(limit_ms)) {
        qWarning().noquote() << program << "did not end within" << limit_ms << "ms";
        // A killed process counts as a crash exit, hence the -1 below; what it had printed by then
        // is still returned.
        process.kill();
        process.waitForFinished();
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

MediaFacts facts_for(double seconds, int width, int height, double rate, int sample_rate,
                     int channels) {
    MediaFacts facts;
    facts.probed = true;
    facts.duration = seconds;
    // Presence follows from the numbers: width 0 with sample rate 8000 describes a file with sound
    // only.
    facts.has_video = width > 0;
    facts.width = width;
    facts.height = height;
    facts.frame_rate = rate;
    facts.has_audio = sample_rate > 0;
    facts.sample_rate = sample_rate;
    facts.channels = channels;
    return facts;
}

} // namespace test_support
