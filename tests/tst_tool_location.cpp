// Where the engine finds ffmpeg and ffprobe: bin/ beside the program, the program's folder,
// bin/ in the folder above, the folder above; else the bare names, looked up on PATH.
#include "core/engine/converter_engine.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

namespace {

#ifdef Q_OS_WIN
const QString FFMPEG = QStringLiteral("ffmpeg.exe");
const QString FFPROBE = QStringLiteral("ffprobe.exe");
#else
const QString FFMPEG = QStringLiteral("ffmpeg");
const QString FFPROBE = QStringLiteral("ffprobe");
#endif

const char* const PRINT_VARIABLE = "TST_TOOL_LOCATION_PRINT";

// Child side: a copy of this executable placed in a test folder prints what a default-made
// engine found, with or without an application object.
int print_tools(int argc, char** argv, const QByteArray& mode) {
    auto report = [](const ConverterEngine& engine) {
        std::printf("%s\n%s\n", engine.ffmpeg_cmd().toUtf8().constData(),
                    engine.ffprobe_cmd().toUtf8().constData());
        return 0;
    };
    if (mode == "with-app") {
        QCoreApplication app(argc, argv);
        return report(ConverterEngine());
    }
    return report(ConverterEngine());
}

// Lays out root/app (the program's folder) and the entries given relative to root.
bool make_layout(const QDir& root, const QStringList& entries) {
    if (!root.mkpath(QStringLiteral("app")))
        return false;
    for (const QString& entry : entries) {
        if (entry.endsWith(QLatin1Char('/'))) {
            if (!root.mkpath(entry))
                return false;
        } else if (entry.endsWith(QLatin1String("!noexec"))) {
            const QString path = root.filePath(entry.chopped(7));
            if (!root.mkpath(QFileInfo(path).path()))
                return false;
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly))
                return false;
        } else {
            const QString path = root.filePath(entry);
            if (!root.mkpath(QFileInfo(path).path()) ||
                !test_support::write_script(path, QStringLiteral("exit 0")))
                return false;
        }
    }
    return true;
}

} // namespace

class TestToolLocation : public QObject {
    Q_OBJECT

private slots:
    void search_order_data() {
        QTest::addColumn<QStringList>("entries"); // relative to root; the program is in root/app
        QTest::addColumn<QString>("found");       // folder relative to root, "" for bare names
        QTest::newRow("nothing anywhere") << QStringList{} << "";
        QTest::newRow("parent's bin only") << QStringList{"bin/" + FFMPEG} << "bin";
        QTest::newRow("bin beside the program first")
            << QStringList{"app/bin/" + FFMPEG, "app/" + FFMPEG, "bin/" + FFMPEG, FFMPEG}
            << "app/bin";
        QTest::newRow("program's folder before the parent")
            << QStringList{"app/" + FFMPEG, "bin/" + FFMPEG, FFMPEG} << "app";
        QTest::newRow("parent's bin before the parent")
            << QStringList{"bin/" + FFMPEG, FFMPEG} << "bin";
        QTest::newRow("parent folder last") << QStringList{FFMPEG} << ".";
        QTest::newRow("ffprobe alone does not count") << QStringList{"app/" + FFPROBE} << "";
        QTest::newRow("a folder named ffmpeg is skipped")
            << QStringList{"app/bin/" + FFMPEG + "/", "bin/" + FFMPEG} << "bin";
#ifndef Q_OS_WIN
        QTest::newRow("a file that cannot run is skipped")
            << QStringList{"app/" + FFMPEG + "!noexec", "bin/" + FFMPEG} << "bin";
#endif
    }

    void search_order() {
        QFETCH(QStringList, entries);
        QFETCH(QString, found);
        QTemporaryDir temp;
        QVERIFY(temp.isValid());
        const QDir root(temp.path());
        QVERIFY(make_layout(root, entries));
        const auto tools =
            ConverterEngine::_find_ffmpeg_tools(root.filePath(QStringLiteral("app")));
        if (found.isEmpty()) {
            QCOMPARE(tools.ffmpeg, QStringLiteral("ffmpeg"));
            QCOMPARE(tools.ffprobe, QStringLiteral("ffprobe"));
        } else {
            const QDir folder(root.filePath(found));
            QCOMPARE(QDir::cleanPath(tools.ffmpeg), QDir::cleanPath(folder.filePath(FFMPEG)));
            // ffprobe is taken from the same folder whether or not it is there.
            QCOMPARE(QDir::cleanPath(tools.ffprobe), QDir::cleanPath(folder.filePath(FFPROBE)));
        }
    }

    void no_application_folder() {
        const auto tools = ConverterEngine::_find_ffmpeg_tools(QString());
        QCOMPARE(tools.ffmpeg, QStringLiteral("ffmpeg"));
        QCOMPARE(tools.ffprobe, QStringLiteral("ffprobe"));
    }

    // A default-made engine searches from the folder of the running executable: a copy of
    // this test in root/app finds the fake in root/bin, with or without an application object.
    void default_engine_searches_from_the_executable_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("fake_tool");
        QTest::newRow("application object, tool in parent's bin") << "with-app" << true;
        QTest::newRow("no application object, tool in parent's bin") << "no-app" << true;
        QTest::newRow("no tool nearby") << "with-app" << false;
    }

    void default_engine_searches_from_the_executable() {
#ifndef Q_OS_LINUX
        QSKIP("the copy-and-run check is written for Linux");
#endif
        QFETCH(QString, mode);
        QFETCH(bool, fake_tool);
        QTemporaryDir temp;
        QVERIFY(temp.isValid());
        const QDir root(temp.path());
        QVERIFY(make_layout(root, fake_tool ? QStringList{"bin/" + FFMPEG} : QStringList{}));
        // The fake leaves a mark if anything runs it: making an engine must not.
        const QString mark = root.filePath(QStringLiteral("ran"));
        if (fake_tool)
            QVERIFY(test_support::write_script(root.filePath("bin/" + FFMPEG),
                                               QStringLiteral("touch '%1'").arg(mark)));
        const QString copy = root.filePath(QStringLiteral("app/tool_location_copy"));
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), copy));
        QVERIFY(QFile::setPermissions(copy, QFile::permissions(copy) | QFileDevice::ExeOwner));

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(PRINT_VARIABLE), mode);
        child.setProcessEnvironment(env);
        child.start(copy, QStringList());
        QVERIFY(child.waitForFinished(20000));
        QCOMPARE(child.exitCode(), 0);
        const QStringList lines =
            QString::fromUtf8(child.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        const QStringList expected =
            fake_tool ? QStringList{root.filePath("bin/" + FFMPEG), root.filePath("bin/" + FFPROBE)}
                      : QStringList{"ffmpeg", "ffprobe"};
        QCOMPARE(lines.size(), 2);
        QCOMPARE(QDir::cleanPath(lines.at(0)), QDir::cleanPath(expected.at(0)));
        QCOMPARE(QDir::cleanPath(lines.at(1)), QDir::cleanPath(expected.at(1)));
        QVERIFY2(!QFile::exists(mark), "making the engine ran the tool");
    }

    // Making an engine starts nothing: a fake ffmpeg that leaves a mark is never run.
    void construction_runs_no_tool() {
        QTemporaryDir temp;
        QVERIFY(temp.isValid());
        const QDir root(temp.path());
        QVERIFY(root.mkpath("app/bin"));
        const QString mark = root.filePath("ran");
        QVERIFY(test_support::write_script(root.filePath("app/bin/" + FFMPEG),
                                           QStringLiteral("touch '%1'").arg(mark)));
        const auto tools = ConverterEngine::_find_ffmpeg_tools(root.filePath("app"));
        ConverterEngine engine(tools.ffmpeg, tools.ffprobe);
        QCOMPARE(engine.ffmpeg_cmd(), tools.ffmpeg);
        QVERIFY(!QFile::exists(mark));
        QVERIFY(engine.is_available()); // the fake exits 0 for "-version"
        QVERIFY(QFile::exists(mark));
    }
};

int main(int argc, char** argv) {
    const QByteArray mode = qgetenv(PRINT_VARIABLE);
    if (!mode.isEmpty())
        return print_tools(argc, argv, mode);
    QCoreApplication app(argc, argv);
    TestToolLocation test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_tool_location.moc"
