/*
 * Reads media properties through either a helper process behind ProbeClient or separate ffprobe
 * runs. The helper is tried first; ffprobe takes over when no helper is set, when the path cannot
 * be sent to it, or when it cannot start. A helper that cannot start is dropped for later calls
 * too, until set_helper() is called again. The helper's path, client and dropped flag are guarded
 * by client_mutex_, while the probes run outside that lock. Tool output is checked before use, and
 * unreadable numbers become 0.
 */
#include "core/probing/media_prober.h"

#include "core/common/engine_log.h"
#include "core/common/media_path.h"
#include "core/common/tool_runner.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <algorithm>
#include <cmath>

namespace {

// The helper reads one path per line: a name with a line break goes to ffprobe instead.
bool helper_can_take(const QString& path) {
    return !path.isEmpty() && !path.contains(QLatin1Char('\n')) &&
           !path.contains(QLatin1Char('\r'));
}

std::function<bool()> stop_check(std::stop_token stop) {
    return [stop] { return stop.stop_requested(); };
}

// "30000/1001" and the like; 0 for "0/0" or anything unreadable.
double rate_of(const QString& fraction) {
    const QStringList parts = fraction.split(QLatin1Char('/'));
    bool ok_num = false;
    bool ok_den = parts.size() == 2;
    const double num = parts.value(0).toDouble(&ok_num);
    const double den = ok_den ? parts.value(1).toDouble(&ok_den) : 1.0;
    // "30000/1001" passes and gives about 29.97; "0/0" fails on its denominator; "25" has a single
    // part, so ok_den is already false. Writing !(num > 0.0) rejects NaN as well.
    if (!ok_num || !ok_den || den <= 0.0 || !(num > 0.0) || !std::isfinite(num / den))
        return 0.0;
    return num / den;
}

int int_of(const QJsonValue& value) {
    return value.isString() ? value.toString().toInt() : value.toInt();
}

int fact_of(const QJsonValue& value, int largest) {
    // ffprobe writes some numbers as JSON numbers (width) and others as strings (sample_rate), so
    // both are read. Text that is no number gives 0, and a width of 70000 exceeds
    // LARGEST_PICTURE_SIDE and also becomes 0, meaning unknown.
    const long long number = value.isString() ? value.toString().toLongLong()
                                              : static_cast<long long>(value.toDouble());
    return plausible_fact(number, largest);
}

} // namespace

// Starts no process: the ProbeClient is made by the first client() call that needs it.
MediaProber::MediaProber(QString ffprobe_cmd, QString helper_path)
    : ffprobe_cmd_(std::move(ffprobe_cmd)), helper_(std::move(helper_path)) {}

void MediaProber::set_helper(const QString& helper_path) {
    QMutexLocker lock(&client_mutex_);
    helper_ = helper_path;
    // An earlier failure must not count against the new path; the next client() call builds a
    // fresh client for it.
    helper_dropped_ = false;
    client_.reset();
}

QString MediaProber::helper() const {
    QMutexLocker lock(&client_mutex_);
    return helper_;
}

qint64 MediaProber::helper_pid() const {
    QMutexLocker lock(&client_mutex_);
    // 0 means that no client has been made yet.
    return client_ ? client_->helper_pid() : 0;
}

// Returns the shared client, made on first use, or nullptr when callers must use ffprobe. The
// pointer is used after the lock is released, which is why drop_helper() leaves client_ in place.
ProbeClient* MediaProber::client() const {
    QMutexLocker lock(&client_mutex_);
    if (helper_.isEmpty() || helper_dropped_)
        return nullptr;
    if (!client_) {
        const QFileInfo program(helper_);
        if (!program.isFile() || !program.isExecutable()) {
            // drop_helper() locks client_mutex_ itself, so it has to be let go first.
            lock.unlock();
            drop_helper(program.exists() ? QStringLiteral("不可执行") : QStringLiteral("不存在"));
            return nullptr;
        }
        client_ = std::make_unique<ProbeClient>(helper_);
    }
    return client_.get();
}

void MediaProber::drop_helper(const QString& why) const {
    QMutexLocker lock(&client_mutex_);
    // Several threads may find the helper unusable at once; the first one sets the flag and logs,
    // the rest leave here, so the warning appears once per drop.
    if (helper_dropped_)
        return;
    // The client stays: another thread may be inside its probe. It is never asked again.
    helper_dropped_ = true;
    qCWarning(lcEngine).noquote()
        << QStringLiteral("[探测] 探测助手无法启动（%1），改用 ffprobe: %2").arg(why, helper_);
}

MediaFacts MediaProber::probe(const QString& path, std::stop_token stop, bool packets_only) const {
    // Any facts from the helper are final here, even with probed false; only nullopt, meaning the
    // helper could not be asked, leads to ffprobe. packets_only has no effect on the ffprobe
    // route.
    if (const std::optional<MediaFacts> facts = helper_facts(path, stop, packets_only))
        return *facts;
    return ffprobe_facts(path, stop);
}

std::optional<MediaFacts> MediaProber::helper_facts(const QString& path, std::stop_token stop,
                                                    bool packets_only) const {
    ProbeClient* helper = client();
    if (!helper || !helper_can_take(path))
        return std::nullopt;
    const QString file = QFileInfo(encoder_file_path(path)).absoluteFilePath();
    const MediaFacts facts = helper->probe(file, limit_ms_.load(), stop_check(stop), packets_only);
    // A file the helper cannot read comes back as facts with probed false and does not cost later
    // files the helper. Only a helper that cannot start is dropped, and nullopt then sends this
    // same file to ffprobe.
    if (!helper->cannot_start())
        return facts;
    drop_helper(QStringLiteral("启动后立即退出"));
    return std::nullopt;
}

double MediaProber::duration(const QString& path, std::stop_token stop) const {
    // If the helper turns out not to start during this call, probe() itself falls back to ffprobe,
    // so the answer still holds. The shorter query below serves when the helper is ruled out
    // beforehand.
    if (client() && helper_can_take(path))
        return probe(path, stop).duration;
    const ToolRun run = run_tool({ffprobe_cmd_, "-v", "error", "-show_entries", "format=duration",
                                  "-of", "default=noprint_wrappers=1:nokey=1", path},
                                 limit_ms_.load(), stop_check(stop));
    if (!run.finished || run.exit_code != 0)
        return 0.0;
    bool ok = false;
    const double seconds = decode_tool_text(run.standard_output).trimmed().toDouble(&ok);
    return ok && std::isfinite(seconds) ? seconds : 0.0; // "N/A" and the like give 0
}

AudioFacts MediaProber::audio(const QString& path, std::stop_token stop) const {
    if (client() && helper_can_take(path)) {
        const MediaFacts facts = probe(path, stop);
        return {facts.probed, facts.audio_codec};
    }
    const ToolRun run =
        run_tool({ffprobe_cmd_, "-v", "error", "-select_streams", "a:0", "-show_entries",
                  "stream=codec_name", "-of", "default=noprint_wrappers=1:nokey=1", path},
                 limit_ms_.load(), stop_check(stop));
    if (!run.finished || run.exit_code != 0)
        return {};
    // Empty output after a successful run means the file was read and has no audio stream; the {}
    // above stands for a file that could not be read.
    return {true, decode_tool_text(run.standard_output).trimmed()};
}

// Pairs the facts with a flag telling whether the answer is settled. Unlike probe(), it does not
// take the helper's failure to read a file as final but asks ffprobe as well.
MediaProber::Verdict MediaProber::result_facts(const QString& path, std::stop_token stop,
                                               bool packets_only) const {
    if (const std::optional<MediaFacts> facts = helper_facts(path, stop, packets_only);
        facts && facts->probed)
        return {*facts, true};
    // ffprobe: without a helper, and asked again when the helper said no. The facts of a
    // stream copy hold once a packet is read, as they do from the helper.
    bool ran_to_end = false;
    MediaFacts facts = ffprobe_facts(path, stop, &ran_to_end);
    // This run overwrites ran_to_end, so a packet check that is cut short leaves the verdict
    // unsettled even though the first run ended.
    if (facts.probed && packets_only && !ffprobe_reads_a_packet(path, stop, &ran_to_end))
        facts = MediaFacts{};
    // Unread facts count as settled only if ffprobe ran to its end and nobody asked to stop; a
    // timeout or a cancelled task says nothing about the file.
    return {facts, facts.probed || (ran_to_end && !stop.stop_requested())};
}

bool MediaProber::ffprobe_reads_a_packet(const QString& path, std::stop_token stop,
                                         bool* ran_to_end) const {
    // The interval "%+#1" ends reading after one packet, so the cost does not grow with the file's
    // length. A readable file prints a stream index such as "0"; empty output means no packet was
    // found.
    const ToolRun run = run_tool({ffprobe_cmd_, "-v", "error", "-read_intervals", "%+#1",
                                  "-show_entries", "packet=stream_index", "-of", "csv=p=0", path},
                                 limit_ms_.load(), stop_check(stop));
    *ran_to_end = run.finished;
    return run.finished && run.exit_code == 0 &&
           !decode_tool_text(run.standard_output).trimmed().isEmpty();
}

MediaFacts MediaProber::ffprobe_facts(const QString& path, std::stop_token stop,
                                      bool* ran_to_end) const {
    const ToolRun run = run_tool(
        {ffprobe_cmd_, "-v", "error", "-show_entries",
         "format=duration:stream=codec_type,codec_name,width,height,avg_frame_rate,r_frame_rate,"
         "pix_fmt,color_transfer,color_primaries,color_space,field_order,sample_rate,channels,bits_per_raw_sample,bits_per_sample:"
         "stream_disposition=attached_pic,default:stream_tags=language,title:stream_side_data=rotation",
         "-of", "json", path},
        limit_ms_.load(), stop_check(stop));
    if (ran_to_end)
        *ran_to_end = run.finished;
    MediaFacts facts;
    if (!run.finished || run.exit_code != 0)
        return facts;
    const QJsonDocument document = QJsonDocument::fromJson(run.standard_output);
    if (!document.isObject())
        return facts;
    const QJsonObject root = document.object();
    // From here on a field left at 0 or empty means the file did not state it, not that the file
    // went unread.
    facts.probed = true;
    bool ok = false;
    // ffprobe writes the duration as a JSON string; a missing one turns into an empty text, which
    // fails to parse and leaves 0.
    const double duration =
        root.value(QStringLiteral("format")).toObject().value(QStringLiteral("duration")).toString().toDouble(&ok);
    facts.duration = ok && std::isfinite(duration) && duration > 0.0 ? duration : 0.0;
    for (const QJsonValue& value : root.value(QStringLiteral("streams")).toArray()) {
        const QJsonObject stream = value.toObject();
        const QString type = stream.value(QStringLiteral("codec_type")).toString();
        // ffprobe lists cover art as a video stream; without this flag a song with an album
        // picture would pass for a video.
        const bool cover = int_of(stream.value(QStringLiteral("disposition"))
                                      .toObject()
                                      .value(QStringLiteral("attached_pic"))) != 0;
        const QString codec = stream.value(QStringLiteral("codec_name")).toString();
        // The codec lists gather audio and subtitle streams up to LARGEST_STREAM_COUNT each, while
        // the detailed facts further down describe only the first audio stream and the first video
        // stream that is no cover.
        if (type == QLatin1String("audio") && facts.audio_codecs.size() < LARGEST_STREAM_COUNT)
            facts.audio_codecs << codec;
        else if (type == QLatin1String("subtitle") &&
                 facts.subtitle_codecs.size() < LARGEST_STREAM_COUNT) {
            facts.subtitle_codecs << codec;
            const QJsonObject tags = stream.value(QStringLiteral("tags")).toObject();
            // Appended together with subtitle_codecs, so the same index in both lists means the
            // same stream.
            facts.subtitle_streams << subtitle_stream_of(
                codec, tags.value(QStringLiteral("language")).toString(),
                tags.value(QStringLiteral("title")).toString(),
                int_of(stream.value(QStringLiteral("disposition"))
                           .toObject()
                           .value(QStringLiteral("default"))) != 0);
        }
        if (type == QLatin1String("video") && !cover && !facts.has_video) {
            facts.has_video = true;
            facts.video_codec = stream.value(QStringLiteral("codec_name")).toString();
            facts.width = fact_of(stream.value(QStringLiteral("width")), LARGEST_PICTURE_SIDE);
            facts.height = fact_of(stream.value(QStringLiteral("height")), LARGEST_PICTURE_SIDE);
            facts.frame_rate = rate_of(stream.value(QStringLiteral("avg_frame_rate")).toString());
            facts.base_frame_rate =
                rate_of(stream.value(QStringLiteral("r_frame_rate")).toString());
            // An average of "0/0" was read as 0; the base rate then stands in for it.
            if (facts.frame_rate <= 0.0)
                facts.frame_rate = facts.base_frame_rate;
            facts.pixel_format = stream.value(QStringLiteral("pix_fmt")).toString();
            // Not every stream states its raw depth; when it is missing or above 32, the pixel
            // format's name supplies it.
            facts.bit_depth = fact_of(stream.value(QStringLiteral("bits_per_raw_sample")), 32);
            if (facts.bit_depth == 0)
                facts.bit_depth = depth_of_pixel_format(facts.pixel_format);
            facts.color_transfer =
                colour_tag(stream.value(QStringLiteral("color_transfer")).toString());
            facts.color_primaries =
                colour_tag(stream.value(QStringLiteral("color_primaries")).toString());
            facts.color_space = colour_tag(stream.value(QStringLiteral("color_space")).toString());
            facts.field_order =
                field_order_tag(stream.value(QStringLiteral("field_order")).toString());
            for (const QJsonValue& side : stream.value(QStringLiteral("side_data_list")).toArray())
                if (const QJsonValue turn = side.toObject().value(QStringLiteral("rotation"));
                    !turn.isUndefined())
                    facts.rotation = quarter_turn(turn.toDouble());
        } else if (type == QLatin1String("audio") && !facts.has_audio) {
            facts.has_audio = true;
            facts.audio_codec = stream.value(QStringLiteral("codec_name")).toString();
            facts.sample_rate = fact_of(stream.value(QStringLiteral("sample_rate")), LARGEST_SAMPLE_RATE);
            facts.channels = fact_of(stream.value(QStringLiteral("channels")), LARGEST_CHANNEL_COUNT);
            // Either field may be absent or 0 depending on the codec: 16-bit PCM states its depth
            // in bits_per_sample, while compressed formats such as FLAC use the raw field.
            facts.sample_bits = fact_of(stream.value(QStringLiteral("bits_per_raw_sample")), 64);
            if (facts.sample_bits == 0)
                facts.sample_bits = fact_of(stream.value(QStringLiteral("bits_per_sample")), 64);
        }
    }
    return facts;
}

// Tries video before audio and returns the first end above 0. Otherwise 0 means that packets were
// listed without a usable end, and -1 that no listing succeeded or no stream was asked for.
double MediaProber::content_end(const QString& path, ReverseStreams streams,
                                std::stop_token stop) const {
    QStringList selectors;
    if (streams.video)
        selectors << QStringLiteral("v:0");
    if (streams.audio)
        selectors << QStringLiteral("a:0");
    bool read = false;
    for (const QString& selector : selectors) {
        const ToolRun run =
            run_tool({ffprobe_cmd_, "-v", "error", "-select_streams", selector, "-show_entries",
                      "packet=pts_time,duration_time", "-of", "csv=p=0", path},
                     limit_ms_.load(), stop_check(stop));
        // A failed listing of one stream does not end the search; the other may still give an end.
        if (!run.finished || run.exit_code != 0)
            continue;
        read = true;
        const double end = content_end_seconds(decode_tool_text(run.standard_output));
        if (end > 0.0)
            return end;
    }
    return read ? 0.0 : -1.0;
}

// Measures the length from the packets themselves rather than the header, on the video stream if
// there is one and else on the audio. 0 means unknown.
double MediaProber::packet_length(const QString& path, const MediaFacts& facts,
                                  std::stop_token stop) const {
    if (!facts.has_video && !facts.has_audio)
        return 0.0;
    const ToolRun run = run_tool({ffprobe_cmd_, "-v", "error", "-select_streams",
                                  facts.has_video ? QStringLiteral("v:0") : QStringLiteral("a:0"),
                                  "-show_entries", "packet=pts_time,duration_time", "-of",
                                  "csv=p=0", encoder_file_path(path)},
                                 limit_ms_.load(), stop_check(stop));
    if (!run.finished || run.exit_code != 0)
        return 0.0;
    // Starting from opposite infinities, the first timed packet sets both bounds; if none has a
    // time, end stays below first and the sum of durations is used.
    double first = INFINITY;
    double end = -INFINITY;
    double summed = 0.0;
    for (const QString& line :
         decode_tool_text(run.standard_output).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList fields = line.trimmed().split(QLatin1Char(','));
        bool timed = false;
        bool lasts = false;
        const double pts = fields.value(0).toDouble(&timed);
        double duration = fields.value(1).toDouble(&lasts);
        // A packet with "N/A" for its duration still counts by its start time.
        if (!lasts || !std::isfinite(duration) || duration < 0.0)
            duration = 0.0;
        summed += duration;
        if (timed && std::isfinite(pts)) {
            // Packets arrive in decoding order, so with B-frames neither the first line nor the
            // last need hold the extreme time.
            first = std::min(first, pts);
            end = std::max(end, pts + duration);
        }
    }
    // Lines "10.0,0.5" and "10.5,0.5" give first 10 and end 11, so the length is 1 even though the
    // stream starts at 10. Without start times the durations add up to the same 1.
    const double length = end > first ? end - first : summed;
    return std::isfinite(length) && length > 0.0 ? length : 0.0;
}
