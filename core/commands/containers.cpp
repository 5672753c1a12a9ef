#include "core/commands/containers.h"

#include <QHash>
#include <cmath>

namespace {

// Broadcast rates; the MXF muxer refuses the rest (15, 20, 10 fps ...).
const QList<double> BROADCAST_RATES = {24000.0 / 1001, 24, 25, 30000.0 / 1001, 30, 50,
                                       60000.0 / 1001, 60};

const QStringList ALL_VIDEO = {"h264",   "hevc", "vp8",       "vp9",  "mpeg4", "mpeg2video",
                               "theora", "wmv2", "msmpeg4v3", "flv1", "av1"};
const QStringList ALL_AUDIO = {"aac",       "mp3", "opus", "vorbis", "flac",
                               "pcm_s16le", "ac3", "mp2",  "wmav2"};
const QStringList AAC_192K = {"-c:a", "aac", "-b:a", "192k"};

QStringList without(QStringList list, const QStringList& removed) {
    for (const QString& item : removed)
        list.removeAll(item);
    return list;
}

QHash<QString, Container> make_table() {
    const QStringList asf_video = without(ALL_VIDEO, {"hevc"});
    // FLAC muxes into ASF, WMV and WTV with timestamps that repeat, which decoders reject.
    const QStringList asf_audio = without(ALL_AUDIO, {"opus", "flac"});
    const QStringList wma = {"-c:a", "wmav2", "-b:a", "192k"};
    QHash<QString, Container> table;
    const auto add = [&table](const QString& format, const QStringList& video,
                              const QStringList& audio, const QString& video_encoder,
                              const QStringList& audio_options) {
        table.insert(format, Container{format, video, audio, video_encoder, audio_options, {}, {}});
    };
    // clang-format off
    add("mp4",  {"h264", "hevc", "vp9", "mpeg4", "mpeg2video", "av1"},
                {"aac", "mp3", "opus", "vorbis", "ac3", "mp2"},          "libx264", AAC_192K);
    add("m4v",  {"h264", "mpeg4"}, {"aac", "ac3"},                        "libx264", AAC_192K);
    // WMA muxes into MOV without the block size its decoder needs.
    add("mov",  without(ALL_VIDEO, {"vp8", "vp9", "av1"}),
                without(ALL_AUDIO, {"opus", "flac", "wmav2"}),            "libx264", AAC_192K);
    add("f4v",  {"h264"}, {"aac", "mp3"},                                 "libx264", AAC_192K);
    add("flv",  {"h264", "flv1"}, {"aac", "mp3"},                         "libx264", AAC_192K);
    add("asf",  asf_video, asf_audio,                                     "libx264", wma);
    add("wmv",  asf_video, asf_audio,                                     "libx264", wma);
    // AAC muxes into WTV but does not decode again: its sound is AC-3. Theora loses its
    // headers there.
    add("wtv",  without(asf_video, {"theora"}), without(asf_audio, {"aac"}), "libx264",
                {"-c:a", "ac3", "-b:a", "192k"});
    // AVI takes ASF's sound: FLAC muxes there too, but its frames no longer decode; H.265
    // has no tag in AVI and reads back as raw frames.
    add("avi",  without(ALL_VIDEO, {"hevc"}), asf_audio,                  "libx264", AAC_192K);
    add("mkv",  ALL_VIDEO, ALL_AUDIO,                                     "libx264", AAC_192K);
    // MPEG-TS in ffmpeg 5.1 has stream types for these only: VP8, VP9, AV1, Theora, Vorbis,
    // FLAC, PCM and WMA mux, but the result shows no such stream to a player.
    for (const char* format : {"ts", "mts", "m2t", "m2ts"})
        add(format, {"h264", "hevc", "mpeg4", "mpeg2video"},
                    {"aac", "mp3", "opus", "ac3", "mp2"},                 "libx264", AAC_192K);
    // VOB's MPEG program stream reads back these only, H.264 without reordered frames (as the
    // engine encodes it, effort.cpp): H.265 loses its timestamps, the others vanish.
    add("vob",  {"h264", "mpeg4", "mpeg2video"}, {"mp3", "ac3", "mp2"},   "mpeg2video",
                {"-c:a", "mp2", "-b:a", "192k"});
    add("ogv",  {"vp8", "theora"}, {"vorbis", "opus", "flac"},            "libtheora",
                {"-c:a", "libvorbis", "-q:a", "6"});
    add("webm", {"vp8", "vp9", "av1"}, {"vorbis", "opus"},               "libvpx-vp9",
                {"-c:a", "libopus", "-b:a", "128k"});
    add("mxf",  {"h264", "mpeg2video"}, {"pcm_s16le", "pcm_s24le"},      "mpeg2video",
                {"-c:a", "pcm_s16le"});
    table["mxf"].frame_rates = BROADCAST_RATES;
    table["mxf"].sample_rates = {48000};
    // Audio outputs.
    add("mp3",  {}, {"mp3"},                                   {}, {"-c:a", "libmp3lame", "-b:a", "192k"});
    add("wav",  {}, {"pcm_s16le", "pcm_s24le", "pcm_s32le", "pcm_u8", "pcm_f32le"}, {},
                {"-c:a", "pcm_s16le"});
    add("ogg",  {}, {"vorbis", "opus", "flac"},                {}, {"-c:a", "libvorbis", "-q:a", "4"});
    add("flac", {}, {"flac"},                                  {}, {"-c:a", "flac"});
    add("m4a",  {}, {"aac", "mp3", "alac", "ac3"},             {}, AAC_192K);
    add("wma",  {}, {"wmav2"},                                 {}, wma);
    // clang-format on
    return table;
}

const QHash<QString, Container>& table() {
    static const QHash<QString, Container> rows = make_table();
    return rows;
}

bool holds(const Container* c, const QStringList& listed, const QString& codec) {
    if (!c || codec.isEmpty() || listed.contains(codec))
        return true;
    // Only codecs that were measured are known not to fit; any other keeps its command as it
    // always was (ALAC into mov, PCM variants into wav, ...).
    return !ALL_VIDEO.contains(codec) && !ALL_AUDIO.contains(codec);
}

} // namespace

const Container* container_of(const QString& format) {
    const auto& rows = table();
    const auto it = rows.constFind(format.toLower());
    return it == rows.constEnd() ? nullptr : &it.value();
}

bool holds_video(const QString& format, const QString& codec) {
    const Container* c = container_of(format);
    return holds(c, c ? c->video_codecs : QStringList(), codec);
}

bool holds_audio(const QString& format, const QString& codec) {
    const Container* c = container_of(format);
    return holds(c, c ? c->audio_codecs : QStringList(), codec);
}

QString codec_of_encoder(const QString& encoder) {
    static const QHash<QString, QString> codecs = {
        {"libx264", "h264"},     {"h264_nvenc", "h264"},   {"libx265", "hevc"},
        {"hevc_nvenc", "hevc"},  {"libvpx", "vp8"},        {"libvpx-vp9", "vp9"},
        {"libtheora", "theora"}, {"msmpeg4", "msmpeg4v3"}, {"flv", "flv1"},
        {"libmp3lame", "mp3"},   {"libopus", "opus"},      {"libvorbis", "vorbis"},
        {"libsvtav1", "av1"},    {"libaom-av1", "av1"},
    };
    return codecs.value(encoder, encoder);
}

double fitting_frame_rate(const Container& container, double rate) {
    if (container.frame_rates.isEmpty() || !(rate > 0.0))
        return rate;
    double best = container.frame_rates.first();
    for (const double accepted : container.frame_rates) {
        if (std::abs(accepted - rate) < 0.001)
            return accepted;
        if (std::abs(accepted - rate) < std::abs(best - rate))
            best = accepted;
    }
    return best;
}

QString frame_rate_text(double rate) {
    const double ntsc = rate * 1001.0 / 1000.0;
    if (std::abs(ntsc - std::round(ntsc)) < 1e-6 && std::abs(rate - std::round(rate)) > 1e-3)
        return QStringLiteral("%1/1001").arg(qRound64(ntsc) * 1000);
    return QString::number(qRound64(rate));
}
