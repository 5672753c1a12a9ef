#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One subtitle stream, in the file's order (its position is its index among subtitle streams).
struct SubtitleStream {
    QString codec;      // "subrip", "ass", "mov_text", "hdmv_pgs_subtitle", "dvd_subtitle"
    QString language;   // ISO 639-2 tag as stored ("chi", "eng"), "" when none
    QString title;
    bool is_default = false;
    bool is_text = false; // rendered by libass (text), else a picture subtitle (overlay)

    friend bool operator==(const SubtitleStream&, const SubtitleStream&) = default;
};

// What the engine knows of an input before converting it, from one probe. A fact the probe
// could not read keeps its default (0 or ""); probed says whether the file was read at all,
// so that "no audio stream" can be told from "unknown".
struct MediaFacts {
    bool probed = false;
    double duration = 0.0;   // container duration in seconds
    bool has_video = false;  // a video stream that is not a cover picture
    bool has_audio = false;
    QString video_codec;     // first video stream, named as ffprobe names it ("h264", "gif")
    QString audio_codec;     // first audio stream ("aac", "amr_nb")
    double frame_rate = 0.0; // first video stream's average frame rate
    // The rate that holds every frame's time (ffprobe's r_frame_rate): a GIF with a held frame
    // averages less than its frames need.
    double base_frame_rate = 0.0;
    int width = 0;           // as stored, before the rotation
    int height = 0;
    int rotation = 0;        // degrees a player turns the picture: 0, 90, 180 or 270
    QString pixel_format;    // "yuv420p", "rgb24"; "" when the probe did not decode a frame
    int bit_depth = 0;       // bits per picture sample (10 for yuv420p10le); 0 unknown
    // The picture's colour tags as ffprobe names them ("smpte2084", "bt2020", "bt2020nc");
    // "" when the file leaves them unspecified. An HDR picture is told by its transfer.
    QString color_transfer;
    QString color_primaries;
    QString color_space;     // the matrix
    QString field_order;                      // ffprobe's field_order of the first video stream: "progressive", "tt", "bb", "tb", "bt"; "" unknown
    int sample_rate = 0;     // first audio stream, Hz
    int channels = 0;
    int sample_bits = 0;     // bits per sample the audio carries (24 for 24-bit PCM or FLAC)
    // Every audio and subtitle stream's codec, in the file's order (for keeping every track).
    QStringList audio_codecs;
    QStringList subtitle_codecs;
    QList<SubtitleStream> subtitle_streams;
};

// A colour tag as the facts keep it: a plain name ("smpte2084"), or "" for an unspecified tag
// or anything a damaged answer might carry, since the builders put known names in filters.
inline QString colour_tag(const QString& name) {
    if (name.isEmpty() || name.size() > 32 || name == QLatin1String("unknown") ||
        name == QLatin1String("unspecified") || name == QLatin1String("reserved"))
        return {};
    for (const QChar c : name)
        if (!(c.isDigit() || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
              c == QLatin1Char('-') || c == QLatin1Char('_')))
            return {};
    return name;
}

// A field order as the facts keep it: one of ffprobe's names, else "" (unknown), so that a
// damaged answer never reaches a filter's options.
inline QString field_order_tag(const QString& name) {
    static const char* const known[] = {"progressive", "tt", "bb", "tb", "bt"};
    for (const char* order : known)
        if (name == QLatin1String(order))
            return name;
    return {};
}

// Bits per sample of a planar format named "...p10le" / "...p12be"; 8 for one without a depth
// ("yuv420p", "nv12"); 0 for one this cannot tell ("rgb24", "").
inline int depth_of_pixel_format(QString name) {
    if (name.endsWith(QLatin1String("le")) || name.endsWith(QLatin1String("be")))
        name.chop(2);
    qsizetype digits = name.size();
    while (digits > 0 && name.at(digits - 1).isDigit())
        --digits;
    if (digits == name.size())
        return name.isEmpty() ? 0 : 8;
    if (digits == 0 || name.at(digits - 1) != QLatin1Char('p'))
        return name.startsWith(QLatin1String("yuv")) || name.startsWith(QLatin1String("nv")) ? 8 : 0;
    const int depth = name.mid(digits).toInt();
    return depth > 0 && depth <= 16 ? depth : 0;
}

// The picture's sides as a player shows them: turned by a quarter rotation.
inline bool turned_sideways(const MediaFacts& facts) {
    return facts.rotation == 90 || facts.rotation == 270;
}

// A damaged header can claim any size or rate; a value outside what a real stream has is
// unknown (0) rather than passed on to the size and rate rules.
constexpr int plausible_fact(long long value, int largest) {
    return value > 0 && value <= largest ? int(value) : 0;
}
constexpr int LARGEST_PICTURE_SIDE = 65535;
constexpr int LARGEST_SAMPLE_RATE = 1000000;
constexpr int LARGEST_CHANNEL_COUNT = 1024;
// Stream lists (audio_codecs, subtitle_codecs) stop there, whatever a header claims.
constexpr int LARGEST_STREAM_COUNT = 1024;

// A display rotation in degrees (either sense, any number of turns) as 0, 90, 180 or 270; a
// rotation that is no quarter turn counts as none.
constexpr int quarter_turn(double degrees) {
    if (!(degrees == degrees) || degrees > 1e6 || degrees < -1e6)
        return 0;
    const long long whole = static_cast<long long>(degrees < 0 ? degrees - 0.5 : degrees + 0.5);
    if (whole % 90 != 0)
        return 0;
    return static_cast<int>(((whole % 360) + 360) % 360);
}

// Subtitle codecs ffmpeg decodes to text, which libass renders; any other subtitle codec is
// taken for pictures (PGS, DVD, DVB) and overlaid.
inline bool is_text_subtitle_codec(const QString& codec) {
    static const char* const text_codecs[] = {
        "subrip", "srt", "ass", "ssa", "mov_text", "webvtt", "text", "microdvd", "subviewer",
        "subviewer1", "sami", "realtext", "mpl2", "pjs", "jacosub", "vplayer", "stl"};
    for (const char* name : text_codecs)
        if (codec == QLatin1String(name))
            return true;
    return false;
}

// A stream's language tag as the facts keep it: three lowercase letters ("chi"), else "".
inline QString language_tag(const QString& tag) {
    if (tag.size() != 3)
        return {};
    for (const QChar c : tag)
        if (c < QLatin1Char('a') || c > QLatin1Char('z'))
            return {};
    return tag;
}

// A stream's title as the facts keep it: printable text of a line's length, since a title is
// shown in the window and the log and never reaches a command.
inline QString stream_title(const QString& title) {
    QString kept;
    for (const QChar c : title.left(200))
        if (c.isPrint() && c != QChar(0x2028) && c != QChar(0x2029))
            kept += c;
    return kept.trimmed();
}

// One subtitle stream from what a file says of it, each part kept as above.
inline SubtitleStream subtitle_stream_of(const QString& codec, const QString& language,
                                         const QString& title, bool is_default) {
    SubtitleStream stream;
    stream.codec = colour_tag(codec);
    stream.language = language_tag(language.toLower());
    stream.title = stream_title(title);
    stream.is_default = is_default;
    stream.is_text = is_text_subtitle_codec(stream.codec);
    return stream;
}
