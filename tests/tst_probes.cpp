// The short tool probes: availability, duration, first audio codec, acceleration methods and
// the GPU name. Real ffprobe on tiny clips for what media gives; fake tool scripts for what a
// real tool will not do on demand (hang, crash, fail with output, print broken UTF-8).
#include "core/common/number_text.h"
#include "core/engine/converter_engine.h"
#include "core/probing/media_prober.h"
#include "test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/types.h>
#endif

namespace {

using Probe = std::function<QString(ConverterEngine&)>;

// Every probe as text, so one table can drive them all.
QString gpu_text(const QMap<QString, bool>& support) {
    // A vendor missing from the map reads as false, so a map holding just a true "intel" gives
    // "nvidia=0 amd=0 intel=1".
    return QStringLiteral("nvidia=%1 amd=%2 intel=%3")
        .arg(int(support.value("nvidia")))
        .arg(int(support.value("amd")))
        .arg(int(support.value("intel")));
}

// Turns a row's probe name into a callable that runs the probe and gives its result as text. The
// media path is captured by value, so the callable stays valid after this function returns. Probes
// that take no file ignore it.
Probe probe_named(const QString& name, const QString& media) {
    if (name == QLatin1String("available"))
        return [](ConverterEngine& e) { return QString::fromLatin1(e.is_available() ? "1" : "0"); };
    if (name == QLatin1String("duration"))
        return
            [media](ConverterEngine& e) { return real_number_text(e._get_video_duration(media)); };
    if (name == QLatin1String("audio codec"))
        return [media](ConverterEngine& e) { return e._get_input_audio_codec(media); };
    if (name == QLatin1String("gpu support"))
        return [](ConverterEngine& e) { return gpu_text(e._check_gpu_support()); };
    // "gpu name" has no test of its own: whatever matched nothing above ends here, so a misspelt
    // name in a table would run this probe.
    return [](ConverterEngine& e) { return e.get_gpu_name(); };
}

// Which tool each probe runs: "ffmpeg", "ffprobe" or "nvidia-smi".
QString tool_of(const QString& probe) {
    // The names must match those in probe_named() and default_of(). "available" and "gpu support"
    // are the two that fall through to ffmpeg.
    if (probe == QLatin1String("duration") || probe == QLatin1String("audio codec"))
        return QStringLiteral("ffprobe");
    if (probe == QLatin1String("gpu name"))
        return QStringLiteral("nvidia-smi");
    return QStringLiteral("ffmpeg");
}

// The text a probe must give when its tool yields nothing usable, in the form probe_named()
// produces. The audio codec and GPU name probes fall through to a null QString, which compares
// equal to an empty one.
QString default_of(const QString& probe) {
    if (probe == QLatin1String("available"))
        return QStringLiteral("0");
    if (probe == QLatin1String("duration"))
        return QStringLiteral("0.0");
    if (probe == QLatin1String("gpu support"))
        return QStringLiteral("nvidia=0 amd=0 intel=0");
    return {};
}

// nvidia-smi is looked up on PATH; the fixture puts its fake folder first for the test's life.
class FakeTools {
public:
    // The old PATH is read in the initializer list, before the body changes it. It stays on as the
    // tail of the new value, so the scripts still find commands such as sleep while a fake of the
    // same name wins.
    FakeTools() : old_path_(qgetenv("PATH")) {
        qputenv("PATH", QFile::encodeName(dir_.path()) + ':' + old_path_);
    }
    // The destructor body runs before the members are destroyed, so PATH stops naming the folder
    // before QTemporaryDir deletes it.
    ~FakeTools() { qputenv("PATH", old_path_); }
    // A second copy would put PATH back while the first still relies on its own folder being in
    // front.
    FakeTools(const FakeTools&) = delete;
    FakeTools& operator=(const FakeTools&) = delete;

    bool valid() const { return dir_.isValid(); }
    QString path(const QString& name) const { return QDir(dir_.path()).filePath(name); }
    // The body is shell code. The file name must be exactly the tool's name, since both the paths
    // in engine() and the PATH lookup go by it.
    bool write(const QString& tool, const QString& body) const {
        return test_support::write_script(path(tool), body);
    }
    // Gives the engine full paths in the fake folder, whether or not those scripts exist, so an
    // installed ffmpeg cannot answer in place of a fake. nvidia-smi is not passed here, so a probe
    // for it has to run while this object is alive.
    ConverterEngine engine() const { return {path("ffmpeg"), path("ffprobe")}; }

private:
    QTemporaryDir dir_;
    QByteArray old_path_;
};

} // namespace

// The clips are made once in initTestCase() and only read afterwards. Tests with fake scripts
// build their own FakeTools for each row, so neither scripts nor PATH carry over from one row to
// the next.
class TestProbes : public QObject {
    Q_OBJECT

    QTemporaryDir media_;
    // Paths inside media_, empty until initTestCase() fills them. The fake tool tests pass some of
    // them too, but there they are just an argument that the script may ignore.
    QString with_audio_;
    QString without_audio_;
    QString raw_stream_;
    QString awkward_name_;
    QString not_media_;

private slots:
    void initTestCase() {
        // Qt Test skips the whole class when initTestCase() skips, so the fake tool tests do not
        // run either.
        if (test_support::ffmpeg().isEmpty() || test_support::ffprobe().isEmpty())
            QSKIP("ffmpeg and ffprobe are needed on PATH");
        QVERIFY(media_.isValid());
        const QDir dir(media_.path());
        with_audio_ = dir.filePath("with_audio.mp4");
        // Clip lengths and codecs differ between the files (2 s with aac here, 3 s with vorbis
        // below), so a result taken from the wrong file shows up.
        QVERIFY(test_support::make_clip(
            with_audio_, {.seconds = 2.0, .extra_output_args = {"-c:v", "mpeg4", "-c:a", "aac"}}));
        without_audio_ = dir.filePath("silent.mkv");
        QVERIFY(test_support::make_clip(without_audio_,
                                        {.audio = false, .extra_output_args = {"-c:v", "mpeg4"}}));
        // A raw elementary stream has no container duration: ffprobe prints N/A.
        raw_stream_ = dir.filePath("raw.m2v");
        QVERIFY(test_support::make_clip(
            raw_stream_, {.audio = false, .extra_output_args = {"-c:v", "mpeg2video"}}));
        // One argument each, no shell: spaces, quotes, $ and CJK reach the tool unchanged.
        QVERIFY(dir.mkpath("文件 夹"));
        awkward_name_ = dir.filePath("文件 夹/it's \"a\" $HOME & clip;.mkv");
        QVERIFY(test_support::make_clip(
            awkward_name_,
            {.seconds = 3.0, .extra_output_args = {"-c:v", "mpeg4", "-c:a", "libvorbis"}}));
        // The .mp4 ending is deliberate in effect: a probe that went by the file name instead of
        // the content would fail this row.
        not_media_ = dir.filePath("notes.mp4");
        // The QFile closes when this function returns, which flushes the text to disk before the
        // first test reads it.
        QFile text(not_media_);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a video\n");
    }

    void real_media_data() {
        QTest::addColumn<QString>("which");
        QTest::addColumn<double>("duration");
        QTest::addColumn<QString>("codec");
        QTest::addColumn<bool>("probed"); // ffprobe read the file (no audio is then a fact)
        QTest::newRow("clip with audio") << "with_audio" << 2.0 << "aac" << true;
        QTest::newRow("clip without audio") << "without_audio" << 1.0 << "" << true;
        QTest::newRow("awkward path") << "awkward" << 3.0 << "vorbis" << true;
        // The file is readable, so probed is true, yet the duration falls back to 0.0. A zero
        // duration therefore does not mean that the file could not be read.
        QTest::newRow("duration N/A") << "raw" << 0.0 << "" << true;
        // Here the empty codec comes with probed false, unlike the clip without audio. Only that
        // flag tells "no audio" from "could not be read".
        QTest::newRow("not media") << "not_media" << 0.0 << "" << false;
        QTest::newRow("missing file") << "missing" << 0.0 << "" << false;
    }

    void real_media() {
        QFETCH(QString, which);
        QFETCH(double, duration);
        QFETCH(QString, codec);
        QFETCH(bool, probed);
        // missing.mp4 is never created; only its path is used.
        const QMap<QString, QString> paths{
            {"with_audio", with_audio_}, {"without_audio", without_audio_},
            {"awkward", awkward_name_},  {"raw", raw_stream_},
            {"not_media", not_media_},   {"missing", media_.filePath("missing.mp4")}};
        const ConverterEngine engine(test_support::ffmpeg(), test_support::ffprobe());
        const double seconds = engine._get_video_duration(paths.value(which));
        // Zero is the fallback and not a measurement, so it must match exactly; a tolerance would
        // let a small bogus duration through. Real clips may run slightly long because of whole
        // audio frames: for 2.0 a result of 2.1 passes and 2.2 fails.
        if (duration == 0.0)
            QCOMPARE(seconds, 0.0);
        else
            QVERIFY2(qAbs(seconds - duration) < 0.15, qPrintable(QString::number(seconds)));
        QCOMPARE(engine._get_input_audio_codec(paths.value(which)), codec);
        // The engine returns just a codec string, which is empty both for silent and for
        // unreadable files. Asking MediaProber directly checks the flag that separates them, and
        // that both give the same codec.
        const AudioFacts facts = MediaProber(test_support::ffprobe()).audio(paths.value(which));
        QCOMPARE(facts.probed, probed);
        QCOMPARE(facts.codec, codec);
    }

    void real_ffmpeg() {
        const ConverterEngine engine(test_support::ffmpeg(), test_support::ffprobe());
        QVERIFY(engine.is_available());
        const QMap<QString, bool> support = engine._check_gpu_support();
        // QMap returns its keys sorted, hence the alphabetical list. The values depend on the
        // machine's ffmpeg build and are left unchecked.
        QCOMPARE(support.keys(), (QStringList{"amd", "intel", "nvidia"}));
    }

    void missing_tools() {
        // Two ways to be missing: a full path that does not exist, and a bare name that a PATH
        // search cannot find.
        const ConverterEngine engine(QStringLiteral("/nonexistent/ffmpeg"),
                                     QStringLiteral("no-such-ffprobe-anywhere"));
        QVERIFY(!engine.is_available());
        // The clip itself is good, so the default can only come from the missing tool.
        QCOMPARE(engine._get_video_duration(with_audio_), 0.0);
        QCOMPARE(engine._get_input_audio_codec(with_audio_), QString());
        QCOMPARE(gpu_text(engine._check_gpu_support()), QStringLiteral("nvidia=0 amd=0 intel=0"));
    }

    // What each probe makes of a tool's exit status and output.
    void tool_output_data() {
        QTest::addColumn<QString>("probe");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("expected");
        QTest::newRow("available: exit 0") << "available"
                                           << "echo 'ffmpeg version x'"
                                           << "1";
        // The output equals that of the row above, so the exit status alone decides.
        QTest::newRow("available: exit 1") << "available"
                                           << "echo 'ffmpeg version x'; exit 1"
                                           << "0";
        // Covers the spaces around the number and the trailing zeros: "  12.480000 " is parsed to
        // 12.48 and printed in short form.
        QTest::newRow("duration") << "duration"
                                  << "echo '  12.480000 '"
                                  << "12.48";
        // The number is readable, but a failed exit makes it void.
        QTest::newRow("duration: exit 1 with a number") << "duration"
                                                        << "echo 12.5; exit 1"
                                                        << "0.0";
        QTest::newRow("duration: N/A") << "duration"
                                       << "echo N/A"
                                       << "0.0";
        QTest::newRow("duration: empty") << "duration"
                                         << "true"
                                         << "0.0";
        QTest::newRow("duration: text on stderr only") << "duration"
                                                       << "echo 5 >&2"
                                                       << "0.0";
        // The shell prints 7 and then kills itself. Output that arrived before a crash must not
        // count as a result.
        QTest::newRow("duration: killed by a signal") << "duration"
                                                      << "echo 7; kill -KILL $$"
                                                      << "0.0";
        QTest::newRow("audio codec") << "audio codec"
                                     << "echo aac"
                                     << "aac";
        // The doubled backslash leaves \377 for printf, which writes byte 0xFF. That byte never
        // occurs in valid UTF-8 and must vanish without a replacement character: "aa", the bad
        // byte and "c" give "aac".
        QTest::newRow("audio codec: broken UTF-8 dropped") << "audio codec"
                                                           << "printf 'aa\\377c\\n'"
                                                           << "aac";
        QTest::newRow("audio codec: exit 1") << "audio codec"
                                             << "echo aac; exit 1"
                                             << "";
        // "CUDA" sets nvidia despite its capitals and "qsv" sets intel. "vaapi" sets nothing, so
        // amd stays 0.
        QTest::newRow("gpu support: cuda and qsv, any case")
            << "gpu support"
            << "printf 'Hardware acceleration methods:\\nCUDA\\nvaapi\\nqsv\\n'"
            << "nvidia=1 amd=0 intel=1";
        QTest::newRow("gpu support: opencl") << "gpu support"
                                             << "printf 'vdpau\\nopencl\\n'"
                                             << "nvidia=0 amd=1 intel=0";
        // All three words are printed, so nothing but the exit status can turn the flags off.
        QTest::newRow("gpu support: exit 1") << "gpu support"
                                             << "echo cuda opencl qsv; exit 1"
                                             << "nvidia=0 amd=0 intel=0";
        // The outer spaces and the blank line go, the bad byte is dropped, and the spaces inside
        // the name stay.
        QTest::newRow("gpu name") << "gpu name"
                                  << "printf '  NVIDIA GeForce \\377GTX 1080\\n\\n'"
                                  << "NVIDIA GeForce GTX 1080";
        QTest::newRow("gpu name: exit 9") << "gpu name"
                                          << "echo 'NVIDIA'; exit 9"
                                          << "";
    }

    void tool_output() {
        QFETCH(QString, probe);
        QFETCH(QString, script);
        QFETCH(QString, expected);
        FakeTools fakes;
        QVERIFY(fakes.valid());
        // Only the tool under test gets a script; the other names in the folder stay absent.
        QVERIFY(fakes.write(tool_of(probe), script));
        ConverterEngine engine = fakes.engine();
        QCOMPARE(probe_named(probe, with_audio_)(engine), expected);
    }

    // The argument vectors the probes pass, element by element.
    void commands_data() {
        QTest::addColumn<QString>("probe");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("available") << "available" << QStringList{"-version"};
        // These options make ffprobe print the bare value without section wrappers or a key, which
        // is why the fake scripts in tool_output_data() echo nothing but a value. "<media>" marks
        // where commands() puts the real path.
        QTest::newRow("duration") << "duration" << QStringList{"-v",
                                                               "error",
                                                               "-show_entries",
                                                               "format=duration",
                                                               "-of",
                                                               "default=noprint_wrappers=1:nokey=1",
                                                               "<media>"};
        QTest::newRow("audio codec") << "audio codec"
                                     << QStringList{"-v",
                                                    "error",
                                                    "-select_streams",
                                                    "a:0",
                                                    "-show_entries",
                                                    "stream=codec_name",
                                                    "-of",
                                                    "default=noprint_wrappers=1:nokey=1",
                                                    "<media>"};
        QTest::newRow("gpu support") << "gpu support" << QStringList{"-hide_banner", "-hwaccels"};
        QTest::newRow("gpu name") << "gpu name"
                                  << QStringList{"--query-gpu=name", "--format=csv,noheader"};
    }

    void commands() {
        QFETCH(QString, probe);
        QFETCH(QStringList, arguments);
        FakeTools fakes;
        QVERIFY(fakes.valid());
        const QString record = fakes.path("arguments");
        // The script writes one line per argument. The quoted "$@" keeps an argument with spaces
        // whole, and arg() fills in %1 but leaves printf's %s alone. It prints nothing to stdout,
        // so the probe's own result is of no use here.
        QVERIFY(fakes.write(
            tool_of(probe),
            QStringLiteral("for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1'").arg(record)));
        ConverterEngine engine = fakes.engine();
        // The awkward path goes through the probe so that a split or altered argument shows in the
        // record.
        probe_named(probe, awkward_name_)(engine);
        QFile file(record);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The last newline would otherwise add an empty element at the end of the list.
        const QStringList passed =
            QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        arguments.replaceInStrings(QStringLiteral("<media>"), awkward_name_);
        QCOMPARE(passed, arguments);
    }

    // A tool that never answers is killed at the probe's limit and the probe gives its default.
    void hanging_tool_is_killed_data() {
        QTest::addColumn<QString>("probe");
        // The row name doubles as the probe name, so it must be one that probe_named() knows.
        for (const char* probe :
             {"available", "duration", "audio codec", "gpu support", "gpu name"})
            QTest::newRow(probe) << probe;
    }

    void hanging_tool_is_killed() {
        QFETCH(QString, probe);
        FakeTools fakes;
        QVERIFY(fakes.valid());
        const QString pid_file = fakes.path("pid");
        // The script prints usable answers first, so a probe that kept partial output would miss
        // its default. exec turns the shell into sleep under the same process id; without it,
        // sleep would be a child and the recorded id would not cover it.
        QVERIFY(fakes.write(tool_of(probe), QStringLiteral("echo $$ > '%1'; echo aac; echo 1.5; "
                                                           "echo cuda; exec sleep 60")
                                                .arg(pid_file)));
        ConverterEngine engine = fakes.engine();
        const int limit_ms = 400;
        // Both limits get the same value, so the expected time does not depend on which of them a
        // probe uses.
        engine.set_probe_time_limits(limit_ms, limit_ms);

        QElapsedTimer timer;
        timer.start();
        QCOMPARE(probe_named(probe, with_audio_)(engine), default_of(probe));
        const qint64 elapsed = timer.elapsed();
        // With 400 ms the accepted range is 350 to 3399 ms. The lower bound shows that the probe
        // really waited and did not fail at the start; the upper one is far below the 60 s sleep.
        QVERIFY2(elapsed >= limit_ms - 50 && elapsed < limit_ms + 3000,
                 qPrintable(QString::number(elapsed)));

#ifdef Q_OS_UNIX
        QFile file(pid_file);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const pid_t pid = pid_t(file.readAll().trimmed().toLongLong());
        // Must come before kill(): text that is not a number converts to 0, and kill(0, 0) would
        // address the test's own process group.
        QVERIFY(pid > 0);
        // Signal 0 sends nothing and only asks whether the process exists. A killed child that
        // nobody has waited for still exists as a zombie, so this also requires the engine to have
        // collected it.
        QVERIFY2(::kill(pid, 0) != 0, "the hanging tool is still running");
#endif
    }
};

// The guiless main needs no display. The class is declared in a .cpp file, so the moc output has
// to be included below it.
QTEST_GUILESS_MAIN(TestProbes)
#include "tst_probes.moc"
