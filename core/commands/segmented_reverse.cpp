#include "core/commands/segmented_reverse.h"

#include "core/commands/range_cut.h"
#include "core/common/media_path.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace {

// Sizes assumed when the probe did not give them: a full-HD stereo input errs on the side of
// shorter stretches.
constexpr double FALLBACK_FRAME_RATE = 30.0;
constexpr double FALLBACK_PIXELS = 1920.0 * 1080.0;
constexpr double FALLBACK_SAMPLES_PER_SECOND = 48000.0 * 2.0;
// Decoded 8-bit 4:2:0 pictures take 1.5 bytes per pixel; the audio filters hold 32-bit floats.
constexpr double BYTES_PER_PIXEL = 1.5;
constexpr double BYTES_PER_SAMPLE = 4.0;
// Decoding starts this long before a stretch, so that decoders that need earlier packets
// (audio frames overlap their neighbours) give the same samples as a decode from the start.
constexpr qint64 PRE_ROLL_US = 1000000;
// Without a frame rate, stretches shorter than this would only add runs.
constexpr double SHORTEST_STRETCH_SECONDS = 0.5;

bool usable_rate(double rate) {
    return std::isfinite(rate) && rate > 0.0 && rate <= 1000.0;
}

QString microseconds(qint64 us) {
    return QString::number(us) + QStringLiteral("us");
}

// The trim options that keep [start, end) of the stretch; "" when it is the whole input.
QString trim_options(const ReverseSegment& segment) {
    QStringList options;
    if (segment.start_us >= 0)
        options << QStringLiteral("start=") + microseconds(segment.start_us);
    if (segment.end_us >= 0)
        options << QStringLiteral("end=") + microseconds(segment.end_us);
    return options.join(QLatin1Char(':'));
}

} // namespace

QList<ReverseSegment> plan_reverse_segments(const MediaFacts& facts, ReverseStreams streams,
                                            qint64 buffer_bytes, qsizetype max_stretches) {
    const bool video = streams.video && facts.has_video;
    const bool audio = streams.audio && facts.has_audio;
    if (!facts.probed || !std::isfinite(facts.duration) || facts.duration <= 0.0 ||
        (!video && !audio) || buffer_bytes <= 0 || max_stretches < 2)
        return {};
    // The last stretch is open at its end: content past this still belongs to it.
    const double duration = std::min(facts.duration, MAX_PLANNED_SECONDS);

    const bool rate_known = video && usable_rate(facts.frame_rate);
    const double rate = rate_known ? facts.frame_rate : FALLBACK_FRAME_RATE;
    double bytes_per_second = 0.0;
    if (video) {
        const double pixels = facts.width > 0 && facts.height > 0
                                  ? double(facts.width) * double(facts.height)
                                  : FALLBACK_PIXELS;
        bytes_per_second += pixels * BYTES_PER_PIXEL * rate;
    }
    if (audio) {
        const double samples = facts.sample_rate > 0 && facts.channels > 0
                                   ? double(facts.sample_rate) * facts.channels
                                   : FALLBACK_SAMPLES_PER_SECOND;
        bytes_per_second += samples * BYTES_PER_SAMPLE;
    }
    const double stretch_seconds = double(buffer_bytes) / bytes_per_second;

    // Beyond max_stretches, stretches get longer rather than more numerous; k stays below it
    // whatever the rounding.
    QList<qint64> boundaries; // between stretches, microseconds
    if (rate_known) {
        const double frames = std::max({1.0, std::floor(stretch_seconds * rate),
                                         std::ceil(duration * rate / double(max_stretches))});
        // A new stretch starts at frame k*frames only when that frame lies inside the input.
        for (qint64 k = 1; k < max_stretches && (double(k) * frames + 0.5) / rate < duration; ++k)
            boundaries << std::llround((double(k) * frames - 0.5) / rate * 1e6);
    } else {
        const double length = std::max({stretch_seconds, SHORTEST_STRETCH_SECONDS,
                                        duration / double(max_stretches)});
        for (qint64 k = 1; k < max_stretches && double(k) * length + 0.5 * length < duration; ++k)
            boundaries << std::llround(double(k) * length * 1e6);
    }
    if (boundaries.isEmpty())
        return {};

    QList<ReverseSegment> segments;
    qint64 start = -1;
    for (const qint64 boundary : boundaries) {
        segments << ReverseSegment{start, boundary};
        start = boundary;
    }
    segments << ReverseSegment{start, -1};
    return segments;
}

QList<ReverseSegment> plan_reverse_segments_in(const MediaFacts& facts, const TrimRange& range,
                                               ReverseStreams streams, qint64 buffer_bytes,
                                               qsizetype max_stretches) {
    if (range.whole())
        return plan_reverse_segments(facts, streams, buffer_bytes, max_stretches);
    // Stretches seek, and an input of unknown length may not (range_cut.h): one run cuts
    // its range while decoding.
    if (range_cut::while_decoding(range, facts))
        return {};
    MediaFacts kept = facts;
    kept.duration = trim::kept_seconds(range, facts.duration);
    QList<ReverseSegment> segments =
        plan_reverse_segments(kept, streams, buffer_bytes, max_stretches);
    const qint64 offset = std::llround(range.start * 1e6);
    for (ReverseSegment& segment : segments) {
        segment.start_us = segment.start_us < 0 ? (offset > 0 ? offset : -1)
                                                : segment.start_us + offset;
        if (segment.end_us >= 0)
            segment.end_us += offset;
        else if (range.end)
            segment.end_us = std::llround(*range.end * 1e6);
    }
    return segments;
}

QStringList build_reverse_segment_command(const QString& ffmpeg, const QString& input_path,
                                          const ReverseSegment& segment, ReverseStreams streams,
                                          const QString& output_path) {
    // -copyts -start_at_zero: every run sees the input's own time stamps, shifted only by the
    // file's start, so neighbouring stretches cut at exactly the same point whatever -ss did.
    QStringList command{ffmpeg, "-y", "-copyts", "-start_at_zero"};
    const qint64 seek = segment.start_us - PRE_ROLL_US;
    if (seek > 0)
        command << "-ss" << microseconds(seek);
    command << "-i" << encoder_file_path(input_path);

    const QString trim = trim_options(segment);
    QStringList graph;
    QStringList maps;
    if (streams.video) {
        graph << QStringLiteral("[0:v]") +
                     (trim.isEmpty() ? QString() : QStringLiteral("trim=") + trim + ',') +
                     QStringLiteral("reverse,setpts=PTS-STARTPTS[v]");
        maps << "-map"
             << "[v]";
    }
    if (streams.audio) {
        graph << QStringLiteral("[0:a]") +
                     (trim.isEmpty() ? QString() : QStringLiteral("atrim=") + trim + ',') +
                     QStringLiteral("areverse,asetpts=PTS-STARTPTS[a]");
        maps << "-map"
             << "[a]";
    }
    command << "-filter_complex" << graph.join(QLatin1Char(';')) << maps;
    // Lossless and fast: the final encode sees the same pictures and samples as the input's.
    if (streams.video)
        command << "-c:v"
                << "libx264"
                << "-preset"
                << "ultrafast"
                << "-qp"
                << "0";
    if (streams.audio)
        command << "-c:a"
                << "pcm_f32le";
    command << "-f"
            << "nut" << encoder_file_path(output_path);
    return command;
}

QString concat_list_text(const QList<ConcatEntry>& entries) {
    QString text = QStringLiteral("ffconcat version 1.0\n");
    for (const ConcatEntry& entry : entries) {
        text += QStringLiteral("file '%1'\n").arg(entry.file_name);
        if (entry.seconds > 0.0)
            text += QStringLiteral("duration %1\n").arg(entry.seconds, 0, 'f', 6);
    }
    return text;
}

QStringList without_reverse_filters(const QStringList& command) {
    static const QSet<QString> filter_options = {"-vf",    "-af",       "-filter_complex",
                                                 "-lavfi", "-filter:v", "-filter:a"};
    // A filter name stands between separators: the start, ',', ';' or a label's ']' before
    // it, and the end, ',', ';', '[' or '=' after it.
    static const QRegularExpression reverse(QStringLiteral("(^|[,;\\]])(a?)reverse(?=$|[,;\\[=])"));
    QStringList result = command;
    for (qsizetype i = 1; i < result.size(); ++i)
        if (filter_options.contains(result.at(i - 1)))
            result[i].replace(reverse, QStringLiteral("\\1\\2null"));
    return result;
}

double content_end_seconds(const QString& packet_lines) {
    double end = 0.0;
    for (const QString& line : packet_lines.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList fields = line.trimmed().split(QLatin1Char(','));
        bool ok = false;
        const double pts = fields.value(0).toDouble(&ok);
        if (!ok || !std::isfinite(pts))
            continue;
        bool has_duration = false;
        const double duration = fields.value(1).toDouble(&has_duration);
        end = std::max(end, pts + (has_duration && std::isfinite(duration) ? duration : 0.0));
    }
    return end;
}
