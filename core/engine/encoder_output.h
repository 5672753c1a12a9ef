#pragma once

#include <QByteArray>
#include <QStringList>
#include <optional>

// Takes the encoder's standard error as it arrives and keeps only what a run needs: the
// newest "time=" stamp, the first three error lines and the first lines that name a failure
// cause a user can act on (see failure_text.h). Memory stays bounded however much
// the encoder writes; the results equal a scan of the whole text.
class EncoderOutput {
public:
    static constexpr int MAX_ERROR_LINES = 3;
    static constexpr int MAX_CAUSE_LINES = 8;
    // A line longer than this keeps only its head as text (its key words are still found).
    static constexpr qsizetype MAX_LINE_BYTES = 64 * 1024;

    void append(const QByteArray& bytes);
    // Ends the last line when the stream ends without a line feed.
    void finish();

    // Seconds of the last time=H:M:S stamp in the newest output, if any. Stamps are ASCII and
    // short: one of 256 bytes or more is taken for noise.
    std::optional<double> newest_time() const;
    // Up to three trimmed lines that mention error, invalid, cannot or failed (and are not
    // the version banner), in order of arrival.
    QStringList error_lines() const { return error_lines_; }
    // Up to eight trimmed lines holding a failure cause's phrase, in order of arrival; many
    // ("...: Permission denied", "Unknown encoder 'x'") hold none of the error words.
    QStringList cause_lines() const { return cause_lines_; }

private:
    void add_to_line(const char* data, qsizetype size);
    void take_line(const char* data, qsizetype size);
    void update_newest_time(bool at_end, qsizetype from);
    // Whether later lines can still change error_lines or cause_lines.
    bool wants_lines() const {
        return error_lines_.size() < MAX_ERROR_LINES || cause_lines_.size() < MAX_CAUSE_LINES;
    }

    QByteArray tail_;          // newest bytes, enough to hold the last progress line
    std::optional<double> newest_time_;
    QByteArray partial_line_;  // bytes since the last line feed, capped
    // A line longer than the cap keeps its head as its text; the rest is only searched for
    // the key words, through a carry that catches words cut between two reads.
    bool line_overflow_ = false;
    bool overflow_keyword_ = false;
    bool overflow_banner_ = false;
    QByteArray overflow_carry_;
    QStringList error_lines_;
    QStringList cause_lines_;
};
