/*
 * Bounds a reversal plan by the input file's size and the measured end of its content, whatever
 * the header claims.
 */
#include "core/commands/reverse_bounds.h"

#include <algorithm>
#include <cmath>

qsizetype stretch_limit(qint64 file_bytes) {
    if (file_bytes <= 0)
        return 0;
    // Whole division: 1500 bytes allow 1 stretch, 10 MiB allow 10240.
    return qsizetype(std::min<qint64>(file_bytes / MIN_FILE_BYTES_PER_STRETCH,
                                      MAX_REVERSE_STRETCHES));
}

MediaFacts facts_within_content(const MediaFacts& facts, double content_end) {
    MediaFacts checked = facts;
    if (std::isfinite(content_end) && content_end > 0.0 &&
        !(facts.duration <= content_end)) // also when the header's is NaN
        checked.duration = content_end;
    return checked;
}
