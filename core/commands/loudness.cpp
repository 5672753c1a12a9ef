/*
 * Builds both runs of a loudness correction and the step between them. The text printed by the
 * command from measure_command goes through parse_measure, and apply_filter turns the result into
 * either a plain volume gain or a loudnorm filter with the measured values. output_sample_rate has
 * to be asked first, as apply_filter needs its rate, and with_filter puts the finished filter into
 * the conversion command. Both command helpers rely on the last argument being the output. Nothing
 * is stored between calls, so the caller carries the Measure from one run to the other.
 */
#include "core/commands/loudness.h"

#include "core/commands/range_cut.h"
#include "core/common/media_path.h"
#include "core/common/number_text.h"
#include "core/task/trim_range.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>

namespace loudness {

namespace {

std::optional<double> finite_value(const QJsonObject& object, const char* key) {
    // loudnorm writes its numbers as strings ("-23.45").
    const QJsonValue value = object.value(QLatin1String(key));
    bool ok = false;
    const double number = value.isString() ? value.toString().toDouble(&ok) : value.toDouble();
    if (value.isString() ? !ok : !value.isDouble())
        return std::nullopt;
    if (!std::isfinite(number))
        return std::nullopt;
    return number;
}

QString number(double value) {
    return QString::number(value, 'f', 2);
}

} // namespace

std::optional<Measure> parse_measure(const QString& error_text) {
    // The object is the last thing loudnorm prints; search back from the end for its braces.
    qsizetype end = error_text.lastIndexOf(QLatin1Char('}'));
    while (end >= 0) {
        const qsizetype start = error_text.lastIndexOf(QLatin1Char('{'), end);
        if (start < 0)
            return std::nullopt;
        const QJsonDocument document =
            QJsonDocument::fromJson(error_text.mid(start, end - start + 1).toUtf8());
        if (document.isObject()) {
            const QJsonObject object = document.object();
            const auto i = finite_value(object, "input_i");
            const auto tp = finite_value(object, "input_tp");
            const auto lra = finite_value(object, "input_lra");
            const auto thresh = finite_value(object, "input_thresh");
            const auto offset = finite_value(object, "target_offset");
            if (i && tp && lra && thresh && offset)
                return Measure{*i, *tp, *lra, *thresh, *offset};
            // The last object that parses decides; an earlier one is not tried when a value is
            // missing.
            return std::nullopt;
        }
        // The character at start is an opening brace, so the next closing one lies further left
        // and the loop must end.
        end = error_text.lastIndexOf(QLatin1Char('}'), start);
    }
    return std::nullopt;
}

QString measure_filter(const ConvertTask& task) {
    QString filter;
    if (task.volume != 1.0)
        filter = QStringLiteral("volume=") + real_number_text(task.volume) + QLatin1Char(',');
    // With a target of -16 and the volume at 1.0 this gives
    // "loudnorm=I=-16:TP=-1.5:LRA=11:print_format=json".
    return filter + QStringLiteral("loudnorm=I=%1:TP=%2:LRA=%3:print_format=json")
                        .arg(task.loudness_lufs)
                        .arg(TRUE_PEAK)
                        .arg(RANGE);
}

QStringList measure_command(const ConvertTask& task, const QString& ffmpeg,
                            const QString& input_path, const MediaFacts& facts) {
    // The range's sound only: the part the output keeps is what gets its loudness.
    const QStringList command =
        QStringList{ffmpeg, "-hide_banner", "-nostdin"} + trim::input_options(task.trim) +
        QStringList{"-i", encoder_file_path(input_path), "-vn", "-sn", "-af", measure_filter(task),
                    "-f", "null", "-"};
    return range_cut::while_decoding(task.trim, facts) ? range_cut::cut(command, task.trim)
                                                       : command;
}

// Example for a target of -16 and an input at -23, so 7 dB wanted: a peak of -10 would rise to -3,
// and with a loudness range of 5 the answer is nullopt. A peak of -3 would rise to 4, so the gain
// stops at 1.5 dB and limited() is true.
std::optional<PlainGain> plain_gain(int target_lufs, const Measure& measure) {
    const double wanted = target_lufs - measure.input_i;
    const bool in_ranges = measure.input_i >= -99.0 && measure.input_i <= 0.0 &&
                           measure.input_lra >= 0.0 && measure.input_lra <= 99.0 &&
                           measure.input_tp >= -99.0 && measure.input_tp <= 99.0 &&
                           measure.input_thresh >= -99.0 && measure.input_thresh <= 0.0 &&
                           measure.target_offset >= -99.0 && measure.target_offset <= 99.0;
    // loudnorm's own test for its linear mode.
    if (in_ranges && measure.input_lra <= RANGE && measure.input_tp + wanted <= TRUE_PEAK)
        return std::nullopt;
    // Lowering never raises a peak; raising stops where the peak meets the ceiling.
    const double most = std::max(0.0, TRUE_PEAK - measure.input_tp);
    return PlainGain{wanted <= 0.0 ? wanted : std::min(wanted, most), wanted};
}

QString apply_filter(int target_lufs, const std::optional<Measure>& measure, int sample_rate) {
    if (measure)
        if (const std::optional<PlainGain> gain = plain_gain(target_lufs, *measure))
            return QStringLiteral("volume=%1dB,aformat=sample_rates=%2")
                .arg(number(gain->gain_db))
                .arg(sample_rate);
    QString filter =
        QStringLiteral("loudnorm=I=%1:TP=%2:LRA=%3").arg(target_lufs).arg(TRUE_PEAK).arg(RANGE);
    if (measure)
        filter += QStringLiteral(":measured_I=%1:measured_TP=%2:measured_LRA=%3:"
                                 "measured_thresh=%4:offset=%5:linear=true")
                      .arg(number(measure->input_i), number(measure->input_tp),
                           number(measure->input_lra), number(measure->input_thresh),
                           number(measure->target_offset));
    return filter + QStringLiteral(",aformat=sample_rates=%1").arg(sample_rate);
}

QStringList with_filter(QStringList command, const QString& filter) {
    const qsizetype graph = command.indexOf(QStringLiteral("-filter_complex"));
    if (graph >= 0 && graph + 1 < command.size() &&
        command.at(graph + 1).contains(QLatin1String("[aout]"))) {
        // The label goes back behind the filter, so whatever maps [aout] now receives the filtered
        // sound.
        command[graph + 1].replace(QLatin1String("[aout]"), QLatin1Char(',') + filter +
                                                                QLatin1String("[aout]"));
        return command;
    }
    const qsizetype af = command.indexOf(QStringLiteral("-af"));
    // The bound keeps the output path from being taken for the value of -af.
    if (af >= 0 && af + 1 < command.size() - 1) {
        command[af + 1] += QLatin1Char(',') + filter;
        return command;
    }
    // Both inserts go just before the output, so the second lands between -af and the path.
    command.insert(command.size() - 1, QStringLiteral("-af"));
    command.insert(command.size() - 1, filter);
    return command;
}

int output_sample_rate(const QStringList& command, const MediaFacts& facts) {
    // ffmpeg lets the last of repeated options win, hence the search from the end.
    const qsizetype ar = command.lastIndexOf(QStringLiteral("-ar"));
    if (ar >= 0 && ar + 1 < command.size() - 1) {
        bool ok = false;
        const int rate = command.at(ar + 1).toInt(&ok);
        if (ok && rate > 0)
            return rate;
    }
    return facts.sample_rate > 0 ? facts.sample_rate : 48000;
}

} // namespace loudness
