/*
 * Judges a finished file by its probe, in a fixed order: readable at all, then the stream the
 * route needs, then a length above zero.
 */
#include "core/checks/result_check.h"

QString result_fault(Route route, const MediaFacts& input, const MediaFacts& result) {
    if (!result.probed)
        return QStringLiteral("无法读取");
    if (route == Route::ToAudio) {
        if (!result.has_audio)
            return QStringLiteral("没有声音");
    } else if (!result.has_video) {
        return QStringLiteral("没有画面");
    }
    if (input.probed && input.duration > 0.0 && !(result.duration > 0.0))
        return QStringLiteral("长度为 0");
    return {};
}
