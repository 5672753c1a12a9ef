#include "core/commands/picture_filters.h"

#include "core/common/media_path.h"
#include "core/common/number_text.h"
#include "core/task/choice_texts.h"
#include "core/task/trim_range.h"

#include <QRegularExpression>
#include <algorithm>

namespace picture {

bool interlaced(const MediaFacts& facts) {
    return facts.field_order == QLatin1String("tt") || facts.field_order == QLatin1String("bb") ||
           facts.field_order == QLatin1String("tb") || facts.field_order == QLatin1String("bt");
}

bool deinterlaces(const ConvertTask& task, const MediaFacts& facts) {
    return task.deinterlace == choice::ON ||
           (task.deinterlace == choice::AUTO && interlaced(facts));
}

QString deinterlace_filter(const MediaFacts& facts) {
    // The field shown first: "tb" is coded top first but shown bottom first. Unknown: the
    // frames' own flags (bwdif's auto, top first when they say nothing).
    const QString& order = facts.field_order;
    const QString parity =
        order == QLatin1String("tt") || order == QLatin1String("bt")   ? QStringLiteral("tff")
        : order == QLatin1String("bb") || order == QLatin1String("tb") ? QStringLiteral("bff")
                                                                       : QStringLiteral("auto");
    // Every frame: many interlaced files do not flag their frames as interlaced.
    return QStringLiteral("bwdif=mode=send_frame:parity=%1:deint=all").arg(parity);
}

QStringList stored_picture_filters(const ConvertTask& task, const MediaFacts& facts) {
    QStringList filters;
    if (deinterlaces(task, facts))
        filters << deinterlace_filter(facts);
    // The builders crop right after, on the deinterlaced picture.
    return filters;
}

QStringList shown_picture_filters(const ConvertTask& task) {
    QStringList filters;
    if (const QString denoise = denoise_filter(task.denoise); !denoise.isEmpty())
        filters << denoise;
    filters << turn_filters(task);
    return filters;
}

QString denoise_filter(const QString& denoise) {
    // Chosen by bench/denoise on 720p clips with light and heavy grain: hqdn3d at its default
    // and doubled strengths (about 1.1 times the CPU time; light grain 0.40 and 0.24 times the
    // size, heavy grain 1.00 and 0.83), nlmeans for the strongest (about 5 times the CPU time,
    // 0.22 and 0.35 times the size), each at a higher SSIM to the clean picture.
    if (denoise == choice::DENOISE_LIGHT)
        return QStringLiteral("hqdn3d=4:3:6:4.5");
    if (denoise == choice::DENOISE_MEDIUM)
        return QStringLiteral("hqdn3d=8:6:12:9");
    if (denoise == choice::DENOISE_STRONG)
        return QStringLiteral("nlmeans=s=3:p=5:r=9");
    return {};
}

QStringList turn_filters(const ConvertTask& task) {
    QStringList filters;
    if (task.rotate == choice::ROTATE_90)
        filters << QStringLiteral("transpose=clock");
    else if (task.rotate == choice::ROTATE_270)
        filters << QStringLiteral("transpose=cclock");
    else if (task.rotate == choice::ROTATE_180)
        filters << QStringLiteral("hflip") << QStringLiteral("vflip");
    if (task.flip == choice::FLIP_H)
        filters << QStringLiteral("hflip");
    else if (task.flip == choice::FLIP_V)
        filters << QStringLiteral("vflip");
    return filters;
}

MediaFacts as_turned(const ConvertTask& task, MediaFacts facts) {
    if (task.rotate == choice::ROTATE_90 || task.rotate == choice::ROTATE_270)
        facts.rotation = (facts.rotation + 90) % 360;
    return facts;
}

bool holds_ten_bits(const QString& encoder, const QString& output_format) {
    static const QStringList encoders = {"libx265", "libsvtav1", "libaom-av1", "libvpx-vp9"};
    static const QStringList formats = {"mkv", "mp4", "webm", "mov"};
    return encoders.contains(encoder) && formats.contains(output_format.toLower());
}

QString chosen_pixel_format(const ConvertTask& task, const QString& encoder,
                            const MediaFacts& facts) {
    const bool ten = task.bit_depth == choice::DEPTH_10 ||
                     (task.bit_depth == choice::DEPTH_SOURCE && facts.bit_depth >= 10);
    return ten && holds_ten_bits(encoder, task.output_format) ? QStringLiteral("yuv420p10le")
                                                              : QString();
}

bool needs_interlace_check(Route route, const ConvertTask& task, const MediaFacts& facts) {
    return task.deinterlace == choice::AUTO && (route == Route::Video || route == Route::ToGif) &&
           task.video_codec != choice::STREAM_COPY && facts.probed && facts.has_video &&
           !interlaced(facts);
}

QStringList interlace_check_command(const QString& ffmpeg, const QString& input_path,
                                    const ConvertTask& task, const MediaFacts& facts) {
    // A quarter into the part converted, past titles and black openings, which idet cannot
    // decide; an input of unknown length from the range's start.
    const double kept = trim::kept_seconds(task.trim, facts.probed ? facts.duration : 0.0);
    const double from = task.trim.start + (kept > 0.0 ? kept / 4.0 : 0.0);
    QStringList command{ffmpeg, "-hide_banner", "-nostdin", "-nostats"};
    if (from > 0.0)
        command << "-ss" << real_number_text(from);
    command << "-i" << encoder_file_path(input_path);
    command << QStringList{
        "-map", "0:v:0", "-vf", "idet", "-frames:v", QString::number(INTERLACE_SAMPLE_FRAMES),
        "-an",  "-sn",   "-dn", "-f",   "null",      "-"};
    return command;
}

QString field_order_from_check(const QString& error_text) {
    static const QRegularExpression counts(
        QStringLiteral("Multi frame detection: TFF:\\s*(\\d+)\\s+BFF:\\s*(\\d+)\\s+"
                       "Progressive:\\s*(\\d+)"));
    QRegularExpressionMatch last;
    for (auto it = counts.globalMatch(error_text); it.hasNext();)
        last = it.next();
    if (!last.hasMatch())
        return {};
    const qint64 tff = last.captured(1).toLongLong();
    const qint64 bff = last.captured(2).toLongLong();
    const qint64 progressive = last.captured(3).toLongLong();
    // Undetermined frames (still or flat pictures) prove nothing either way.
    constexpr qint64 FEWEST = 10;
    if (tff + bff >= FEWEST && tff + bff > progressive)
        return tff >= bff ? QStringLiteral("tt") : QStringLiteral("bb");
    return QStringLiteral("progressive");
}

} // namespace picture
