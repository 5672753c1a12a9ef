/*
 * Finds the external tools an engine works with and asks them short questions. The default
 * constructor searches around the running program and hands the paths to the engine, whose shared
 * prober then reads media files under a stop ticket. Questions to ffmpeg and nvidia-smi are
 * separate short runs with a time limit, and a run that fails or does not finish counts as a plain
 * no or an empty answer.
 */
#include "core/common/tool_runner.h"
#include "core/engine/converter_engine.h"
#include "core/engine/engine_parts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {
#ifdef Q_OS_WIN
const QString FFMPEG_NAME = QStringLiteral("ffmpeg.exe");
const QString FFPROBE_NAME = QStringLiteral("ffprobe.exe");
const QString PROBE_HELPER_NAME = QStringLiteral("marlinto-probe.exe");
#else
const QString FFMPEG_NAME = QStringLiteral("ffmpeg");
const QString FFPROBE_NAME = QStringLiteral("ffprobe");
const QString PROBE_HELPER_NAME = QStringLiteral("marlinto-probe");
#endif

// The folder of the running executable. Qt knows it only once an application object exists;
// an engine made before that (a command-line tool, a test) asks the system directly.
QString application_dir() {
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
#ifdef Q_OS_LINUX
    const QString executable = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (!executable.isEmpty())
        return QFileInfo(executable).absolutePath();
#endif
    // With an empty folder the ffmpeg search falls back to the bare names and the helper search
    // finds nothing.
    return {};
}
} // namespace

ConverterEngine::ToolPaths ConverterEngine::_find_ffmpeg_tools(const QString& app_dir) {
    QStringList folders;
    if (!app_dir.isEmpty()) {
        const QDir dir(app_dir);
        // Nearest folders come first and the first match wins: for /opt/app the order is
        // /opt/app/bin, /opt/app, /opt/bin, /opt.
        folders << dir.filePath(QStringLiteral("bin")) << dir.absolutePath();
        const QString parent = QFileInfo(dir.absolutePath()).absolutePath();
        // The root folder is its own parent, so it would otherwise be searched twice.
        if (!parent.isEmpty() && parent != dir.absolutePath())
            folders << QDir(parent).filePath(QStringLiteral("bin")) << parent;
    }
    for (const QString& folder : folders) {
        const QFileInfo candidate(QDir(folder).filePath(FFMPEG_NAME));
        // A folder is chosen by its ffmpeg alone; the ffprobe path is then built in the same
        // folder, so both tools come from one place.
        if (candidate.isFile() && candidate.isExecutable())
            return {candidate.absoluteFilePath(), QDir(folder).absoluteFilePath(FFPROBE_NAME)};
    }
    // Not beside the program: the bare names, looked up on PATH when started.
    return {QStringLiteral("ffmpeg"), QStringLiteral("ffprobe")};
}

QString ConverterEngine::_find_probe_helper(const QString& app_dir) {
    if (app_dir.isEmpty())
        return {};
    const QDir dir(app_dir);
    for (const QString& candidate :
         {dir.filePath(PROBE_HELPER_NAME),
          dir.filePath(QStringLiteral("../libexec/marlinto/") + PROBE_HELPER_NAME)}) {
        const QFileInfo helper(candidate);
        // Resolves the ".." of the second candidate: from /opt/app/bin it gives
        // /opt/app/libexec/marlinto/ and the helper's name.
        if (helper.isFile() && helper.isExecutable())
            return QDir::cleanPath(helper.absoluteFilePath());
    }
    return {};
}

ConverterEngine::ConverterEngine() : ConverterEngine(_find_ffmpeg_tools(application_dir())) {
    // Has to follow the delegated constructor, because the prober that takes the path lives in
    // parts_.
    set_probe_helper(_find_probe_helper(application_dir()));
}

ConverterEngine::ConverterEngine(const ToolPaths& tools) : ConverterEngine(tools.ffmpeg, tools.ffprobe) {}

void ConverterEngine::set_probe_helper(const QString& helper_path) {
    parts_->prober.set_helper(helper_path);
}

QString ConverterEngine::probe_helper() const { return parts_->prober.helper(); }

qint64 ConverterEngine::probe_helper_pid() const { return parts_->prober.helper_pid(); }

void ConverterEngine::set_probe_time_limits(int short_limit_ms, int media_limit_ms) {
    // Two separate limits: this one bounds the short tool runs such as the version check, the
    // other goes to the prober for media files.
    short_probe_limit_ms_.store(short_limit_ms);
    parts_->prober.set_time_limit(media_limit_ms);
}

bool ConverterEngine::is_available() const {
    const ToolRun run = run_tool({ffmpeg_cmd(), QStringLiteral("-version")}, short_probe_limit_ms_.load());
    return run.finished && run.exit_code == 0;
}

// A probe on its own still ends at once on cancel(), as one inside a conversion does.
double ConverterEngine::_get_video_duration(const QString& path) const {
    // Without a task id only stop_all() reaches this ticket. It is a named local so that it stays
    // on the board until the probe returns.
    const StopBoard::Ticket ticket(parts_->stops, std::nullopt);
    return parts_->prober.duration(path, ticket.token());
}


MediaFacts ConverterEngine::_probe_media(const QString& path) const {
    const StopBoard::Ticket ticket(parts_->stops, std::nullopt);
    return parts_->prober.probe(path, ticket.token());
}

QString ConverterEngine::_get_input_audio_codec(const QString& path) const {
    const StopBoard::Ticket ticket(parts_->stops, std::nullopt);
    return parts_->prober.audio(path, ticket.token()).codec;
}

QMap<QString, bool> ConverterEngine::_check_gpu_support() const {
    QMap<QString, bool> support{{"nvidia", false}, {"amd", false}, {"intel", false}};
    const ToolRun run = run_tool({ffmpeg_cmd(), "-hide_banner", "-hwaccels"}, short_probe_limit_ms_.load());
    // A failed run leaves all three entries false, so callers always find the same keys in the
    // map.
    if (run.finished && run.exit_code == 0) {
        const QString text = decode_tool_text(run.standard_output).toLower();
        support["nvidia"] = text.contains(QLatin1String("cuda"));
        support["amd"] = text.contains(QLatin1String("opencl"));
        support["intel"] = text.contains(QLatin1String("qsv"));
    }
    return support;
}

QString ConverterEngine::get_gpu_name() const {
    const ToolRun run = run_tool({"nvidia-smi", "--query-gpu=name", "--format=csv,noheader"},
                                 short_probe_limit_ms_.load());
    if (!run.finished || run.exit_code != 0)
        return {};
    // nvidia-smi prints one line for each card; trimming takes off only the outer whitespace, so
    // several names stay on separate lines.
    return decode_tool_text(run.standard_output).trimmed();
}
