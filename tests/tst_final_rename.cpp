// The finished file takes its final name only when nothing is there: it never replaces a
// file, never writes through a link (dangling or not), never copies, and leaves whatever it
// found untouched. A test seam puts something at the name just before the rename.
#include "core/files/final_rename.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

bool write_file(const QString& path, const QByteArray& data) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// Puts the entry kind names at path: "file", "folder", "dangling link", "link to file".
bool plant(const QString& kind, const QString& path, const QString& elsewhere) {
    if (kind == QLatin1String("file"))
        return write_file(path, "theirs");
    if (kind == QLatin1String("folder"))
        return QDir().mkpath(path);
    if (kind == QLatin1String("dangling link"))
        return QFile::link(QDir(elsewhere).filePath(QStringLiteral("planted.bin")), path);
    if (kind == QLatin1String("link to file"))
        return write_file(QDir(elsewhere).filePath(QStringLiteral("victim.bin")), "victim") &&
               QFile::link(QDir(elsewhere).filePath(QStringLiteral("victim.bin")), path);
    return kind == QLatin1String("nothing");
}

// What the test folder "elsewhere" and the final name look like, to compare before and after.
QStringList state(const QString& final_path, const QString& elsewhere) {
    QStringList seen;
    const QFileInfo at(final_path);
    seen << (at.isSymLink() ? QStringLiteral("link -> ") + at.symLinkTarget()
             : at.isDir()   ? QStringLiteral("folder")
             : at.exists()  ? QStringLiteral("file: ") + QString::fromUtf8(contents(final_path))
                            : QStringLiteral("nothing"));
    const QDir other(elsewhere);
    for (const QString& name : other.entryList(QDir::Files | QDir::Hidden, QDir::Name))
        seen << name + QStringLiteral(": ") + QString::fromUtf8(contents(other.filePath(name)));
    return seen;
}

} // namespace

class TestFinalRename : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { set_before_placing_hook({}); }

    void final_name_data() {
        QTest::addColumn<QString>("before");  // at the final name from the start
        QTest::addColumn<QString>("planted"); // put there by the seam just before the rename
        QTest::addColumn<int>("expected");    // Placement
        QTest::newRow("free name") << "nothing" << "nothing" << int(Placement::Placed);
        QTest::newRow("file there") << "file" << "nothing" << int(Placement::Taken);
        QTest::newRow("folder there") << "folder" << "nothing" << int(Placement::Taken);
        QTest::newRow("link to a file there") << "link to file" << "nothing" << int(Placement::Taken);
        // Followed, the link would lead the result out of the folder.
        QTest::newRow("dangling link there") << "dangling link" << "nothing" << int(Placement::Taken);
        QTest::newRow("file appears before the rename")
            << "nothing" << "file" << int(Placement::Taken);
        QTest::newRow("dangling link appears before the rename")
            << "nothing" << "dangling link" << int(Placement::Taken);
        QTest::newRow("link to a file appears before the rename")
            << "nothing" << "link to file" << int(Placement::Taken);
    }

    void final_name() {
        QFETCH(QString, before);
        QFETCH(QString, planted);
        QFETCH(int, expected);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QDir root(dir.path());
        QVERIFY(root.mkpath(QStringLiteral("out")) && root.mkpath(QStringLiteral("elsewhere")));
        const QString elsewhere = root.filePath(QStringLiteral("elsewhere"));
        const QString partial = root.filePath(QStringLiteral("out/.c_converted.partial.mkv"));
        const QString final_path = root.filePath(QStringLiteral("out/c_converted.mkv"));
        QVERIFY(write_file(partial, "result"));
        QVERIFY(plant(before, final_path, elsewhere));
        QString hook_saw;
        set_before_placing_hook([&](const QString& to) {
            hook_saw = to;
            QVERIFY(plant(planted, to, elsewhere));
        });
        QStringList found;
        if (planted == QLatin1String("nothing"))
            found = state(final_path, elsewhere);

        const Placement placement = place_without_replacing(partial, final_path);

        QCOMPARE(hook_saw, final_path);
        QCOMPARE(int(placement), expected);
        if (placement == Placement::Placed) {
            QCOMPARE(contents(final_path), QByteArray("result"));
            QVERIFY(!QFileInfo::exists(partial));
            QVERIFY(!QFileInfo(final_path).isSymLink());
            return;
        }
        // Whatever was there stays as it was, nothing is written through a link, and the
        // partial file is still there for the caller to remove.
        if (!found.isEmpty())
            QCOMPARE(state(final_path, elsewhere), found);
        QVERIFY(!QFileInfo::exists(QDir(elsewhere).filePath(QStringLiteral("planted.bin"))));
        for (const QString& name : QDir(elsewhere).entryList(QDir::Files))
            QVERIFY(contents(QDir(elsewhere).filePath(name)) != QByteArray("result"));
        QCOMPARE(contents(partial), QByteArray("result"));
    }

    // A folder that refuses the rename fails it plainly; nothing is copied instead.
    void folder_refuses() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString partial = dir.filePath(QStringLiteral(".a.partial.mkv"));
        QVERIFY(write_file(partial, "result"));
        QCOMPARE(int(place_without_replacing(partial, dir.filePath(QStringLiteral("gone/a.mkv")))),
                 int(Placement::Failed));
        QCOMPARE(contents(partial), QByteArray("result"));
    }

    // The sentence a task ends with: empty on success, else it names the output.
    void sentences() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString partial = dir.filePath(QStringLiteral(".a.partial.mkv"));
        const QString output = dir.filePath(QStringLiteral("a.mkv"));
        QVERIFY(write_file(partial, "result"));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("nowhere")), output));
        const QString taken = place_finished_output(partial, output);
        QVERIFY2(taken.contains(QStringLiteral("未保存")) && taken.contains(output),
                 qPrintable(taken));
        QVERIFY(QFile::remove(output));
        QCOMPARE(place_finished_output(partial, output), QString());
        QCOMPARE(contents(output), QByteArray("result"));
    }

    void dates_kept_data() {
        QTest::addColumn<qint64>("seconds"); // since 1970, UTC
        QTest::addColumn<long>("nanoseconds");
        QTest::newRow("2019") << qint64(1557126489) << 123456789L;
        // Past the end of std::filesystem's clock (2262-04-11), which made this a warning.
        QTest::newRow("2300") << qint64(10413792000) << 5L;
        QTest::newRow("1960") << qint64(-315619200) << 0L;
    }

    // The output takes the input's modification time to the nanosecond, whatever the year.
    void dates_kept() {
        QFETCH(qint64, seconds);
        QFETCH(long, nanoseconds);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString input = dir.filePath(QStringLiteral("in.mkv"));
        const QString output = dir.filePath(QStringLiteral("out.mkv"));
        QVERIFY(write_file(input, "input"));
        QVERIFY(write_file(output, "output"));
        const struct timespec times[2] = {{0, UTIME_OMIT}, {time_t(seconds), nanoseconds}};
        QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(input).constData(), times, 0) == 0);
        struct stat in {};
        QVERIFY(::stat(QFile::encodeName(input).constData(), &in) == 0);
        if (in.st_mtim.tv_sec != seconds)
            QSKIP("the test folder's file system cannot hold this date");

        QCOMPARE(keep_modification_time(input, output), QString());
        struct stat out {};
        QVERIFY(::stat(QFile::encodeName(output).constData(), &out) == 0);
        QCOMPARE(qint64(out.st_mtim.tv_sec), qint64(in.st_mtim.tv_sec));
        QCOMPARE(long(out.st_mtim.tv_nsec), long(in.st_mtim.tv_nsec));
    }

    // A date that cannot be set is told in a sentence with the system's reason in Chinese.
    void date_not_kept() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString input = dir.filePath(QStringLiteral("in.mkv"));
        QVERIFY(write_file(input, "input"));
        const QString gone = dir.filePath(QStringLiteral("gone.mkv"));
        QCOMPARE(keep_modification_time(input, gone),
                 QStringLiteral("无法让输出文件保留输入文件的修改日期（文件不存在），它的日期是转换"
                                "完成的时间: %1")
                     .arg(gone));
    }
};

QTEST_GUILESS_MAIN(TestFinalRename)
#include "tst_final_rename.moc"
