#pragma once

#include "core/task/convert_task.h"
#include "core/task/media_facts.h"
#include "core/task/route_kind.h"

#include <QString>
#include <QStringList>

// 画面: deinterlacing, denoising, turning and mirroring, and the output's bit depth. Pure
// functions the builders call; each choice at its first value adds nothing, so a task that
// leaves them alone gets the command it always got.
//
// The order in a video filter chain: deinterlace (first, while the fields are as the input
// stored them), crop, HDR tone map, denoise, turn and mirror, size, frame rate and speed.
namespace picture {

// The probed field order says the picture is interlaced ("tt", "bb", "tb", "bt").
bool interlaced(const MediaFacts& facts);

// Whether the task deinterlaces this input: always when 开启, when 自动 only an input whose
// field order (probed, or found by the interlace check) is interlaced.
bool deinterlaces(const ConvertTask& task, const MediaFacts& facts);
// bwdif in the input's field order, one frame per frame so the frame rate stays.
QString deinterlace_filter(const MediaFacts& facts);

// The filters that work on the picture as the input stores it, before the crop and the tone
// map: the deinterlace, when the task asks for it.
QStringList stored_picture_filters(const ConvertTask& task, const MediaFacts& facts);
// The filters after the tone map and before the size: the denoise, then the turn and mirror.
QStringList shown_picture_filters(const ConvertTask& task);

// The denoise filter of a 降噪 choice; "" for 关闭 or a choice it does not know.
QString denoise_filter(const QString& denoise);
// transpose / hflip / vflip for the task's turn and mirror, in that order.
QStringList turn_filters(const ConvertTask& task);
// The facts as the size step sees the picture: turned a quarter more when the task turns it
// by 90 or 270 degrees, so a size box fits the picture as it comes out.
MediaFacts as_turned(const ConvertTask& task, MediaFacts facts);

// Whether an encoder writing into a container keeps a 10-bit picture (H.265, AV1, VP9 in
// MKV, MP4, WebM, MOV), the same outputs that keep HDR.
bool holds_ten_bits(const QString& encoder, const QString& output_format);
// The -pix_fmt the 色深 choice asks of this encoder and container: "yuv420p10le" for 10 位
// or 同输入 of a 10-bit (or deeper) input where the output holds it; "" otherwise, which leaves
// the command's own pixel format rule (yuv420p for what does not play everywhere).
QString chosen_pixel_format(const ConvertTask& task, const QString& encoder,
                            const MediaFacts& facts);

// The interlace check, run by the engine before the command is built when 自动 meets an input
// whose probe does not say it is interlaced (many interlaced files say progressive or nothing):
// idet over a short sample, a quarter into the part converted.
bool needs_interlace_check(Route route, const ConvertTask& task, const MediaFacts& facts);
inline constexpr int INTERLACE_SAMPLE_FRAMES = 120;
QStringList interlace_check_command(const QString& ffmpeg, const QString& input_path,
                                    const ConvertTask& task, const MediaFacts& facts);
// The field order the check's report (idet's multi-frame counts, on its error stream) finds:
// "tt" or "bb" when most decided frames are interlaced (at least 10), "progressive" when
// they are not, "" when the report is missing.
QString field_order_from_check(const QString& error_text);

} // namespace picture
