#pragma once

#include <QString>

// What the engine knows of an input before converting it, from one probe. A fact the probe
// could not read keeps its default (0 or ""); probed says whether the file was read at all,
// so that "no audio stream" can be told from "unknown".
struct MediaFacts {
    bool probed = false;
    double duration = 0.0;   // container duration in seconds
    bool has_video = false;  // a video stream that is not a cover picture
    bool has_audio = false;
    QString video_codec;     // first video stream, named as ffprobe names it ("h264", "gif")
    QString audio_codec;     // first audio stream ("aac", "amr_nb")
    double frame_rate = 0.0; // first video stream's average frame rate
    int width = 0;
    int height = 0;
    int sample_rate = 0;     // first audio stream, Hz
    int channels = 0;
};

// A damaged header can claim any size or rate; a value outside what a real stream has is
// unknown (0) rather than passed on to the size and rate rules.
constexpr int plausible_fact(long long value, int largest) {
    return value > 0 && value <= largest ? int(value) : 0;
}
constexpr int LARGEST_PICTURE_SIDE = 65535;
constexpr int LARGEST_SAMPLE_RATE = 1000000;
constexpr int LARGEST_CHANNEL_COUNT = 1024;
