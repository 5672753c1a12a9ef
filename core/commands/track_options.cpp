#include "core/commands/track_options.h"

#include <QSet>

namespace {

// Subtitles stored as text (ffprobe's names); the rest are pictures, which only Matroska keeps.
bool is_text_subtitle(const QString& codec) {
    static const QSet<QString> text = {"subrip", "srt", "ass", "ssa", "mov_text", "webvtt", "text"};
    return text.contains(codec);
}

// The indices (among the input's subtitle streams) the container keeps.
QList<int> kept_subtitles(const QString& output_format, const MediaFacts& facts) {
    QList<int> kept;
    for (int i = 0; i < facts.subtitle_codecs.size(); ++i)
        if (!subtitle_codec_for(output_format, facts.subtitle_codecs.at(i)).isEmpty())
            kept << i;
    return kept;
}

} // namespace

QString subtitle_codec_for(const QString& output_format, const QString& codec) {
    const QString format = output_format.toLower();
    if (format == QLatin1String("mp4") || format == QLatin1String("mov") ||
        format == QLatin1String("m4v"))
        return is_text_subtitle(codec) ? QStringLiteral("mov_text") : QString();
    if (format == QLatin1String("webm"))
        return is_text_subtitle(codec) ? QStringLiteral("webvtt") : QString();
    if (format == QLatin1String("mkv"))
        // Matroska stores text, ASS and pictures as they are; MP4's own text it cannot.
        return codec == QLatin1String("mov_text") ? QStringLiteral("srt") : QStringLiteral("copy");
    return {};
}

QStringList track_maps(const QString& output_format, const MediaFacts& facts) {
    // "V": video that is not a cover picture; "?": nothing is missing for a file without it.
    QStringList maps = {"-map", "0:V:0?", "-map", "0:a?"};
    for (const int index : kept_subtitles(output_format, facts))
        maps << "-map" << QStringLiteral("0:s:%1").arg(index);
    return maps;
}

QStringList subtitle_options(const QString& output_format, const MediaFacts& facts,
                             QStringList& log) {
    QStringList options;
    const QList<int> kept = kept_subtitles(output_format, facts);
    for (int out = 0; out < kept.size(); ++out)
        options << QStringLiteral("-c:s:%1").arg(out)
                << subtitle_codec_for(output_format, facts.subtitle_codecs.at(kept.at(out)));
    const qsizetype dropped = facts.subtitle_codecs.size() - kept.size();
    if (dropped > 0)
        log << QStringLiteral("[INFO] %1 格式不能容纳输入的 %2 条字幕，已略去")
                   .arg(output_format.toUpper())
                   .arg(dropped);
    return options;
}
