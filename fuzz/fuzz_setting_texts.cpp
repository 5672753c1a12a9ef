// The window's editable boxes send any text to the engine. Every translation must either
// give a value an encoder accepts or say the text is not usable; nothing else may happen.
#include "core/checks/task_check.h"
#include "core/commands/command_builder.h"
#include "core/engine/converter_engine.h"
#include "core/task/choice_texts.h"

#include <QRegularExpression>
#include <QSet>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>

namespace {

[[noreturn]] void fail(const char* what, const QString& text, const QString& result) {
    std::fprintf(stderr, "%s: text \"%s\" gave \"%s\"\n", what,
                 text.toUtf8().toPercentEncoding().constData(), result.toUtf8().constData());
    std::abort();
}

void check_text(const QString& text) {
    const QString factor = ConverterEngine::_get_speed_factor(text);
    if (!factor.isEmpty()) {
        bool ok = false;
        const double value = factor.toDouble(&ok);
        if (!ok || !std::isfinite(value) || !(value > 0.0))
            fail("speed factor is not a positive number", text, factor);
    }
    // A speed the check lets through must be one the builder can translate: otherwise the
    // task would start and then fail, or silently keep the original speed.
    if (speed_refusal(text).isEmpty() && !text.isEmpty() && text != choice::KEEP_SPEED &&
        factor.isEmpty())
        fail("speed accepted by the check but not translated", text, factor);

    try {
        static const QRegularExpression scale(QStringLiteral("\\A(-?\\d+):-2\\z"));
        const QString result = ConverterEngine::_get_resolution_scale(text);
        if (!result.isEmpty()) {
            const QRegularExpressionMatch match = scale.match(result);
            bool ok = false;
            const qint64 width = match.hasMatch() ? match.captured(1).toLongLong(&ok) : 1;
            if (!ok || width % 2 != 0)
                fail("resolution scale is not an even width", text, result);
        }
    } catch (const SettingError&) {
        // An unreadable width is refused with a message: the expected outcome.
    }

    static const QSet<QString> bitrates = {"64k", "96k", "128k", "192k", "256k", "320k"};
    const QString bitrate = ConverterEngine::_get_audio_bitrate(text);
    if (!bitrates.contains(bitrate))
        fail("audio bitrate outside the offered list", text, bitrate);

    const int crf = ConverterEngine::_get_quality_crf(text);
    if (crf != 18 && crf != 20 && crf != 23 && crf != 28)
        fail("quality factor outside the offered list", text, QString::number(crf));

    // The checks run on every task before an encoder starts: they must never throw.
    ConvertTask task;
    task.speed_change = text;
    task.resolution = text;
    task.audio_bitrate = text;
    task.video_codec = text;
    task.audio_codec = text;
    task.output_format = text;
    (void)speed_refusal(text);
    (void)task_refusal(task);
    (void)setting_effects(route_of(text, text), task);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const qint64 bytes = input.ConsumeIntegral<qint64>();
    const QString shown = ConverterEngine::_format_size(bytes);
    static const QRegularExpression size_text(QStringLiteral("\\A-?[0-9.]+ (B|KB|MB|GB)\\z"));
    if (!size_text.match(shown).hasMatch())
        fail("size text", QString::number(bytes), shown);

    const std::string rest = input.ConsumeRemainingBytesAsString();
    // As UTF-8 (what a user types) and as raw UTF-16 (any QString at all, lone surrogates too).
    check_text(QString::fromUtf8(rest.data(), qsizetype(rest.size())));
    check_text(QString(reinterpret_cast<const QChar*>(rest.data()), qsizetype(rest.size() / 2)));
    return 0;
}
