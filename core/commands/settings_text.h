#pragma once

#include <QSize>
#include <QString>
#include <QtGlobal>

// The window's setting texts as the encoder's values; pure.
namespace settings_text {

// "低" / "中" / "高" / "最高" as x264/x265 CRF; anything else the medium one.
int quality_crf(const QString& quality);
// "1080p", "1280x720", ... as a scale filter's "W:-2"; "" keeps the size. Throws SettingError
// for a width that is not a whole number.
QString resolution_scale(const QString& resolution);
// "1080p", "1280x720", ... as the box a picture is fitted in (1920x1080, ...); an empty size
// keeps the size, a height of 0 ("1280x") fixes the width alone. Throws SettingError for a
// width that is not a whole number.
QSize resolution_box(const QString& resolution);
// The scale filter's "W:H" that fits a picture shown as width x height inside the box of
// resolution turned to the picture's own orientation, even sides; a landscape picture at
// least as wide as the box gets "W:-2". Without the picture's size (0) the width alone, as
// resolution_scale gives it.
QString fitted_scale(const QString& resolution, int width, int height);
// "2x", "0.5x", " 3 " as the presentation-time factor ("0.5"); "" when it cannot be read.
QString speed_factor(const QString& speed);
// One of the offered audio bit rates, else "128k".
QString audio_bitrate(const QString& bitrate);
// 1536 -> "1.5 KB": bytes in B, KB, MB or GB.
QString size_text(qint64 bytes);

} // namespace settings_text
