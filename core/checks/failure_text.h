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
    NothingToConvert,  // "Output file #0 does not contain any stream", "matches no streams"
    InputUnreadable,   // "<input>: Permission denied"
    InputIncomplete,   // "Cannot determine format of input stream 0:0 after EOF"
    DecoderMissing,    // "Decoder (codec none) not found for input stream #0:0"
    PictureTooLarge,   // "Picture size 30000x30000 is invalid"
    EncoderRefused,    // "Error while opening encoder" (a rate or size the encoder rejects)
    OutOfMemory,       // "Cannot allocate memory", std::bad_alloc
    NameTooLong,       // "File name too long"
    RateUnreachable,   // "2pass curve failed to converge": x264 cannot meet a target's rate
    ResultUnreadable,  // no phrase: the probe of a finished result found no picture, sound or length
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

// A failed run's message: the cause's sentence alone (ffmpeg's own lines belong in the log);
// plain_message when no cause is recognised.
QString failure_message(const QStringList& cause_lines, const QString& plain_message,
                        const QString& input_path);

// What a failed run says when ffmpeg gave no line to go by; its exit status is for the log.
QString unexplained_failure();

// Why nothing could be written into output_path's folder when the folder itself is the cause
// (gone, or not writable), as the sentence to show; "" otherwise.
QString output_folder_problem(const QString& output_path);

// True for a message failure_message made for an unavailable GPU encoder.
bool is_gpu_unavailable(const QString& message);

} // namespace failure_text
