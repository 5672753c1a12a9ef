// A file's header can claim any duration, frame rate, picture size or sample rate. Whatever it
// claims, the stretch planner must answer quickly with a small, well-formed plan: no more
// stretches than its limit, each following the last without gap, boundaries rising.
#include "core/commands/reverse_bounds.h"
#include "core/commands/segmented_reverse.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fuzzer/FuzzedDataProvider.h>

namespace {

[[noreturn]] void fail(const char* what, const MediaFacts& facts, qsizetype limit) {
    std::fprintf(stderr, "%s: duration %g, %dx%d at %g fps, %d Hz x %d, limit %lld\n", what,
                 facts.duration, facts.width, facts.height, facts.frame_rate, facts.sample_rate,
                 facts.channels, static_cast<long long>(limit));
    std::abort();
}

// Any bit pattern: NaN, infinities, denormals and negatives come as often as plain values.
double any_double(FuzzedDataProvider& data) {
    const auto bits = data.ConsumeIntegral<quint64>();
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void check(const MediaFacts& facts, ReverseStreams streams, qint64 buffer, qsizetype limit) {
    const QList<ReverseSegment> plan = plan_reverse_segments(facts, streams, buffer, limit);
    if (plan.isEmpty())
        return;
    if (plan.size() < 2 || plan.size() > std::max<qsizetype>(limit, 2))
        fail("plan size outside its limit", facts, limit);
    if (plan.first().start_us != -1 || plan.last().end_us != -1)
        fail("plan not open at both ends", facts, limit);
    qint64 previous = 0;
    for (qsizetype i = 0; i < plan.size(); ++i) {
        if (i > 0 && plan.at(i).start_us != plan.at(i - 1).end_us)
            fail("gap between stretches", facts, limit);
        const qint64 end = plan.at(i).end_us;
        if (i + 1 < plan.size() && (end <= previous || double(end) > MAX_PLANNED_SECONDS * 1e6))
            fail("boundary out of order or out of range", facts, limit);
        previous = end;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    FuzzedDataProvider data(bytes, size);
    MediaFacts facts;
    facts.probed = data.ConsumeBool();
    facts.has_video = data.ConsumeBool();
    facts.has_audio = data.ConsumeBool();
    facts.duration = any_double(data);
    facts.frame_rate = any_double(data);
    facts.width = data.ConsumeIntegral<int>();
    facts.height = data.ConsumeIntegral<int>();
    facts.sample_rate = data.ConsumeIntegral<int>();
    facts.channels = data.ConsumeIntegral<int>();
    const ReverseStreams streams{data.ConsumeBool(), data.ConsumeBool()};
    const qint64 buffer = data.ConsumeIntegral<qint64>();
    const qint64 file_bytes = data.ConsumeIntegral<qint64>();
    const double content_end = any_double(data);

    // As the engine plans: bounded by the file's size, then by the content's measured end.
    const qsizetype limit = stretch_limit(file_bytes);
    if (limit > MAX_REVERSE_STRETCHES)
        fail("file size limit above the bound", facts, limit);
    check(facts, streams, buffer, limit);
    const MediaFacts checked = facts_within_content(facts, content_end);
    if (content_end > 0.0 && std::isfinite(content_end) && !(checked.duration <= content_end))
        fail("duration past the content's end", checked, limit);
    check(checked, streams, buffer, limit);
    // The planner's own bound holds without any file size.
    check(facts, streams, buffer, MAX_REVERSE_STRETCHES);
    return 0;
}
