#include "core/encoder_output.h"
#include "core/tool_runner.h"

#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <cstring>

namespace {

const QByteArray TIME_KEY = QByteArrayLiteral("time=");
// Bytes looked at from a "time=" on; a stamp is a few dozen bytes long.
constexpr qsizetype STAMP_WINDOW = 256;
// Bytes kept from the newest output, enough to hold a stamp cut between two reads.
constexpr qsizetype TAIL_KEEP = 2 * STAMP_WINDOW;

const std::array<QByteArray, 4> KEY_WORDS = {QByteArrayLiteral("error"),
                                             QByteArrayLiteral("invalid"),
                                             QByteArrayLiteral("cannot"),
                                             QByteArrayLiteral("failed")};
const QByteArray BANNER = QByteArrayLiteral("ffmpeg version");
// Enough bytes carried between pieces of an overlong line to catch a word cut in two.
const qsizetype CARRY = BANNER.size() - 1;

// One pattern per thread: matching is cheap, and no two threads share the object.
const QRegularExpression& stamp_pattern() {
    static thread_local const QRegularExpression pattern(
        QStringLiteral("\\Atime=(\\d+):(\\d+):(\\d+\\.?\\d*)"));
    return pattern;
}

QByteArray ascii_lower(const char* data, qsizetype size) {
    QByteArray lower(data, size);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return lower;
}

bool is_ascii(const QByteArray& bytes) {
    return std::all_of(bytes.cbegin(), bytes.cend(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

struct LineWords {
    bool keyword = false;
    bool banner = false;
};

template <typename Text> LineWords find_words(const Text& lower_text) {
    LineWords found;
    for (const QByteArray& word : KEY_WORDS)
        found.keyword = found.keyword || lower_text.contains(QLatin1String(word));
    found.banner = lower_text.contains(QLatin1String(BANNER));
    return found;
}

LineWords find_words_in_bytes(const QByteArray& lower_bytes) {
    LineWords found;
    for (const QByteArray& word : KEY_WORDS)
        found.keyword = found.keyword || lower_bytes.contains(word);
    found.banner = lower_bytes.contains(BANNER);
    return found;
}

} // namespace

void EncoderOutput::append(const QByteArray& bytes) {
    if (bytes.isEmpty())
        return;

    const qsizetype old_size = tail_.size();
    tail_.append(bytes);
    // Stamps before old_size - STAMP_WINDOW were already judged with their whole window.
    update_newest_time(false, std::max<qsizetype>(0, old_size - STAMP_WINDOW));
    if (tail_.size() > TAIL_KEEP)
        tail_.remove(0, tail_.size() - TAIL_KEEP);

    // Once three error lines are known, nothing later can change the result.
    const char* data = bytes.constData();
    const char* const end = data + bytes.size();
    while (data < end && error_lines_.size() < MAX_ERROR_LINES) {
        const auto* line_feed = static_cast<const char*>(std::memchr(data, '\n', end - data));
        if (!line_feed) {
            add_to_line(data, end - data);
            break;
        }
        add_to_line(data, line_feed - data);
        take_line();
        data = line_feed + 1;
    }
}

void EncoderOutput::finish() {
    if (!partial_line_.isEmpty() || line_overflow_)
        take_line();
    // At the end of the stream a stamp that reaches the last byte is complete.
    update_newest_time(true, std::max<qsizetype>(0, tail_.size() - STAMP_WINDOW));
}

std::optional<double> EncoderOutput::newest_time() const { return newest_time_; }

void EncoderOutput::add_to_line(const char* data, qsizetype size) {
    if (error_lines_.size() >= MAX_ERROR_LINES)
        return;
    if (!line_overflow_) {
        const qsizetype room = MAX_LINE_BYTES - partial_line_.size();
        if (size <= room) {
            partial_line_.append(data, size);
            return;
        }
        partial_line_.append(data, room);
        data += room;
        size -= room;
        line_overflow_ = true;
        overflow_carry_ = ascii_lower(partial_line_.constData() + partial_line_.size() - CARRY,
                                      CARRY);
    }
    // The overflowing part is searched byte-wise (ASCII case folding), piece by piece.
    const QByteArray window = overflow_carry_ + ascii_lower(data, size);
    const LineWords found = find_words_in_bytes(window);
    overflow_keyword_ = overflow_keyword_ || found.keyword;
    overflow_banner_ = overflow_banner_ || found.banner;
    overflow_carry_ = window.right(CARRY);
}

void EncoderOutput::take_line() {
    LineWords found;
    if (is_ascii(partial_line_)) {
        found = find_words_in_bytes(ascii_lower(partial_line_.constData(), partial_line_.size()));
    } else {
        // Decoding drops undecodable bytes and case folding is Unicode's, as a scan of the
        // decoded whole text would do.
        found = find_words(decode_tool_text(partial_line_).toLower());
    }
    found.keyword = found.keyword || overflow_keyword_;
    found.banner = found.banner || overflow_banner_;
    if (found.keyword && !found.banner) {
        const QString text = decode_tool_text(partial_line_).trimmed();
        if (!text.isEmpty())
            error_lines_ << text;
    }
    partial_line_.clear();
    line_overflow_ = overflow_keyword_ = overflow_banner_ = false;
    overflow_carry_.clear();
}

void EncoderOutput::update_newest_time(bool at_end, qsizetype from) {
    for (qsizetype pos = tail_.lastIndexOf(TIME_KEY); pos >= from;
         pos = pos > 0 ? tail_.lastIndexOf(TIME_KEY, pos - 1) : -1) {
        // Cheap rejection of "time=N/A" and the like before any decoding. Bytes from 0x80 on
        // may be another script's digit or an undecodable byte that decoding drops.
        const qsizetype first = pos + TIME_KEY.size();
        if (first < tail_.size()) {
            const auto next = static_cast<unsigned char>(tail_.at(first));
            if (next < 0x80 && (next < '0' || next > '9'))
                continue;
        }
        const qsizetype window_end = std::min<qsizetype>(tail_.size(), pos + STAMP_WINDOW);
        const QString text = decode_tool_text(tail_.mid(pos, window_end - pos));
        const QRegularExpressionMatch match = stamp_pattern().match(text);
        if (!match.hasMatch())
            continue;
        // A stamp that runs to the end of what has arrived may still be growing
        // ("time=00:00:1" before "0.00"): wait for the byte after it.
        const bool complete = match.capturedEnd() < text.size() ||
                              (at_end && window_end == tail_.size());
        if (!complete)
            continue;
        bool hours_ok = false, minutes_ok = false, seconds_ok = false;
        const double hours = match.captured(1).toDouble(&hours_ok);
        const double minutes = match.captured(2).toDouble(&minutes_ok);
        const double seconds = match.captured(3).toDouble(&seconds_ok);
        if (hours_ok && minutes_ok && seconds_ok) {
            newest_time_ = hours * 3600 + minutes * 60 + seconds;
            return;
        }
    }
}
