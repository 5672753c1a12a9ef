#pragma once

#include "core/task/media_facts.h"

#include <QString>
#include <QStringList>

// HDR pictures (PQ or HLG transfer): an 8-bit SDR output gets them tone-mapped to BT.709, since
// a PQ or HLG signal squeezed into 8 bits and played without tone-mapping looks washed out.
namespace hdr {

// The input's picture is tagged PQ (smpte2084) or HLG (arib-std-b67).
bool is_hdr(const MediaFacts& facts);

// One filter chain from the input's HDR picture to 8-bit BT.709 SDR in limited range.
QString tone_map_chain(const MediaFacts& facts);

// The output tags of a tone-mapped picture.
QStringList sdr_tags();

// Whether an encoder writing into a container keeps a 10-bit picture and its HDR tags.
bool carries_hdr(const QString& encoder, const QString& output_format);

// The options that keep the input's HDR: a 10-bit picture and its colour tags.
QStringList kept_options(const MediaFacts& facts);

} // namespace hdr
