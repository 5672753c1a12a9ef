/*
 * Translates the texts of the settings, some of them typed freely, into values for ffmpeg's
 * options and filters. Known texts come from fixed tables and other texts are parsed. Unreadable
 * input ends in one of three ways: a default for quality and audio bit rate, an empty result for
 * speed, or a SettingError for a width. fitted_scale builds on resolution_box, which itself uses
 * resolution_scale, so the three agree on how a width is read and made even.
 */
#include "core/commands/settings_text.h"

#include "core/commands/command_builder.h"
#include "core/common/number_text.h"
#include "core/common/user_text.h"
#include "core/task/choice_texts.h"

#include <QHash>
#include <QSet>
#include <cmath>

namespace settings_text {

int quality_crf(const QString& quality) {
    static const QHash<QString, int> factors = {
        {choice::QUALITY_LOW, 28},
        {choice::QUALITY_MEDIUM, 23},
        {choice::QUALITY_HIGH, 20},
        {choice::QUALITY_HIGHEST, 18},
    };
    return factors.value(quality, 23);
}

QString resolution_scale(const QString& resolution) {
    if (resolution == choice::KEEP_RESOLUTION)
        return {};
    // Only the width is used here: "1281x720" becomes "1282:-2". A text starting with x has an
    // empty width and throws.
    const qsizetype x = resolution.indexOf(QLatin1Char('x'));
    if (x >= 0) {
        const QString width_text = resolution.left(x);
        bool ok = false;
        // Widened so that raising the largest odd int to even cannot overflow.
        qint64 width = width_text.trimmed().toInt(&ok);
        if (!ok)
            throw SettingError(user_text("SettingsText", "无法识别的分辨率: %1").arg(resolution));
        if (width % 2 != 0)
            width += 1; // encoders want even sizes; "-2" keeps the derived height even too
        return QStringLiteral("%1:-2").arg(width);
    }
    static const QHash<QString, QString> named = {
        {QStringLiteral("1080p"), QStringLiteral("1920:-2")},
        {QStringLiteral("720p"), QStringLiteral("1280:-2")},
        {QStringLiteral("480p"), QStringLiteral("854:-2")},
        {QStringLiteral("360p"), QStringLiteral("640:-2")},
    };
    return named.value(resolution); // "自定义" and anything else: no scaling here
}

QSize resolution_box(const QString& resolution) {
    if (resolution == choice::KEEP_RESOLUTION)
        return {};
    static const QHash<QString, QSize> named = {
        {QStringLiteral("1080p"), QSize(1920, 1080)},
        {QStringLiteral("720p"), QSize(1280, 720)},
        {QStringLiteral("480p"), QSize(854, 480)},
        {QStringLiteral("360p"), QSize(640, 360)},
    };
    // The named sizes must be looked up before the search for an x, since they contain none and
    // would otherwise count as no box.
    if (const auto it = named.constFind(resolution); it != named.constEnd())
        return it.value();
    const qsizetype x = resolution.indexOf(QLatin1Char('x'));
    if (x < 0)
        return {};
    const QString scale = resolution_scale(resolution); // throws for an unreadable width
    bool ok = false;
    const int height = resolution.mid(x + 1).trimmed().toInt(&ok);
    // A missing, unreadable or non-positive height becomes 0, which makes the box empty for
    // fitted_scale.
    return QSize(scale.section(QLatin1Char(':'), 0, 0).toInt(), ok && height > 0 ? height : 0);
}

QString fitted_scale(const QString& resolution, int width, int height) {
    const QSize box = resolution_box(resolution);
    // A box with a side of 0 or less is empty, so "1280x" sets the width alone and the keep
    // setting gives "".
    if (box.isEmpty() || width <= 0 || height <= 0)
        return resolution_scale(resolution);
    // A portrait picture fits the box stood on its end.
    const QSize turned = height > width ? box.transposed() : box;
    const qint64 box_w = turned.width() + turned.width() % 2;
    const qint64 box_h = turned.height() + turned.height() % 2;
    // Compares the two aspect ratios by cross-multiplying, in 64 bits and without rounding. In a
    // 1280x720 box, 1920x800 gives 1382400 >= 1024000, so the width limits it: "1280:-2". 640x480
    // gives 460800 < 614400, so the height does: "-2:720".
    if (qint64(width) * box_h >= qint64(height) * box_w)
        return QStringLiteral("%1:-2").arg(box_w);
    return QStringLiteral("-2:%1").arg(box_h);
}

QString speed_factor(const QString& speed) {
    static const QHash<QString, QString> listed = {
        {QStringLiteral("0.5x"), QStringLiteral("2.0")},
        {QStringLiteral("0.75x"), QStringLiteral("1.333")},
        {QStringLiteral("1.0x"), QStringLiteral("1.0")},
        {QStringLiteral("1.25x"), QStringLiteral("0.8")},
        {QStringLiteral("1.5x"), QStringLiteral("0.667")},
        {QStringLiteral("2x"), QStringLiteral("0.5")},
    };
    if (const auto it = listed.constFind(speed); it != listed.constEnd())
        return it.value();
    // The speed box is editable: "3x", " 2 ", "0.25x". Only a lower-case x is a suffix.
    QString text = speed;
    text.remove(QLatin1Char('x'));
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    // Written as a negation so that NaN is refused along with zero and negative speeds.
    if (!ok || !(value > 0.0))
        return {};
    // "inf" or a tiny value would give a factor of 0 or infinity, which no encoder can use.
    const double factor = 1.0 / value;
    if (!std::isfinite(factor) || factor == 0.0)
        return {};
    return real_number_text(factor);
}

QString audio_bitrate(const QString& bitrate) {
    static const QSet<QString> offered = {"64k", "96k", "128k", "192k", "256k", "320k"};
    return offered.contains(bitrate) ? bitrate : QStringLiteral("128k");
}

QString size_text(qint64 bytes) {
    // A floating-point divisor keeps the fraction: 2621440 bytes are 2.5 MB, where whole division
    // would give 2.
    constexpr double K = 1024.0;
    if (bytes < 1024)
        return QStringLiteral("%1 B").arg(bytes);
    if (bytes < 1024 * 1024)
        return fixed_number_text(bytes / K, 1) + QStringLiteral(" KB");
    if (bytes < 1024LL * 1024 * 1024)
        return fixed_number_text(bytes / (K * K), 1) + QStringLiteral(" MB");
    return fixed_number_text(bytes / (K * K * K), 2) + QStringLiteral(" GB");
}

} // namespace settings_text
