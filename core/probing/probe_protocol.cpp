/*
 * Turns the facts of one media file into a line of JSON and back again. An answer is a single
 * object holding either the facts or an "error" reason, and ProbeClient's worker hands each line
 * it reads to decode_answer. The two directions share no list of keys, so a key renamed or added
 * on one side has to change on the other as well, or its value falls back to the default. Decoding
 * trusts nothing in the text: a missing or mistyped value becomes zero, false or empty instead of
 * failing the whole answer.
 */
#include "core/probing/probe_protocol.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace probe_protocol {

namespace {
// Used in both directions: JSON has no form for NaN or infinity, and a decoded number may be
// negative. 25.0 stays 25.0, while -1.0 and NaN give 0.0.
double finite_or_zero(double value) {
    return std::isfinite(value) && value > 0.0 ? value : 0.0;
}
// Codec names of a stream list; anything but a list of names gives none. A damaged answer
// cannot make the list longer than a file could hold.
QStringList codec_list(const QJsonValue& value) {
    QStringList codecs;
    // toArray gives an empty array for a missing or mistyped value, so the loop then does not run.
    for (const QJsonValue& item : value.toArray()) {
        // The first item that is not a string ends the list but keeps the names before it: ["aac",
        // 5, "mp3"] gives only "aac". The size is checked before adding, so the list stops at
        // exactly LARGEST_STREAM_COUNT.
        if (!item.isString() || codecs.size() >= LARGEST_STREAM_COUNT)
            return codecs;
        codecs << item.toString();
    }
    return codecs;
}
// Subtitle streams of an answer, each part kept as a probe keeps it (a damaged or hostile
// answer gives plain names or nothing), at most as many as a file could hold.
QList<SubtitleStream> subtitle_stream_list(const QJsonValue& value) {
    QList<SubtitleStream> streams;
    for (const QJsonValue& item : value.toArray()) {
        if (!item.isObject() || streams.size() >= LARGEST_STREAM_COUNT)
            return streams;
        const QJsonObject object = item.toObject();
        // A key missing from the object reads as an empty string or false, so an incomplete entry
        // still takes its place in the list.
        streams << subtitle_stream_of(object.value(QLatin1String("codec")).toString(),
                                      object.value(QLatin1String("language")).toString(),
                                      object.value(QLatin1String("title")).toString(),
                                      object.value(QLatin1String("default")).toBool());
    }
    return streams;
}

QJsonArray subtitle_stream_array(const QList<SubtitleStream>& streams) {
    QJsonArray array;
    for (const SubtitleStream& stream : streams)
        array.append(QJsonObject{{"codec", stream.codec},
                                 {"language", stream.language},
                                 {"title", stream.title},
                                 {"default", stream.is_default}});
    return array;
}
} // namespace

QByteArray encode_facts(const MediaFacts& facts) {
    // The probed flag is not sent: decode_answer infers it from the "duration" key, which
    // therefore has to be written even when the length is 0.
    QJsonObject object{{"duration", finite_or_zero(facts.duration)},
                       {"has_video", facts.has_video},
                       {"has_audio", facts.has_audio},
                       {"video_codec", facts.video_codec},
                       {"audio_codec", facts.audio_codec},
                       {"frame_rate", finite_or_zero(facts.frame_rate)},
                       {"base_frame_rate", finite_or_zero(facts.base_frame_rate)},
                       {"width", facts.width},
                       {"height", facts.height},
                       {"rotation", facts.rotation},
                       {"pixel_format", facts.pixel_format},
                       {"bit_depth", facts.bit_depth},
                       {"color_transfer", facts.color_transfer},
                       {"color_primaries", facts.color_primaries},
                       {"color_space", facts.color_space},
                       {"field_order", facts.field_order},
                       {"sample_rate", facts.sample_rate},
                       {"channels", facts.channels},
                       {"sample_bits", facts.sample_bits},
                       {"audio_codecs", QJsonArray::fromStringList(facts.audio_codecs)},
                       {"subtitle_codecs", QJsonArray::fromStringList(facts.subtitle_codecs)},
                       {"subtitle_streams", subtitle_stream_array(facts.subtitle_streams)}};
    // Compact form holds no line breaks, and those inside strings are escaped, so the answer stays
    // on one line, as a client reading line by line needs. The ending newline is not added here.
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The reason is for whoever reads the raw line; decode_answer sees only that the key is there and
// drops the text.
QByteArray encode_error(const QString& reason) {
    return QJsonDocument(QJsonObject{{"error", reason}}).toJson(QJsonDocument::Compact);
}

MediaFacts decode_answer(const QByteArray& line) {
    MediaFacts facts;
    // Text that does not parse, an empty line included, gives a null document, which the next
    // check turns into default facts.
    const QJsonDocument document = QJsonDocument::fromJson(line);
    if (!document.isObject())
        return facts;
    const QJsonObject object = document.object();
    // An "error" key wins even if facts stand beside it.
    if (object.contains(QLatin1String("error")) || !object.contains(QLatin1String("duration")))
        return facts;
    facts.probed = true;
    facts.duration = finite_or_zero(object.value(QLatin1String("duration")).toDouble());
    facts.has_video = object.value(QLatin1String("has_video")).toBool();
    facts.has_audio = object.value(QLatin1String("has_audio")).toBool();
    facts.video_codec = object.value(QLatin1String("video_codec")).toString();
    facts.audio_codec = object.value(QLatin1String("audio_codec")).toString();
    facts.frame_rate = finite_or_zero(object.value(QLatin1String("frame_rate")).toDouble());
    // toInt gives 0 for text or a number with a fraction, so both "1920" in quotes and 1920.5 read
    // as 0.
    facts.width = object.value(QLatin1String("width")).toInt();
    facts.height = object.value(QLatin1String("height")).toInt();
    facts.base_frame_rate =
        finite_or_zero(object.value(QLatin1String("base_frame_rate")).toDouble());
    // Read as a double so that a fractional angle reaches quarter_turn; toInt would have made it 0
    // first.
    facts.rotation = quarter_turn(object.value(QLatin1String("rotation")).toDouble());
    facts.pixel_format = object.value(QLatin1String("pixel_format")).toString();
    facts.bit_depth = plausible_fact(object.value(QLatin1String("bit_depth")).toInt(), 32);
    facts.color_transfer = colour_tag(object.value(QLatin1String("color_transfer")).toString());
    facts.color_primaries = colour_tag(object.value(QLatin1String("color_primaries")).toString());
    facts.color_space = colour_tag(object.value(QLatin1String("color_space")).toString());
    facts.field_order = field_order_tag(object.value(QLatin1String("field_order")).toString());
    facts.sample_bits = plausible_fact(object.value(QLatin1String("sample_bits")).toInt(), 64);
    facts.sample_rate = object.value(QLatin1String("sample_rate")).toInt();
    facts.channels = object.value(QLatin1String("channels")).toInt();
    facts.audio_codecs = codec_list(object.value(QLatin1String("audio_codecs")));
    facts.subtitle_codecs = codec_list(object.value(QLatin1String("subtitle_codecs")));
    // Read independently of subtitle_codecs, so in a damaged answer the two lists can differ in
    // length.
    facts.subtitle_streams = subtitle_stream_list(object.value(QLatin1String("subtitle_streams")));
    return facts;
}

} // namespace probe_protocol
