#pragma once

#include "core/task/convert_task.h"
#include "core/task/media_facts.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// 裁剪: the part of the picture kept, as a rectangle of the picture as a player shows it
// (after its rotation, as ffmpeg's filters see it). A typed rectangle is used as it is; the
// automatic one is decided from cropdetect's findings on a few short samples spread over the
// file, which the engine runs before it builds the command. Pure functions.
namespace crop {

struct Rect {
    int width = 0;
    int height = 0;
    int x = 0;
    int y = 0;

    bool operator==(const Rect&) const = default;
    // "W:H:X:Y", as typed and as crop's own options read it.
    QString text() const;
};

// "W:H:X:Y" (whole numbers, spaces around them allowed), or nullopt.
std::optional<Rect> parse(const QString& text);
// Why a typed rectangle cannot crop any picture: not four whole numbers, an empty or odd side
// (encoders of 4:2:0 pictures need even sides). "" when it can.
QString text_refusal(const QString& text);
// Why rect cannot crop this picture: it reaches outside the frame, or an offset is odd where
// the colour is kept for pairs of pixels. "" when it can, or the frame size is unknown.
QString frame_refusal(const Rect& rect, const MediaFacts& facts);
// The picture's size as the filters see it: the stored size, turned by the rotation.
std::pair<int, int> shown_size(const MediaFacts& facts);

// The rectangle a task crops to: the typed one when crop is 自定义, else none (自动去黑边 is
// turned into a rectangle by the engine before the command is built, see with_area).
std::optional<Rect> chosen(const ConvertTask& task);
// The filter that keeps rect: "crop=W:H:X:Y".
QString filter(const Rect& rect);
// The facts as the steps after the crop see the picture (the named size fits the rectangle).
MediaFacts cropped_facts(MediaFacts facts, const Rect& rect);
// The task with the automatic choice decided: the rectangle as a typed one, or no crop when
// the whole frame is kept.
ConvertTask with_area(ConvertTask task, const std::optional<Rect>& rect);

// Detection. The times (seconds of the input) of the samples over the part from start lasting
// length (0: unknown, one sample at start): spread evenly, never the very start alone, which
// is often a black title.
inline constexpr int SAMPLES = 6;
inline constexpr int FRAMES_PER_SAMPLE = 3;
QList<double> sample_times(double start, double length);
// One sample's run: decodes a few frames from the keyframe at or before `at` and prints
// cropdetect's findings on its standard output, writes nothing. A file whose keyframes are
// far apart gives its samples at those keyframes (a short clip: its first frames only).
QStringList sample_command(const QString& ffmpeg, const QString& input_path, double at);
// The box holding every picture pixel over one sample's frames, from its printout (the last
// x1/x2/y1/y2 cropdetect gave); nullopt when the sample was all black or printed nothing.
std::optional<Rect> sample_box(const QString& printed);
// The rectangle to keep from the samples' boxes (nullopt for an all-black sample): the
// smallest rectangle holding every sample's picture, with even sides and offsets, grown
// outwards, so no picture is ever cut. nullopt (keep the full frame) when there is nothing to
// cutting, no sample saw a picture, no sample fills that rectangle within a few pixels (the
// samples disagree: dark scenes only), or it spans neither the frame's width nor its height
// (a bright thing in a dark picture): a guess could cut into the picture.
std::optional<Rect> decide(const QList<std::optional<Rect>>& boxes, int frame_width,
                           int frame_height);

} // namespace crop
