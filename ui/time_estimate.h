#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

// How long a conversion still takes, from its progress so far: the rate since the first
// sample holds for the rest. Pure: the caller gives the clock readings (milliseconds).
class TimeEstimate {
public:
    // A new sample: percent done (0..100) at time now_ms. Samples going back in percent
    // start the estimate over (a file converted again).
    void add(int percent, qint64 now_ms);
    // Milliseconds left, or nothing while there is no rate yet (fewer than two samples with
    // progress between them).
    std::optional<qint64> remaining_ms() const;
    // "剩余 m:ss" ("剩余 h:mm:ss" from an hour), or "" while unknown.
    QString text() const;
    static QString format_remaining(qint64 ms);

private:
    int first_percent_ = -1;
    qint64 first_ms_ = 0;
    int last_percent_ = -1;
    qint64 last_ms_ = 0;
};
