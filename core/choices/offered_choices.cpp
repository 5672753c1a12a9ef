#include "core/choices/offered_choices.h"

#include "core/commands/effort.h"
#include "core/task/choice_texts.h"

#include <QHash>
#include <QList>
#include <utility>

namespace {

const QList<std::pair<QString, int>>& loudness_table() {
    static const QList<std::pair<QString, int>> choices = {
        {QStringLiteral("关闭"), 0},
        {QStringLiteral("网络 −16 LUFS"), -16},
        {QStringLiteral("广播 −23 LUFS"), -23}};
    return choices;
}
[[maybe_unused]] const char* const LOUDNESS_NAMES[] = {
    QT_TRANSLATE_NOOP("Choice", "关闭"), QT_TRANSLATE_NOOP("Choice", "网络 −16 LUFS"),
    QT_TRANSLATE_NOOP("Choice", "广播 −23 LUFS")};

QStringList loudness_texts() {
    QStringList texts;
    for (const auto& [text, value] : loudness_table())
        texts << text;
    return texts;
}

} // namespace

const QStringList& offered_choices(const QString& field) {
    static const QHash<QString, QStringList> lists = {
        {QStringLiteral("video_codec"),
         {choice::KEEP_CODEC, "H.264", "H.265", "VP8", "VP9", "MPEG4", "AV1", choice::STREAM_COPY}},
        {QStringLiteral("frame_rate"), {choice::KEEP_FRAME_RATE, "24", "25", "30", "60"}},
        {QStringLiteral("quality"),
         {choice::QUALITY_LOW, choice::QUALITY_MEDIUM, choice::QUALITY_HIGH,
          choice::QUALITY_HIGHEST}},
        {QStringLiteral("effort"), effort::choices()},
        {QStringLiteral("resolution"),
         {choice::KEEP_RESOLUTION, "1920x1080", "1280x720", "854x480", "640x360", "320x240",
          "160x120", choice::CUSTOM}},
        {QStringLiteral("audio_codec"),
         {choice::KEEP_CODEC, "AAC", "MP3", "Opus", "Vorbis", "FLAC", choice::STREAM_COPY}},
        {QStringLiteral("audio_channels"), {choice::KEEP_CHANNELS, choice::MONO, choice::STEREO}},
        {QStringLiteral("sample_rate"),
         {choice::KEEP_SAMPLE_RATE, "16000", "22050", "44100", "48000"}},
        {QStringLiteral("audio_bitrate"),
         {choice::KEEP_BITRATE, "64k", "96k", "128k", "192k", "256k", "320k"}},
        {QStringLiteral("loudness_lufs"), loudness_texts()},
        {QStringLiteral("speed_change"), {"0.5x", "0.75x", "1.0x", "1.25x", "1.5x", "2x"}},
        {QStringLiteral("gif_fps"), {"5", "10", "15", "20"}},
    };
    static const QStringList none;
    const auto found = lists.constFind(field);
    return found == lists.cend() ? none : *found;
}

QString loudness_choice(int lufs) {
    for (const auto& [text, value] : loudness_table())
        if (value == lufs)
            return text;
    return loudness_table().first().first;
}

int loudness_value(const QString& choice) {
    for (const auto& [text, value] : loudness_table())
        if (text == choice)
            return value;
    return 0;
}

const QList<int>& loudness_targets() {
    static const QList<int> targets = [] {
        QList<int> values;
        for (const auto& [text, value] : loudness_table())
            values << value;
        return values;
    }();
    return targets;
}
