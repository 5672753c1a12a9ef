/*
 * Extrapolates the time left in a straight line from two samples, the first and the latest, which
 * add maintains. Both estimates are computed from these on request, and text turns the result into
 * words.
 */
#include "ui/time_estimate.h"

#include <QCoreApplication>

#include <QtMath>
#include <algorithm>

void TimeEstimate::add(int percent, qint64 now_ms) {
    percent = std::clamp(percent, 0, 100);
    // A first percentage of -1 means no sample yet. An equal percentage is no restart: only the
    // time moves on, so a stall lengthens the estimate.
    if (first_percent_ < 0 || percent < last_percent_) {
        first_percent_ = last_percent_ = percent;
        first_ms_ = last_ms_ = now_ms;
        return;
    }
    last_percent_ = percent;
    last_ms_ = now_ms;
}

std::optional<double> TimeEstimate::ms_per_percent() const {
    const int gained = last_percent_ - first_percent_;
    const qint64 spent = last_ms_ - first_ms_;
    // The zero tests hold even with both minimums at 0, and keep the division below valid.
    if (gained <= 0 || spent <= 0 || gained < min_percent_ || spent < min_ms_)
        return std::nullopt;
    return double(spent) / gained;
}

std::optional<qint64> TimeEstimate::remaining_ms() const {
    // Comes before the rate test, so a single sample at 100 already gives 0.
    if (last_percent_ >= 100)
        return 0;
    if (!ms_per_percent())
        return std::nullopt;
    // From 20% to 50% in 60000 ms: 60000 * 50 / 30 = 100000 ms left.
    const int gained = last_percent_ - first_percent_;
    const qint64 spent = last_ms_ - first_ms_;
    // Time runs on after the last sample; the estimate counts from the last sample, which is
    // what the encoder's coarse steps allow.
    return qint64(qCeil(double(spent) * (100 - last_percent_) / gained));
}

QString TimeEstimate::format_remaining(qint64 ms) {
    const qint64 seconds = (std::max<qint64>(ms, 0) + 999) / 1000; // never "0:00" while running
    const qint64 hours = seconds / 3600;
    const qint64 minutes = seconds / 60 % 60;
    const qint64 secs = seconds % 60;
    if (hours > 0)
        return QCoreApplication::translate("TimeEstimate", "剩余 %1:%2:%3")
            .arg(hours)
            .arg(minutes, 2, 10, QLatin1Char('0'))
            .arg(secs, 2, 10, QLatin1Char('0'));
    return QCoreApplication::translate("TimeEstimate", "剩余 %1:%2")
        .arg(minutes)
        .arg(secs, 2, 10, QLatin1Char('0'));
}

QString TimeEstimate::text() const {
    const std::optional<qint64> left = remaining_ms();
    return left ? format_remaining(*left) : QString();
}
