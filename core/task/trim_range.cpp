/*
 * Converts typed start and end times into a TrimRange in seconds of the input, checks it, and
 * turns it back into display text and ffmpeg options. parse_range() is the way in: it reads each
 * text with parse_time() and then applies range_refusal(). Throughout, an empty message means
 * success. outside_refusal() and kept_seconds() come later because they need the input's length.
 * input_options() checks nothing itself, so it must be given a range that range_refusal() accepts.
 */
#include "core/task/trim_range.h"

#include "core/common/user_text.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace {

// A day and more is no clip length anyone types; it also keeps the sums below exact.
constexpr double LONGEST_SECONDS = 100.0 * 3600.0;
// A time typed from the length shown (milliseconds) may round up past the real length.
constexpr double ROUNDING_SECONDS = 0.0015;

QString seconds_option(double seconds) {
    QString text = QString::number(seconds, 'f', 3);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

QString unreadable(const QString& text) {
    return user_text("TrimRange", "无法识别的时间“%1”：请写秒数（如 12.5）或 [时:]分:秒[.毫秒]"
                                  "（如 01:02.5）")
        .arg(text);
}

} // namespace

namespace trim {

// Empty text and unreadable text both give nullopt; only *error tells them apart, so a caller that
// passes null cannot.
std::optional<double> parse_time(const QString& text, QString* error) {
    if (error)
        error->clear();
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    const auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    if (t.startsWith(QLatin1Char('-')))
        return fail(user_text("TrimRange", "时间不能为负数：“%1”").arg(t));
    static const QRegularExpression plain(QStringLiteral("^(\\d+(?:\\.\\d*)?|\\.\\d+)$"));
    static const QRegularExpression clock(
        QStringLiteral("^(?:(\\d+):)?(\\d{1,2}):(\\d{1,2}(?:\\.\\d+)?)$"));
    double seconds = 0.0;
    if (plain.match(t).hasMatch()) {
        seconds = t.toDouble();
    } else if (const QRegularExpressionMatch m = clock.match(t); m.hasMatch()) {
        const bool with_hours = m.capturedLength(1) > 0;
        const double hours = with_hours ? m.captured(1).toDouble() : 0.0;
        const double minutes = m.captured(2).toDouble();
        const double secs = m.captured(3).toDouble();
        if (secs >= 60.0)
            return fail(user_text("TrimRange", "秒数必须小于 60：“%1”").arg(t));
        // Minutes are capped only when hours are given: "75:00" is 4500 seconds, while "1:75:00"
        // is refused.
        if (with_hours && minutes >= 60.0)
            return fail(user_text("TrimRange", "分钟数必须小于 60：“%1”").arg(t));
        seconds = hours * 3600.0 + minutes * 60.0 + secs;
    } else {
        return fail(unreadable(t));
    }
    if (!std::isfinite(seconds) || seconds > LONGEST_SECONDS)
        return fail(user_text("TrimRange", "时间过长：“%1”（最多 100 小时）").arg(t));
    // Whole milliseconds are all that time_text() can show, so 1.2346 becomes 1.235 here and reads
    // back unchanged.
    return std::round(seconds * 1000.0) / 1000.0;
}

// The end is read only when the start was readable, so the first problem is the one reported. On
// failure the result is a default range, which equals the whole input; the caller must look at
// *error before using it.
TrimRange parse_range(const QString& start, const QString& end, QString* error) {
    TrimRange range;
    QString why;
    const std::optional<double> from = parse_time(start, &why);
    if (why.isEmpty()) {
        range.start = from.value_or(0.0);
        range.end = parse_time(end, &why);
    }
    if (why.isEmpty())
        why = range_refusal(range);
    if (error)
        *error = why;
    return why.isEmpty() ? range : TrimRange{};
}

QString time_text(double seconds) {
    // Rounding before splitting lets the carry reach the minutes: 59.9996 becomes 60000 ms and
    // "01:00", not "00:60".
    const qint64 ms = std::llround(std::max(0.0, seconds) * 1000.0);
    const qint64 h = ms / 3600000;
    const qint64 m = ms / 60000 % 60;
    const qint64 s = ms / 1000 % 60;
    const qint64 frac = ms % 1000;
    QString text = h > 0 ? QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QLatin1Char('0'))
                                 .arg(s, 2, 10, QLatin1Char('0'))
                         : QStringLiteral("%1:%2").arg(m, 2, 10, QLatin1Char('0'))
                                 .arg(s, 2, 10, QLatin1Char('0'));
    if (frac > 0) {
        // The padding keeps the place value: 50 ms is "050" and then ".05", where an unpadded "50"
        // would end as ".5".
        QString digits = QStringLiteral("%1").arg(frac, 3, 10, QLatin1Char('0'));
        while (digits.endsWith(QLatin1Char('0')))
            digits.chop(1);
        text += QLatin1Char('.') + digits;
    }
    return text;
}

QString range_text(const TrimRange& range) {
    const QString to = range.end ? time_text(*range.end) : QString(user_text("TrimRange", "结尾"));
    return QStringLiteral("%1 – %2").arg(time_text(range.start), to);
}

QString range_refusal(const TrimRange& range) {
    if (range.start < 0.0)
        return user_text("TrimRange", "开始时间不能为负数");
    // Equal times are refused too, since they would keep nothing.
    if (range.end && *range.end <= range.start)
        return user_text("TrimRange", "结束时间（%1）必须晚于开始时间（%2）")
            .arg(time_text(*range.end), time_text(range.start));
    return {};
}

QString outside_refusal(const TrimRange& range, double input_seconds, bool end_too) {
    if (!(input_seconds > 0.0) || !std::isfinite(input_seconds))
        return {};
    if (range.start >= input_seconds)
        return user_text("TrimRange", "剪辑的开始时间 %1 不在文件内：文件只有 %2")
            .arg(time_text(range.start), time_text(input_seconds));
    // A file of 9.9996 seconds is shown as "00:10"; typing that as the end overshoots by 0.0004
    // and must pass.
    if (end_too && range.end && *range.end > input_seconds + ROUNDING_SECONDS)
        return user_text("TrimRange", "剪辑的结束时间 %1 超出了文件的长度 %2")
            .arg(time_text(*range.end), time_text(input_seconds));
    return {};
}

// Clamps the end to a known length: 10 to 20 in a 15 second input keeps 5. With an unknown length
// the range's own end is taken at its word. A start past the end gives 0, not a negative length.
double kept_seconds(const TrimRange& range, double input_seconds) {
    const bool known = input_seconds > 0.0 && std::isfinite(input_seconds);
    if (!known && !range.end)
        return 0.0;
    double end = range.end.value_or(input_seconds);
    if (known)
        end = std::min(end, input_seconds);
    return std::max(0.0, end - range.start);
}

QStringList input_options(const TrimRange& range) {
    QStringList options;
    if (range.start > 0.0)
        options << QStringLiteral("-ss") << seconds_option(range.start);
    // "-t" takes a duration, not an end position: 10 to 20 becomes "-ss 10 -t 10".
    if (range.end)
        options << QStringLiteral("-t") << seconds_option(*range.end - range.start);
    return options;
}

} // namespace trim
