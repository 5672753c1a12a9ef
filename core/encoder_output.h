#pragma once

#include <QByteArray>
#include <QStringList>
#include <optional>

// Takes the encoder's standard error as it arrives and keeps only what a run needs: the
// newest "time=" stamp and the first three error lines. Memory stays bounded however much
// the encoder writes; the results equal a scan of the whole text.
class EncoderOutput {
public:
    static constexpr int MAX_ERROR_LINES = 3;

    void append(const QByteArray& bytes);
    // Ends the last line when the stream ends without a line feed.
    void finish();

    // Seconds of the last time=H:M:S stamp in the newest output, if any.
    std::optional<double> newest_time() const;
    // Up to three trimmed lines that mention error, invalid, cannot or failed (and are not
    // the version banner), in order of arrival.
    QStringList error_lines() const { return error_lines_; }

private:
    void take_line(const QByteArray& line);

    QByteArray tail_;          // newest bytes, enough to hold the last progress line
    QByteArray partial_line_;  // bytes since the last line feed
    QStringList error_lines_;
};
