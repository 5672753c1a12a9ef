#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

// How long a conversion still takes, from its progress so far: the rate since the first
// sample holds for the rest. Pure: the caller gives the clock readings (milliseconds).
class TimeEstimate {
public:
    // No estimate until at least min_ms and min_percent lie between the first sample and the
    // last: an encoder's first seconds say little about its speed.
    explicit TimeEstimate(qint64 min_ms = 0, int min_percent = 0)
        : min_ms_(min_ms), min_percent_(min_percent) {}

    // A new sample: percent done (0..100) at time now_ms. Samples going back in percent
    // start the estimate over (a file converted again).
    void add(int percent, qint64 now_ms);
    // Milliseconds left, or nothing while there is no rate yet (fewer than two samples with
    // progress between them).
    std::optional<qint64> remaining_ms() const;
    // The measured speed: milliseconds per percent, or nothing while remaining_ms has none.
    std::optional<double> ms_per_percent() const;
    // "剩余 m:ss" ("剩余 h:mm:ss" from an hour), or "" while unknown.
    QString text() const;
    static QString format_remaining(qint64 ms);

private:
    qint64 min_ms_ = 0;
    int min_percent_ = 0;
    int first_percent_ = -1;
    qint64 first_ms_ = 0;
    int last_percent_ = -1;
    qint64 last_ms_ = 0;
};
