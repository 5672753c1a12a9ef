/*
 * Works out the video bit rate that brings an output to a chosen size and rewrites encoder
 * commands to use it. output_of and audio_kbps describe the planned output; budget subtracts the
 * audio from the rate the target allows and refuses a target too small for the picture; two_pass
 * puts the resulting rate into a pair of commands. After a run, corrected_kbps derives a new rate
 * from the size reached, and second_is_better chooses between two results. The functions only
 * compute and run nothing. They expect a command whose last argument is the output path.
 */
#include "core/commands/target_size.h"

#include "core/commands/builder_rules.h"
#include "core/common/user_text.h"
#include "core/task/trim_range.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace target_size {

namespace {

const QSet<QString>& two_pass_encoders() {
    static const QSet<QString> names = {"libx264", "libx265", "libvpx-vp9", "libsvtav1",
                                        "libaom-av1"};
    return names;
}

// The value after option in command (searched from the video encoder on), or "".
QString value_of(const QStringList& command, const QString& option) {
    // The last occurrence counts. An option directly before the final argument yields "", because
    // that argument is the output path and not a value.
    const qsizetype at = command.lastIndexOf(option);
    return at >= 0 && at + 1 < command.size() - 1 ? command.at(at + 1) : QString();
}

// Removes every option (with its value) named name.
void remove_option(QStringList& command, const QString& name) {
    // Searches from the front again after each removal, so repeated options all go. The bound
    // keeps the output path from being erased as a value.
    for (qsizetype at = command.indexOf(name); at >= 0 && at + 1 < command.size() - 1;
         at = command.indexOf(name))
        command.erase(command.begin() + at, command.begin() + at + 2);
}

// x265's rate log options: x265-params splits at ':' and reads quotes and backslashes, and a
// folder's name may hold any.
QStringList x265_pass(int pass, const QString& log_prefix) {
    QString path = log_prefix + QStringLiteral(".log");
    // The backslash must be escaped first, or the backslashes added for the other characters would
    // be doubled. C:\a.log becomes C\:\\a.log.
    for (const QChar special : {u'\\', u':', u'\''})
        path.replace(special, QStringLiteral("\\") + special);
    return {QStringLiteral("-x265-params"), QStringLiteral("pass=%1:stats=").arg(pass) + path};
}

// Where options for the video encoder go: after its name.
qsizetype after_encoder(const QStringList& command) {
    return command.lastIndexOf(QStringLiteral("-c:v")) + 2;
}

} // namespace

std::optional<double> parse_megabytes(const QString& text) {
    // The whole text must match: a plain decimal number, then an optional unit in either case. No
    // unit means megabytes. The i is accepted but changes nothing, so "1.5g" and "1.5 GiB" both
    // give 1500.
    static const QRegularExpression shape(
        QStringLiteral("^\\s*([0-9]+(?:\\.[0-9]+)?)\\s*([kmg]?)i?b?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = shape.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    double value = match.captured(1).toDouble();
    const QString unit = match.captured(2).toLower();
    if (unit == QLatin1String("k"))
        value /= 1000.0;
    else if (unit == QLatin1String("g"))
        value *= 1000.0;
    if (!(value > 0.0) || !std::isfinite(value) || value > 1e7)
        return std::nullopt;
    return value;
}

bool within_band(qint64 bytes, double target_mb) {
    // A megabyte is 1000000 bytes here, unlike the 1024-based units of settings_text::size_text.
    const double share = double(bytes) / (target_mb * 1e6);
    return share >= LEAST_SHARE && share <= MOST_SHARE;
}

// Ranks two results in steps. One inside the band beats one outside; with both inside, the nearer
// to the aim wins. With both outside, one below the band beats one above it, since the target is a
// ceiling. If both are above, the smaller wins; if both are below, the larger. A tie keeps the
// first.
bool second_is_better(qint64 first, qint64 second, double target_mb) {
    const bool first_within = within_band(first, target_mb);
    const bool second_within = within_band(second, target_mb);
    if (first_within != second_within)
        return second_within;
    if (first_within) {
        const double aim = target_mb * 1e6 * AIM;
        return std::abs(double(second) - aim) < std::abs(double(first) - aim);
    }
    const double most = target_mb * 1e6 * MOST_SHARE;
    const bool first_over = double(first) > most;
    const bool second_over = double(second) > most;
    if (first_over != second_over)
        return !second_over;
    return first_over ? second < first : second > first;
}

bool has_two_pass(const QString& encoder) {
    return two_pass_encoders().contains(encoder);
}

double floor_bits_per_pixel(const QString& encoder) {
    return encoder == QLatin1String("libx264") ? 0.03 : 0.02;
}

double most_kbps(const QString& encoder, const Output& output) {
    // SVT-AV1 refuses more than 100 Mbit/s; the others take far more than any picture needs.
    const double encoder_most =
        encoder == QLatin1String("libsvtav1") || encoder == QLatin1String("libaom-av1")
            ? 100000.0
            : 800000.0;
    const double pixels_per_second = double(output.width) * output.height * output.frame_rate;
    // An unknown size or frame rate makes the product 0, and a ceiling of 0 would allow no rate,
    // so the encoder's own limit stands alone.
    if (!(pixels_per_second > 0.0))
        return encoder_most;
    return std::min(encoder_most, CEILING_BITS_PER_PIXEL * pixels_per_second / 1000.0);
}

Budget budget(double target_mb, const Output& output, const QString& encoder) {
    Budget result;
    if (!(output.seconds > 0.0)) {
        result.refusal = user_text("TargetSize", "无法读取输入的时长，不能按目标大小计算码率");
        return result;
    }
    // One megabyte is 8000 kilobits, so 100 MB over 400 seconds is 2000 kbit/s before AIM scales
    // it. The next line counts an unknown audio rate of -1 as 0.
    const double total_kbps = target_mb * 8000.0 * AIM / output.seconds;
    const double video_kbps = total_kbps - std::max(0, output.audio_kbps);
    // For 1920x1080 at 30 frames a second, libx264's 0.03 gives about 1866 kbit/s and the other
    // encoders' 0.02 about 1244. An unknown picture size gives 0, and the minimum of 1 then
    // applies.
    const double floor_kbps =
        floor_bits_per_pixel(encoder) * output.width * output.height * output.frame_rate / 1000.0;
    // Below the floor, or nothing left for the picture at all.
    const double least_kbps = std::max(floor_kbps, 1.0);
    if (video_kbps < least_kbps) {
        // The calculation of total_kbps solved for the target. Rounding up to a tenth, 12.31 to
        // 12.4, keeps the suggested size from falling below what is needed.
        const double smallest =
            (least_kbps + std::max(0, output.audio_kbps)) * output.seconds / 8000.0 / AIM;
        result.smallest_mb = std::ceil(smallest * 10.0) / 10.0;
        result.refusal =
            user_text("TargetSize", "目标大小 %1 MB 太小：%2 秒、%3×%4 的画面至少需要 %5 MB"
                                    "（每像素每帧 %6 比特）才能看清。请设为 %5 MB 以上，或降低分辨率。")
                .arg(QString::number(target_mb, 'g', 6))
                .arg(QString::number(output.seconds, 'f', 1))
                .arg(output.width)
                .arg(output.height)
                .arg(QString::number(result.smallest_mb, 'f', 1))
                .arg(floor_bits_per_pixel(encoder));
        return result;
    }
    // A target is a ceiling: a rate past what the picture can use (or the encoder take) is
    // never asked for, and the result is then smaller than the target.
    const double most = std::max(most_kbps(encoder, output), least_kbps);
    result.capped = video_kbps > most;
    // Truncation rounds down, towards the smaller file. Both values are at least 1, so the rate
    // never becomes 0.
    result.video_kbps = int(std::min(video_kbps, most));
    return result;
}

// Gives 0 when the output has no audio and -1 when the rate cannot be told from the command, as
// for copied audio. The two must stay apart for callers, although budget treats them alike.
int audio_kbps(const QStringList& command, const MediaFacts& facts) {
    if (command.contains(QStringLiteral("-an")) || (facts.probed && !facts.has_audio))
        return 0;
    const QString encoder = value_of(command, QStringLiteral("-c:a"));
    const QString rate = value_of(command, QStringLiteral("-b:a"));
    if (!rate.isEmpty() && encoder != QLatin1String("copy")) {
        static const QRegularExpression kilo(QStringLiteral("^([0-9]+)k$"));
        const QRegularExpressionMatch match = kilo.match(rate);
        if (match.hasMatch())
            return match.captured(1).toInt();
    }
    if (encoder.startsWith(QLatin1String("pcm_s16"))) {
        const QString channels = value_of(command, QStringLiteral("-ac"));
        // Without an explicit option, at least two channels and 48000 Hz are assumed, so missing
        // facts do not make the audio look too small. That is 2 * 48000 * 16 / 1000 = 1536 kbit/s.
        const int count = channels.isEmpty() ? std::max(facts.channels, 2) : channels.toInt();
        const QString sample_rate = value_of(command, QStringLiteral("-ar"));
        const int hz = sample_rate.isEmpty() ? std::max(facts.sample_rate, 48000)
                                             : sample_rate.toInt();
        return count * hz * 16 / 1000;
    }
    return -1;
}

Output output_of(const ConvertTask& task, const MediaFacts& facts, double duration_scale) {
    Output output;
    output.seconds = trim::kept_seconds(task.trim, facts.duration) * duration_scale;
    // The stored sides are swapped for a picture shown turned, so that the scale below applies to
    // the picture as seen.
    const bool turned = turned_sideways(facts);
    const int shown_width = turned ? facts.height : facts.width;
    const int shown_height = turned ? facts.width : facts.height;
    output.width = shown_width;
    output.height = shown_height;
    const QString scale = chosen_scale(task, facts);
    const QStringList sides = scale.split(QLatin1Char(':'));
    if (sides.size() == 2 && sides.at(0).toInt() > 0) {
        output.width = sides.at(0).toInt();
        const int height = sides.at(1).toInt();
        // A height left to the filter is derived from the shown proportions: "1280:-2" on 1920x800
        // gives 533. It serves the bit rate estimate and does not have to be even.
        output.height = height > 0 ? height
                        : shown_width > 0 ? int(std::lround(double(output.width) * shown_height /
                                                            shown_width))
                                          : 0;
    }
    bool number = false;
    const double chosen = task.frame_rate.toDouble(&number);
    // A frame rate setting that is no positive number falls back to the input's rate, then to 25.
    output.frame_rate = number && chosen > 0.0 ? chosen
                        : facts.frame_rate > 0.0 ? facts.frame_rate
                                                 : 25.0;
    return output;
}

TwoPass two_pass(const QStringList& command, int video_kbps, const QString& log_prefix) {
    QStringList base = command;
    // The old rate control goes before encoder_at is looked up, because every removal shifts the
    // positions after it.
    remove_option(base, QStringLiteral("-crf"));
    remove_option(base, QStringLiteral("-b:v"));
    const qsizetype encoder_at = base.lastIndexOf(QStringLiteral("-c:v")) + 1;
    const QString encoder = base.value(encoder_at);
    // The value is inserted first and the option then pushes it right, giving -c:v, encoder, -b:v,
    // rate. This is why options_at lies three past the encoder's name.
    base.insert(encoder_at + 1, QStringLiteral("%1k").arg(video_kbps));
    base.insert(encoder_at + 1, QStringLiteral("-b:v"));
    QStringList first_pass, second_pass;
    if (encoder == QLatin1String("libx265")) {
        first_pass = x265_pass(1, log_prefix);
        second_pass = x265_pass(2, log_prefix);
    } else if (encoder != QLatin1String("libsvtav1")) {
        // libsvtav1 gets no pass options, so its two runs differ only in where the output goes.
        first_pass = QStringList{"-pass", "1", "-passlogfile", log_prefix};
        second_pass = QStringList{"-pass", "2", "-passlogfile", log_prefix};
    }
    TwoPass runs;
    runs.first = base;
    runs.second = base;
    const qsizetype options_at = encoder_at + 3;
    // Inserting backwards at a fixed position leaves the options in their order. Both lists must
    // have the same length, as one index serves both.
    for (qsizetype i = first_pass.size() - 1; i >= 0; --i) {
        runs.first.insert(options_at, first_pass.at(i));
        runs.second.insert(options_at, second_pass.at(i));
    }
    // The first run's output is thrown away: only its log (or its size) matters.
    runs.first.removeLast();
    runs.first << "-f" << "null" << "-";
    return runs;
}

bool quality_run_logs(const QString& encoder) {
    return encoder == QLatin1String("libx264") || encoder == QLatin1String("libx265");
}

QStringList quality_run(const QStringList& command, const QString& log_prefix) {
    // Without a -c:v this is 1, so the name read below is the program's own and the command comes
    // back unchanged.
    const qsizetype at = after_encoder(command);
    const QString encoder = command.value(at - 1);
    if (!quality_run_logs(encoder))
        return command;
    // x264 turns its first pass's analysis down unless told: the output kept would then be
    // larger and worse than the quality asks for.
    const QStringList log =
        encoder == QLatin1String("libx265")
            ? x265_pass(1, log_prefix)
            : QStringList{"-pass", "1", "-fastfirstpass", "0", "-passlogfile", log_prefix};
    QStringList run = command;
    for (qsizetype i = log.size() - 1; i >= 0; --i)
        run.insert(at, log.at(i));
    return run;
}

int rest_kbps(qint64 rest_bytes, double seconds) {
    if (rest_bytes <= 0 || !(seconds > 0.0))
        return 0;
    // Rounded up, so the rate covers all the bytes: 1000000 bytes over 60 seconds are 133.3 kbit/s
    // and give 134.
    return int(std::ceil(double(rest_bytes) * 8.0 / 1000.0 / seconds));
}

qint64 video_bytes_reported(const QString& error_text) {
    static const QRegularExpression stats(QStringLiteral("video:\\s*([0-9]+)kB"));
    qint64 bytes = 0;
    // Each match replaces the one before, so the last summary in the log counts. A log without one
    // gives 0.
    for (auto it = stats.globalMatch(error_text); it.hasNext();)
        bytes = it.next().captured(1).toLongLong() * 1024;
    return bytes;
}

qint64 other_bytes_reported(const QString& error_text) {
    static const QRegularExpression stats(QStringLiteral(
        "audio:\\s*([0-9]+)kB\\s+subtitle:\\s*([0-9]+)kB\\s+other streams:\\s*([0-9]+)kB"));
    // Starts at -1 because 0 is a valid sum for an output with nothing but video.
    qint64 bytes = -1;
    for (auto it = stats.globalMatch(error_text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        bytes = (match.captured(1).toLongLong() + match.captured(2).toLongLong() +
                 match.captured(3).toLongLong()) *
                1024;
    }
    return bytes;
}

int corrected_kbps(int video_kbps, double seconds, qint64 first_run_bytes) {
    return scaled_by_miss(video_kbps, video_kbps, seconds, first_run_bytes);
}

int scaled_by_miss(int rate, int asked_kbps, double seconds, qint64 reached_bytes) {
    if (reached_bytes <= 0 || !(seconds > 0.0) || asked_kbps <= 0)
        return rate;
    const double reached_kbps = reached_bytes * 8.0 / 1000.0 / seconds;
    // Assumes the size follows the rate. Asking for 1000 and reaching 1250 gives 0.8, so a rate of
    // 1000 becomes 800. The clamp limits one correction to a quarter or four times the rate,
    // however far off the run was.
    const double ratio = std::clamp(asked_kbps / reached_kbps, 0.25, 4.0);
    return std::max(1, int(rate * ratio));
}

} // namespace target_size
