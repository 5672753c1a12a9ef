#include "core/commands/effort.h"

#include <QHash>

namespace effort {

namespace {

// The speed options each choice gives an encoder, in the order FAST, BALANCED, SMALLEST.
// Picked with bench/peers (grainy, clean and SD clips against a peer's defaults).
struct Speeds {
    QStringList fast, balanced, smallest;
};

const QHash<QString, Speeds>& speed_table() {
    static const QHash<QString, Speeds> table = {
        {QStringLiteral("libx264"), {{"-preset", "superfast"}, {"-preset", "veryfast"}, {"-preset", "slow"}}},
        {QStringLiteral("libx265"), {{"-preset", "superfast"}, {"-preset", "veryfast"}, {"-preset", "medium"}}},
        // The default command gives libvpx no speed at all (its slowest); row-mt spreads the
        // rows of a frame over the cores.
        {QStringLiteral("libvpx-vp9"),
         {{"-deadline", "good", "-cpu-used", "5", "-row-mt", "1"},
          {"-deadline", "good", "-cpu-used", "3", "-row-mt", "1"},
          {"-deadline", "good", "-cpu-used", "1", "-row-mt", "1"}}},
        {QStringLiteral("libsvtav1"), {{"-preset", "8"}, {"-preset", "6"}, {"-preset", "4"}}},
    };
    return table;
}

// The encoder's value of a "-c:v" in command, or "".
QString video_encoder(const QStringList& command) {
    const qsizetype at = command.lastIndexOf(QStringLiteral("-c:v"));
    return at >= 0 && at + 1 < command.size() ? command.at(at + 1) : QString();
}

} // namespace

const QStringList& choices() {
    static const QStringList list = {FASTEST, FAST, BALANCED, SMALLEST};
    return list;
}

bool has_effort(const QString& encoder) {
    return speed_table().contains(encoder);
}

QStringList with_effort(QStringList command, const QString& choice) {
    const QString encoder = video_encoder(command);
    const auto found = speed_table().constFind(encoder);
    if (found == speed_table().constEnd())
        return command;
    const QStringList* options = choice == FAST       ? &found->fast
                                 : choice == BALANCED ? &found->balanced
                                 : choice == SMALLEST ? &found->smallest
                                                      : nullptr;
    if (!options)
        return command;
    // Each option already in the command takes its new value; the others follow the encoder.
    qsizetype insert_at = command.lastIndexOf(QStringLiteral("-c:v")) + 2;
    for (qsizetype i = 0; i + 1 < options->size(); i += 2) {
        const qsizetype at = command.indexOf(options->at(i), insert_at - 2);
        if (at >= 0 && at + 1 < command.size() - 1) {
            command[at + 1] = options->at(i + 1);
        } else {
            command.insert(insert_at, options->at(i + 1));
            command.insert(insert_at, options->at(i));
            insert_at += 2;
        }
    }
    // MXF and VOB keep no reordered frames: the slower x264 presets' B-frames would leave
    // them with timestamps that do not decode (ultrafast, the fastest choice, has none).
    if (encoder == QLatin1String("libx264") &&
        (command.last().endsWith(QLatin1String(".mxf")) ||
         command.last().endsWith(QLatin1String(".vob"))))
    {
        command.insert(insert_at, QStringLiteral("0"));
        command.insert(insert_at, QStringLiteral("-bf"));
    }
    return command;
}

} // namespace effort
