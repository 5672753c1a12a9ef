#pragma once

#include "core/task/choice_texts.h"
#include "core/task/trim_range.h"

#include <QString>
#include <QtGlobal>

// One file's conversion request. Settings travel as the texts the window shows.
struct ConvertTask {
    QString file_path;
    QString output_dir;                                   // empty: the input's own folder
    QString output_format = QStringLiteral("mp4");        // extension without the dot
    QString video_codec = QStringLiteral("copy");
    QString frame_rate = QStringLiteral("保持原速");
    QString quality = QStringLiteral("中");
    QString resolution = QStringLiteral("保持原分辨率");
    int custom_width = 0;
    int custom_height = 0;                                // carried along, never read
    QString speed_change = QStringLiteral("保持原速");
    bool reverse = false;
    bool gpu_accel = false;
    QString audio_codec = QStringLiteral("copy");
    QString audio_channels = QStringLiteral("保持原声道");
    QString sample_rate = QStringLiteral("保持原采样率");
    QString audio_bitrate = QStringLiteral("保持原比特率");
    double volume = 1.0;
    QString gif_fps = QStringLiteral("10");
    QString gif_loop = QStringLiteral("0");
    int gif_width = 480;      // a GIF's width at most, the height following; 0: the input's own
    bool all_tracks = false;  // every audio and subtitle stream, chapters, languages, titles
    bool keep_dates = false;  // global metadata, creation time and the input's file date
    TrimRange trim;           // the part of the input converted
    QString effort = QStringLiteral("极快");   // 编码速度 (effort.h); the fastest is the plain command
    double target_size_mb = 0.0;              // 目标大小 in MB (target_size.h); 0: none
    int loudness_lufs = 0;                    // 音量标准化 to -16 or -23 LUFS (loudness.h); 0: off
    QString hdr = QStringLiteral("转为 SDR");   // HDR 画面 (hdr_rules.h): 转为 SDR or 保持 HDR
    // 画面 (picture_filters.h): each at its first value leaves the command as it was.
    QString rotate = QStringLiteral("不旋转");   // 不旋转, 顺时针 90°, 180°, 逆时针 90°
    QString flip = QStringLiteral("不翻转");     // 不翻转, 水平翻转, 垂直翻转
    QString deinterlace = QStringLiteral("关闭"); // 关闭, 自动, 开启
    QString denoise = QStringLiteral("关闭");     // 关闭, 轻, 中, 强
    QString bit_depth = QStringLiteral("8 位");   // 8 位, 10 位, 同输入
    QString crop = QStringLiteral("关闭");      // 裁剪 (crop.h): 关闭, 自动去黑边 or 自定义
    QString crop_area;                        // "W:H:X:Y", read when crop is 自定义
    QString burn_subtitles = QStringLiteral("关闭"); // 烧录字幕 (burn_subtitles.h)

    friend bool operator==(const ConvertTask&, const ConvertTask&) = default;
};

// The choices the window opens with, which the command-line program starts from too. The
// struct's own defaults are what the engine assumes for a field a caller leaves out.
inline ConvertTask window_opening_task() {
    ConvertTask task;
    task.output_format = QStringLiteral("mp4");
    task.video_codec = choice::KEEP_CODEC;
    task.frame_rate = choice::KEEP_FRAME_RATE;
    task.quality = choice::QUALITY_HIGHEST;
    task.resolution = choice::KEEP_RESOLUTION;
    task.speed_change = QStringLiteral("1.0x");
    task.audio_codec = choice::KEEP_CODEC;
    return task;
}

// The outcome of one conversion.
struct ConvertResult {
    bool success = false;
    QString input_path;
    QString output_path;   // empty on failure
    QString message;
    qint64 output_size = 0;
};
