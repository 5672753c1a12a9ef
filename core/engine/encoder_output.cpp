#include "core/checks/failure_text.h"
#include "core/common/tool_runner.h"
#include "core/engine/encoder_output.h"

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

struct Stamp {
    qsizetype end = 0; // bytes from the "time=" to just after the stamp
    std::optional<double> seconds;
};

qsizetype skip_digits(const char* data, qsizetype at, qsizetype size) {
    while (at < size && data[at] >= '0' && data[at] <= '9')
        ++at;
    return at;
}

// Reads "time=H:M:S[.f]" from the start of data, on the bytes as they are: the encoder
// writes its stamps in ASCII, and a byte that is not part of one ends it.
std::optional<Stamp> read_stamp(const char* data, qsizetype size) {
    if (size < TIME_KEY.size() || std::memcmp(data, TIME_KEY.constData(), TIME_KEY.size()) != 0)
        return std::nullopt;
    qsizetype at = TIME_KEY.size();
    qsizetype field_start[3] = {};
    qsizetype field_end[3] = {};
    for (int field = 0; field < 3; ++field) {
        if (field > 0) {
            if (at >= size || data[at] != ':')
                return std::nullopt;
            ++at;
        }
        field_start[field] = at;
        at = skip_digits(data, at, size);
        if (at == field_start[field])
            return std::nullopt;
        if (field == 2 && at < size && data[at] == '.')
            at = skip_digits(data, at + 1, size);
        field_end[field] = at;
    }
    Stamp stamp;
    stamp.end = at;
    double value[3] = {};
    for (int field = 0; field < 3; ++field) {
        bool ok = false;
        value[field] = QByteArray::fromRawData(data + field_start[field],
                                               int(field_end[field] - field_start[field]))
                           .toDouble(&ok);
        if (!ok)
            return stamp;
    }
    stamp.seconds = value[0] * 3600 + value[1] * 60 + value[2];
    return stamp;
}

struct LineWords {
    bool keyword = false; // error, invalid, cannot or failed
    bool banner = false;  // ffmpeg version
    bool ascii = true;    // no byte from 0x80 on
};

char fold(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool starts_with_folded(const char* data, qsizetype size, const QByteArray& lower_word) {
    if (size < lower_word.size())
        return false;
    for (qsizetype i = 0; i < lower_word.size(); ++i)
        if (fold(data[i]) != lower_word.at(i))
            return false;
    return true;
}

// One pass with ASCII case folding and no copy: most lines are searched and dropped.
LineWords scan_bytes(const char* data, qsizetype size) {
    LineWords found;
    for (qsizetype i = 0; i < size; ++i) {
        if (static_cast<unsigned char>(data[i]) >= 0x80) {
            found.ascii = false;
            continue;
        }
        const char* at = data + i;
        const qsizetype left = size - i;
        switch (fold(*at)) {
        case 'e':
            found.keyword = found.keyword || starts_with_folded(at, left, KEY_WORDS[0]);
            break;
        case 'i':
            found.keyword = found.keyword || starts_with_folded(at, left, KEY_WORDS[1]);
            break;
        case 'c':
            found.keyword = found.keyword || starts_with_folded(at, left, KEY_WORDS[2]);
            break;
        case 'f':
            found.keyword = found.keyword || starts_with_folded(at, left, KEY_WORDS[3]);
            found.banner = found.banner || starts_with_folded(at, left, BANNER);
            break;
        default:
            break;
        }
    }
    return found;
}

// Decoding drops undecodable bytes and case folding is Unicode's, as a scan of the decoded
// whole text does; only needed when the line is not plain ASCII.
LineWords scan_decoded(const QByteArray& bytes) {
    const QString lower = decode_tool_text(bytes).toLower();
    LineWords found;
    for (const QByteArray& word : KEY_WORDS)
        found.keyword = found.keyword || lower.contains(QLatin1String(word));
    found.banner = lower.contains(QLatin1String(BANNER));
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

    // Once both lists are full, nothing later can change the result.
    const char* data = bytes.constData();
    const char* const end = data + bytes.size();
    while (data < end && wants_lines()) {
        const auto* line_feed = static_cast<const char*>(std::memchr(data, '\n', end - data));
        if (!line_feed) {
            add_to_line(data, end - data);
            break;
        }
        const qsizetype size = line_feed - data;
        if (partial_line_.isEmpty() && size <= MAX_LINE_BYTES) {
            take_line(data, size); // the whole line is in this read: no copy
        } else {
            add_to_line(data, size);
            take_line(partial_line_.constData(), partial_line_.size());
        }
        data = line_feed + 1;
    }
}

void EncoderOutput::finish() {
    if (!partial_line_.isEmpty() || line_overflow_)
        take_line(partial_line_.constData(), partial_line_.size());
    // At the end of the stream a stamp that reaches the last byte is complete.
    update_newest_time(true, std::max<qsizetype>(0, tail_.size() - STAMP_WINDOW));
}

std::optional<double> EncoderOutput::newest_time() const { return newest_time_; }

void EncoderOutput::add_to_line(const char* data, qsizetype size) {
    if (!wants_lines())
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
        overflow_carry_ = partial_line_.right(CARRY);
    }
    // The overflowing part is searched with ASCII case folding, piece by piece.
    const QByteArray window = overflow_carry_ + QByteArray(data, int(size));
    const LineWords found = scan_bytes(window.constData(), window.size());
    overflow_keyword_ = overflow_keyword_ || found.keyword;
    overflow_banner_ = overflow_banner_ || found.banner;
    overflow_carry_ = window.right(CARRY);
}

void EncoderOutput::take_line(const char* data, qsizetype size) {
    LineWords found = scan_bytes(data, size);
    const QByteArray line = QByteArray::fromRawData(data, int(size));
    if (!found.ascii)
        found = scan_decoded(line);
    found.keyword = found.keyword || overflow_keyword_;
    found.banner = found.banner || overflow_banner_;
    if (found.keyword && !found.banner && error_lines_.size() < MAX_ERROR_LINES) {
        const QString text = decode_tool_text(line).trimmed();
        if (!text.isEmpty())
            error_lines_ << text;
    }
    if (cause_lines_.size() < MAX_CAUSE_LINES && failure_text::is_cause_line(line))
        cause_lines_ << decode_tool_text(line).trimmed();
    partial_line_.clear();
    line_overflow_ = overflow_keyword_ = overflow_banner_ = false;
    overflow_carry_.clear();
}

void EncoderOutput::update_newest_time(bool at_end, qsizetype from) {
    for (qsizetype pos = tail_.lastIndexOf(TIME_KEY); pos >= from;
         pos = pos > 0 ? tail_.lastIndexOf(TIME_KEY, pos - 1) : -1) {
        const qsizetype window = std::min<qsizetype>(tail_.size() - pos, STAMP_WINDOW);
        const std::optional<Stamp> stamp = read_stamp(tail_.constData() + pos, window);
        // A stamp as long as the window is no stamp; one that runs to the end of what has
        // arrived may still be growing ("time=00:00:1" before "0.00"): wait for the next byte.
        if (!stamp || stamp->end == STAMP_WINDOW || (stamp->end == window && !at_end))
            continue;
        if (stamp->seconds) {
            newest_time_ = stamp->seconds;
            return;
        }
    }
}
