#include "core/commands/hdr_rules.h"

namespace hdr {

namespace {
const QString PQ = QStringLiteral("smpte2084");
const QString HLG = QStringLiteral("arib-std-b67");
const QString BT2020 = QStringLiteral("bt2020");
const QString BT2020NC = QStringLiteral("bt2020nc");

// The input's primaries and matrix for zscale, which needs them where a decoder leaves a frame
// untagged; a name zscale may not know is left to the frame's own tags.
QString primaries_of(const MediaFacts& facts) {
    return facts.color_primaries.isEmpty() || facts.color_primaries == BT2020
               ? BT2020
               : QString();
}
QString matrix_of(const MediaFacts& facts) {
    if (facts.color_space.isEmpty() || facts.color_space == BT2020NC)
        return BT2020NC;
    return facts.color_space == QLatin1String("bt2020c") ? facts.color_space : QString();
}
} // namespace

bool is_hdr(const MediaFacts& facts) {
    return facts.has_video && (facts.color_transfer == PQ || facts.color_transfer == HLG);
}

QString tone_map_chain(const MediaFacts& facts) {
    // Into linear light (100 nits as 1.0), then RGB floats for tonemap, which works in the
    // output's primaries; hable without desaturation keeps the highlights' colour.
    QString linear = QStringLiteral("zscale=tin=") + facts.color_transfer;
    if (const QString p = primaries_of(facts); !p.isEmpty())
        linear += QStringLiteral(":pin=") + p;
    if (const QString m = matrix_of(facts); !m.isEmpty())
        linear += QStringLiteral(":min=") + m;
    linear += QStringLiteral(":t=linear:npl=100");
    return linear + QStringLiteral(",format=gbrpf32le,zscale=p=bt709,tonemap=hable:desat=0,"
                                   "zscale=t=bt709:m=bt709:r=tv,format=yuv420p");
}

QStringList sdr_tags() {
    return {"-color_primaries", "bt709", "-color_trc", "bt709", "-colorspace", "bt709"};
}

bool carries_hdr(const QString& encoder, const QString& output_format) {
    static const QStringList encoders = {"libx265", "libsvtav1", "libaom-av1", "libvpx-vp9"};
    static const QStringList formats = {"mkv", "mp4", "webm", "mov"};
    return encoders.contains(encoder) && formats.contains(output_format.toLower());
}

QStringList kept_options(const MediaFacts& facts) {
    return {"-pix_fmt",         "yuv420p10le",
            "-color_primaries", facts.color_primaries.isEmpty() ? BT2020 : facts.color_primaries,
            "-color_trc",       facts.color_transfer,
            "-colorspace",      facts.color_space.isEmpty() ? BT2020NC : facts.color_space};
}

} // namespace hdr
