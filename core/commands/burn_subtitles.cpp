/*
 * Turns the task's subtitle value into the one subtitle that burns for an input, and that subtitle
 * into ffmpeg filter text. parse sorts the value into a Choice, resolve matches it against the
 * probed streams and the files beside the input, and filter_step writes the resulting Source as
 * filters. resolve works only from its arguments; resolve_now and missing_refusal do the disk
 * checks and parse the value again on each call. A Source counts streams from 0 among the subtitle
 * streams, while the user's numbers count from 1.
 */
#include "core/commands/burn_subtitles.h"

#include "core/common/media_path.h"
#include "core/common/number_text.h"

#include <QDir>
#include <QFileInfo>

namespace burn_subtitles {

namespace {

bool is_language(const QString& text) {
    return !text.isEmpty() && language_tag(text) == text;
}

// The track number a value names: 1 to the largest stream count, else 0.
int track_number(const QString& text) {
    // Four digits at most, so toInt below cannot overflow.
    if (text.isEmpty() || text.size() > 4)
        return 0;
    // isDigit also accepts the digits of other scripts; the comparison with '9' leaves 0 to 9
    // only. A sign fails too, so "-1" gives 0.
    for (const QChar c : text)
        if (!c.isDigit() || c.unicode() > '9')
            return 0;
    const int number = text.toInt();
    return number >= 1 && number <= LARGEST_STREAM_COUNT ? number : 0;
}

// ISO 639-2 names some languages twice (bibliographic and terminology codes); a file may be
// tagged with either.
bool same_language(const QString& a, const QString& b) {
    // A choice of "chi" finds a track tagged "zho" and the reverse. The comparison is
    // case-sensitive.
    static const char* const pairs[][2] = {
        {"chi", "zho"}, {"ger", "deu"}, {"fre", "fra"}, {"dut", "nld"}, {"cze", "ces"},
        {"gre", "ell"}, {"per", "fas"}, {"rum", "ron"}, {"slo", "slk"}, {"alb", "sqi"},
        {"arm", "hye"}, {"baq", "eus"}, {"bur", "mya"}, {"geo", "kat"}, {"ice", "isl"},
        {"mac", "mkd"}, {"mao", "mri"}, {"may", "msa"}, {"tib", "bod"}, {"wel", "cym"}};
    if (a == b)
        return true;
    for (const auto& pair : pairs)
        if ((a == QLatin1String(pair[0]) && b == QLatin1String(pair[1])) ||
            (a == QLatin1String(pair[1]) && b == QLatin1String(pair[0])))
            return true;
    return false;
}

// The index of the first stream that passes every condition, or -1. An empty language matches any
// stream; text picks one sort, so false finds picture subtitles only.
int first_stream(const MediaFacts& facts, const QString& language, bool text, bool default_only) {
    for (int i = 0; i < facts.subtitle_streams.size(); ++i) {
        const SubtitleStream& stream = facts.subtitle_streams.at(i);
        if (stream.is_text == text && (!default_only || stream.is_default) &&
            (language.isEmpty() || same_language(stream.language, language)))
            return i;
    }
    return -1;
}

Source stream_source(const MediaFacts& facts, int index) {
    // Covers both -1 from a failed search and a track number past the last stream: the Source
    // stays None.
    if (index < 0 || index >= facts.subtitle_streams.size())
        return {};
    Source source;
    source.kind = facts.subtitle_streams.at(index).is_text ? Source::Kind::TextTrack
                                                           : Source::Kind::PictureTrack;
    source.stream = index;
    return source;
}

Source file_source(const QString& file) {
    Source source;
    source.kind = Source::Kind::File;
    source.file = file;
    return source;
}

// The order a language's or 自动's subtitle of the input is looked for in.
Source preferred_stream(const MediaFacts& facts, const QString& language) {
    // Default text, any text, default picture, any picture. With a default picture stream 0 and a
    // plain text stream 1, the first pass finds nothing and the second returns 1: text wins over
    // the default mark.
    for (const auto& [text, default_only] :
         {std::pair{true, true}, {true, false}, {false, true}, {false, false}})
        if (const int index = first_stream(facts, language, text, default_only); index >= 0)
            return stream_source(facts, index);
    return {};
}

} // namespace

Choice parse(const QString& value) {
    Choice choice;
    const QString text = value.trimmed();
    // Tested before the language, because "off" is itself three letters.
    if (text.isEmpty() || text == QString::fromUtf8(OFF) ||
        text.compare(QLatin1String("off"), Qt::CaseInsensitive) == 0)
        return choice;
    if (text == QString::fromUtf8(AUTO) ||
        text.compare(QLatin1String("auto"), Qt::CaseInsensitive) == 0) {
        choice.kind = Choice::Kind::Auto;
    } else if (const int number = track_number(text); number > 0) {
        choice.kind = Choice::Kind::Track;
        choice.track = number;
    } else if (is_language(text.toLower()) && !text.contains(QLatin1Char('.'))) {
        choice.kind = Choice::Kind::Language;
        choice.language = text.toLower();
    } else if (text.contains(QLatin1Char('/')) || text.contains(QLatin1Char('.'))) {
        choice.kind = Choice::Kind::File;
        // The untrimmed value, so spaces at either end stay part of the path.
        choice.file = value;
    } else {
        // Neither a known word, number or language, nor a path with a slash or dot:
        // missing_refusal reports it and resolve gives None.
        choice.kind = Choice::Kind::Unusable;
    }
    return choice;
}

// Gives two names in either case, .srt before .ass; missing_refusal reads both by index. The
// language goes in as typed, so "chi" does not look for a "zho" file.
QStringList names_beside(const QString& input_path, const QString& language) {
    const QFileInfo input(input_path);
    // completeBaseName drops the last suffix only: "clip.part1.mkv" looks for "clip.part1.srt".
    const QString stem = input.dir().filePath(input.completeBaseName());
    QStringList names;
    if (!language.isEmpty())
        names << stem + QLatin1Char('.') + language + QStringLiteral(".srt")
              << stem + QLatin1Char('.') + language + QStringLiteral(".ass");
    else
        names << stem + QStringLiteral(".srt") << stem + QStringLiteral(".ass");
    return names;
}

QStringList files_beside(const QString& input_path, const QString& language) {
    QStringList present;
    for (const QString& name : names_beside(input_path, language))
        if (QFileInfo(name).isFile())
            present << name;
    return present;
}

Source resolve(const Choice& choice, const MediaFacts& facts, const QStringList& beside,
               bool present) {
    switch (choice.kind) {
    case Choice::Kind::Auto:
        // A file beside the input goes before its own streams here; for a language it is the other
        // way round.
        if (!beside.isEmpty())
            return file_source(beside.first());
        return preferred_stream(facts, {});
    case Choice::Kind::Language:
        if (const Source source = preferred_stream(facts, choice.language);
            source.kind != Source::Kind::None)
            return source;
        if (!beside.isEmpty())
            return file_source(beside.first());
        return {};
    case Choice::Kind::Track:
        // Track 3 of an input with two subtitles becomes index 2, which stream_source answers with
        // None.
        return stream_source(facts, choice.track - 1);
    case Choice::Kind::File:
        return present ? file_source(choice.file) : Source{};
    case Choice::Kind::Off:
    case Choice::Kind::Unusable:
        return {};
    }
    return {};
}

Source resolve_now(const QString& value, const QString& input_path, const MediaFacts& facts) {
    const Choice choice = parse(value);
    QStringList beside;
    // Only these two kinds use the files beside the input. For Auto the language is empty, which
    // selects the untagged names.
    if (choice.kind == Choice::Kind::Auto || choice.kind == Choice::Kind::Language)
        beside = files_beside(input_path, choice.language);
    const bool present = choice.kind != Choice::Kind::File || QFileInfo(choice.file).isFile();
    return resolve(choice, facts, beside, present);
}

QString missing_refusal(const QString& value, const QString& input_path, const MediaFacts& facts) {
    const Choice choice = parse(value);
    if (choice.kind == Choice::Kind::Off || choice.kind == Choice::Kind::Auto)
        return {};
    if (choice.kind == Choice::Kind::Unusable)
        return user_text("BurnSubtitles",
                         "无法识别要烧录的字幕“%1”：请选择字幕序号、三个字母的语言代码或字幕文件")
            .arg(value);
    // Needs no stream facts, so a missing file is refused even when the input was not probed.
    if (choice.kind == Choice::Kind::File) {
        if (QFileInfo(choice.file).isFile())
            return {};
        return user_text("BurnSubtitles", "找不到要烧录的字幕文件 %1，请检查文件是否存在")
            .arg(QDir::toNativeSeparators(choice.file));
    }
    // Without a probe the stream list says nothing about the input, so no refusal is given.
    if (!facts.probed || resolve_now(value, input_path, facts).kind != Source::Kind::None)
        return {};
    const int count = int(facts.subtitle_streams.size());
    if (choice.kind == Choice::Kind::Track)
        return user_text("BurnSubtitles",
                         "此文件没有第 %1 条字幕（只有 %2 条），请改选要烧录的字幕")
            .arg(choice.track)
            .arg(count);
    const QStringList names = names_beside(input_path, choice.language);
    return user_text("BurnSubtitles",
                     "此文件没有语言为 %1 的字幕，旁边也没有 %2 或 %3，请改选要烧录的字幕")
        .arg(choice.language, QFileInfo(names.at(0)).fileName(), QFileInfo(names.at(1)).fileName());
}

QString described(const Source& source, const MediaFacts& facts) {
    switch (source.kind) {
    case Source::Kind::None:
        return {};
    case Source::Kind::File:
        return user_text("BurnSubtitles", "字幕文件 %1").arg(QFileInfo(source.file).fileName());
    case Source::Kind::TextTrack:
    case Source::Kind::PictureTrack:
        break;
    }
    // The source must have been resolved against these same facts, or the index may lie outside
    // the list.
    const SubtitleStream& stream = facts.subtitle_streams.at(source.stream);
    QStringList parts;
    if (!stream.language.isEmpty())
        parts << stream.language;
    if (!stream.title.isEmpty())
        parts << stream.title;
    parts << stream.codec;
    return user_text("BurnSubtitles", "第 %1 条字幕（%2）")
        .arg(source.stream + 1)
        .arg(parts.join(QStringLiteral("，")));
}

QString option_value(const QString& text) {
    // The option parser: inside single quotes everything is itself but the quote, which
    // closes the quote, is written escaped and the quote reopened.
    QString quoted(QLatin1Char('\''));
    // "it's" becomes 'it'\''s' here. The quotes also keep the colon of "C:/a.srt" from ending the
    // option.
    for (const QChar c : text) {
        if (c == QLatin1Char('\''))
            quoted += QStringLiteral("'\\''");
        else
            quoted += c;
    }
    quoted += QLatin1Char('\'');
    // The graph parser ends a filter at [ ] , ; and reads quotes and backslashes itself:
    // each of them escaped reaches the option parser as it was.
    QString escaped;
    // One pass over the quoted text, so the added backslashes are not escaped again: 'it'\''s'
    // becomes \'it\'\\\'\'s\'.
    for (const QChar c : quoted) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('\'') || c == QLatin1Char('[') ||
            c == QLatin1Char(']') || c == QLatin1Char(',') || c == QLatin1Char(';'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return escaped;
}

bool needs_graph(const Source& source) {
    return source.kind == Source::Kind::PictureTrack;
}

QString filter_step(const Source& source, const QString& input_path, double start_seconds,
                    int original_width, int original_height) {
    if (source.kind == Source::Kind::None)
        return {};
    // null gives the incoming picture the label bsv, and the overlay's output stays unlabelled, so
    // the step still joins its neighbours with ",". scale2ref returns the resized subtitle as bss
    // and the picture as bsm.
    if (source.kind == Source::Kind::PictureTrack)
        // The picture subtitle's canvas scaled to the picture, laid over it; the picture
        // goes on where the subtitle stream ends. Its times follow the input's range.
        return QStringLiteral("null[bsv];[0:s:%1][bsv]scale2ref=w=main_w:h=main_h[bss][bsm];"
                              "[bsm][bss]overlay=eof_action=pass")
            .arg(source.stream);
    // For a text track the subtitles filter opens the input file again by itself, so it knows
    // nothing of the range the command reads.
    const QString file =
        encoder_file_path(source.kind == Source::Kind::File ? source.file : input_path);
    QString step = QStringLiteral("subtitles=filename=") + option_value(file);
    // si counts among the subtitle streams only, as source.stream does.
    if (source.kind == Source::Kind::TextTrack)
        step += QStringLiteral(":si=%1").arg(source.stream);
    if (original_width > 0 && original_height > 0)
        step += QStringLiteral(":original_size=%1x%2").arg(original_width).arg(original_height);
    // With a start of 12.5 s and a time base of 1/1000, a first frame at PTS 0 becomes 12500, gets
    // the line due at 12.5 s, and returns to 0. Both shifts use the same text, so they cancel out.
    if (start_seconds > 0.0) {
        const QString offset = real_number_text(start_seconds);
        step = QStringLiteral("setpts=PTS+%1/TB,").arg(offset) + step +
               QStringLiteral(",setpts=PTS-%1/TB").arg(offset);
    }
    return step;
}

} // namespace burn_subtitles
