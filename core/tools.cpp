/*
 * Finds ffmpeg, ffprobe and the probe helper, then answers questions about media files and
 * graphics support by running them. A media probe goes to the helper when one is set and the path
 * fits its line protocol, otherwise to a fresh ffprobe process. Failures come back as 0, empty
 * text or default facts, not as errors. The helper's path and its client are shared state behind
 * probe_client_mutex_, and the client is created on first use. Probes of files can be cancelled;
 * the short tool queries end only by themselves or at their time limit.
 */
#include "core/converter_engine.h"
#include "core/media_path.h"
#include "core/tool_runner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <cmath>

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
    // The link leads to the running binary, so its real folder is found even when the program was
    // started through a symlink.
    const QString executable = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (!executable.isEmpty())
        return QFileInfo(executable).absolutePath();
#endif
    // With no folder known, ffmpeg and ffprobe are left to PATH and no helper is used.
    return {};
}
} // namespace

// Searches the program's bin folder, its own folder, then the same two in its parent. For /opt/app
// that is /opt/app/bin, /opt/app, /opt/bin and /opt.
ConverterEngine::ToolPaths ConverterEngine::_find_ffmpeg_tools(const QString& app_dir) {
    QStringList folders;
    if (!app_dir.isEmpty()) {
        const QDir dir(app_dir);
        folders << dir.filePath(QStringLiteral("bin")) << dir.absolutePath();
        const QString parent = QFileInfo(dir.absolutePath()).absolutePath();
        if (!parent.isEmpty() && parent != dir.absolutePath())
            folders << QDir(parent).filePath(QStringLiteral("bin")) << parent;
    }
    for (const QString& folder : folders) {
        const QFileInfo candidate(QDir(folder).filePath(FFMPEG_NAME));
        // ffmpeg alone decides the folder and ffprobe is taken from beside it, so the two are not
        // mixed from different installations. A folder that holds ffmpeg must therefore hold
        // ffprobe as well.
        if (candidate.isFile() && candidate.isExecutable())
            return {candidate.absoluteFilePath(), QDir(folder).absoluteFilePath(FFPROBE_NAME)};
    }
    // Not beside the program: the bare names, looked up on PATH when started.
    return {QStringLiteral("ffmpeg"), QStringLiteral("ffprobe")};
}

// Unlike ffmpeg, the helper is not looked up on PATH; an empty result means that probes use
// ffprobe.
QString ConverterEngine::_find_probe_helper(const QString& app_dir) {
    if (app_dir.isEmpty())
        return {};
    const QDir dir(app_dir);
    for (const QString& candidate :
         {dir.filePath(PROBE_HELPER_NAME),
          dir.filePath(QStringLiteral("../libexec/marlinto/") + PROBE_HELPER_NAME)}) {
        const QFileInfo helper(candidate);
        // cleanPath() folds the "..": /usr/bin/../libexec/marlinto becomes /usr/libexec/marlinto.
        if (helper.isFile() && helper.isExecutable())
            return QDir::cleanPath(helper.absoluteFilePath());
    }
    return {};
}

// Writes probe_helper_ without the mutex, as no other thread can hold the engine yet.
ConverterEngine::ConverterEngine() {
    const QString app_dir = application_dir();
    const ToolPaths tools = _find_ffmpeg_tools(app_dir);
    ffmpeg_cmd_ = tools.ffmpeg;
    ffprobe_cmd_ = tools.ffprobe;
    probe_helper_ = _find_probe_helper(app_dir);
}

// Dropping the client makes the next probe create one for the new path. Pointers handed out by
// _probe_client() end here, so no probe may be running during this call.
void ConverterEngine::set_probe_helper(const QString& helper_path) {
    QMutexLocker lock(&probe_client_mutex_);
    probe_helper_ = helper_path;
    probe_client_.reset();
}

QString ConverterEngine::probe_helper() const {
    QMutexLocker lock(&probe_client_mutex_);
    return probe_helper_;
}

// Asking does not create a client, so the answer is 0 until a probe has needed one.
qint64 ConverterEngine::probe_helper_pid() const {
    QMutexLocker lock(&probe_client_mutex_);
    return probe_client_ ? probe_client_->helper_pid() : 0;
}

// The engine keeps ownership of the returned client. The mutex covers only its creation, not the
// caller's use of it; nullptr tells the caller to run ffprobe.
ProbeClient* ConverterEngine::_probe_client() const {
    QMutexLocker lock(&probe_client_mutex_);
    if (probe_helper_.isEmpty())
        return nullptr;
    if (!probe_client_)
        probe_client_ = std::make_unique<ProbeClient>(probe_helper_);
    return probe_client_.get();
}

// Uses the commands as given, without searching folders or setting a helper.
ConverterEngine::ConverterEngine(QString ffmpeg_cmd, QString ffprobe_cmd)
    : ffmpeg_cmd_(std::move(ffmpeg_cmd)), ffprobe_cmd_(std::move(ffprobe_cmd)) {}

// The short limit covers version, acceleration and card name queries; the media limit covers
// probes that open a file.
void ConverterEngine::set_probe_time_limits(int short_limit_ms, int media_limit_ms) {
    short_probe_limit_ms_ = short_limit_ms;
    media_probe_limit_ms_ = media_limit_ms;
}

bool ConverterEngine::is_available() const {
    const ToolRun run = run_tool({ffmpeg_cmd_, QStringLiteral("-version")}, short_probe_limit_ms_);
    return run.finished && run.exit_code == 0;
}

// Media probes run inside conversions: a cancel ends them at once instead of at their limit.
std::function<bool()> ConverterEngine::_cancelled_check() const {
    // The epoch is read now, when the probe begins, so the check stays tied to this run and not to
    // a later one. It captures the engine, which must outlive it.
    return [this, epoch = _run_epoch()] { return _run_cancelled(epoch); };
}

namespace {
// The helper reads one path per line: a name with a line break goes to ffprobe instead.
bool helper_can_take(const QString& path) {
    return !path.isEmpty() && !path.contains(QLatin1Char('\n')) &&
           !path.contains(QLatin1Char('\r'));
}
} // namespace

// A result of 0 means the length is unknown.
double ConverterEngine::_get_video_duration(const QString& path) const {
    if (_probe_client() && helper_can_take(path))
        return _probe_media(path).duration;
    const ToolRun run = run_tool({ffprobe_cmd_, "-v", "error", "-show_entries", "format=duration",
                                  "-of", "default=noprint_wrappers=1:nokey=1", path},
                                 media_probe_limit_ms_, _cancelled_check());
    if (!run.finished || run.exit_code != 0)
        return 0.0;
    bool ok = false;
    const double seconds = decode_tool_text(run.standard_output).trimmed().toDouble(&ok);
    return ok && std::isfinite(seconds) ? seconds : 0.0; // "N/A" and the like give 0
}

AudioFacts ConverterEngine::_probe_input_audio(const QString& path) const {
    if (_probe_client() && helper_can_take(path)) {
        const MediaFacts facts = _probe_media(path);
        return {facts.probed, facts.audio_codec};
    }
    const ToolRun run =
        run_tool({ffprobe_cmd_, "-v", "error", "-select_streams", "a:0", "-show_entries",
                  "stream=codec_name", "-of", "default=noprint_wrappers=1:nokey=1", path},
                 media_probe_limit_ms_, _cancelled_check());
    if (!run.finished || run.exit_code != 0)
        return {};
    // A successful run with empty output is a file without audio, reported as probed with an empty
    // codec; a failed run returns default facts instead.
    return {true, decode_tool_text(run.standard_output).trimmed()};
}

namespace {
// "30000/1001" and the like; 0 for "0/0" or anything unreadable.
double rate_of(const QString& fraction) {
    const QStringList parts = fraction.split(QLatin1Char('/'));
    bool ok_num = false;
    // Exactly two parts are required: a bare "25" leaves ok_den false and gives 0.
    bool ok_den = parts.size() == 2;
    const double num = parts.value(0).toDouble(&ok_num);
    const double den = ok_den ? parts.value(1).toDouble(&ok_den) : 1.0;
    // The denominator is tested before the division, and the negated comparison also catches a NaN
    // numerator.
    if (!ok_num || !ok_den || den <= 0.0 || !(num > 0.0) || !std::isfinite(num / den))
        return 0.0;
    return num / den;
}

// ffprobe's JSON writes some numbers as strings and others as plain numbers, so both forms are
// read; unreadable text gives 0.
int int_of(const QJsonValue& value) {
    return value.isString() ? value.toString().toInt() : value.toInt();
}

// Reads into 64 bits first, so a number too large for int reaches plausible_fact() undamaged.
int fact_of(const QJsonValue& value, int largest) {
    const long long number = value.isString() ? value.toString().toLongLong()
                                              : static_cast<long long>(value.toDouble());
    return plausible_fact(number, largest);
}
} // namespace

MediaFacts ConverterEngine::_probe_media(const QString& path) const {
    if (ProbeClient* client = _probe_client(); client && helper_can_take(path)) {
        // The helper is a process of its own, so an absolute path keeps the name independent of
        // its working directory.
        const QString file = QFileInfo(encoder_file_path(path)).absoluteFilePath();
        return client->probe(file, media_probe_limit_ms_, _cancelled_check());
    }
    const ToolRun run = run_tool(
        {ffprobe_cmd_, "-v", "error", "-show_entries",
         "format=duration:stream=codec_type,codec_name,width,height,avg_frame_rate,r_frame_rate,"
         "sample_rate,channels:stream_disposition=attached_pic",
         "-of", "json", path},
        media_probe_limit_ms_, _cancelled_check());
    MediaFacts facts;
    if (!run.finished || run.exit_code != 0)
        return facts;
    const QJsonDocument document = QJsonDocument::fromJson(run.standard_output);
    if (!document.isObject())
        return facts;
    const QJsonObject root = document.object();
    // Set as soon as the output is a JSON object, so probed can be true with no streams and a
    // duration of 0.
    facts.probed = true;
    bool ok = false;
    const double duration =
        root.value(QStringLiteral("format")).toObject().value(QStringLiteral("duration")).toString().toDouble(&ok);
    facts.duration = ok && std::isfinite(duration) && duration > 0.0 ? duration : 0.0;
    for (const QJsonValue& value : root.value(QStringLiteral("streams")).toArray()) {
        const QJsonObject stream = value.toObject();
        const QString type = stream.value(QStringLiteral("codec_type")).toString();
        // Cover art in a music file is listed as a video stream; without this test a song with a
        // cover would count as having video.
        const bool cover = int_of(stream.value(QStringLiteral("disposition"))
                                      .toObject()
                                      .value(QStringLiteral("attached_pic"))) != 0;
        // The first real video stream wins; covers and further video streams match neither branch
        // and are skipped.
        if (type == QLatin1String("video") && !cover && !facts.has_video) {
            facts.has_video = true;
            facts.video_codec = stream.value(QStringLiteral("codec_name")).toString();
            facts.width = fact_of(stream.value(QStringLiteral("width")), LARGEST_PICTURE_SIDE);
            facts.height = fact_of(stream.value(QStringLiteral("height")), LARGEST_PICTURE_SIDE);
            facts.frame_rate = rate_of(stream.value(QStringLiteral("avg_frame_rate")).toString());
            // The average rate is preferred, but it can be "0/0", which rate_of() turns into 0.
            if (facts.frame_rate <= 0.0)
                facts.frame_rate = rate_of(stream.value(QStringLiteral("r_frame_rate")).toString());
        } else if (type == QLatin1String("audio") && !facts.has_audio) {
            facts.has_audio = true;
            facts.audio_codec = stream.value(QStringLiteral("codec_name")).toString();
            facts.sample_rate = fact_of(stream.value(QStringLiteral("sample_rate")), LARGEST_SAMPLE_RATE);
            facts.channels = fact_of(stream.value(QStringLiteral("channels")), LARGEST_CHANNEL_COUNT);
        }
    }
    return facts;
}

// Empty both for a file without audio and for a failed probe; callers that must tell them apart
// need _probe_input_audio().
QString ConverterEngine::_get_input_audio_codec(const QString& path) const {
    return _probe_input_audio(path).codec;
}

// Reads the acceleration methods ffmpeg lists, so true means this build knows the method, not that
// a matching card is present. All three keys exist even when the run fails.
QMap<QString, bool> ConverterEngine::_check_gpu_support() const {
    QMap<QString, bool> support{{"nvidia", false}, {"amd", false}, {"intel", false}};
    const ToolRun run = run_tool({ffmpeg_cmd_, "-hide_banner", "-hwaccels"}, short_probe_limit_ms_);
    if (run.finished && run.exit_code == 0) {
        const QString text = decode_tool_text(run.standard_output).toLower();
        support["nvidia"] = text.contains(QLatin1String("cuda"));
        support["amd"] = text.contains(QLatin1String("opencl"));
        support["intel"] = text.contains(QLatin1String("qsv"));
    }
    return support;
}

// Several cards give one line each, and trimming removes only the outer white space, so the name
// can contain line breaks.
QString ConverterEngine::get_gpu_name() const {
    const ToolRun run = run_tool({"nvidia-smi", "--query-gpu=name", "--format=csv,noheader"},
                                 short_probe_limit_ms_);
    if (!run.finished || run.exit_code != 0)
        return {};
    return decode_tool_text(run.standard_output).trimmed();
}
