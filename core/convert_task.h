#pragma once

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
};

// The outcome of one conversion.
struct ConvertResult {
    bool success = false;
    QString input_path;
    QString output_path;   // empty on failure
    QString message;
    qint64 output_size = 0;
};
