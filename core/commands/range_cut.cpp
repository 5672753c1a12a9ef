/*
 * Cuts a time range out of an ffmpeg command while it decodes, for inputs without a usable
 * duration, instead of seeking before the input. cut removes the input seek options, then uses
 * either output options or trim filters placed ahead of the existing ones. It chooses from the
 * command's own text before adding a trim, because the setpts in that trim would itself read as a
 * timing change.
 */
#include "core/commands/range_cut.h"

#include <QRegularExpression>
#include <cmath>

namespace range_cut {

namespace {

const QStringList FILTER_OPTIONS = {"-vf", "-af", "-filter:v", "-filter:a", "-filter_complex",
                                    "-lavfi"};

// Fixed notation with three decimals, then shortened: 12.5 goes from 12.500 to 12.5, and 10 from
// 10.000 to 10. The decimal point stops the loop, so zeros of the whole part survive.
QString seconds_text(double seconds) {
    QString text = QString::number(seconds, 'f', 3);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

// "trim=start=S:end=E,setpts=PTS-STARTPTS" (a for audio): the range, its time starting at 0.
QString trim_filter(const TrimRange& range, bool audio) {
    QStringList bounds;
    if (range.start > 0.0)
        bounds << QStringLiteral("start=") + seconds_text(range.start);
    if (range.end)
        bounds << QStringLiteral("end=") + seconds_text(*range.end);
    const QString a = audio ? QStringLiteral("a") : QString();
    return QStringLiteral("%1trim=%2,%1setpts=PTS-STARTPTS").arg(a, bounds.join(QLatin1Char(':')));
}

// options inserted before the command's last argument, its output.
void insert_before_output(QStringList& command, const QStringList& options) {
    // Each insert lands just before the output, so the options keep their order. The command must
    // not be empty.
    for (const QString& option : options)
        command.insert(command.size() - 1, option);
}

// Streams no filter reaches: copied ones and subtitles.
bool passes_unfiltered(const QStringList& command) {
    for (qsizetype i = 0; i + 1 < command.size(); ++i) {
        const QString& option = command.at(i);
        const QString& value = command.at(i + 1);
        if ((option == QLatin1String("-c") || option.startsWith(QLatin1String("-c:"))) &&
            value == QLatin1String("copy"))
            return true;
        if (option == QLatin1String("-map") && value.startsWith(QLatin1String("0:s")))
            return true;
    }
    return false;
}

// Filters after which an output time is no longer the input's.
bool changes_timing(const QStringList& command) {
    // A name counts only at the start of the text or after a comma, semicolon or closing bracket,
    // so [0:v]setpts matches but a longer name ending in setpts does not.
    static const QRegularExpression timing(
        QStringLiteral("(^|[,;\\]])\\s*(setpts|asetpts|atempo|reverse|areverse)\\b"));
    for (qsizetype i = 0; i + 1 < command.size(); ++i)
        if (FILTER_OPTIONS.contains(command.at(i)) && timing.match(command.at(i + 1)).hasMatch())
            return true;
    return false;
}

bool has_filters(const QStringList& command) {
    for (const QString& option : FILTER_OPTIONS)
        if (command.contains(option))
            return true;
    return false;
}

} // namespace

// A NaN, infinite, zero or negative duration counts as unknown.
bool while_decoding(const TrimRange& range, const MediaFacts& facts) {
    return !range.whole() && !(std::isfinite(facts.duration) && facts.duration > 0.0);
}

QStringList cut(QStringList command, const TrimRange& range) {
    if (range.whole() || command.size() < 2)
        return command;
    // The seek options before the input go.
    for (qsizetype i = 1; i + 1 < command.size() && command.at(i) != QLatin1String("-i");) {
        // Erasing an option with its value moves the next one to i, so the index advances only
        // when nothing was removed. The scan ends at the first -i, leaving later options alone.
        if (command.at(i) == QLatin1String("-ss") || command.at(i) == QLatin1String("-t"))
            command.erase(command.begin() + i, command.begin() + i + 2);
        else
            ++i;
    }
    // Output options count time after the filters, so with filters present they are used only
    // while output time still matches input time. With atempo in the chain the trim filters are
    // taken, even if some stream passes unfiltered.
    if (!has_filters(command) || (passes_unfiltered(command) && !changes_timing(command))) {
        // Output options cut every stream alike, copied ones and subtitles too, from the
        // start of the file.
        QStringList options;
        if (range.start > 0.0)
            options << QStringLiteral("-ss") << seconds_text(range.start);
        // -t is a length, not an end point: a range from 5 to 12.5 gives -ss 5 -t 7.5.
        if (range.end)
            options << QStringLiteral("-t") << seconds_text(*range.end - range.start);
        insert_before_output(command, options);
        return command;
    }
    const QString video = trim_filter(range, false);
    const QString audio = trim_filter(range, true);
    static const QRegularExpression input_label(QStringLiteral("\\[0:([va])(:[0-9]+)?\\]"));
    bool video_filtered = false;
    bool audio_filtered = false;
    bool graph = false;
    for (qsizetype i = 1; i + 1 < command.size(); ++i) {
        const QString& option = command.at(i);
        QString& value = command[i + 1];
        if (option == QLatin1String("-filter_complex") || option == QLatin1String("-lavfi")) {
            graph = true;
            QString cut_graph;
            qsizetype from = 0;
            for (auto it = input_label.globalMatch(value); it.hasNext();) {
                const QRegularExpressionMatch label = it.next();
                // The trim goes right behind the label: with a start of 5, [0:v]hflip becomes
                // [0:v]trim=start=5,setpts=PTS-STARTPTS,hflip. Text between labels is kept, and
                // the tail follows after the loop.
                cut_graph += value.mid(from, label.capturedEnd() - from) +
                             (label.captured(1) == QLatin1String("v") ? video : audio) +
                             QLatin1Char(',');
                from = label.capturedEnd();
            }
            value = cut_graph + value.mid(from);
        } else if (option == QLatin1String("-vf") || option == QLatin1String("-filter:v")) {
            value = video + QLatin1Char(',') + value;
            video_filtered = true;
        } else if (option == QLatin1String("-af") || option == QLatin1String("-filter:a")) {
            value = audio + QLatin1Char(',') + value;
            audio_filtered = true;
        }
    }
    // ffmpeg rejects a simple filter on a stream that comes out of a complex graph, so no -vf or
    // -af is added.
    if (graph)
        return command;
    // A stream without a filter of its own gets the trim alone.
    if (!video_filtered && !command.contains(QStringLiteral("-vn")))
        insert_before_output(command, {QStringLiteral("-vf"), video});
    if (!audio_filtered && !command.contains(QStringLiteral("-an")))
        insert_before_output(command, {QStringLiteral("-af"), audio});
    return command;
}

} // namespace range_cut
