#pragma once

#include "core/common/user_text.h"

#include <QString>

// The setting texts the window offers and the engine interprets, compared exactly.
namespace choice {
inline const QString KEEP_SPEED = QStringLiteral("保持原速");
inline const QString KEEP_FRAME_RATE = QStringLiteral("保持原帧率");
inline const QString KEEP_RESOLUTION = QStringLiteral("保持原分辨率");
inline const QString CUSTOM = QStringLiteral("自定义");
inline const QString KEEP_CODEC = QStringLiteral("保持原编码");
inline const QString KEEP_CHANNELS = QStringLiteral("保持原声道");
inline const QString MONO = QStringLiteral("单声道");
inline const QString STEREO = QStringLiteral("立体声");
inline const QString KEEP_SAMPLE_RATE = QStringLiteral("保持原采样率");
inline const QString KEEP_BITRATE = QStringLiteral("保持原比特率");
inline const QString QUALITY_LOW = QStringLiteral("低");
inline const QString QUALITY_MEDIUM = QStringLiteral("中");
inline const QString QUALITY_HIGH = QStringLiteral("高");
inline const QString QUALITY_HIGHEST = QStringLiteral("最高");
inline const QString COPY = QStringLiteral("copy");
// The stream goes into the output as it is (a remux): no decoding, no encoder.
inline const QString STREAM_COPY = QStringLiteral("直接复制（不重新编码）");
// HDR 画面: tone-mapped to 8-bit SDR, or kept 10-bit with its tags where the output can.
inline const QString HDR_TO_SDR = QStringLiteral("转为 SDR");
inline const QString HDR_KEEP = QStringLiteral("保持 HDR");
// 旋转/翻转, after the input's own rotation: degrees clockwise, and a mirror after the turn.
inline const QString ROTATE_NONE = QStringLiteral("不旋转");
inline const QString ROTATE_90 = QStringLiteral("顺时针 90°");
inline const QString ROTATE_180 = QStringLiteral("180°");
inline const QString ROTATE_270 = QStringLiteral("逆时针 90°");
inline const QString FLIP_NONE = QStringLiteral("不翻转");
inline const QString FLIP_H = QStringLiteral("水平翻转");
inline const QString FLIP_V = QStringLiteral("垂直翻转");
// 去隔行 and 降噪: off, only interlaced inputs, always; the denoise strengths.
inline const QString OFF = QStringLiteral("关闭");
inline const QString AUTO = QStringLiteral("自动");
inline const QString ON = QStringLiteral("开启");
inline const QString DENOISE_LIGHT = QStringLiteral("轻");
inline const QString DENOISE_MEDIUM = QStringLiteral("中");
inline const QString DENOISE_STRONG = QStringLiteral("强");
// 色深 of an H.265, AV1 or VP9 output.
inline const QString DEPTH_8 = QStringLiteral("8 位");
inline const QString DEPTH_10 = QStringLiteral("10 位");
inline const QString DEPTH_SOURCE = QStringLiteral("同输入");
// 裁剪: none, the black bars found by sampling the picture, or the rectangle typed (CUSTOM).
inline const QString CROP_OFF = QStringLiteral("关闭");
inline const QString CROP_AUTO = QStringLiteral("自动去黑边");
} // namespace choice

// A choice text in the user's language ("保持原编码" -> "Keep original codec"); texts that need
// none ("H.264", "1.5x") come back as they are. The settings keep the defined text.
QString shown_choice(const QString& value);
// The same as a text in both wordings, for messages that name a choice.
UserText choice_text(const QString& value);
