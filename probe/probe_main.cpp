// marlinto-probe: reads input paths from standard input, one per line (UTF-8), and answers
// each with one line of facts (see core/probing/probe_protocol.h); a path after "packets:" is a
// finished stream copy, whose header and first packets are read. It runs as a child of the engine
// so that a file that crashes or hangs the demuxer takes down only this process, and under a
// cap on its memory, so that a header claiming huge tables cannot take the machine's: an
// allocation past the cap fails, and that file is answered as unreadable.
//
// Usage: marlinto-probe [--memory-limit-mib N]   (N lowers the cap; it never raises it)
#include "core/probing/probe_protocol.h"

#include <QFileInfo>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>
#include <string>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/display.h>
#include <libavutil/pixdesc.h>
}

namespace {

double rate_of(AVRational rate) {
    return rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0.0;
}

int channels_of(const AVCodecParameters* par) {
#if LIBAVUTIL_VERSION_INT >= AV_VERSION_INT(57, 24, 100)
    return par->ch_layout.nb_channels;
#else
    return par->channels;
#endif
}

// Degrees the display matrix turns the picture; 0 without one.
double rotation_of(const AVStream* stream) {
    size_t size = 0;
    const uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (!matrix || size < 9 * sizeof(int32_t))
        return 0.0;
    return av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
}

// An enum field as the int a demuxer stored in it: a damaged file can leave a value no
// enumerator has, which must not be read as the enum.
template <typename Enum>
int stored_value(const Enum& field) {
    static_assert(sizeof(Enum) == sizeof(int));
    int value = 0;
    std::memcpy(&value, &field, sizeof value);
    return value;
}

// The stream's field order by ffprobe's names; "" when the demuxer does not know it.
QString field_order_name(AVFieldOrder order) {
    switch (order) {
    case AV_FIELD_PROGRESSIVE:
        return QStringLiteral("progressive");
    case AV_FIELD_TT:
        return QStringLiteral("tt");
    case AV_FIELD_BB:
        return QStringLiteral("bb");
    case AV_FIELD_TB:
        return QStringLiteral("tb");
    case AV_FIELD_BT:
        return QStringLiteral("bt");
    default:
        return {};
    }
}

int sample_bits_of(const AVCodecParameters* par) {
    if (par->bits_per_raw_sample > 0)
        return par->bits_per_raw_sample;
    return av_get_bits_per_sample(par->codec_id); // PCM: the stored sample size; else 0
}

struct InputCloser {
    AVFormatContext* context = nullptr;
    ~InputCloser() { avformat_close_input(&context); }
};

// The first video stream (not a cover picture) and the first audio stream, as far as the
// demuxer knows them so far, and every audio and subtitle stream's codec.
MediaFacts read_facts(const AVFormatContext* context) {
    MediaFacts facts;
    facts.probed = true;
    if (context->duration != AV_NOPTS_VALUE && context->duration > 0)
        facts.duration = double(context->duration) / AV_TIME_BASE;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream* stream = context->streams[i];
        const AVCodecParameters* par = stream->codecpar;
        if (par->codec_type == AVMEDIA_TYPE_AUDIO && facts.audio_codecs.size() < LARGEST_STREAM_COUNT)
            facts.audio_codecs << QString::fromUtf8(avcodec_get_name(par->codec_id));
        else if (par->codec_type == AVMEDIA_TYPE_SUBTITLE &&
                 facts.subtitle_codecs.size() < LARGEST_STREAM_COUNT) {
            facts.subtitle_codecs << QString::fromUtf8(avcodec_get_name(par->codec_id));
            const AVDictionaryEntry* language =
                av_dict_get(stream->metadata, "language", nullptr, 0);
            const AVDictionaryEntry* title = av_dict_get(stream->metadata, "title", nullptr, 0);
            facts.subtitle_streams
                << subtitle_stream_of(QString::fromUtf8(avcodec_get_name(par->codec_id)),
                                      language ? QString::fromUtf8(language->value) : QString(),
                                      title ? QString::fromUtf8(title->value) : QString(),
                                      (stream->disposition & AV_DISPOSITION_DEFAULT) != 0);
        }
        if (par->codec_type == AVMEDIA_TYPE_VIDEO && !facts.has_video &&
            !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
            facts.has_video = true;
            facts.video_codec = QString::fromUtf8(avcodec_get_name(par->codec_id));
            facts.width = plausible_fact(par->width, LARGEST_PICTURE_SIDE);
            facts.height = plausible_fact(par->height, LARGEST_PICTURE_SIDE);
            facts.frame_rate = rate_of(stream->avg_frame_rate);
            facts.base_frame_rate = rate_of(stream->r_frame_rate);
            if (facts.frame_rate <= 0.0)
                facts.frame_rate = facts.base_frame_rate;
            facts.rotation = quarter_turn(rotation_of(stream));
            if (const char* name = av_get_pix_fmt_name(AVPixelFormat(par->format)))
                facts.pixel_format = QString::fromUtf8(name);
            if (const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(AVPixelFormat(par->format)))
                facts.bit_depth = desc->comp[0].depth;
            if (const int trc = stored_value(par->color_trc); trc >= 0 && trc < AVCOL_TRC_NB)
                if (const char* name = av_color_transfer_name(AVColorTransferCharacteristic(trc)))
                    facts.color_transfer = colour_tag(QString::fromUtf8(name));
            if (const int pri = stored_value(par->color_primaries); pri >= 0 && pri < AVCOL_PRI_NB)
                if (const char* name = av_color_primaries_name(AVColorPrimaries(pri)))
                    facts.color_primaries = colour_tag(QString::fromUtf8(name));
            if (const int space = stored_value(par->color_space); space >= 0 && space < AVCOL_SPC_NB)
                if (const char* name = av_color_space_name(AVColorSpace(space)))
                    facts.color_space = colour_tag(QString::fromUtf8(name));
            if (const int order = stored_value(par->field_order); order >= 0 && order <= AV_FIELD_BT)
                facts.field_order = field_order_name(AVFieldOrder(order));
        } else if (par->codec_type == AVMEDIA_TYPE_AUDIO && !facts.has_audio) {
            facts.has_audio = true;
            facts.audio_codec = QString::fromUtf8(avcodec_get_name(par->codec_id));
            facts.sample_rate = plausible_fact(par->sample_rate, LARGEST_SAMPLE_RATE);
            facts.channels = plausible_fact(channels_of(par), LARGEST_CHANNEL_COUNT);
            facts.sample_bits = plausible_fact(sample_bits_of(par), 64);
        }
    }
    return facts;
}

// Whether the header alone gave every fact: then the stream analysis, which decodes frames
// (tens of milliseconds for a large picture), would only confirm them. Formats whose streams
// show up only while reading (MPEG-TS, raw streams) and files without a header duration
// always get the analysis.
bool header_suffices(const AVFormatContext* context, const MediaFacts& facts) {
    if ((context->ctx_flags & AVFMTCTX_NOHEADER) || facts.duration <= 0.0 ||
        (!facts.has_video && !facts.has_audio))
        return false;
    const QString unknown = QString::fromUtf8(avcodec_get_name(AV_CODEC_ID_NONE));
    if (facts.has_video && (facts.video_codec == unknown || facts.width <= 0 || facts.height <= 0 ||
                            facts.frame_rate <= 0.0 || facts.pixel_format.isEmpty()))
        return false;
    if (facts.has_audio &&
        (facts.audio_codec == unknown || facts.sample_rate <= 0 || facts.channels <= 0))
        return false;
    return true;
}

// Whether the header names what a finished result must hold (a picture or a sound, and a
// length) without the stream analysis.
bool header_names_streams(const AVFormatContext* context, const MediaFacts& facts) {
    return !(context->ctx_flags & AVFMTCTX_NOHEADER) && facts.duration > 0.0 &&
           (facts.has_video || facts.has_audio);
}

// Whether the first packets can be read: the data the header points to is there. At most a
// few are read, none decoded.
bool first_packets_read(AVFormatContext* context) {
    constexpr int FEW = 8;
    AVPacket* packet = av_packet_alloc();
    if (!packet)
        return false;
    int read = 0;
    while (read < FEW && av_read_frame(context, packet) >= 0) {
        ++read;
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    return read > 0;
}

// The answer line for one path. Facts are read as ffprobe reads them (open, then the stream
// analysis), so that both name and measure the same things; the analysis is skipped where
// the header already says everything. packets_only: a stream copy's input or result, whose
// packets go through as they are: the header's facts once its first packets are read (a
// tenth of the analysis's time on a 720p H.264 file).
QByteArray probe(const QString& path, bool packets_only) {
    // Only an absolute path, opened through the file protocol alone: "-x", "pipe:0" or
    // "http://..." is never read as anything but a file name.
    if (path.isEmpty() || !QFileInfo(path).isAbsolute())
        return probe_protocol::encode_error(QStringLiteral("not an absolute path"));
    const QByteArray url = "file:" + path.toUtf8();
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    InputCloser input;
    const int opened = avformat_open_input(&input.context, url.constData(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0)
        return probe_protocol::encode_error(QStringLiteral("cannot open"));
    const MediaFacts from_header = read_facts(input.context);
    if (packets_only && header_names_streams(input.context, from_header))
        return first_packets_read(input.context)
                   ? probe_protocol::encode_facts(from_header)
                   : probe_protocol::encode_error(QStringLiteral("no packet can be read"));
    if (header_suffices(input.context, from_header))
        return probe_protocol::encode_facts(from_header);
    if (avformat_find_stream_info(input.context, nullptr) < 0)
        return probe_protocol::encode_error(QStringLiteral("cannot read the streams"));
    return probe_protocol::encode_facts(read_facts(input.context));
}

// The address space the helper may use. It starts at about 200 MiB with FFmpeg's libraries
// mapped; the largest single block a demuxer allocates is below 2 GiB (av_malloc's limit), and
// a header's tables of a long film take tens of MiB. find_stream_info decodes one frame at a
// time on one thread: a 16384x16384 picture still fits, a claimed 65535x65535 one does not.
constexpr unsigned long long MEMORY_CAP_MIB = 4096;

// Sanitizers reserve terabytes of address space for their shadow memory: a cap would stop the
// helper from starting at all under them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define MARLINTO_NO_MEMORY_CAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) ||                     \
    __has_feature(memory_sanitizer)
#define MARLINTO_NO_MEMORY_CAP 1
#endif
#endif

// The cap in MiB: the default, or a lower one given with --memory-limit-mib. 0 on a value that
// is no number.
unsigned long long memory_cap_mib(int argc, char** argv) {
    unsigned long long cap = MEMORY_CAP_MIB;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--memory-limit-mib") == 0) {
            bool ok = false;
            const unsigned long long asked = QByteArray(argv[i + 1]).toULongLong(&ok);
            if (!ok || asked == 0)
                return 0;
            cap = std::min(cap, asked);
        }
    return cap;
}

// Lowers RLIMIT_AS to cap_mib, never above a limit already set. False when it cannot be set.
// A limit on the address space rather than on resident memory: Linux enforces no other, and an
// allocation past it fails at once (malloc gives null, new throws) instead of the kernel
// killing whichever process holds the most.
bool cap_memory(unsigned long long cap_mib) {
#if defined(Q_OS_UNIX) && !defined(MARLINTO_NO_MEMORY_CAP)
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) != 0)
        return false;
    rlim_t cap = rlim_t(cap_mib) * 1024 * 1024;
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < cap)
        cap = limit.rlim_cur;
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < cap)
        cap = limit.rlim_max;
    limit.rlim_cur = cap;
    return ::setrlimit(RLIMIT_AS, &limit) == 0;
#else
    Q_UNUSED(cap_mib);
    return true;
#endif
}

} // namespace

int main(int argc, char** argv) {
    const unsigned long long cap_mib = memory_cap_mib(argc, argv);
    if (cap_mib == 0) {
        std::fputs("marlinto-probe: usage: marlinto-probe [--memory-limit-mib N]\n", stderr);
        return 2;
    }
    // Lowering a limit never fails in practice; should it, probing uncapped beats not at all.
    if (!cap_memory(cap_mib))
        std::fputs("marlinto-probe: the memory cap could not be set\n", stderr);
    av_log_set_level(AV_LOG_QUIET);
    std::ios::sync_with_stdio(false);
    std::string line;
    while (std::getline(std::cin, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        QString request = QString::fromUtf8(line.data(), int(line.size()));
        const bool packets_only = request.startsWith(QLatin1String(probe_protocol::PACKETS_ONLY));
        if (packets_only)
            request.remove(0, int(qstrlen(probe_protocol::PACKETS_ONLY)));
        // An allocation past the cap in this program's own code (FFmpeg's return an error)
        // answers the file as unreadable: the helper stays for the next one.
        QByteArray reply;
        try {
            reply = probe(request, packets_only);
        } catch (const std::bad_alloc&) {
            reply = QByteArrayLiteral("{\"error\":\"out of memory\"}");
        }
        std::fwrite(reply.constData(), 1, size_t(reply.size()), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
    return 0;
}
