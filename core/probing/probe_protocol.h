#pragma once

#include "core/task/media_facts.h"

#include <QByteArray>
#include <QString>

// The line protocol between the engine and marlinto-probe: the engine writes one absolute
// input path per line (UTF-8); the helper answers each with one line, a JSON object holding
// the MediaFacts fields, or {"error": "..."} when the file cannot be read as media.
namespace probe_protocol {

// A line that begins with this before the path asks what a stream copy needs of its input
// and its result: the facts the header gives once the first packets have been read, nothing
// decoded (see marlinto-probe); the facts as for a path alone where the header tells too
// little.
inline constexpr char PACKETS_ONLY[] = "packets:";

// One answer line, without the line feed.
QByteArray encode_facts(const MediaFacts& facts);
QByteArray encode_error(const QString& reason);
// Reads one answer line; MediaFacts{} (probed false) for an error object or anything that is
// not an answer.
MediaFacts decode_answer(const QByteArray& line);

} // namespace probe_protocol
