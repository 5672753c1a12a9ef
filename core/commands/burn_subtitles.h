#pragma once

#include "core/common/user_text.h"
#include "core/task/media_facts.h"

#include <QString>
#include <QStringList>

// 烧录字幕: a subtitle drawn into the picture. The task's value (ConvertTask::burn_subtitles)
// is "关闭", "自动", a subtitle's number among the input's subtitles counted from 1, a
// three-letter language ("chi"), or (from the command line only) a subtitle file's path.
// Text subtitles are rendered by libass (the subtitles filter), picture subtitles (PGS, DVD)
// are overlaid from the input's own stream.
namespace burn_subtitles {

inline constexpr char OFF[] = "关闭";
inline constexpr char AUTO[] = "自动";

struct Choice {
    enum class Kind { Off, Auto, Track, Language, File, Unusable };
    Kind kind = Kind::Off;
    int track = 0;    // counted from 1
    QString language; // three lowercase letters
    QString file;     // as given
};
Choice parse(const QString& value);

// What burns for one input.
struct Source {
    enum class Kind { None, TextTrack, PictureTrack, File };
    Kind kind = Kind::None;
    int stream = -1; // the index among the input's subtitle streams (TextTrack, PictureTrack)
    QString file;    // the subtitle file (File)
};

// The names beside an input a choice may take, in the order they are preferred: for 自动
// "clip.srt", "clip.ass"; for a language also "clip.chi.srt", "clip.chi.ass" first.
QStringList names_beside(const QString& input_path, const QString& language);
// Those of them that are files now.
QStringList files_beside(const QString& input_path, const QString& language);

// What burns (pure): for 自动 the file beside the input if there is one, else the default
// text subtitle, else the first text subtitle, else the first picture subtitle; for a
// language the input's subtitle of that language (a default one first, text before
// pictures), else its file beside the input; for a number that subtitle; for a file that
// file when present (present: whether it exists). None when nothing fits.
Source resolve(const Choice& choice, const MediaFacts& facts, const QStringList& beside,
               bool present = true);
// resolve with what stands beside the input now.
Source resolve_now(const QString& value, const QString& input_path, const MediaFacts& facts);

// The Chinese reason a chosen subtitle cannot be burned into this input (a number past the
// input's subtitles, a language it has not, a missing file), or "" (also for 关闭 and 自动,
// which burn nothing when nothing fits, and for an input the probe could not read).
QString missing_refusal(const QString& value, const QString& input_path, const MediaFacts& facts);

// What the log and the row say was burned: "第 2 条字幕（chi，subrip）", "字幕文件 clip.srt".
QString described(const Source& source, const MediaFacts& facts);

// A text as a filter option's value: quoted for the option parser, then escaped for the
// graph parser, so that whatever it holds the graph reads it back as this one value.
QString option_value(const QString& text);

// The filters that burn source, as one step of a linear chain (joined with ","). A text
// subtitle from a file is read from its own start, so a range starting at start_seconds
// shifts the picture's times to the input's for the rendering and back; original_width and
// original_height (0: unknown) are the input picture's, which positions in the subtitles
// refer to. A picture subtitle comes from the input's stream through a graph of its own
// (needs_graph): the step then names [0:s:N] and must stand in -filter_complex.
QString filter_step(const Source& source, const QString& input_path, double start_seconds,
                    int original_width, int original_height);
bool needs_graph(const Source& source);

} // namespace burn_subtitles
