// Batch files: each entry's settings from the command line's, its preset's and its own
// options, in that order; every fault refused before anything runs, naming the entry and key.

#include "core/choices/batch_file.h"
#include "core/choices/modes.h"
#include "core/task/choice_texts.h"

#include <QTest>

namespace {

const QString WEB = QStringLiteral("网页分享 H.264 720p 平衡");

std::optional<Preset> built_in(const QString& name) {
    for (const Preset& preset : built_in_presets())
        if (preset.name == name)
            return preset;
    return std::nullopt;
}

// The command line's settings: an output folder, a range and a quality of its own.
ConvertTask command_line() {
    ConvertTask base = window_opening_task();
    base.output_dir = QStringLiteral("/out");
    base.trim = TrimRange{1.0, 5.0};
    base.quality = choice::QUALITY_HIGH;
    return base;
}

} // namespace

class TestBatchFile : public QObject {
    Q_OBJECT
private slots:
    void entries_layer_their_settings();
    void faults_name_the_entry_and_the_key_data();
    void faults_name_the_entry_and_the_key();
};

void TestBatchFile::entries_layer_their_settings() {
    const QByteArray bytes = R"([
        {"input": "clips/a.mp4"},
        {"input": "/media/b.mkv", "preset": "网页分享 H.264 720p 平衡", "options": {"quality": "低"}},
        {"input": "../talk.mp4", "options": {"output_format": "mp3", "resolution": "1280x720"}},
        {"input": "a.mp4", "options": {"output_format": "gif", "gif_width": 320}}
    ])";
    QString why;
    const std::optional<QList<ConvertTask>> tasks =
        batch_file::read(bytes, command_line(), QStringLiteral("/home/u/batch"), built_in, &why);
    QVERIFY2(tasks, qPrintable(why));
    QCOMPARE(tasks->size(), 4);

    // A plain entry is the command line's task for its file, found from the batch's folder.
    ConvertTask plain = command_line();
    plain.file_path = QStringLiteral("/home/u/batch/clips/a.mp4");
    QCOMPARE(tasks->at(0), plain);

    // A preset replaces the settings but not the folder and range; options win over both.
    const ConvertTask& web = tasks->at(1);
    QCOMPARE(web.file_path, QStringLiteral("/media/b.mkv"));
    QCOMPARE(web.resolution, built_in(WEB)->settings.resolution);
    QCOMPARE(web.video_codec, built_in(WEB)->settings.video_codec);
    QCOMPARE(web.quality, choice::QUALITY_LOW);
    QCOMPARE(web.output_dir, QStringLiteral("/out"));
    QCOMPARE(web.trim, (TrimRange{1.0, 5.0}));

    // A setting the output's route hides keeps its opening value, as in the window.
    const ConvertTask& talk = tasks->at(2);
    QCOMPARE(talk.file_path, QStringLiteral("/home/u/talk.mp4"));
    QCOMPARE(talk.output_format, QStringLiteral("mp3"));
    QCOMPARE(talk.resolution, window_opening_task().resolution);

    QCOMPARE(tasks->at(3).output_format, QStringLiteral("gif"));
    QCOMPARE(tasks->at(3).gif_width, 320);
}

void TestBatchFile::faults_name_the_entry_and_the_key_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("named"); // what the reason must contain
    const QByteArray good = R"({"input": "a.mp4"})";
    QTest::newRow("not JSON") << QByteArray("[{\"input\": ") << QStringList{"不是有效的 JSON"};
    QTest::newRow("not a list") << QByteArray(good) << QStringList{"应为一个列表"};
    QTest::newRow("an empty list") << QByteArray("[]") << QStringList{"没有文件"};
    QTest::newRow("an entry that is no object")
        << "[" + good + ", 3]" << QStringList{"第 2 项", "应为对象"};
    QTest::newRow("a misspelt key")
        << QByteArray(R"([{"input": "a.mp4", "optons": {}}])")
        << QStringList{"第 1 项（a.mp4）", "optons"};
    QTest::newRow("no input") << QByteArray(R"([{"preset": "x"}])")
                              << QStringList{"第 1 项", "input"};
    QTest::newRow("an input with a NUL")
        << QByteArray(R"([{"input": "a.mp4\u0000.sh"}])") << QStringList{"第 1 项", "无效的字符"};
    QTest::newRow("a preset that is not there")
        << "[" + good + R"(, {"input": "b.mp4", "preset": "没有这个"}])"
        << QStringList{"第 2 项（b.mp4）", "没有这个"};
    QTest::newRow("options that are no object")
        << QByteArray(R"([{"input": "a.mp4", "options": ["mp4"]}])")
        << QStringList{"第 1 项", "options"};
    QTest::newRow("an option no setting has")
        << QByteArray(R"([{"input": "a.mp4", "options": {"qualty": "高"}}])")
        << QStringList{"第 1 项", "qualty"};
    QTest::newRow("an option of the wrong type")
        << QByteArray(R"([{"input": "a.mp4", "options": {"gif_width": "320"}}])")
        << QStringList{"第 1 项", "gif_width"};
    QTest::newRow("a value the window does not offer")
        << QByteArray(R"([{"input": "a.mp4", "options": {"quality": "超高"}}])")
        << QStringList{"第 1 项", "quality", "超高"};
    QTest::newRow("a codec the format cannot hold")
        << QByteArray(R"([{"input": "a.mp4", "options": {"output_format": "ts", "video_codec": "VP9"}}])")
        << QStringList{"第 1 项", "video_codec"};
    QTest::newRow("a speed the task checks refuse")
        << "[" + good + "," + good + R"(, {"input": "c.mp4", "options": {"speed_change": "0x"}}])"
        << QStringList{"第 3 项（c.mp4）"};
}

// One bad entry among good ones: nothing is read, and the reason says where to look.
void TestBatchFile::faults_name_the_entry_and_the_key() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, named);
    QString why;
    const auto tasks = batch_file::read(bytes, command_line(), QStringLiteral("/b"), built_in, &why);
    QVERIFY(!tasks);
    for (const QString& part : named)
        QVERIFY2(why.contains(part), qPrintable(why));
}

QTEST_GUILESS_MAIN(TestBatchFile)
#include "tst_batch_file.moc"
