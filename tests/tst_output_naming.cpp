// Output names: "<stem>_converted[_n].<format>" in the chosen or the input's folder, never
// the name of an existing file or folder.
#include "core/engine/converter_engine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace {
bool make_entries(const QDir& dir, const QStringList& entries) {
    for (const QString& entry : entries) {
        if (entry.contains(QLatin1String("->"))) { // "name->target": a link
            const QStringList parts = entry.split(QLatin1String("->"));
            if (!QFile::link(dir.filePath(parts[1]), dir.filePath(parts[0])))
                return false;
            continue;
        }
        if (entry.endsWith(QLatin1Char('/'))) {
            if (!dir.mkpath(entry))
                return false;
            continue;
        }
        QFile file(dir.filePath(entry));
        if (!file.open(QIODevice::WriteOnly))
            return false;
    }
    return true;
}

QStringList listing(const QDir& dir) {
    return dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}
} // namespace

class TestOutputNaming : public QObject {
    Q_OBJECT

private slots:
    void next_free_name_data() {
        QTest::addColumn<QString>("input"); // file name in the folder
        QTest::addColumn<QString>("format");
        QTest::addColumn<QStringList>("existing"); // already there; "x/" a folder, "x->y" a link
        QTest::addColumn<QString>("expected");

        QTest::newRow("first") << "clip.avi"
                               << "mp4" << QStringList{} << "clip_converted.mp4";
        QTest::newRow("two taken")
            << "clip.avi"
            << "mp4" << QStringList{"clip_converted.mp4", "clip_converted_1.mp4"}
            << "clip_converted_2.mp4";
        QTest::newRow("gap is reused")
            << "clip.avi"
            << "mp4" << QStringList{"clip_converted.mp4", "clip_converted_2.mp4"}
            << "clip_converted_1.mp4";
        QTest::newRow("a folder takes the name")
            << "clip.avi"
            << "mp4" << QStringList{"clip_converted.mp4/"} << "clip_converted_1.mp4";
        QTest::newRow("other format does not count")
            << "clip.avi"
            << "mp4" << QStringList{"clip_converted.mkv"} << "clip_converted.mp4";
        QTest::newRow("the input itself may be the first name")
            << "clip_converted.mp4"
            << "mp4" << QStringList{} << "clip_converted_converted.mp4";
        QTest::newRow("last extension only") << "a.b.mp4"
                                             << "mkv" << QStringList{} << "a.b_converted.mkv";
        QTest::newRow("stem keeps its case") << "Clip.MP4"
                                             << "mp4" << QStringList{} << "Clip_converted.mp4";
        QTest::newRow("format used as given") << "clip.avi"
                                              << "MKV" << QStringList{} << "clip_converted.MKV";
        QTest::newRow("no extension") << "README"
                                      << "mp4" << QStringList{} << "README_converted.mp4";
        QTest::newRow("hidden name has no extension")
            << ".hidden"
            << "gif" << QStringList{} << ".hidden_converted.gif";
        QTest::newRow("spaces and CJK")
            << "我的 视频.mov"
            << "mp4" << QStringList{"我的 视频_converted.mp4"} << "我的 视频_converted_1.mp4";
        // Placeholders in a file name are text, not formatting directives.
        QTest::newRow("percent one")
            << "50%1 off.avi"
            << "mp4" << QStringList{"50%1 off_converted.mp4"} << "50%1 off_converted_1.mp4";
        // A partial file is a running conversion of another program, or the leftover of one
        // that was killed: its name is taken, the next number is not.
        QTest::newRow("partial of a running or killed conversion")
            << "clip.avi"
            << "mp4" << QStringList{".clip_converted.partial.mp4"} << "clip_converted_1.mp4";
        QTest::newRow("empty finished name and partial of the next")
            << "clip.avi"
            << "mp4" << QStringList{"clip_converted.mp4", ".clip_converted_1.partial.mp4"}
            << "clip_converted_2.mp4";
        QTest::newRow("partial of another format does not count")
            << "clip.avi"
            << "mp4" << QStringList{".clip_converted.partial.mkv"} << "clip_converted.mp4";
        // A link is something even when its target is gone: the result is never written
        // through one, nor does a dangling one at the partial name stop every attempt.
        QTest::newRow("dangling link at the final name")
            << "clip.avi"
            << "mp4" << QStringList{"clip_converted.mp4->elsewhere/planted.bin"}
            << "clip_converted_1.mp4";
        QTest::newRow("dangling link at the partial name")
            << "clip.avi"
            << "mp4" << QStringList{".clip_converted.partial.mp4->elsewhere/planted.bin"}
            << "clip_converted_1.mp4";
        QTest::newRow("percent two")
            << "take%2.avi"
            << "webm" << QStringList{"take%2_converted.webm"} << "take%2_converted_1.webm";
    }

    void next_free_name() {
        QFETCH(QString, input);
        QFETCH(QString, format);
        QFETCH(QStringList, existing);
        QFETCH(QString, expected);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QDir dir(folder.path());
        QVERIFY(make_entries(dir, existing));
        const QStringList before = listing(dir);

        ConverterEngine engine(QStringLiteral("ffmpeg"), QStringLiteral("ffprobe"));
        const ConvertTask task{.file_path = dir.filePath(input), .output_format = format};
        QCOMPARE(engine._generate_output_path(task), dir.filePath(expected));
        QCOMPARE(listing(dir), before); // nothing is created here
    }

    void partial_name_data() {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("partial");
        QTest::newRow("extension kept last") << "/m/clip_converted.mp4"
                                             << "/m/.clip_converted.partial.mp4";
        QTest::newRow("numbered") << "/m/a.b_converted_3.gif" << "/m/.a.b_converted_3.partial.gif";
        QTest::newRow("CJK and spaces")
            << "/m/我的 视频_converted.mkv" << "/m/.我的 视频_converted.partial.mkv";
    }

    // The encoder writes a hidden name in the output's folder; ffmpeg picks the muxer by the
    // extension, so it stays last.
    void partial_name() {
        QFETCH(QString, output);
        QFETCH(QString, partial);
        QCOMPARE(OutputNames::partial_path(output), partial);
    }

    void long_names_data() {
        QTest::addColumn<QString>("stem"); // of the output, "<stem>_converted[_n].mkv"
        // 80 CJK characters are 240 bytes: with "_converted.mkv" the output name takes 254 of
        // the 255 bytes a name may have; the partial's 9 more failed "File name too long".
        QTest::newRow("244-byte CJK input name") << QString(80, QChar(0x89C6));
        QTest::newRow("ASCII, one byte below the limit") << QString(240, QLatin1Char('a'));
        QTest::newRow("four-byte characters") << QString::fromUtf8(QByteArray(4 * 60, 'x')).replace(
                                                      QStringLiteral("xxxx"), QStringLiteral("\U0001F600"));
    }

    // Every output name that fits the file system gets a partial name that fits too: shortened
    // whole characters at a time, still hidden, with the extension last, and distinct for each
    // output name. Created in a real folder, so the file system itself judges the length.
    void long_names() {
        QFETCH(QString, stem);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        QSet<QString> partials;
        for (const QString& suffix : {QStringLiteral("_converted.mkv"), QStringLiteral("_converted_1.mkv"),
                                      QStringLiteral("_converted_2.mkv")}) {
            QString name = stem + suffix;
            while (QFile::encodeName(name).size() > 255) // the output name itself must fit
                name = name.mid(name.at(0).isHighSurrogate() ? 2 : 1);
            const QString output = QDir(root.path()).filePath(name);
            const QString partial = OutputNames::partial_path(output);
            const QString partial_name = QFileInfo(partial).fileName();
            QVERIFY2(QFile::encodeName(partial_name).size() <= 255, qPrintable(partial_name));
            QVERIFY(partial_name.startsWith(QLatin1Char('.')));
            QVERIFY(partial_name.endsWith(QLatin1String(".partial.mkv")));
            // Whole characters: no half of a surrogate pair left.
            QCOMPARE(QString::fromUtf8(QFile::encodeName(partial_name)), partial_name);
            QCOMPARE(QFileInfo(partial).path(), root.path());
            partials.insert(partial);
            QFile file(partial);
            QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::NewOnly), qPrintable(file.errorString()));
            QFile out(output);
            QVERIFY2(out.open(QIODevice::WriteOnly | QIODevice::NewOnly), qPrintable(out.errorString()));
        }
        QCOMPARE(partials.size(), 3);
    }

    // With an output folder, only that folder's entries count; the input's folder does not.
    void output_folder() {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QDir dir(root.path());
        QVERIFY(make_entries(dir, {"in/", "in/clip_converted.mp4", "out/", "out/clip_converted.mp4",
                                   "out/clip_converted_1.mp4"}));
        ConverterEngine engine(QStringLiteral("ffmpeg"), QStringLiteral("ffprobe"));

        const ConvertTask to_out{.file_path = dir.filePath("in/clip.avi"),
                                 .output_dir = dir.filePath("out")};
        QCOMPARE(engine._generate_output_path(to_out), dir.filePath("out/clip_converted_2.mp4"));

        const ConvertTask to_other{.file_path = dir.filePath("in/clip.avi"),
                                   .output_dir = dir.filePath("empty")};
        QCOMPARE(engine._generate_output_path(to_other), dir.filePath("empty/clip_converted.mp4"));
        QVERIFY(!dir.exists("empty")); // the folder is made when the conversion runs

        const ConvertTask beside{.file_path = dir.filePath("in/clip.avi")};
        QCOMPARE(engine._generate_output_path(beside), dir.filePath("in/clip_converted_1.mp4"));
    }
};

QTEST_GUILESS_MAIN(TestOutputNaming)
#include "tst_output_naming.moc"
