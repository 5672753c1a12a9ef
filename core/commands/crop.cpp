#include "core/commands/crop.h"

#include "core/common/media_path.h"
#include "core/common/number_text.h"
#include "core/common/user_text.h"
#include "core/task/choice_texts.h"

#include <QRegularExpression>
#include <algorithm>

namespace crop {

namespace {

// Whether the picture keeps one colour sample for two pixels across (4:2:0, 4:2:2, NV12, ...),
// where an odd offset is rounded by the crop filter; an unknown format is taken as one.
bool pairs_colour(const QString& pixel_format) {
    if (pixel_format.isEmpty())
        return true;
    static const QRegularExpression paired(
        QStringLiteral("^(yuvj?4(20|22|11|10)|nv|p0|p2|yuyv|uyvy|yvyu)"));
    return paired.match(pixel_format).hasMatch();
}

// A few pixels of the frame's side: the noise of an encoded edge, which samples may differ by.
int margin(int side) {
    return std::max(4, side / 100);
}

} // namespace

QString Rect::text() const {
    return QStringLiteral("%1:%2:%3:%4").arg(width).arg(height).arg(x).arg(y);
}

std::optional<Rect> parse(const QString& text) {
    static const QRegularExpression form(QStringLiteral(
        "^\\s*(\\d{1,5})\\s*:\\s*(\\d{1,5})\\s*:\\s*(\\d{1,5})\\s*:\\s*(\\d{1,5})\\s*$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return Rect{match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt(),
                match.captured(4).toInt()};
}

QString text_refusal(const QString& text) {
    const std::optional<Rect> rect = parse(text);
    if (!rect)
        return user_text("Crop", "裁剪区域“%1”无法识别：请写成 宽:高:X:Y，如 1920:800:0:140")
            .arg(UserText::plain(text.left(40)));
    if (rect->width < 16 || rect->height < 16)
        return user_text("Crop", "裁剪区域 %1 太小：宽和高至少 16 像素")
            .arg(UserText::plain(rect->text()));
    if (rect->width % 2 != 0 || rect->height % 2 != 0)
        return user_text("Crop", "裁剪区域 %1 的宽和高须为偶数：请改为 %2:%3:%4:%5")
            .arg(UserText::plain(rect->text()))
            .arg(rect->width & ~1)
            .arg(rect->height & ~1)
            .arg(rect->x)
            .arg(rect->y);
    return {};
}

std::pair<int, int> shown_size(const MediaFacts& facts) {
    if (facts.rotation == 90 || facts.rotation == 270)
        return {facts.height, facts.width};
    return {facts.width, facts.height};
}

QString frame_refusal(const Rect& rect, const MediaFacts& facts) {
    const auto [width, height] = shown_size(facts);
    if (width <= 0 || height <= 0)
        return {};
    if (rect.x + rect.width > width || rect.y + rect.height > height)
        return user_text("Crop", "裁剪区域 %1 超出了画面（%2×%3）：请让 X+宽 不超过 %2、"
                                 "Y+高 不超过 %3")
            .arg(UserText::plain(rect.text()))
            .arg(width)
            .arg(height);
    if ((rect.x % 2 != 0 || rect.y % 2 != 0) && pairs_colour(facts.pixel_format))
        return user_text("Crop", "裁剪区域 %1 的 X 和 Y 须为偶数（这个画面的颜色按两个像素"
                                 "保存）：请改为 %2:%3:%4:%5")
            .arg(UserText::plain(rect.text()))
            .arg(rect.width)
            .arg(rect.height)
            .arg(rect.x & ~1)
            .arg(rect.y & ~1);
    return {};
}

std::optional<Rect> chosen(const ConvertTask& task) {
    if (task.crop != choice::CUSTOM)
        return std::nullopt;
    return parse(task.crop_area);
}

QString filter(const Rect& rect) {
    return QStringLiteral("crop=") + rect.text();
}

MediaFacts cropped_facts(MediaFacts facts, const Rect& rect) {
    // The rectangle is of the shown picture, so the steps after it see no rotation left.
    const bool turned = facts.rotation == 90 || facts.rotation == 270;
    facts.width = turned ? rect.height : rect.width;
    facts.height = turned ? rect.width : rect.height;
    return facts;
}

ConvertTask with_area(ConvertTask task, const std::optional<Rect>& rect) {
    if (task.crop != choice::CROP_AUTO)
        return task;
    task.crop = rect ? choice::CUSTOM : choice::CROP_OFF;
    task.crop_area = rect ? rect->text() : QString();
    return task;
}

QList<double> sample_times(double start, double length) {
    start = std::max(0.0, start);
    if (!(length > 0.0))
        return {start};
    QList<double> times;
    // The middle of each of SAMPLES equal parts: the first lies past a black title's start.
    for (int i = 0; i < SAMPLES; ++i)
        times << start + length * (i + 0.5) / SAMPLES;
    return times;
}

QStringList sample_command(const QString& ffmpeg, const QString& input_path, double at) {
    // round=2 and reset=0: cropdetect's own rectangle is rounded to 16 inwards, so the box
    // of every frame's picture (x1..x2, y1..y2) is read instead, gathered over the frames.
    return {ffmpeg,
            QStringLiteral("-hide_banner"),
            QStringLiteral("-nostdin"),
            QStringLiteral("-v"),
            QStringLiteral("error"),
            // From the keyframe at or before the time: a few frames decoded, not a whole GOP.
            QStringLiteral("-noaccurate_seek"),
            QStringLiteral("-ss"),
            real_number_text(at),
            QStringLiteral("-i"),
            encoder_file_path(input_path),
            QStringLiteral("-map"),
            QStringLiteral("0:v:0"),
            QStringLiteral("-frames:v"),
            QString::number(FRAMES_PER_SAMPLE),
            QStringLiteral("-vf"),
            QStringLiteral("cropdetect=limit=24:round=2:reset=0:skip=0,"
                           "metadata=mode=print:file='pipe\\:1'"),
            QStringLiteral("-f"),
            QStringLiteral("null"),
            QStringLiteral("-")};
}

std::optional<Rect> sample_box(const QString& printed) {
    static const QRegularExpression value(
        QStringLiteral("lavfi\\.cropdetect\\.(x1|x2|y1|y2)=(-?\\d+)"));
    int x1 = -1, x2 = -1, y1 = -1, y2 = -1;
    for (auto it = value.globalMatch(printed); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QString name = match.captured(1);
        const int number = match.captured(2).toInt();
        (name == QLatin1String("x1")   ? x1
         : name == QLatin1String("x2") ? x2
         : name == QLatin1String("y1") ? y1
                                       : y2) = number;
    }
    // All black: cropdetect leaves x1 past x2.
    if (x1 < 0 || y1 < 0 || x2 < x1 || y2 < y1)
        return std::nullopt;
    return Rect{x2 - x1 + 1, y2 - y1 + 1, x1, y1};
}

std::optional<Rect> decide(const QList<std::optional<Rect>>& boxes, int frame_width,
                           int frame_height) {
    if (frame_width <= 0 || frame_height <= 0)
        return std::nullopt;
    int left = frame_width, top = frame_height, right = 0, bottom = 0; // right, bottom: past
    QList<Rect> seen;
    for (const std::optional<Rect>& box : boxes) {
        if (!box || box->width <= 0 || box->height <= 0)
            continue;
        seen << *box;
        left = std::min(left, box->x);
        top = std::min(top, box->y);
        right = std::max(right, box->x + box->width);
        bottom = std::max(bottom, box->y + box->height);
    }
    if (seen.isEmpty())
        return std::nullopt;
    right = std::min(right, frame_width);
    bottom = std::min(bottom, frame_height);
    // One sample at least shows the picture's whole rectangle; dark scenes fall inside it.
    const int mx = margin(frame_width), my = margin(frame_height);
    const bool filled = std::any_of(seen.cbegin(), seen.cend(), [&](const Rect& box) {
        return box.x - left <= mx && box.y - top <= my && right - (box.x + box.width) <= mx &&
               bottom - (box.y + box.height) <= my;
    });
    // Bars lie above and below the picture, or beside it: a box clear of all four edges is a
    // bright thing in a dark picture, not a picture between bars.
    const bool spans =
        (left <= mx && frame_width - right <= mx) || (top <= my && frame_height - bottom <= my);
    if (!filled || !spans)
        return std::nullopt;
    // Outwards to even offsets and sides.
    left &= ~1;
    top &= ~1;
    right = std::min(right + (right & 1), frame_width);
    bottom = std::min(bottom + (bottom & 1), frame_height);
    Rect rect{right - left, bottom - top, left, top};
    // An odd frame's last column or row, which the even-size step would drop anyway.
    rect.width &= ~1;
    rect.height &= ~1;
    if (rect.width < 16 || rect.height < 16)
        return std::nullopt;
    if (rect.width >= (frame_width & ~1) && rect.height >= (frame_height & ~1))
        return std::nullopt;
    return rect;
}

} // namespace crop
