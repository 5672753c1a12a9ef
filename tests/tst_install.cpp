// What an installation holds: `cmake --install` into a temporary prefix, the desktop entry and
// AppStream metadata as their validators judge them, and the Debian package's contents.
#include "test_support.h"
#include "ui/data_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The build passes these three in as string literals; QStringLiteral needs a literal and would not
// compile with a variable.
const QString BUILD_DIR = QStringLiteral(MARLINTO_BUILD_DIR);
const QString CMAKE = QStringLiteral(MARLINTO_CMAKE);
const QString CPACK = QStringLiteral(MARLINTO_CPACK);
// The desktop entry and the metainfo file are both named after this id, so changing it moves both
// expected paths.
const QString APP_ID = QStringLiteral("com.ostrelin.Marlinto");

// The exit code starts at -1, so a Run that was never filled in cannot pass for success.
struct Run {
    int exit_code = -1;
    QString output; // standard output and error together
};

// Standard error is appended after standard output, not interleaved with it by time. The limit is
// two minutes unless the caller gives another.
Run run(const QString& program, const QStringList& args, int limit_ms = 120000) {
    const test_support::ProgramRun ran = test_support::run_program(program, args, {}, limit_ms);
    return {ran.exit_code, ran.out + ran.err};
}

// The files an installation under prefix must hold, relative to it.
QStringList expected_files() {
    // Paths are relative so that one list serves twice: under the temporary prefix, and under
    // ./usr/ in the Debian package. A newly installed file added here is checked in both.
    QStringList files{"bin/marlinto",
                      "bin/marlinto-cli",
                      "share/applications/" + APP_ID + ".desktop",
                      "share/metainfo/" + APP_ID + ".metainfo.xml",
                      "share/icons/hicolor/scalable/apps/marlinto.svg",
                      "share/man/man1/marlinto-cli.1",
                      "share/marlinto/icon.ico",
                      "share/marlinto/docs/guide.md",
                      "share/marlinto/docs/reference.md",
                      "libexec/marlinto/marlinto-probe"};
    // Both %1 marks take the same number: 16 gives "16x16/apps/marlinto.png". The seven sizes
    // bring the list to 17 files.
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        files << QStringLiteral("share/icons/hicolor/%1x%1/apps/marlinto.png").arg(size);
    return files;
}

} // namespace

// Installs the finished build once into a temporary prefix and lets the other tests read that
// tree; debian_package packs the build separately.
class TestInstall : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(prefix_.isValid());
        // --prefix overrides the configured destination for this run, so the system's folders are
        // left alone. BUILD_DIR must already be built, because --install copies files and does not
        // compile.
        const Run install = run(CMAKE, {"--install", BUILD_DIR, "--prefix", prefix_.path()});
        QVERIFY2(install.exit_code == 0, qPrintable(install.output));
    }

    void installed_files_data() {
        QTest::addColumn<QString>("file");
        // A row per file, so one missing file is reported by name and the others are still
        // checked.
        for (const QString& file : expected_files())
            QTest::newRow(qPrintable(file)) << file;
    }

    void installed_files() {
        QFETCH(QString, file);
        const QFileInfo info(QDir(prefix_.path()).filePath(file));
        // An empty file counts as missing, which catches an icon or page that was created but
        // never filled.
        QVERIFY2(info.isFile() && info.size() > 0, qPrintable(info.filePath()));
        // Programs must also keep their execute permission, which is lost if they are installed as
        // plain data files.
        if (file.startsWith("bin/") || file.startsWith("libexec/"))
            QVERIFY(info.isExecutable());
    }

    void installed_programs_run() {
        const Run version = run(QDir(prefix_.path()).filePath("bin/marlinto-cli"), {"--version"});
        QCOMPARE(version.exit_code, 0);
        // The output includes standard error, so a warning printed there would break this
        // comparison too. Trimming removes the final newline.
        QCOMPARE(version.output.trimmed(), QStringLiteral("marlinto-cli %1").arg(MARLINTO_VERSION));
        // An installed command line converts, with its probe helper where it installed it.
        QTemporaryDir media;
        QVERIFY(media.isValid());
        QProcess ffmpeg;
        // One second of a 64x48 test pattern at 10 frames per second: a real input that takes
        // little time to make and convert. ffmpeg is found on PATH, and this test fails without
        // it.
        ffmpeg.start("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=1",
                                QDir(media.path()).filePath("in.mp4")});
        QVERIFY(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);
        // No output folder is given, and the result is then looked for beside the input: in.mp4
        // becomes in_converted.mkv.
        const Run convert = run(QDir(prefix_.path()).filePath("bin/marlinto-cli"),
                                {"-v", "--format", "mkv", QDir(media.path()).filePath("in.mp4")});
        QVERIFY2(convert.exit_code == 0, qPrintable(convert.output));
        // size() is 0 for a file that does not exist, so this covers a missing result as well as
        // an empty one.
        QVERIFY(QFileInfo(QDir(media.path()).filePath("in_converted.mkv")).size() > 0);
        // The window loads its icon from the installation's data folder.
        QCOMPARE(QDir(data_folder_for(QDir(prefix_.path()).filePath("bin"))).canonicalPath(),
                 QDir(prefix_.path()).filePath("share/marlinto"));
    }

    void desktop_entry_opens_media_files() {
        QFile entry(QDir(prefix_.path()).filePath("share/applications/" + APP_ID + ".desktop"));
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(entry.readAll()).split('\n');
        // Lines are matched whole. %F lets the desktop pass several chosen files to a single start
        // of the program.
        QVERIFY(lines.contains("Exec=marlinto %F"));
        QVERIFY(lines.contains("Icon=marlinto"));
        // mid(9) drops "MimeType=", which is nine characters long. "MimeType=video/mp4;image/gif;"
        // gives two types, the empty part after the last semicolon being skipped. If the line is
        // absent, value(0) is an empty string and the loop below fails on its first type.
        const QStringList types =
            lines.filter(QRegularExpression("^MimeType=")).value(0).mid(9).split(';', Qt::SkipEmptyParts);
        for (const char* type : {"video/mp4", "video/x-matroska", "video/x-msvideo", "video/quicktime",
                                    "video/webm", "image/gif", "audio/mpeg", "audio/flac"})
            QVERIFY2(types.contains(type), qPrintable(type));
        QVERIFY(!lines.filter(QRegularExpression("^Name\\[zh_CN\\]=")).isEmpty());
    }

    void validators_accept_the_metadata_data() {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("file");
        QTest::newRow("desktop-file-validate")
            << "desktop-file-validate" << QStringList{} << "share/applications/" + APP_ID + ".desktop";
        // --no-net keeps the validator from fetching the links in the metadata, so the result does
        // not depend on a connection.
        QTest::newRow("appstreamcli validate")
            << "appstreamcli" << QStringList{"validate", "--no-net"}
            << "share/metainfo/" + APP_ID + ".metainfo.xml";
    }

    void validators_accept_the_metadata() {
        QFETCH(QString, tool);
        QFETCH(QStringList, args);
        QFETCH(QString, file);
        // The validators are optional on a developer's machine: a missing one skips its own row
        // and leaves the other to run.
        const QString program = QStandardPaths::findExecutable(tool);
        if (program.isEmpty())
            QSKIP(qPrintable(tool + " is not installed (dev.sh installs desktop-file-utils and appstream)"));
        const Run check = run(program, args << QDir(prefix_.path()).filePath(file));
        QVERIFY2(check.exit_code == 0, qPrintable(check.output));
    }

    // The package of this build: its files and the runtime packages it asks for.
    void debian_package() {
        const QString dpkg_deb = QStandardPaths::findExecutable("dpkg-deb");
        if (dpkg_deb.isEmpty() || QStandardPaths::findExecutable("dpkg-shlibdeps").isEmpty())
            QSKIP("dpkg-deb and dpkg-shlibdeps are needed (dpkg-dev)");
        QTemporaryDir out;
        QVERIFY(out.isValid());
        // -B puts the package in the temporary folder, so the count below cannot pick up one left
        // by an earlier build. Packing gets five minutes instead of the usual two.
        const Run pack = run(CPACK, {"-G", "DEB", "-B", out.path(), "--config",
                                     QDir(BUILD_DIR).filePath("CPackConfig.cmake")},
                             300000);
        QVERIFY2(pack.exit_code == 0, qPrintable(pack.output));
        const QStringList debs = QDir(out.path()).entryList({"marlinto_*.deb"}, QDir::Files);
        // Exactly one package must come out; splitting the installation into several would fail
        // here.
        QCOMPARE(debs.size(), 1);
        const QString deb = QDir(out.path()).filePath(debs.first());

        const Run contents = run(dpkg_deb, {"-c", deb});
        QCOMPARE(contents.exit_code, 0);
        // The listing shows a path at the end of its line. The leading space and the newline hold
        // the match to the whole path; without the newline "bin/marlinto" would be found inside
        // "bin/marlinto-cli".
        for (const QString& file : expected_files())
            QVERIFY2(contents.output.contains(" ./usr/" + file + '\n'), qPrintable(file));

        const Run depends = run(dpkg_deb, {"-f", deb, "Depends"});
        QCOMPARE(depends.exit_code, 0);
        QStringList names;
        // Keeps the package name and drops the version condition: "libfoo1 (>= 2), ffmpeg" gives
        // "libfoo1" and "ffmpeg". Of alternatives written "a | b", the first is kept.
        for (const QString& item : depends.output.trimmed().split(','))
            names << item.trimmed().section(' ', 0, 0);
        // The probe helper links FFmpeg's libraries.
        for (const char* needed : {"ffmpeg", "fonts-noto-cjk", "libspdlog1.10-fmt9", "libavformat59"})
            QVERIFY2(names.contains(needed), qPrintable(depends.output));
        // The name follows the Qt major version this test was compiled with, which has to be the
        // one the programs were built with. It is compared whole, so a distribution that renames
        // the package needs a change here.
        const QString qt_core = QT_VERSION_MAJOR == 6 ? "libqt6core6" : "libqt5core5a";
        QVERIFY2(names.contains(qt_core), qPrintable(depends.output));
    }

private:
    // Deleted together with the test object, after the last test, so the installed tree lasts for
    // the whole run.
    QTemporaryDir prefix_;
};

// Runs without a GUI application, so no display is needed; the icon's folder is checked as a path
// and no window opens.
QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
