// The encoder's error stream arrives in reads of any size. Whatever the bytes and however
// they are cut, EncoderOutput must give what a plain scan of the whole text gives.
#include "core/common/tool_runner.h"
#include "core/engine/encoder_output.h"

#include <QRegularExpression>
#include <cstdio>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>
#include <optional>

namespace {

// The whole text scanned line by line: a line counts when its decoded, lower-cased text holds
// one of the key words and is not the version banner; the first three count.
QStringList scan_error_lines(const QByteArray& text) {
    QStringList lines;
    QList<QByteArray> pieces = text.split('\n');
    if (!pieces.isEmpty() && pieces.last().isEmpty())
        pieces.removeLast();
    for (const QByteArray& piece : pieces) {
        const QString decoded = decode_tool_text(piece);
        const QString lower = decoded.toLower();
        const bool keyword =
            lower.contains(QLatin1String("error")) || lower.contains(QLatin1String("invalid")) ||
            lower.contains(QLatin1String("cannot")) || lower.contains(QLatin1String("failed"));
        if (!keyword || lower.contains(QLatin1String("ffmpeg version")))
            continue;
        const QString trimmed = decoded.trimmed();
        if (!trimmed.isEmpty())
            lines << trimmed;
        if (lines.size() == EncoderOutput::MAX_ERROR_LINES)
            break;
    }
    return lines;
}

// The last "time=H:M:S" in the whole text, read on the raw bytes, that is shorter than 256
// bytes and whose three numbers read as numbers.
std::optional<double> scan_newest_time(const QByteArray& text) {
    static const QRegularExpression stamp(
        QStringLiteral("\\Atime=([0-9]+):([0-9]+):([0-9]+\\.?[0-9]*)"));
    constexpr qsizetype longest = 255;
    for (qsizetype pos = text.lastIndexOf("time="); pos >= 0;
         pos = pos > 0 ? text.lastIndexOf("time=", pos - 1) : -1) {
        // Latin-1 keeps one character a byte, so the match's end is a byte count.
        const QRegularExpressionMatch match =
            stamp.match(QString::fromLatin1(text.mid(pos, longest + 1)));
        if (!match.hasMatch() || match.capturedEnd() > longest)
            continue;
        bool ok[3] = {};
        const double h = match.captured(1).toDouble(&ok[0]);
        const double m = match.captured(2).toDouble(&ok[1]);
        const double s = match.captured(3).toDouble(&ok[2]);
        if (ok[0] && ok[1] && ok[2])
            return h * 3600 + m * 60 + s;
    }
    return std::nullopt;
}

[[noreturn]] void fail(const char* what, const QByteArray& text) {
    std::fprintf(stderr, "EncoderOutput differs from a whole-text scan: %s\ntext: %s\n", what,
                 text.toPercentEncoding().constData());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    // The first bytes choose where the text is cut; the rest is the text.
    const size_t cuts = input.ConsumeIntegralInRange<size_t>(0, 16);
    std::vector<size_t> lengths;
    for (size_t i = 0; i < cuts; ++i)
        lengths.push_back(input.ConsumeIntegralInRange<size_t>(0, 300));
    const std::string rest = input.ConsumeRemainingBytesAsString();
    const QByteArray text(rest.data(), qsizetype(rest.size()));

    EncoderOutput pieces;
    qsizetype at = 0;
    for (size_t length : lengths) {
        pieces.append(text.mid(at, qsizetype(length)));
        at = std::min<qsizetype>(text.size(), at + qsizetype(length));
    }
    pieces.append(text.mid(at));
    pieces.finish();

    // Lines longer than the cap keep only their head by design; the scan cannot say that.
    bool short_lines = true;
    for (const QByteArray& line : text.split('\n'))
        short_lines = short_lines && line.size() <= EncoderOutput::MAX_LINE_BYTES;
    if (short_lines && pieces.error_lines() != scan_error_lines(text))
        fail("error lines", text);
    const std::optional<double> expected = scan_newest_time(text);
    const std::optional<double> got = pieces.newest_time();
    // Two NaN-free doubles from the same digits compare equal.
    if (expected.has_value() != got.has_value() || (expected && *expected != *got))
        fail("newest time", text);
    return 0;
}
