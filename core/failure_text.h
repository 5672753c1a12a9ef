#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Turns an encoder's error output into one Chinese sentence a user can act on. Pure.
namespace failure_text {

// What a cancelled task ends with, whichever step it was in.
QString cancelled();

enum class Cause {
    Other,             // nothing a user can act on is recognised
    InputMissing,      // "<input>: No such file or directory"
    InputDamaged,      // "Invalid data found when processing input", "moov atom not found"
    OutputNotWritable, // "Permission denied", "Read-only file system"
    DiskFull,          // "No space left on device"
    EncoderMissing,    // "Unknown encoder"
    GpuUnavailable,    // NVENC device or driver errors
    NothingToConvert,  // "Output file #0 does not contain any stream"
};

// True when the line holds a phrase of one of the causes; the encoder run keeps such lines
// even when they hold none of the usual error words.
bool is_cause_line(const QByteArray& line);

// The cause the lines show. When several show, the one to fix first wins (a GPU or encoder
// problem before the files, a full disk before permissions). "No such file or directory"
// counts only on a line that names input_path, since ffmpeg also reports missing output
// folders that way.
Cause cause_of(const QStringList& lines, const QString& input_path);

// The sentence for a cause, "" for Other.
QString advice(Cause cause);

// A failed run's message: the cause's sentence, a line feed, then plain_message (the lines
// shown before); plain_message alone when no cause is recognised.
QString failure_message(const QStringList& cause_lines, const QString& plain_message,
                        const QString& input_path);

// Why nothing could be written into output_path's folder when the folder itself is the cause
// (gone, or not writable), as the sentence to show; "" otherwise.
QString output_folder_problem(const QString& output_path);

// True for a message failure_message made for an unavailable GPU encoder.
bool is_gpu_unavailable(const QString& message);

} // namespace failure_text
