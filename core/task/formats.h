#pragma once

#include <QSet>
#include <QString>

// Lower-case extensions without the dot.
inline const QSet<QString> INPUT_FORMATS = {
    "webm", "f4v", "ogv", "avi", "flv", "mkv", "mov", "mp4", "mpg", "mpeg", "ps",
    "rmvb", "swf", "vob", "wmv", "wtv", "rm",  "asf", "m4v", "m2v", "m2ts", "mts",
    "m2t",  "ts",  "dv",  "mxf", "m4b", "m4s", "h264", "h265", "gif"};
inline const QSet<QString> OUTPUT_FORMATS = {
    "mp4", "avi", "mkv", "wmv", "flv", "f4v", "ogv", "mov", "m4v", "asf",
    "vob", "mxf", "webm", "wtv", "ts", "mts", "m2t", "m2ts", "gif", "mp3",
    "wav", "ogg", "flac", "mp2", "m4a", "m4r", "ac3", "amr", "wma"};
inline const QSet<QString> VIDEO_FORMATS = {"mp4", "avi", "mkv", "wmv", "flv", "f4v",
                                            "ogv", "mov", "m4v", "asf", "vob", "mxf",
                                            "wtv", "ts",  "mts", "m2t", "m2ts", "webm"};
inline const QSet<QString> GIF_FORMATS = {"gif"};
inline const QSet<QString> AUDIO_FORMATS = {"mp3", "wav", "ogg", "flac", "m4a", "wma"};
// Sound files an audio output is made from, besides the video inputs.
inline const QSet<QString> AUDIO_INPUT_FORMATS = {"mp3", "wav",  "ogg", "oga", "flac", "m4a",
                                                  "wma", "aac",  "opus", "ac3", "mp2", "amr",
                                                  "aif", "aiff", "m4r"};

// The lower-case extension of path without the dot; "" for ".hidden", "name." and no dot.
QString format_of(const QString& path);
bool is_video_file(const QString& path);
bool is_gif_file(const QString& path);
bool is_audio_file(const QString& path);
// An input the window and the command line accept.
bool is_supported_file(const QString& path);
