#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What each output format holds with the ffmpeg we ship against (5.1), measured with tiny
// encodes (tests/tst_containers.cpp checks it again on every run). Codec names are ffprobe's.
struct Container {
    QString format;           // the extension
    QStringList video_codecs; // empty for audio-only formats
    QStringList audio_codecs;
    QString video_encoder;     // the encoder used when a stream must be re-encoded to fit
    QStringList audio_options; // the same for audio: "-c:a" and its options
    QList<double> frame_rates; // empty: any rate
    QList<int> sample_rates;   // empty: any rate
};

// nullptr for a format the table does not know.
const Container* container_of(const QString& format);
// Whether the container takes a stream of this codec. Unknown formats, codecs outside the
// measured ones and empty codec names (not probed) are taken as fitting: the command then
// stays as it always was.
bool holds_video(const QString& format, const QString& codec);
bool holds_audio(const QString& format, const QString& codec);
// The codec an ffmpeg encoder writes ("libx264" -> "h264"); the name itself when unknown.
QString codec_of_encoder(const QString& encoder);
// The accepted frame rate nearest to rate (rate itself when any rate is accepted or rate is
// not known).
double fitting_frame_rate(const Container& container, double rate);
// An accepted rate as ffmpeg reads it exactly: "25", "30000/1001".
QString frame_rate_text(double rate);
