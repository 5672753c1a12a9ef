#include "core/commands/effort.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <cmath>

namespace effort {

namespace {

// One level of one encoder: its speed options, and the step it takes on the encoder's quality
// scale ("-crf") from the number the quality setting gives. At the same number a slower
// level spends its time on a better picture rather than on a smaller file, and a faster one
// (no lookahead, no adaptive quantisation) on a sharper grain in a larger file; the steps
// bring every level to about the picture 平衡 gives, measured as SSIM against the source on
// grainy, clean and SD clips (bench/effort_ladder), so that each slower level is smaller.
struct Level {
    QStringList options;
    double crf_step = 0.0;
};

struct Ladder {
    std::array<Level, 4> levels; // fastest first, as choices()
    double crf_most;             // the encoder's largest quality number
    bool fractional;             // whether "-crf" takes a fraction
};

const QHash<QString, Ladder>& ladders() {
    static const QHash<QString, Ladder> table = {
        // psy 0 on the slowest: x264's psychovisual options keep grain at the cost of bits,
        // which this level is there to save.
        {QStringLiteral("libx264"),
         {{Level{{"-preset", "ultrafast"}, 1.5},
           Level{{"-preset", "superfast"}, 2.0},
           Level{{"-preset", "veryfast"}, 0.0},
           Level{{"-preset", "slow", "-psy", "0"}, 1.0}},
          51.0,
          true}},
        {QStringLiteral("libx265"),
         {{Level{{"-preset", "ultrafast"}, -3.5},
           Level{{"-preset", "superfast"}, -2.0},
           Level{{"-preset", "veryfast"}, 0.0},
           Level{{"-preset", "medium"}, 1.0}},
          51.0,
          true}},
        // The plain command gives libvpx no speed at all (its slowest), so even the fastest
        // level names one; row-mt spreads the rows of a frame over the cores.
        {QStringLiteral("libvpx-vp9"),
         {{Level{{"-deadline", "good", "-cpu-used", "5", "-row-mt", "1"}, 0.0},
           Level{{"-deadline", "good", "-cpu-used", "4", "-row-mt", "1"}, 0.0},
           Level{{"-deadline", "good", "-cpu-used", "3", "-row-mt", "1"}, 0.0},
           Level{{"-deadline", "good", "-cpu-used", "1", "-row-mt", "1"}, 0.0}},
          63.0,
          false}},
        {QStringLiteral("libsvtav1"),
         {{Level{{"-preset", "10"}, 0.0},
           Level{{"-preset", "8"}, -1.0},
           Level{{"-preset", "6"}, 0.0},
           Level{{"-preset", "4"}, 0.0}},
          63.0,
          false}},
        // The engine gives libaom only pictures too narrow for SVT-AV1.
        {QStringLiteral("libaom-av1"),
         {{Level{{"-cpu-used", "8", "-row-mt", "1"}, 0.0},
           Level{{"-cpu-used", "6", "-row-mt", "1"}, 0.0},
           Level{{"-cpu-used", "5", "-row-mt", "1"}, 0.0},
           Level{{"-cpu-used", "3", "-row-mt", "1"}, 0.0}},
          63.0,
          false}},
    };
    return table;
}

// The encoder's value of a "-c:v" in command, or "".
QString video_encoder(const QStringList& command) {
    const qsizetype at = command.lastIndexOf(QStringLiteral("-c:v"));
    return at >= 0 && at + 1 < command.size() ? command.at(at + 1) : QString();
}

// The quality number moved by step, within the encoder's scale. 0 is lossless for x264 and
// stays so: no step makes a lossless copy lossy.
QString stepped_crf(const QString& text, double step, const Ladder& ladder) {
    bool number = false;
    const double crf = text.toDouble(&number);
    if (!number || crf <= 0.0 || step == 0.0)
        return text;
    const double moved = std::clamp(crf + step, 1.0, ladder.crf_most);
    return ladder.fractional ? QString::number(moved, 'g', 4)
                             : QString::number(std::lround(moved));
}

} // namespace

const QStringList& choices() {
    static const QStringList list = {FASTEST, FAST, BALANCED, SMALLEST};
    return list;
}

bool has_effort(const QString& encoder) {
    return ladders().contains(encoder);
}

QStringList with_effort(QStringList command, const QString& choice) {
    const QString encoder = video_encoder(command);
    const auto found = ladders().constFind(encoder);
    const qsizetype index = choices().indexOf(choice);
    if (found == ladders().constEnd() || index < 0)
        return command;
    const Level& level = found->levels.at(std::size_t(index));
    // Each option already in the command takes its new value; the others follow the encoder.
    qsizetype insert_at = command.lastIndexOf(QStringLiteral("-c:v")) + 2;
    for (qsizetype i = 0; i + 1 < level.options.size(); i += 2) {
        const qsizetype at = command.indexOf(level.options.at(i), insert_at - 2);
        if (at >= 0 && at + 1 < command.size() - 1) {
            command[at + 1] = level.options.at(i + 1);
        } else {
            command.insert(insert_at, level.options.at(i + 1));
            command.insert(insert_at, level.options.at(i));
            insert_at += 2;
        }
    }
    const qsizetype crf_at = command.indexOf(QStringLiteral("-crf"), insert_at - 2);
    if (crf_at >= 0 && crf_at + 1 < command.size() - 1)
        command[crf_at + 1] = stepped_crf(command.at(crf_at + 1), level.crf_step, *found);
    // MXF and VOB keep no reordered frames: the slower x264 presets' B-frames would leave
    // them with timestamps that do not decode (ultrafast has none).
    if (encoder == QLatin1String("libx264") &&
        level.options.value(level.options.indexOf(QStringLiteral("-preset")) + 1) !=
            QLatin1String("ultrafast") &&
        (command.last().endsWith(QLatin1String(".mxf")) ||
         command.last().endsWith(QLatin1String(".vob"))))
    {
        command.insert(insert_at, QStringLiteral("0"));
        command.insert(insert_at, QStringLiteral("-bf"));
    }
    return command;
}

} // namespace effort
