// Failure messages: the encoder's error output, read as it arrives, names the cause a user
// can act on in one Chinese sentence before the lines shown until now. Samples of ffmpeg's
// own output for every cause, then real ffmpeg runs for the causes a real run can show here.
#include "core/converter_engine.h"
#include "core/encoder_output.h"
#include "core/failure_text.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using failure_text::Cause;
Q_DECLARE_METATYPE(failure_text::Cause)

namespace {

const QString INPUT = QStringLiteral("/media/in put/clip.mp4");

// The message _execute gives for this error output of a run that exited with status 1.
struct Judged {
    Cause cause;
    QString plain; // what the message was before causes were named
    QString message;
};

Judged judge(const QByteArray& stderr_text, const QString& input) {
    EncoderOutput output;
    // Pieces of 7 bytes: lines arrive cut, as they do from a pipe.
    for (qsizetype at = 0; at < stderr_text.size(); at += 7)
        output.append(stderr_text.mid(at, 7));
    output.finish();
    const QStringList lines = output.error_lines();
    const QString plain = lines.isEmpty() ? QStringLiteral("FFmpeg执行失败，返回码: 1")
                                          : lines.join(QLatin1Char('\n'));
    return {failure_text::cause_of(output.cause_lines(), input), plain,
            failure_text::failure_message(output.cause_lines(), plain, input)};
}

QByteArray progress_lines(int count) {
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += "frame=  " + QByteArray::number(i) + " fps=25 time=00:00:01.00 speed=1x\r";
    return text + "\n";
}

} // namespace

class TestFailureText : public QObject {
    Q_OBJECT

private slots:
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
        QTest::newRow("a missing output folder is not the input")
            << QByteArray("/out/clip_converted.mp4: No such file or directory\n") << Cause::Other
            << "FFmpeg执行失败，返回码: 1";
        QTest::newRow("output folder without permission")
            << QByteArray("/out/clip_converted.mp4: Permission denied\n")
            << Cause::OutputNotWritable << "";
        QTest::newRow("an unreadable input is not the output folder")
            << in + ": Permission denied\n"
            << Cause::Other << "FFmpeg执行失败，返回码: 1";
        QTest::newRow("read-only file system")
            << QByteArray("[mp4 @ 0x1] Could not open '/mnt/ro/a.mp4': Read-only file system\n")
            << Cause::OutputNotWritable << "";
        QTest::newRow("disk full")
            << QByteArray("av_interleaved_write_frame(): No space left on device\n"
                          "Error writing trailer of /out/a.mp4: No space left on device\n")
            << Cause::DiskFull << "";
        QTest::newRow("disk full wins over permissions")
            << QByteArray("/out/a.log: Permission denied\nav_interleaved_write_frame(): No "
                          "space left on device\n")
            << Cause::DiskFull << "";
        QTest::newRow("unknown encoder")
            << QByteArray("Unknown encoder 'libfdk_aac'\n") << Cause::EncoderMissing << "";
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
        QTest::newRow("cause far behind three error lines")
            << QByteArray("Error a\nerror b\nfailed c\nerror d\n") + progress_lines(500) +
                   "Error writing trailer of /out/a.mp4: No space left on device\n"
            << Cause::DiskFull << "";
        QTest::newRow("other failure keeps its message")
            << QByteArray("Error while filtering: Invalid argument\nConversion failed!\n")
            << Cause::Other << "Error while filtering: Invalid argument";
        QTest::newRow("no output at all")
            << QByteArray() << Cause::Other << "FFmpeg执行失败，返回码: 1";
    }

    void stderr_samples() {
        QFETCH(QByteArray, stderr_text);
        QFETCH(Cause, cause);
        QFETCH(QString, other_first_line);
        const Judged judged = judge(stderr_text, INPUT);
        QCOMPARE(int(judged.cause), int(cause));
        if (cause == Cause::Other) {
            // Unchanged: exactly the message shown before causes were named.
            QCOMPARE(judged.message, judged.plain);
            QCOMPARE(judged.message.section(QLatin1Char('\n'), 0, 0), other_first_line);
        } else {
            const QString sentence = failure_text::advice(cause);
            QVERIFY(!sentence.isEmpty());
            QCOMPARE(judged.message, sentence + QLatin1Char('\n') + judged.plain);
        }
        QCOMPARE(failure_text::is_gpu_unavailable(judged.message), cause == Cause::GpuUnavailable);
    }

    // Every cause has its own sentence, in Chinese, saying what to do.
    void sentences_are_distinct() {
        QSet<QString> seen;
        for (const Cause cause :
             {Cause::InputMissing, Cause::InputDamaged, Cause::OutputNotWritable, Cause::DiskFull,
              Cause::EncoderMissing, Cause::GpuUnavailable, Cause::NothingToConvert}) {
            const QString sentence = failure_text::advice(cause);
            QVERIFY(sentence.contains(QStringLiteral("请")));
            QVERIFY(!sentence.contains(QLatin1Char('\n')));
            seen.insert(sentence);
        }
        QCOMPARE(seen.size(), 7);
        QVERIFY(failure_text::advice(Cause::Other).isEmpty());
    }

    // A flood of cause lines keeps memory bounded and the three error lines as they were.
    void cause_lines_are_bounded() {
        EncoderOutput output;
        const QByteArray line = "/out/a.mp4: Permission denied\n";
        output.append("Error one\n");
        for (int i = 0; i < 20000; ++i)
            output.append(line);
        output.finish();
        QCOMPARE(output.cause_lines().size(), EncoderOutput::MAX_CAUSE_LINES);
        QCOMPARE(output.error_lines(), QStringList{"Error one"});
    }

    // Real ffmpeg runs, through the whole conversion where the window's settings can lead
    // there, else through one crafted command.
    void real_runs_data() {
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
        QVERIFY(test_support::make_clip(silent, {.audio = false}));
        const QString out = dir.filePath(run == QLatin1String("no stream") ? "out.mp3" : "out.mkv");

        QString message;
        if (run == QLatin1String("not media") || run == QLatin1String("unwritable")) {
            ConvertTask task = test_support::window_task("mp4");
            task.file_path = silent;
            if (run == QLatin1String("not media")) {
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
        QCOMPARE(message.section(QLatin1Char('\n'), 0, 0), failure_text::advice(cause));
        QVERIFY2(message.count(QLatin1Char('\n')) >= 1, qPrintable(message));
    }

private:
    // A folder ffmpeg cannot write into: a read-only one, or /sys for a root user.
    static QString unwritable_folder(const QTemporaryDir& dir) {
        const QString folder = dir.filePath("read only");
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        for (const QString& candidate : {folder, QStringLiteral("/sys")}) {
            QFile probe(QDir(candidate).filePath("marlinto-write-test"));
            if (!probe.open(QIODevice::WriteOnly))
                return candidate;
            probe.close();
            probe.remove();
        }
        return {};
    }
};

QTEST_GUILESS_MAIN(TestFailureText)
#include "tst_failure_text.moc"
