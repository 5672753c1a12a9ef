// Failure messages: the encoder's error output, read as it arrives, names the cause a user
// can act on in one Chinese sentence; ffmpeg's own lines and exit status stay in the log. Samples of ffmpeg's
// own output for every cause, then real ffmpeg runs for the causes a real run can show here.
#include "core/checks/failure_text.h"
#include "core/engine/converter_engine.h"
#include "core/engine/encoder_output.h"
#include "test_support.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using failure_text::Cause;
// Test data columns keep their values in a QVariant, so the enum must be a known metatype before a
// column or a QFETCH can carry it. The macro has to stand at global scope, outside the unnamed
// namespace below.
Q_DECLARE_METATYPE(failure_text::Cause)

namespace {

// The folder holds a space on purpose: a match on the input's path must take the whole path, not
// stop at a blank. Rows that speak of the input build their lines from this value, and
// stderr_samples hands the same one to judge.
const QString INPUT = QStringLiteral("/media/in put/clip.mp4");

// The message _execute gives for this error output of a run that exited with status 1.
struct Judged {
    Cause cause;
    QString plain; // what the message was before causes were named
    // Equal to plain when the cause is Other, otherwise the cause's own sentence.
    QString message;
};

// Sends the sample through EncoderOutput instead of calling the judging functions on the text
// directly, so the cutting into lines and the choice of lines are tested too. An empty sample
// skips the loop and ends with no lines at all.
Judged judge(const QByteArray& stderr_text, const QString& input) {
    EncoderOutput output;
    // Pieces of 7 bytes: lines arrive cut, as they do from a pipe.
    for (qsizetype at = 0; at < stderr_text.size(); at += 7)
        output.append(stderr_text.mid(at, 7));
    // Comes after the last piece and before either list of lines is read.
    output.finish();
    const QStringList lines = output.error_lines();
    // The error lines and the cause lines are separate lists. A run can leave no error line, which
    // gives the unexplained sentence here, and still have a cause line that names its cause.
    const QString plain = lines.isEmpty() ? failure_text::unexplained_failure()
                                          : lines.join(QLatin1Char('\n'));
    // Both calls get the same cause lines and the same input path, so the cause and the message
    // can be checked against each other.
    return {failure_text::cause_of(output.cause_lines(), input), plain,
            failure_text::failure_message(output.cause_lines(), plain, input)};
}

// The updates end in a carriage return, as ffmpeg redraws its status, and one newline closes them
// all. With a count of 500 this is about 22 KB of text before the first newline.
QByteArray progress_lines(int count) {
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += "frame=  " + QByteArray::number(i) + " fps=25 time=00:00:01.00 speed=1x\r";
    return text + "\n";
}

} // namespace

// Qt Test runs the private slots as tests and pairs each one with the slot of the same name plus
// _data, which supplies its rows. The helpers at the end are plain private functions, so they are
// not run as tests.
class TestFailureText : public QObject {
    Q_OBJECT

private slots:
    // The third column is read only for rows whose cause is Other, so the others leave it empty.
    // In the rows, + binds tighter than <<, so pieces joined with + arrive as one value.
    void stderr_samples_data() {
        QTest::addColumn<QByteArray>("stderr_text");
        QTest::addColumn<Cause>("cause");
        QTest::addColumn<QString>("other_first_line"); // for Cause::Other: the unchanged line
        const QByteArray in = INPUT.toUtf8();
        QTest::newRow("not media") << in + ": Invalid data found when processing input\n"
                                   << Cause::InputDamaged << "";
        QTest::newRow("damaged mp4, moov line holds no error word")
            << QByteArray("[mov,mp4,m4a,3gp,3g2,mj2 @ 0x5581] moov atom not found\n")
            << Cause::InputDamaged << "";
        QTest::newRow("input missing") << in + ": No such file or directory\n"
                                       << Cause::InputMissing << "";
        // Same phrase as the row above, but the path is not the input's, so no cause may be named.
        // The line does not count as an error line either, hence the unexplained sentence as the
        // expected text.
        QTest::newRow("a missing output folder is not the input")
            << QByteArray("/out/clip_converted.mp4: No such file or directory\n") << Cause::Other
            << failure_text::unexplained_failure();
        QTest::newRow("output folder without permission")
            << QByteArray("/out/clip_converted.mp4: Permission denied\n")
            << Cause::OutputNotWritable << "";
        QTest::newRow("an unreadable input is not the output folder")
            << in + ": Permission denied\n" << Cause::InputUnreadable << "";
        // The line about the other file comes first and alone would mean OutputNotWritable. The
        // input's own line must win whatever the order.
        QTest::newRow("unreadable input before a permission elsewhere")
            << QByteArray("/out/a.log: Permission denied\n") + in + ": Permission denied\n"
            << Cause::InputUnreadable << "";
        QTest::newRow("truncated matroska: no frame before the end")
            << QByteArray("[matroska,webm @ 0x5601] File ended prematurely\n"
                          "Cannot determine format of input stream 0:0 after EOF\n"
                          "Error marking filters as finished\nConversion failed!\n")
            << Cause::InputIncomplete << "";
        // Names the matroska reader like the truncated row above, yet must come out as damaged:
        // the reader's name alone may not decide the cause.
        QTest::newRow("garbage named .mkv")
            << QByteArray("[matroska,webm @ 0x5572] Format matroska,webm detected only with low "
                          "score of 1, misdetection possible!\n"
                          "[matroska,webm @ 0x5572] EBML header parsing failed\n")
                   + in + ": Invalid data found when processing input\n"
            << Cause::InputDamaged << "";
        QTest::newRow("input cut inside its header")
            << in + ": Input/output error\n" << Cause::InputDamaged << "";
        // Holds the word "error", so unlike the missing output folder it is kept as an error line
        // and shown unchanged.
        QTest::newRow("an output's input/output error is not the input's")
            << QByteArray("/out/a.mp4: Input/output error\n") << Cause::Other
            << "/out/a.mp4: Input/output error";
        // The last line alone means InputDamaged, as the row "input cut inside its header" shows.
        // The earlier matroska line is more exact and takes precedence.
        QTest::newRow("matroska ended early, then the read fails")
            << QByteArray("[matroska,webm @ 0x55f8] File ended prematurely\n") + in +
                   ": Input/output error\n"
            << Cause::InputIncomplete << "";
        // The second line carries the general "Error while opening encoder" wording, which alone
        // gives EncoderRefused in the next row. The picture size must be recognised ahead of it,
        // or the user is pointed at the wrong setting.
        QTest::newRow("picture size invalid, then the encoder refuses")
            << QByteArray("[libx264 @ 0x55c1] [IMGUTILS @ 0x7ffd] Picture size 30000x30000 is "
                          "invalid\nError initializing output stream 0:0 -- Error while opening "
                          "encoder for output stream #0:0 - maybe incorrect parameters such as "
                          "bit_rate, rate, width or height\nConversion failed!\n")
            << Cause::PictureTooLarge << "";
        QTest::newRow("opus at 44.1 kHz: the encoder refuses")
            << QByteArray("[libopus @ 0x55] Invalid sampling rate 44100\n"
                          "Error initializing output stream 0:1 -- Error while opening encoder "
                          "for output stream #0:1 - maybe incorrect parameters such as bit_rate, "
                          "rate, width or height\n")
            << Cause::EncoderRefused << "";
        // Ends with the same general encoder wording as the two rows above, so the rate lines must
        // be judged before it.
        QTest::newRow("x264 cannot meet a target's rate")
            << QByteArray("[libx264 @ 0x55d5a8f2b0c0] Error: 2pass curve failed to converge\n"
                          "[libx264 @ 0x55d5a8f2b0c0] target: 30474.00 kbit/s, expected: "
                          "436.20 kbit/s, avg QP: 0.0000\n"
                          "[libx264 @ 0x55d5a8f2b0c0] try reducing target bitrate\n"
                          "Error submitting video frame to the encoder\n"
                          "Error while opening encoder for output stream #0:0 - maybe incorrect "
                          "parameters such as bit_rate, rate, width or height\n")
            << Cause::RateUnreachable << "";
        QTest::newRow("a map that matches no streams")
            << QByteArray("Stream map '0:v' matches no streams.\n"
                          "To ignore this, add a trailing '?' to the map.\n")
            << Cause::NothingToConvert << "";
        QTest::newRow("no decoder for the input's codec")
            << QByteArray("Decoder (codec none) not found for input stream #0:0\n")
            << Cause::DecoderMissing << "";
        QTest::newRow("out of memory")
            << QByteArray("[h264 @ 0x55] Error allocating frame: Cannot allocate memory\n")
            << Cause::OutOfMemory << "";
        // The name is 300 letters plus ".mkv", 304 bytes, past the 255 bytes that common Linux
        // file systems allow for one name.
        QTest::newRow("output name too long")
            << QByteArray("/out/") + QByteArray(300, 'a') + ".mkv: File name too long\n"
            << Cause::NameTooLong << "";
        QTest::newRow("read-only file system")
            << QByteArray("[mp4 @ 0x1] Could not open '/mnt/ro/a.mp4': Read-only file system\n")
            << Cause::OutputNotWritable << "";
        QTest::newRow("disk full")
            << QByteArray("av_interleaved_write_frame(): No space left on device\n"
                          "Error writing trailer of /out/a.mp4: No space left on device\n")
            << Cause::DiskFull << "";
        // x264's own line when the first pass's log cannot be written (a full disk), as it
        // printed it on a full 512 KiB tmpfs.
        QTest::newRow("x264's first-pass log on a full disk")
            << QByteArray("[libx264 @ 0x562ccd094700] ratecontrol_end: stats file could not be "
                          "written to\nError submitting video frame to the encoder\n"
                          "Conversion failed!\n")
            << Cause::DiskFull << "";
        // The permission line stands first, so taking the first cause line met would give
        // OutputNotWritable. Precedence between causes decides here, not their position.
        QTest::newRow("disk full wins over permissions")
            << QByteArray("/out/a.log: Permission denied\nav_interleaved_write_frame(): No "
                          "space left on device\n")
            << Cause::DiskFull << "";
        QTest::newRow("unknown encoder")
            << QByteArray("Unknown encoder 'libfdk_aac'\n") << Cause::EncoderMissing << "";
        // Another sample with the general encoder wording at its end. The missing device must win
        // over EncoderRefused, because is_gpu_unavailable has to recognise the resulting message.
        QTest::newRow("nvenc: no capable device")
            << QByteArray("[h264_nvenc @ 0x55] OpenEncodeSessionEx failed: unsupported device "
                          "(2): (no details)\n[h264_nvenc @ 0x55] No capable devices found\n"
                          "Error initializing output stream 0:0 -- Error while opening encoder "
                          "for output stream #0:0\nConversion failed!\n")
            << Cause::GpuUnavailable << "";
        QTest::newRow("nvenc: no driver library")
            << QByteArray("[h264_nvenc @ 0x55] Cannot load libcuda.so.1\n") << Cause::GpuUnavailable
            << "";
        QTest::newRow("nvenc: driver too old")
            << QByteArray("[hevc_nvenc @ 0x55] Driver does not support the required nvenc API "
                          "version. Required: 12.0 Found: 11.1\n")
            << Cause::GpuUnavailable << "";
        QTest::newRow("nothing to convert")
            << QByteArray("Output file #0 does not contain any stream\n") << Cause::NothingToConvert
            << "";
        // Four error lines come first, more than the three that are kept, then a long run of
        // progress. The cause stands in the very last line, so it is found only if cause lines are
        // collected apart from the error lines.
        QTest::newRow("cause far behind three error lines")
            << QByteArray("Error a\nerror b\nfailed c\nerror d\n") + progress_lines(500) +
                   "Error writing trailer of /out/a.mp4: No space left on device\n"
            << Cause::DiskFull << "";
        QTest::newRow("other failure keeps its message")
            << QByteArray("Error while filtering: Invalid argument\nConversion failed!\n")
            << Cause::Other << "Error while filtering: Invalid argument";
        QTest::newRow("no output at all")
            << QByteArray() << Cause::Other << failure_text::unexplained_failure();
    }

    void stderr_samples() {
        QFETCH(QByteArray, stderr_text);
        QFETCH(Cause, cause);
        QFETCH(QString, other_first_line);
        const Judged judged = judge(stderr_text, INPUT);
        // Cast to int so that both sides have a type QCOMPARE can print when they differ.
        QCOMPARE(int(judged.cause), int(cause));
        if (cause == Cause::Other) {
            // Unchanged: exactly the message shown before causes were named.
            QCOMPARE(judged.message, judged.plain);
            // The message may run over several lines, joined by newlines in judge, so the row
            // states only the first.
            QCOMPARE(judged.message.section(QLatin1Char('\n'), 0, 0), other_first_line);
        } else {
            // The sentence alone: ffmpeg's English and its exit status are for the log.
            const QString sentence = failure_text::advice(cause);
            // Without this, a cause lacking a sentence could pass: an empty message would equal an
            // empty advice.
            QVERIFY(!sentence.isEmpty());
            QCOMPARE(judged.message, sentence);
        }
        // The Chinese word means "return code". The check covers both branches, so the unchanged
        // messages may not show the exit status either.
        QVERIFY(!judged.message.contains(QStringLiteral("返回码")));
        // The function sees only the message text, not the cause. Comparing in both directions
        // catches a GPU failure it misses as well as another failure it takes for one.
        QCOMPARE(failure_text::is_gpu_unavailable(judged.message), cause == Cause::GpuUnavailable);
    }

    // Every cause has its own sentence, in Chinese, saying what to do.
    void sentences_are_distinct() {
        QSet<QString> seen;
        // Written out by hand, 15 causes without Other. Nothing ties the list to the enum, so a
        // new cause has to be added here to be covered.
        const QList<Cause> causes = {
            Cause::InputMissing,    Cause::InputDamaged,   Cause::OutputNotWritable,
            Cause::DiskFull,        Cause::EncoderMissing, Cause::GpuUnavailable,
            Cause::NothingToConvert, Cause::InputUnreadable, Cause::InputIncomplete,
            Cause::DecoderMissing,  Cause::PictureTooLarge, Cause::EncoderRefused,
            Cause::OutOfMemory,     Cause::NameTooLong,     Cause::RateUnreachable};
        for (const Cause cause : causes) {
            const QString sentence = failure_text::advice(cause);
            // The character means "please" and stands for the request that tells the user what to
            // do.
            QVERIFY(sentence.contains(QStringLiteral("请")));
            QVERIFY(!sentence.contains(QLatin1Char('\n')));
            seen.insert(sentence);
        }
        // A set drops duplicates: if two causes shared a sentence, it would hold 14 entries
        // against 15 causes.
        QCOMPARE(seen.size(), causes.size());
        QVERIFY(!seen.contains(failure_text::unexplained_failure()));
        // Other has no sentence of its own; its message is the plain text, as stderr_samples
        // checks.
        QVERIFY(failure_text::advice(Cause::Other).isEmpty());
    }

    // Only a line holding a cause's phrase is kept as a cause line: ffmpeg's ordinary lines,
    // and an empty one, never are (an empty phrase would make every line one).
    void cause_line_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("cause");
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("progress")
            << QByteArray("frame=   25 fps=25 q=28.0 size=     256kB time=00:00:01.00 "
                          "bitrate=2097.2kbits/s speed=1x")
            << false;
        QTest::newRow("input") << QByteArray("Input #0, mov,mp4,m4a,3gp,3g2,mj2, from 'clip.mp4':")
                               << false;
        QTest::newRow("stream")
            << QByteArray("  Stream #0:0(und): Video: h264 (High), yuv420p, 320x240, 25 fps")
            << false;
        QTest::newRow("disk full")
            << QByteArray("av_interleaved_write_frame(): No space left on device") << true;
        QTest::newRow("no gpu") << QByteArray("[h264_nvenc @ 0x5581] Cannot load libcuda.so.1")
                                << true;
        // is_cause_line is not told the input's path, so it has to keep this line without knowing
        // whose file it names. cause_of sorts that out later: the same phrase after an output's
        // path gives Other in stderr_samples.
        QTest::newRow("input first") << QByteArray("/in/clip.mp4: Input/output error") << true;
    }

    void cause_line() {
        QFETCH(QByteArray, line);
        QFETCH(bool, cause);
        QCOMPARE(failure_text::is_cause_line(line), cause);
    }

    // A flood of cause lines keeps memory bounded and the three error lines as they were.
    void cause_lines_are_bounded() {
        EncoderOutput output;
        // Holds a cause's phrase but is not an error line, so the flood may fill one list without
        // touching the other.
        const QByteArray line = "/out/a.mp4: Permission denied\n";
        output.append("Error one\n");
        for (int i = 0; i < 20000; ++i)
            output.append(line);
        output.finish();
        // Identical lines are not merged: 20000 copies fill the list exactly to its limit.
        QCOMPARE(output.cause_lines().size(), EncoderOutput::MAX_CAUSE_LINES);
        QCOMPARE(output.error_lines(), QStringList{"Error one"});
    }

    // Real ffmpeg runs, through the whole conversion where the window's settings can lead
    // there, else through one crafted command.
    void real_runs_data() {
        // The strings in this column choose the branches in real_runs, so a new or renamed run has
        // to be changed in both places.
        QTest::addColumn<QString>("run");
        QTest::addColumn<Cause>("cause");
        QTest::newRow("text file named .mp4") << "not media" << Cause::InputDamaged;
        QTest::newRow("output folder not writable") << "unwritable" << Cause::OutputNotWritable;
        QTest::newRow("unknown encoder") << "unknown encoder" << Cause::EncoderMissing;
        QTest::newRow("no stream for an audio file") << "no stream" << Cause::NothingToConvert;
        QTest::newRow("input gone") << "input gone" << Cause::InputMissing;
    }

    void real_runs() {
        QFETCH(QString, run);
        QFETCH(Cause, cause);
        if (test_support::ffmpeg().isEmpty() || test_support::ffprobe().isEmpty())
            QSKIP("ffmpeg and ffprobe are needed on PATH");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        ConverterEngine engine(test_support::ffmpeg(), test_support::ffprobe());
        const QString silent = dir.filePath("silent clip.mp4");
        // Made without sound, so that the "no stream" run, which drops the picture with -vn, has
        // nothing left to write.
        QVERIFY(test_support::make_clip(silent, {.audio = false}));
        const QString out = dir.filePath(run == QLatin1String("no stream") ? "out.mp3" : "out.mkv");

        QString message;
        // These two go through convert_single, as a conversion from the window does. The remaining
        // runs hand a command straight to _execute.
        if (run == QLatin1String("not media") || run == QLatin1String("unwritable")) {
            ConvertTask task = test_support::window_task("mp4");
            task.file_path = silent;
            if (run == QLatin1String("not media")) {
                // The name ends in .mp4 but the content is text, so the failure comes from what is
                // in the file, not from its extension.
                task.file_path = dir.filePath("notes.mp4");
                QFile text(task.file_path);
                QVERIFY(text.open(QIODevice::WriteOnly));
                text.write("just some words, no video\n");
            } else {
                task.output_dir = unwritable_folder(dir);
                if (task.output_dir.isEmpty())
                    QSKIP("no folder here refuses writing (run as root without /sys)");
            }
            const ConvertResult result = engine.convert_single(1, task);
            QVERIFY(!result.success);
            message = result.message;
        } else {
            // The input stands at index 3, which the "input gone" branch below overwrites. Options
            // added after it apply to the output, so the output path must be appended last.
            QStringList command{test_support::ffmpeg(), "-y", "-i", silent};
            if (run == QLatin1String("unknown encoder"))
                command << "-c:v"
                        << "no_such_encoder_here";
            else if (run == QLatin1String("no stream"))
                command << "-vn";
            else
                command[3] = dir.filePath("gone.mp4");
            command << out;
            const auto outcome = engine._execute(command, out, 1, 1.0, 1.0);
            QVERIFY(!outcome.first);
            message = outcome.second;
        }
        // Compared with the whole sentence, so any ffmpeg text added to it would fail the run.
        QCOMPARE(message, failure_text::advice(cause));
    }

    // Broken inputs made by ffmpeg (or by hand), through the whole conversion: each ends with
    // one Chinese sentence, never ffmpeg's English or its exit status.
    void broken_inputs_data() {
        // The kind is a small instruction. "cut N" keeps the first N bytes of a real clip, a
        // trailing "aac" chooses its codecs, "garbage.ext" is the name of the file to fill, and
        // the rest name special cases.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("format");
        QTest::addColumn<Cause>("cause"); // Other: the sentence names the file instead
        QTest::newRow("matroska cut after its tracks")
            << "cut 1300 aac" << "mp4" << Cause::InputIncomplete;
        QTest::newRow("matroska cut inside its header")
            << "cut 400" << "mp4" << Cause::InputIncomplete;
        // The same kind of clip cut at 400 bytes counts as incomplete; at 200 bytes too little is
        // left and it counts as damaged.
        QTest::newRow("matroska cut to its first bytes") << "cut 200" << "mp4" << Cause::InputDamaged;
        QTest::newRow("garbage bytes named .mkv") << "garbage.mkv" << "mp4" << Cause::InputDamaged;
        QTest::newRow("garbage bytes named .mp4") << "garbage.mp4" << "mkv" << Cause::InputDamaged;
        QTest::newRow("WAV of a codec nobody decodes")
            << "odd codec" << "mp3" << Cause::DecoderMissing;
        QTest::newRow("no read permission") << "chmod 000" << "mkv" << Cause::Other;
    }

    void broken_inputs() {
        QFETCH(QString, kind);
        QFETCH(QString, format);
        QFETCH(Cause, cause);
        if (test_support::ffmpeg().isEmpty() || test_support::ffprobe().isEmpty())
            QSKIP("ffmpeg and ffprobe are needed on PATH");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QString input;
        QByteArray bytes;
        // The permission case shares this branch because it needs a sound clip: its bytes stay
        // whole and only the access is taken away later.
        if (kind.startsWith(QLatin1String("cut")) || kind == QLatin1String("chmod 000")) {
            const QString clip = dir.filePath("clip.mkv");
            test_support::ClipOptions options;
            if (kind.endsWith(QLatin1String(" aac"))) // its stream needs frames to be known
                options = {2.0, true, "64x48", 10, {"-c:v", "libx264", "-c:a", "aac"}};
            QVERIFY(test_support::make_clip(clip, options));
            QFile file(clip);
            QVERIFY(file.open(QIODevice::ReadOnly));
            bytes = file.readAll();
            // The second word is the number of bytes to keep: "cut 1300 aac" gives 1300.
            if (kind.startsWith(QLatin1String("cut")))
                bytes.truncate(kind.section(QLatin1Char(' '), 1, 1).toInt());
            input = dir.filePath("input.mkv");
        } else if (kind.startsWith(QLatin1String("garbage"))) {
            // A fixed seed gives the same 20000 bytes in every run, so the row cannot pass or fail
            // by chance. The arithmetic wraps at 32 bits, and the top byte is taken because the
            // low bits of such a generator repeat quickly. The first byte is 0xD3.
            quint32 seed = 12345;
            for (int i = 0; i < 20000; ++i) {
                seed = seed * 1103515245u + 12345u;
                bytes += char(seed >> 24);
            }
            input = dir.filePath(kind.section(QLatin1Char(' '), 0, 0));
        } else {
            // A WAV whose format tag no decoder knows.
            QByteArray fmt;
            QDataStream out(&fmt, QIODevice::WriteOnly);
            // QDataStream writes big-endian by default and WAV is little-endian, so this must come
            // before the first field.
            out.setByteOrder(QDataStream::LittleEndian);
            // After the format tag come one channel, 8000 samples a second, 16000 bytes a second
            // (8000 x 2), 2 bytes per sample frame and 16 bits per sample: 16 bytes in all. Apart
            // from the tag, the values agree with each other, so the codec is what stops the
            // conversion.
            out << quint16(0x4321) << quint16(1) << quint32(8000) << quint32(16000) << quint16(2)
                << quint16(16);
            // One second of sound at 16000 bytes a second.
            const QByteArray data(16000, '\0');
            // "WAVE" is the file's form and "fmt " the first chunk's name, written together. The
            // body is 8 + 4 + 16 + 4 + 4 + 16000 = 16036 bytes, the size that goes after "RIFF",
            // which counts neither "RIFF" nor itself.
            QByteArray body = "WAVEfmt " + le32(fmt.size()) + fmt + "data" + le32(data.size()) + data;
            bytes = "RIFF" + le32(body.size()) + body;
            input = dir.filePath("odd codec.wav");
        }
        {
            // The braces close the file, and so flush it, before its permissions change or a tool
            // reads it.
            QFile file(input);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(bytes), bytes.size());
        }
        if (kind == QLatin1String("chmod 000")) {
            QVERIFY(QFile::setPermissions(input, {}));
            // Tries the open for real, since root can read a file whose permission bits are all
            // cleared.
            QFile readable(input);
            if (readable.open(QIODevice::ReadOnly))
                QSKIP("permissions do not stop this user (root): nothing to show");
        }
        ConverterEngine engine(test_support::ffmpeg(), test_support::ffprobe());
        ConvertTask task = test_support::window_task(format);
        task.file_path = input;
        const ConvertResult result = engine.convert_single(1, task);
        QVERIFY(!result.success);
        // In this test Other does not mean an unexplained failure: the row expects the sentence
        // about missing read permission, which holds the path and so cannot be compared with a
        // fixed text.
        if (cause == Cause::Other)
            QVERIFY2(result.message.contains(QStringLiteral("没有读取输入文件的权限")) &&
                         result.message.contains(input),
                     qPrintable(result.message));
        else
            QCOMPARE(result.message, failure_text::advice(cause));
        QVERIFY(!result.message.contains(QLatin1Char('\n')));
        QVERIFY(!result.message.contains(QStringLiteral("返回码")));
        // The task sets no output folder, so results would land beside the input. Hidden files are
        // listed too, because the partial file's name starts with a dot.
        QCOMPARE(QDir(dir.path()).entryList({"*_converted*"}, QDir::Files | QDir::Hidden),
                 QStringList());
    }

private:
    // Lowest byte first, whatever the machine's own byte order: 16036 is 0x3EA4 and becomes A4 3E
    // 00 00.
    static QByteArray le32(qsizetype value) {
        QByteArray bytes(4, '\0');
        for (int i = 0; i < 4; ++i)
            bytes[i] = char((quint32(value) >> (8 * i)) & 0xff);
        return bytes;
    }
    // A folder ffmpeg cannot write into: a read-only one, or /sys for a root user.
    static QString unwritable_folder(const QTemporaryDir& dir) {
        const QString folder = dir.filePath("read only");
        QDir().mkpath(folder);
        // The owner may list and enter the folder but not create files in it.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        for (const QString& candidate : {folder, QStringLiteral("/sys")}) {
            // Creating a file is the real test, because permission bits do not stop root. The
            // first candidate that refuses is returned; one that accepts has its trial file
            // removed again.
            QFile probe(QDir(candidate).filePath("marlinto-write-test"));
            if (!probe.open(QIODevice::WriteOnly))
                return candidate;
            probe.close();
            probe.remove();
        }
        // An empty path tells real_runs to skip the row.
        return {};
    }
};

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestFailureText)
#include "tst_failure_text.moc"
