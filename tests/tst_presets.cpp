// Presets: the JSON form read back field for field, the files it refuses and why, the store's
// files in a folder (odd names included), and each built-in converting a tiny clip for real.

#include "core/checks/task_check.h"
#include "core/choices/modes.h"
#include "core/choices/preset.h"
#include "core/choices/preset_store.h"
#include "core/commands/effort.h"
#include "core/engine/converter_engine.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A preset whose every stored field differs from the window's opening choice.
Preset every_field_changed() {
    // Builds on the opening choice so that unset fields keep a legal value. Each assignment below
    // must differ from that choice, and the whole set must still pass preset_refusal, because
    // round_trip reads it back through preset_from_json. A new stored field needs its own line
    // here.
    ConvertTask t = preset_settings(window_opening_task());
    t.output_format = "mkv";
    t.video_codec = "H.265";
    t.frame_rate = "30";
    t.quality = choice::QUALITY_LOW;
    // The custom width only counts together with this choice; bad_files has a row where
    // custom_width stands alone and is refused. The crop and crop_area pair below is set together
    // in the same way.
    t.resolution = choice::CUSTOM;
    t.custom_width = 640;
    t.speed_change = "1.5x";
    t.reverse = true;
    // Hardware encoding is accepted here because video_codec names a codec; with the codec left at
    // the opening choice the flag is refused.
    t.gpu_accel = true;
    t.audio_codec = "Opus";
    t.audio_channels = choice::MONO;
    t.sample_rate = "48000";
    t.audio_bitrate = "96k";
    t.volume = 0.5;
    t.gif_fps = "15";
    t.gif_loop = "-1";
    t.gif_width = 320;
    t.all_tracks = true;
    t.keep_dates = true;
    t.effort = effort::FAST;
    t.target_size_mb = 12.5;
    t.loudness_lufs = -23;
    t.hdr = choice::HDR_KEEP;
    t.rotate = choice::ROTATE_270;
    t.flip = choice::FLIP_H;
    t.deinterlace = choice::AUTO;
    t.denoise = choice::DENOISE_STRONG;
    t.bit_depth = choice::DEPTH_10;
    t.crop = choice::CUSTOM;
    t.crop_area = "640:272:0:44";
    t.burn_subtitles = QStringLiteral("eng");
    // The last value is built_in. It is false because a preset read from JSON comes back as not
    // built in, and round_trip compares the whole struct.
    return Preset{"全部改过", mode::VIDEO_TO_VIDEO, t, false};
}

// Wraps settings in an otherwise valid preset, so a refusal can only come from the settings or
// from how they fit the mode. Callers that pass no mode get video to video.
QByteArray with_settings(const QJsonObject& settings, const QString& mode = mode::VIDEO_TO_VIDEO) {
    QJsonObject root{{"format", "marlinto-preset"}, {"version", 1}, {"name", "试"}, {"mode", mode},
                     {"settings", settings}};
    return QJsonDocument(root).toJson();
}

// Replaces whatever the path held and reports a short write as failure. The file closes on return,
// so callers can read the path straight away.
bool write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Keeps the list's order, so comparing two results checks the order as well as the content.
QStringList names(const QList<Preset>& presets) {
    QStringList result;
    for (const Preset& p : presets)
        result << p.name;
    return result;
}

// Listings put these names first, so tests append the user's own names to this list to get the
// full expected result.
QStringList built_in_names() {
    return names(built_in_presets());
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data fills a
// table first, and the slot of the same name then runs once for each row. The tests that use a
// store each make their own temporary folder, so no preset carries over from one to the next.
class TestPresets : public QObject {
    Q_OBJECT

private slots:
    void round_trip();
    void missing_and_unknown_keys();
    void older_gif_presets_keep_their_width_data();
    void older_gif_presets_keep_their_width();
    void bad_files_data();
    void bad_files();
    void built_ins_pass_the_checks();
    void file_names_data();
    void file_names();
    void store_round_trip();
    void store_refusals();
    void store_skips_broken_files();
    void import_and_export();
    void names_count_characters();
    void special_files_are_refused();
    void failed_write_keeps_the_old_file();
    void hand_copied_presets_are_managed();
    void built_ins_convert_data();
    void built_ins_convert();
};

// Writes the fully changed preset, reads it back and compares the two. It first proves that the
// sample is a useful one, since a field left at its opening value would survive even if the reader
// ignored it.
void TestPresets::round_trip() {
    const Preset preset = every_field_changed();
    // Each stored field really differs from the opening choice, so the comparison covers it.
    const QJsonObject written =
        QJsonDocument::fromJson(preset_to_json(preset)).object().value("settings").toObject();
    const QJsonObject opening = QJsonDocument::fromJson(
        preset_to_json({"x", mode::VIDEO_TO_VIDEO, preset_settings(window_opening_task()), false}))
                                    .object().value("settings").toObject();
    // The 31 keys match the 31 assignments in every_field_changed. When a stored field is added
    // this count fails first, a reminder to change the sample too.
    QCOMPARE(written.size(), 31);
    for (const QString& key : written.keys())
        QVERIFY2(written.value(key) != opening.value(key), qPrintable(key));
    // Checked before reading back, so that a sample made illegal by a changed rule fails here with
    // its reason and not as a reading error.
    QCOMPARE(preset_refusal(preset.mode, preset.settings), QString());
    QString error;
    const std::optional<Preset> back = preset_from_json(preset_to_json(preset), &error);
    QVERIFY2(back, qPrintable(error));
    QVERIFY(*back == preset);
    // Per-file and per-run fields never go in.
    Preset with_file = preset;
    // These three are set on a copy, so the comparison above is not affected. The absolute paths
    // are distinctive enough to be searched for in the raw JSON.
    with_file.settings.file_path = "/a/b.mp4";
    with_file.settings.output_dir = "/out";
    with_file.settings.trim = TrimRange{2.0, 5.0};
    // The settings go through preset_settings before they are written, the same step that
    // every_field_changed applies to the opening task.
    const QByteArray json = preset_to_json(Preset{with_file.name, with_file.mode,
                                                  preset_settings(with_file.settings), false});
    // Searches the bytes and not the parsed object, so a leak under another key or at another
    // depth would be found too.
    QVERIFY(!json.contains("/a/b.mp4") && !json.contains("/out") && !json.contains("trim"));
    const QJsonObject root = QJsonDocument::fromJson(json).object();
    QCOMPARE(root.value("format").toString(), QString("marlinto-preset"));
    QCOMPARE(root.value("version").toInt(), 1);
    QCOMPARE(root.value("mode").toString(), mode::VIDEO_TO_VIDEO);
}

// A missing key takes the window's opening value and an unknown key is ignored, so neither makes a
// file unreadable. The two known keys are a pair the container accepts, VP9 in webm, because the
// combination is checked on reading.
void TestPresets::missing_and_unknown_keys() {
    QString error;
    const std::optional<Preset> preset = preset_from_json(
        with_settings({{"video_codec", "VP9"}, {"output_format", "webm"}, {"added_later", 3}}),
        &error);
    QVERIFY2(preset, qPrintable(error));
    ConvertTask expected = preset_settings(window_opening_task());
    expected.video_codec = "VP9";
    expected.output_format = "webm";
    QVERIFY(preset->settings == expected);
    QCOMPARE(preset->name, QString("试"));
    // The file has no say in this: what is read from JSON counts as the user's own.
    QVERIFY(!preset->built_in);
}

// Each row pairs a preset file with the GIF width it must load with. Without a gif_width key, a
// GIF preset takes it from the custom width, then from a named size, and otherwise from the
// opening task.
void TestPresets::older_gif_presets_keep_their_width_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("gif_width");
    const QString gif = mode::VIDEO_TO_GIF;
    const QJsonObject format{{"output_format", "gif"}};
    // Copies the shared format object and lays the row's keys over it, so one row cannot change
    // the next.
    const auto plus = [&format](const QJsonObject& more) {
        QJsonObject all = format;
        for (auto it = more.begin(); it != more.end(); ++it)
            all.insert(it.key(), it.value());
        return all;
    };
    // Before the GIF had a width of its own, its size was the video's.
    QTest::newRow("custom width")
        << with_settings(plus({{"resolution", "自定义"}, {"custom_width", 320}}), gif) << 320;
    // Only the first number of the named size matters: 640x360 gives a width of 640.
    QTest::newRow("a named size") << with_settings(plus({{"resolution", "640x360"}}), gif) << 640;
    QTest::newRow("the input's size: the opening width")
        << with_settings(format, gif) << window_opening_task().gif_width;
    // A preset that has the key keeps it; another mode has no GIF to size.
    QTest::newRow("its own width")
        << with_settings(
               plus({{"resolution", "自定义"}, {"custom_width", 320}, {"gif_width", 200}}), gif)
        << 200;
    // with_settings gets no mode here, so this is a video preset. Its custom width of 320 stays
    // the video's, and gif_width keeps the opening value.
    QTest::newRow("a video preset")
        << with_settings({{"resolution", "自定义"}, {"custom_width", 320}})
        << window_opening_task().gif_width;
}

// The reason is printed when the read fails, which tells a refused file apart from a wrongly
// derived width.
void TestPresets::older_gif_presets_keep_their_width() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, gif_width);
    QString error;
    const std::optional<Preset> preset = preset_from_json(bytes, &error);
    QVERIFY2(preset, qPrintable(error));
    QCOMPARE(preset->settings.gif_width, gif_width);
}

// Each row is a file that must be refused, with a fragment its reason must hold. For bad settings
// the fragment is the JSON key, so the sentence has to point at the field at fault.
void TestPresets::bad_files_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("named"); // a part the reason must hold
    // Makes a valid envelope without settings and lets a row replace or add top-level keys. Rows
    // about the settings themselves use with_settings.
    const auto root = [](const QJsonObject& changes) {
        QJsonObject r{{"format", "marlinto-preset"}, {"version", 1}, {"name", "试"},
                      {"mode", mode::VIDEO_TO_VIDEO}};
        for (auto it = changes.begin(); it != changes.end(); ++it)
            r.insert(it.key(), it.value());
        return QJsonDocument(r).toJson();
    };
    // The object is cut off after its first key, so parsing itself fails.
    QTest::newRow("not JSON") << QByteArray("{\"format\": ") << "JSON";
    // Qt's own English ("garbage at the end of the document") never reaches the sentence.
    QTest::newRow("more after the document") << QByteArray("{} x") << "多余内容";
    // Valid JSON but no object, so it is refused for lacking the format mark and not as a syntax
    // error.
    QTest::newRow("an array") << QByteArray("[1, 2]") << "marlinto-preset";
    QTest::newRow("other format") << root({{"format", "other"}}) << "marlinto-preset";
    QTest::newRow("newer version") << root({{"version", 2}}) << "版本 2";
    // Types are strict: the text "1" is not turned into the number 1. The same holds for the
    // codec, flag, volume and width rows below.
    QTest::newRow("version as text") << root({{"version", "1"}}) << "version";
    // A null name fails as a wrong type and the reason names the key. The blank name in the next
    // row has the right type and is refused by the rule for names.
    QTest::newRow("no name") << root({{"name", QJsonValue()}}) << "name";
    QTest::newRow("empty name") << root({{"name", "  "}}) << "名称";
    QTest::newRow("unknown mode") << root({{"mode", "视频转图片"}}) << "mode";
    QTest::newRow("settings not an object") << root({{"settings", 3}}) << "settings";
    QTest::newRow("codec as a number") << with_settings({{"video_codec", 5}}) << "video_codec";
    QTest::newRow("flag as text") << with_settings({{"reverse", "yes"}}) << "reverse";
    QTest::newRow("volume as text") << with_settings({{"volume", "loud"}}) << "volume";
    // JSON has a single number type, so a fraction arrives as a valid number and must be refused,
    // not rounded to 640 or 641.
    QTest::newRow("width not whole") << with_settings({{"custom_width", 640.5}}) << "custom_width";
    QTest::newRow("codec not offered") << with_settings({{"video_codec", "H.266"}}) << "video_codec";
    QTest::newRow("frame rate not offered") << with_settings({{"frame_rate", "23.976"}}) << "frame_rate";
    QTest::newRow("effort not offered") << with_settings({{"effort", "最慢"}}) << "effort";
    // A format can exist and still be wrong: mp3 is accepted for audio presets but not in a video
    // to video one.
    QTest::newRow("format of another mode") << with_settings({{"output_format", "mp3"}}) << "output_format";
    QTest::newRow("speed unreadable") << with_settings({{"speed_change", "fast"}}) << "speed_change";
    QTest::newRow("volume too loud") << with_settings({{"volume", 3.0}}) << "volume";
    // The resolution is left at its opening value, so the width would have no effect. It is
    // refused, not silently dropped.
    QTest::newRow("width without custom") << with_settings({{"custom_width", 640}}) << "custom_width";
    // The custom resolution is set as well, so the size of 8 is the only thing left to refuse.
    QTest::newRow("custom width too small")
        << with_settings({{"resolution", "自定义"}, {"custom_width", 8}}) << "custom_width";
    QTest::newRow("gif loop") << with_settings({{"gif_loop", "forever"}}) << "gif_loop";
    QTest::newRow("gif width too small") << with_settings({{"gif_width", 8}}) << "gif_width";
    QTest::newRow("gif width too large") << with_settings({{"gif_width", 9000}}) << "gif_width";
    QTest::newRow("gif width as text") << with_settings({{"gif_width", "480"}}) << "gif_width";
    // The number is well formed but not on offer; every_field_changed uses -23, which passes.
    QTest::newRow("loudness") << with_settings({{"loudness_lufs", -14}}) << "loudness_lufs";
    QTest::newRow("negative size") << with_settings({{"target_size_mb", -1}}) << "target_size_mb";
    // Both values are offered on their own, and only the combination fails. The reason names the
    // codec, not the container.
    QTest::newRow("codec the container refuses")
        << with_settings({{"output_format", "flv"}, {"video_codec", "H.265"}}) << "video_codec";
    // VP9 is set so that the video side fits webm and the check gets as far as the audio codec.
    QTest::newRow("audio codec the container refuses")
        << with_settings({{"output_format", "webm"}, {"video_codec", "VP9"}, {"audio_codec", "AAC"}})
        << "audio_codec";
    QTest::newRow("GIF frames copied")
        << with_settings({{"video_codec", choice::STREAM_COPY}}, mode::GIF_TO_VIDEO) << "video_codec";
    QTest::newRow("GPU without a codec") << with_settings({{"gpu_accel", true}}) << "gpu_accel";
    QTest::newRow("audio output with a codec")
        << with_settings({{"output_format", "mp3"}, {"audio_codec", "AAC"}}, mode::VIDEO_TO_AUDIO)
        << "audio_codec";
}

// Holding the expected fragment matters as much as the refusal: a file turned down for some other
// reason would otherwise pass unnoticed.
void TestPresets::bad_files() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, named);
    QString error;
    QVERIFY(!preset_from_json(bytes, &error));
    QVERIFY2(error.contains(named), qPrintable(error));
    // Read back through the store too: refused the same way, nothing stored.
    QTemporaryDir dir;
    QVERIFY(write(dir.filePath("in.json"), bytes));
    PresetStore store(dir.filePath("presets"));
    const QString reason = store.import_file(dir.filePath("in.json"));
    QVERIFY2(reason.contains(named), qPrintable(reason));
    // Only the built-ins may be listed, so a refused import has left no preset behind.
    QCOMPARE(names(store.list().presets), built_in_names());
}

// The names and their order are fixed here because other tests depend on both: they pick presets
// by position, such as 3, 4 and 5, and built_ins_convert_data lines up its expected streams by
// index.
void TestPresets::built_ins_pass_the_checks() {
    QCOMPARE(built_in_names(),
             (QStringList{"网页分享 H.264 720p 平衡", "手机 H.264 1080p", "高质量存档 H.265 高压缩",
                          "WebM VP9", "聊天软件 25 MB 以内", "GIF 表情 480 px 10 fps",
                          "提取音频 MP3 192k", "无损音频 FLAC", "直接复制为 MP4", "录像整理"}));
    for (const Preset& preset : built_in_presets()) {
        QVERIFY(preset.built_in);
        QVERIFY2(preset_refusal(preset.mode, preset.settings).isEmpty(),
                 qPrintable(preset.name + ": " + preset_refusal(preset.mode, preset.settings)));
        QString error;
        const std::optional<Preset> back = preset_from_json(preset_to_json(preset), &error);
        QVERIFY2(back, qPrintable(error));
        // Only the settings are compared, since reading back clears built_in and whole presets
        // would differ.
        QVERIFY(back->settings == preset.settings);
    }
    // The chat preset's result (-10 % .. +2 % of its target) stays under 25 MB.
    const Preset chat = built_in_presets().at(4);
    // A result may overshoot its target by 2 %, so the target can be at most about 24.5 MB: 24.5 *
    // 1.02 is 24.99, while 24.6 * 1.02 is already 25.09. The first half makes sure a target is set
    // at all.
    QVERIFY(chat.settings.target_size_mb > 0 && chat.settings.target_size_mb * 1.02 <= 25.0);
}

// Names a user may type that would be dangerous or too long if used directly as a file name. The
// preset must keep the name exactly, while its file gets a harmless one.
void TestPresets::file_names_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("slash") << "a/b";
    QTest::newRow("dot dot") << "..";
    QTest::newRow("dot") << ".";
    QTest::newRow("leading dot") << ".hidden";
    QTest::newRow("backslash") << "..\\..\\x";
    QTest::newRow("path") << "../../etc/passwd";
    QTest::newRow("chinese") << "我的预设 720p";
    // This character takes 3 bytes in UTF-8, so the name is 300 bytes long and must be shortened
    // to fit the limit of 200 checked below.
    QTest::newRow("very long") << QString(100, QChar(0x6587));
    QTest::newRow("very long ascii") << QString(100, 'x');
    QTest::newRow("percent") << "50% 大小";
    QTest::newRow("emoji") << QString::fromUtf8("旅行 😀");
    // Each emoji takes 4 bytes in UTF-8 and two QChars, so 400 bytes have to be shortened.
    QTest::newRow("long emoji") << QString::fromUtf8("😀").repeated(100);
}

void TestPresets::file_names() {
    QFETCH(QString, name);
    const QString file = PresetStore::file_name_for(name);
    QVERIFY2(!file.contains('/') && !file.contains('\\') && !file.startsWith('.'), qPrintable(file));
    // Counted in UTF-8 bytes and not in QChars, since file systems commonly limit a name by its
    // bytes. The limit includes the .json ending.
    QVERIFY2(file.toUtf8().size() <= 200, qPrintable(file));
    QVERIFY(file.endsWith(".json"));
    for (const QChar c : file)
        QVERIFY(c.unicode() >= 0x20 && c.unicode() != 0x7f);
    // A saved preset of that name lands in the folder itself, and reads back by name.
    QTemporaryDir dir;
    PresetStore store(dir.filePath("presets"));
    // The copy still has built_in set. The store accepts it because the name decides: only a name
    // that a built-in has is refused.
    Preset preset = built_in_presets().first();
    preset.name = name;
    QCOMPARE(store.save(preset), QString());
    QCOMPARE(QDir(store.folder()).entryList(QDir::Files), QStringList{file});
    // Looks one level above the store's folder, where a name with ".." in it would have put its
    // file.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{"presets"});
    // The lookup uses the original name, which shows that it is kept inside the file even where
    // the file name had to change.
    QVERIFY(store.has_user_preset(name));
}

// Follows two presets through saving, listing by a fresh store, overwriting, renaming and
// removing, and counts the files after each change.
void TestPresets::store_round_trip() {
    QTemporaryDir dir;
    PresetStore store(dir.filePath("presets"));
    Preset mine = every_field_changed();
    mine.name = "乙 我的";
    mine.settings.file_path = "/in/clip.mp4"; // per file: not kept
    QCOMPARE(store.save(mine), QString());
    Preset other = built_in_presets().at(5);
    other.name = "甲 GIF";
    QCOMPARE(store.save(other), QString());
    // A second store on the folder (the next run) lists built-ins, then the user's by name.
    PresetStore next(dir.filePath("presets"));
    const PresetStore::Listing listing = next.list();
    QCOMPARE(listing.problems, QStringList());
    QStringList own{"乙 我的", "甲 GIF"};
    // The order of these names depends on the locale, so the expected order is computed with
    // localeAwareCompare and not written down.
    std::sort(own.begin(), own.end(),
              [](const QString& a, const QString& b) { return QString::localeAwareCompare(a, b) < 0; });
    QCOMPARE(names(listing.presets), built_in_names() + own);
    const std::optional<Preset> back = next.find("乙 我的");
    QVERIFY(back && !back->built_in);
    QCOMPARE(back->settings.file_path, QString());
    // The store dropped the path on saving, so the original has to lose it too before the settings
    // can be compared.
    mine.settings.file_path.clear();
    QVERIFY(back->settings == mine.settings);
    QCOMPARE(back->mode, mine.mode);

    // Saving over it replaces the file; no second file, no temporary left.
    mine.settings.quality = choice::QUALITY_HIGH;
    QCOMPARE(next.save(mine), QString());
    QCOMPARE(next.find("乙 我的")->settings.quality, choice::QUALITY_HIGH);
    // Hidden files are included so that a temporary file starting with a dot would be counted. The
    // two are this preset and the GIF one.
    QCOMPARE(QDir(next.folder()).entryList(QDir::Files | QDir::Hidden).size(), 2);

    // The new name holds a slash, so renaming must also turn it into a legal file name. The count
    // of two afterwards shows that the old file is gone.
    QCOMPARE(next.rename("乙 我的", "丙/新"), QString());
    QVERIFY(!next.find("乙 我的"));
    QCOMPARE(next.find("丙/新")->settings.quality, choice::QUALITY_HIGH);
    QCOMPARE(QDir(next.folder()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    QCOMPARE(next.remove("丙/新"), QString());
    QVERIFY(!next.find("丙/新"));
    QCOMPARE(next.remove("甲 GIF"), QString());
    QCOMPARE(QDir(next.folder()).entryList(QDir::Files | QDir::Hidden), QStringList());
    QCOMPARE(names(next.list().presets), built_in_names());
}

// Each refusal must leave the store as it was; the listing near the end shows that only the two
// accepted presets exist.
void TestPresets::store_refusals() {
    QTemporaryDir dir;
    PresetStore store(dir.filePath("presets"));
    Preset preset = built_in_presets().first();
    QVERIFY(store.save(preset).contains("内置预设"));
    preset.name = "  ";
    QVERIFY(!store.save(preset).isEmpty());
    preset.name = QString(101, 'x');
    QVERIFY(store.save(preset).contains("太长"));
    preset.name = "a\nb";
    QVERIFY(!store.save(preset).isEmpty());
    preset.name = "一";
    // Saving checks the settings as well as the name, so a preset that could not be read back
    // never gets into the folder. The valid settings are put back before the next save.
    preset.settings.video_codec = "H.266";
    QVERIFY(store.save(preset).contains("video_codec"));
    preset.settings = built_in_presets().first().settings;
    QCOMPARE(store.save(preset), QString());
    preset.name = "二";
    QCOMPARE(store.save(preset), QString());
    // Renaming onto a taken name is refused and the reason names it. This covers the user's own
    // presets and, in the next check, the built-ins.
    QVERIFY(store.rename("一", "二").contains("二"));
    QVERIFY(store.rename("一", "WebM VP9").contains("WebM VP9"));
    QVERIFY(store.rename("WebM VP9", "三").contains("内置"));
    QVERIFY(store.remove("WebM VP9").contains("内置"));
    QVERIFY(!store.remove("没有").isEmpty());
    QCOMPARE(names(store.list().presets), built_in_names() + QStringList({"一", "二"}));
    // Without a folder: the built-ins only, and saving says why not.
    PresetStore none{QString()};
    QCOMPARE(names(none.list().presets), built_in_names());
    QVERIFY(!none.save(preset).isEmpty());
}

// One unreadable file must not hide the others: the good preset is still listed, and each bad file
// gives one problem that names it.
void TestPresets::store_skips_broken_files() {
    QTemporaryDir dir;
    PresetStore store(dir.filePath("presets"));
    Preset preset = built_in_presets().at(3);
    preset.name = "好的";
    QCOMPARE(store.save(preset), QString());
    QVERIFY(write(QDir(store.folder()).filePath("broken.json"), "{ not json"));
    // This file has no settings either, but the reason must be its version, which tells the user
    // that the file is from a newer program.
    QVERIFY(write(QDir(store.folder()).filePath("newer.json"),
                  QJsonDocument(QJsonObject{{"format", "marlinto-preset"}, {"version", 9},
                                            {"name", "未来"}, {"mode", mode::VIDEO_TO_VIDEO}})
                      .toJson()));
    // A folder with a matching name is passed over without a problem, so the count below stays at
    // two.
    QVERIFY(QDir(store.folder()).mkdir("folder.json"));
    const PresetStore::Listing listing = store.list();
    QCOMPARE(names(listing.presets), built_in_names() + QStringList{"好的"});
    QCOMPARE(listing.problems.size(), 2);
    QVERIFY(listing.problems.filter("broken.json").size() == 1);
    QVERIFY(listing.problems.filter("newer.json").filter("版本 9").size() == 1);
}

void TestPresets::import_and_export() {
    QTemporaryDir dir;
    PresetStore store(dir.filePath("presets"));
    Preset preset = every_field_changed();
    QCOMPARE(store.save(preset), QString());
    // Export, then import the file twice and a built-in once: names taken get " (2)", " (3)".
    const QString exported = dir.filePath("out/mine.json");
    QVERIFY(QDir().mkpath(dir.filePath("out")));
    QCOMPARE(store.export_to(preset.name, exported), QString());
    QString error;
    // Reads the exported file directly and not through the store. If it cannot be opened the
    // result is empty, and the check after it fails.
    const std::optional<Preset> read = [&] {
        QFile file(exported);
        return file.open(QIODevice::ReadOnly) ? preset_from_json(file.readAll(), &error)
                                              : std::nullopt;
    }();
    QVERIFY2(read && *read == preset, qPrintable(error));
    QString stored;
    // The exported file still holds the original name, which the store already has, so the first
    // import gets " (2)" and the second finds that taken too.
    QCOMPARE(store.import_file(exported, &stored), QString());
    QCOMPARE(stored, preset.name + " (2)");
    QCOMPARE(store.import_file(exported, &stored), QString());
    QCOMPARE(stored, preset.name + " (3)");
    // Built-ins can be exported although they cannot be renamed or removed. Importing one makes an
    // ordinary user preset under a numbered name.
    QCOMPARE(store.export_to("WebM VP9", dir.filePath("out/webm.json")), QString());
    QCOMPARE(store.import_file(dir.filePath("out/webm.json"), &stored), QString());
    QCOMPARE(stored, QString("WebM VP9 (2)"));
    QVERIFY(store.find(preset.name + " (3)")->settings == preset.settings);
    QVERIFY(!store.find("WebM VP9 (2)")->built_in);
    QVERIFY(!store.import_file(dir.filePath("missing.json")).isEmpty());
    QVERIFY(!store.export_to("没有", dir.filePath("out/x.json")).isEmpty());
    // An unknown preset is refused before a file is created, so no empty export is left.
    QVERIFY(!QFileInfo::exists(dir.filePath("out/x.json")));
}

void TestPresets::names_count_characters() {
    QTemporaryDir dir;
    PresetStore store(dir.filePath("presets"));
    // Two names that differ only outside the basic plane keep two files.
    Preset preset = built_in_presets().first();
    preset.name = QString::fromUtf8("旅行 😀");
    QCOMPARE(store.save(preset), QString());
    preset.name = QString::fromUtf8("旅行 😎");
    QCOMPARE(store.save(preset), QString());
    // The two emoji are U+1F600 and U+1F60E. They share their first UTF-16 half and differ only in
    // the second, so a file name built from single halves could give both the same file.
    QCOMPARE(QDir(store.folder()).entryList(QDir::Files).size(), 2);
    QVERIFY(store.has_user_preset(QString::fromUtf8("旅行 😀")));
    QVERIFY(store.has_user_preset(QString::fromUtf8("旅行 😎")));
    // The limit counts characters: 100 emoji fit, 101 do not; half a pair is no character.
    QCOMPARE(preset_name_refusal(QString::fromUtf8("😀").repeated(100)), QString());
    QVERIFY(preset_name_refusal(QString::fromUtf8("😀").repeated(101)).contains("太长"));
    // 0xd83d is the first half of a surrogate pair. Followed by a plain letter it forms no
    // character and has no valid UTF-8 form.
    const QString lone = QStringLiteral("a") + QChar(0xd83d) + QStringLiteral("b");
    QVERIFY(!preset_name_refusal(lone).isEmpty());
    preset.name = lone;
    QVERIFY(!store.save(preset).isEmpty());
}

void TestPresets::special_files_are_refused() {
    QTemporaryDir dir;
    PresetStore store(dir.filePath("presets"));
    Preset preset = built_in_presets().first();
    preset.name = "好的";
    QCOMPARE(store.save(preset), QString());
    const QString fifo = QDir(store.folder()).filePath("pipe.json");
    // Opening a pipe for reading normally blocks until a writer appears, so a store that simply
    // opened every .json file would hang in list().
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // A pipe with no writer among the presets is reported, not waited on.
    const PresetStore::Listing listing = store.list();
    QCOMPARE(names(listing.presets), built_in_names() + QStringList{"好的"});
    QCOMPARE(listing.problems.filter("pipe.json").size(), 1);
    QVERIFY(store.find("WebM VP9"));
    // Importing it is refused the same way.
    const QString outside_fifo = dir.filePath("in.json");
    QCOMPARE(::mkfifo(QFile::encodeName(outside_fifo).constData(), 0600), 0);
    QVERIFY(store.import_file(outside_fifo).contains("不是普通文件"));
    // Exporting over a pipe, a device or through a link replaces nothing.
    QVERIFY(store.export_to("好的", outside_fifo).contains("不是普通文件"));
    // Still there and still not a regular file: the export has not swapped the pipe for a file.
    QVERIFY(QFileInfo(outside_fifo).exists() && !QFileInfo(outside_fifo).isFile());
    QVERIFY(store.export_to("好的", "/dev/null").contains("不是普通文件"));
    const QString target = dir.filePath("target.txt");
    QVERIFY(write(target, "keep me"));
    const QString link = dir.filePath("link.json");
    QVERIFY(QFile::link(target, link));
    QVERIFY(store.export_to("好的", link).contains("不是普通文件"));
    // A link in the folder at the name a new preset takes is not written through.
    QVERIFY(QFile::link(target, QDir(store.folder()).filePath(PresetStore::file_name_for("外"))));
    preset.name = "外";
    QVERIFY(!store.save(preset).isEmpty());
    QFile kept(target);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    // Covers both attempts through a link, the export and the save; either would have overwritten
    // this text.
    QCOMPARE(kept.readAll(), QByteArray("keep me"));
    // The link itself must survive as well, since replacing it with a regular file would leave the
    // target intact but still lose the link.
    QVERIFY(QFileInfo(link).isSymLink());
}

// Saving over a preset must be all or nothing: when the write fails, the old bytes stay and no
// partial or temporary file remains.
void TestPresets::failed_write_keeps_the_old_file() {
    QTemporaryDir dir;
    PresetStore store(dir.filePath("presets"));
    Preset preset = every_field_changed();
    QCOMPARE(store.save(preset), QString());
    const QString file = QDir(store.folder()).filePath(PresetStore::file_name_for(preset.name));
    QFile before(file);
    QVERIFY(before.open(QIODevice::ReadOnly));
    const QByteArray old_bytes = before.readAll();
    before.close();
    // Writes past 64 bytes fail (EFBIG), as they do on a full disk (ENOSPC).
    struct rlimit saved {};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process. With the signal ignored, the write fails with EFBIG and
    // the store can report it.
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays as it was, so the process is allowed to
    // raise the soft one again afterwards.
    small.rlim_cur = 64;
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
    preset.settings.quality = choice::QUALITY_HIGH;
    // Both results are kept and checked only after the limit is restored. The limit covers the
    // whole process, test log included, and a failing check returns from the function at once,
    // which would leave it in force for later tests.
    const QString saved_over = store.save(preset);
    const QString exported = store.export_to(preset.name, dir.filePath("out.json"));
    // The limit goes back before the signal handler does; in the other order, a long write in
    // between could end the process.
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &saved), 0);
    std::signal(SIGXFSZ, old_handler);
    QVERIFY2(saved_over.contains("无法写入"), qPrintable(saved_over));
    QVERIFY2(exported.contains("无法写入"), qPrintable(exported));
    QVERIFY(!QFileInfo::exists(dir.filePath("out.json")));
    QFile after(file);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), old_bytes);
    // Hidden files count too, so one entry means that the failed save left no temporary file.
    QCOMPARE(QDir(store.folder()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

void TestPresets::hand_copied_presets_are_managed() {
    QTemporaryDir dir;
    PresetStore store(dir.filePath("presets"));
    // The store has saved nothing yet, so the test makes the folder itself before copying a file
    // in.
    QVERIFY(QDir().mkpath(store.folder()));
    Preset preset = built_in_presets().first();
    preset.name = "Web";
    // The file name does not match the one file_name_for would give, so the store has to find the
    // preset by the name inside the JSON.
    const QString copied = QDir(store.folder()).filePath("my-web.json");
    QVERIFY(write(copied, preset_to_json(preset)));
    QVERIFY(store.has_user_preset("Web"));
    // Saving over it, renaming and removing all work on the file it came from.
    preset.settings.quality = choice::QUALITY_LOW;
    QCOMPARE(store.save(preset), QString());
    // Saving must go to the file that holds the preset. Writing to the derived file name would
    // leave two files that both claim to be "Web".
    QCOMPARE(QDir(store.folder()).entryList(QDir::Files), QStringList{"my-web.json"});
    QCOMPARE(store.find("Web")->settings.quality, choice::QUALITY_LOW);
    QCOMPARE(store.rename("Web", "Web 2"), QString());
    // Renaming is where the file gets its regular name, and my-web.json disappears.
    QCOMPARE(QDir(store.folder()).entryList(QDir::Files),
             QStringList{PresetStore::file_name_for("Web 2")});
    QCOMPARE(store.find("Web 2")->settings.quality, choice::QUALITY_LOW);
    // The rename took this file away, so it is written again to test removal. "Web" and "Web 2"
    // then exist side by side, and only the first may go.
    QVERIFY(write(copied, preset_to_json(preset)));
    QCOMPARE(store.remove("Web"), QString());
    QVERIFY(!QFileInfo::exists(copied));
    QCOMPARE(names(store.list().presets), built_in_names() + QStringList{"Web 2"});
}

void TestPresets::built_ins_convert_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QStringList>("streams");
    // One entry for each built-in, in the order of built_in_presets(): entry 5 is the GIF with no
    // audio, and 6 and 7 are audio only. A preset added or moved in that list needs the same
    // change here.
    const QStringList expected[] = {
        {"video:h264", "audio:aac"}, {"video:h264", "audio:aac"}, {"video:hevc", "audio:flac"},
        {"video:vp9", "audio:opus"}, {"video:h264", "audio:aac"}, {"video:gif"},
        {"audio:mp3"},              {"audio:flac"},              {"video:h264", "audio:aac"},
        {"video:hevc", "audio:aac"}};
    // Guards the loop below, which would read past the end of the array if there were more presets
    // than entries.
    QCOMPARE(built_in_presets().size(), 10);
    for (int i = 0; i < built_in_presets().size(); ++i)
        QTest::newRow(qPrintable(built_in_presets().at(i).name)) << i << expected[i];
}

// Runs each built-in through the real ffmpeg and checks the streams of the result, since settings
// that pass every check could still fail to convert.
void TestPresets::built_ins_convert() {
    QFETCH(int, index);
    QFETCH(QStringList, streams);
    const Preset& preset = built_in_presets().at(index);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString clip = dir.filePath("clip.mp4");
    test_support::ClipOptions options;
    options.seconds = 1.0;
    // The clip's codecs are fixed because a preset that copies streams hands them on unchanged:
    // its expected h264 and aac are the ones made here.
    options.extra_output_args = QStringList{"-c:v", "libx264", "-c:a", "aac"};
    QVERIFY(test_support::make_clip(clip, options));
    // The preset supplies the choices and the test adds what belongs to one file, the input path
    // and the output folder.
    ConvertTask task = preset.settings;
    task.file_path = clip;
    task.output_dir = dir.filePath("out");
    QVERIFY(QDir().mkpath(task.output_dir));
    // Asks the full task check first, so a refused task shows its reason before ffmpeg is started.
    QCOMPARE(task_refusal(task), QString());
    ConverterEngine engine(test_support::ffmpeg(), test_support::ffprobe());
    const ConvertResult result = engine.convert_single(1, task);
    QVERIFY2(result.success, qPrintable(result.message));
    QCOMPARE(QFileInfo(result.output_path).suffix(), preset.settings.output_format);
    // Compares whole lists, so an extra stream, a missing one or another order fails as well as a
    // wrong codec.
    QCOMPARE(test_support::probe_streams(result.output_path), streams);
}

// Runs the tests under a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestPresets)
#include "tst_presets.moc"
