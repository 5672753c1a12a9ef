// The engine's vocabulary: extension sets, the task and result records, and classification
// of a path by its extension.
#include "core/engine/converter_engine.h"

#include <QTest>

namespace {
// Builds the expected set from one space-separated string. split keeps empty parts, so a doubled,
// leading or trailing space would add an empty string to the set and fail the comparison. A
// repeated name collapses into one member.
QSet<QString> set_of(const char* members) {
    QSet<QString> set;
    for (const QString& member : QString::fromLatin1(members).split(QLatin1Char(' ')))
        set.insert(member);
    return set;
}
} // namespace

// Pins the engine's shared vocabulary exactly, so a change to a set, a default or a field order
// has to be made here as well. Slots ending in _data fill the table for the slot of the same name,
// which then runs once per row.
class TestFormats : public QObject {
    Q_OBJECT

private slots:
    // The sets are compared whole: an extra extension fails as surely as a missing one, while
    // order plays no part.
    void extension_sets() {
        // Wider than VIDEO_FORMATS: mpg, rmvb, m2v and the raw h264 and h265 streams, among
        // others, can be read but are not offered as outputs.
        QCOMPARE(INPUT_FORMATS, set_of("webm f4v ogv avi flv mkv mov mp4 mpg mpeg ps rmvb swf vob "
                                       "wmv wtv rm asf m4v m2v m2ts mts m2t ts dv mxf m4b m4s "
                                       "h264 h265 gif"));
        // This is VIDEO_FORMATS plus gif plus ten audio extensions. Four of those, mp2, m4r, ac3
        // and amr, are outputs that AUDIO_FORMATS leaves out, so the two lists must not be derived
        // from each other.
        QCOMPARE(OUTPUT_FORMATS, set_of("mp4 avi mkv wmv flv f4v ogv mov m4v asf vob mxf webm wtv "
                                        "ts mts m2t m2ts gif mp3 wav ogg flac mp2 m4a m4r ac3 "
                                        "amr wma"));
        // All of these are in both the input and the output set, so a format added here belongs in
        // those two as well.
        QCOMPARE(VIDEO_FORMATS, set_of("mp4 avi mkv wmv flv f4v ogv mov m4v asf vob mxf wtv ts mts "
                                       "m2t m2ts webm"));
        QCOMPARE(GIF_FORMATS, set_of("gif"));
        // None of these is in INPUT_FORMATS, which is why the mp3 and m4a rows of predicates_data
        // expect audio to be true and supported to be false.
        QCOMPARE(AUDIO_FORMATS, set_of("mp3 wav ogg flac m4a wma"));
    }

    void get_format_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("format");
        QTest::newRow("upper case") << "Clip.MP4"
                                    << "mp4";
        // The result is what follows the last dot, so this gives "gz" and not "tar.gz".
        QTest::newRow("last dot wins") << "a.tar.gz"
                                       << "gz";
        // A dot that opens the file name marks a hidden file and does not start an extension.
        QTest::newRow("hidden name") << ".hidden"
                                     << "";
        QTest::newRow("trailing dot") << "name."
                                      << "";
        QTest::newRow("no dot") << "README"
                                << "";
        QTest::newRow("empty") << ""
                               << "";
        // The folders must be cut off before looking for a dot; a search through the whole path
        // would return "final/clip".
        QTest::newRow("dots only in folders") << "/media/v1.2/take.final/clip"
                                              << "";
        // Both rules at once: the dot in "a.b" belongs to a folder, and the one in ".mkv" opens
        // the name. Neither may yield "mkv".
        QTest::newRow("dotted folder, dotless hidden file") << "/a.b/.mkv"
                                                            << "";
        QTest::newRow("absolute path") << "/home/u/Videos/holiday.MkV"
                                       << "mkv";
        QTest::newRow("relative path") << "dir.v2/movie.webm"
                                       << "webm";
        QTest::newRow("two dots") << "a..b"
                                  << "b";
        // An empty last part is the answer; the search must not step back to the earlier "mp4".
        QTest::newRow("double extension ending in dot") << "clip.mp4."
                                                        << "";
        QTest::newRow("name with spaces and CJK") << "/tmp/我的 视频.Mov"
                                                  << "mov";
        // The part after the last slash is empty, so a folder named like a clip has no format.
        QTest::newRow("folder path with slash") << "/tmp/clip.mp4/"
                                                << "";
    }

    void get_format() {
        QFETCH(QString, path);
        QFETCH(QString, format);
        QCOMPARE(ConverterEngine::get_format(path), format);
    }

    // The four flags stand in the order video, gif, audio, supported. The first three sort a path
    // by kind; the last tells whether it is accepted as input, and is independent of them.
    void predicates_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("video");
        QTest::addColumn<bool>("gif");
        QTest::addColumn<bool>("audio");
        QTest::addColumn<bool>("supported");
        QTest::newRow("mp4") << "/x/clip.mp4" << true << false << false << true;
        QTest::newRow("upper-case MKV") << "CLIP.MKV" << true << false << false << true;
        QTest::newRow("webm is input and video") << "a.webm" << true << false << false << true;
        // A gif is a kind of its own: it is accepted as input, yet is_video must stay false for
        // it.
        QTest::newRow("gif") << "anim.GIF" << false << true << false << true;
        QTest::newRow("mp3 is audio, not input") << "song.mp3" << false << false << true << false;
        // m2v is in INPUT_FORMATS but in none of the three kind sets, so code that branches on
        // kind must cope with a supported file that has no kind.
        QTest::newRow("m2v is input only") << "raw.m2v" << false << false << false << true;
        QTest::newRow("m4a") << "a.m4a" << false << false << true << false;
        QTest::newRow("unknown") << "notes.txt" << false << false << false << false;
        // A bare word equal to a known extension is a file name without a dot, so it matches
        // nothing.
        QTest::newRow("no extension") << "mp4" << false << false << false << false;
        QTest::newRow("hidden gif name") << ".gif" << false << false << false << false;
    }

    void predicates() {
        QFETCH(QString, path);
        QFETCH(bool, video);
        QFETCH(bool, gif);
        QFETCH(bool, audio);
        QFETCH(bool, supported);
        QCOMPARE(ConverterEngine::is_video(path), video);
        QCOMPARE(ConverterEngine::is_gif(path), gif);
        QCOMPARE(ConverterEngine::is_audio(path), audio);
        QCOMPARE(ConverterEngine::is_supported(path), supported);
    }

    // A task built with the input alone carries the defaults the window relies on.
    void task_defaults() {
        const ConvertTask task{.file_path = QStringLiteral("/in/clip.avi")};
        QCOMPARE(task.file_path, QStringLiteral("/in/clip.avi"));
        QCOMPARE(task.output_dir, QString());
        QCOMPARE(task.output_format, QStringLiteral("mp4"));
        QCOMPARE(task.video_codec, QStringLiteral("copy"));
        // The choices are held as the Chinese texts themselves, so they must match to the
        // character. The same text is the default of frame_rate and of speed_change, so it does
        // not tell which field it came from.
        QCOMPARE(task.frame_rate, QStringLiteral("保持原速"));
        QCOMPARE(task.quality, QStringLiteral("中"));
        QCOMPARE(task.resolution, QStringLiteral("保持原分辨率"));
        QCOMPARE(task.custom_width, 0);
        QCOMPARE(task.custom_height, 0);
        QCOMPARE(task.speed_change, QStringLiteral("保持原速"));
        QCOMPARE(task.reverse, false);
        QCOMPARE(task.gpu_accel, false);
        QCOMPARE(task.audio_codec, QStringLiteral("copy"));
        QCOMPARE(task.audio_channels, QStringLiteral("保持原声道"));
        QCOMPARE(task.sample_rate, QStringLiteral("保持原采样率"));
        QCOMPARE(task.audio_bitrate, QStringLiteral("保持原比特率"));
        QCOMPARE(task.volume, 1.0);
        // Both GIF settings are strings although they hold numbers; comparing them with integers
        // would not compile.
        QCOMPARE(task.gif_fps, QStringLiteral("10"));
        QCOMPARE(task.gif_loop, QStringLiteral("0"));

        // Named fields may be given in declaration order; the rest keep their defaults.
        const ConvertTask named{.file_path = QStringLiteral("a.gif"),
                                .output_format = QStringLiteral("mkv"),
                                .volume = 0.5,
                                .gif_loop = QStringLiteral("3")};
        QCOMPARE(named.output_format, QStringLiteral("mkv"));
        QCOMPARE(named.volume, 0.5);
        QCOMPARE(named.gif_loop, QStringLiteral("3"));
        // quality is not named in the initializer, so it must still hold its default.
        QCOMPARE(named.quality, QStringLiteral("中"));
    }

    // Results are built by position: success, input path, output path, message, size. The three
    // strings in the middle share a type, so swapping two of those fields would still compile and
    // put the texts in the wrong places; the distinct values here expose that.
    void result_is_positional() {
        const ConvertResult failed{false, QStringLiteral("in.avi"), QString(),
                                   QStringLiteral("bad")};
        QCOMPARE(failed.success, false);
        QCOMPARE(failed.input_path, QStringLiteral("in.avi"));
        QCOMPARE(failed.output_path, QString());
        QCOMPARE(failed.message, QStringLiteral("bad"));
        // The size was left out of the initializer and must come out as zero, not as an
        // indeterminate value.
        QCOMPARE(failed.output_size, qint64(0));
        // 5000000000 is above 4294967296, the range of 32 bits; a field of that width would keep
        // 705032704.
        const ConvertResult done{true, QStringLiteral("in.avi"), QStringLiteral("out.mp4"),
                                 QStringLiteral("ok"), 5000000000LL};
        QCOMPARE(done.output_size, qint64(5000000000LL)); // sizes past 4 GB fit
    }
};

QTEST_GUILESS_MAIN(TestFormats)
#include "tst_formats.moc"
