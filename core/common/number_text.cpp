#include "core/common/number_text.h"

#include <charconv>

QString real_number_text(double value) {
    char buffer[400];
    // Without a precision, to_chars gives the shortest text that reads back exactly.
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (ec != std::errc())
        return QString::number(value);
    QString text = QString::fromLatin1(buffer, int(end - buffer));
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1String("inf")) &&
        !text.contains(QLatin1String("nan")))
        text += QLatin1String(".0");
    return text;
}

QString fixed_number_text(double value, int decimals) {
    char buffer[400];
    // to_chars rounds the exact binary value, unlike QString::number, which rounds ties up.
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (ec != std::errc())
        return QString::number(value, 'f', decimals);
    return QString::fromLatin1(buffer, int(end - buffer));
}
