// Listing a folder's media files, flat (adding a folder) and recursive (the command line's -r).
#include "core/folder_scan.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Entries relative to root; a name ending in "/" is a folder, "name->target" a link.
bool make_entries(const QDir& root, const QStringList& entries) {
    for (const QString& entry : entries) {
        if (entry.contains("->")) {
            const QStringList parts = entry.split("->");
            if (!QFile::link(root.filePath(parts[1]), root.filePath(parts[0])))
                return false;
        } else if (entry.endsWith('/')) {
            if (!root.mkpath(entry))
                return false;
        } else {
            QFile file(root.filePath(entry));
            if (!file.open(QIODevice::WriteOnly))
                return false;
        }
    }
    return true;
}
} // namespace

class TestFolderScan : public QObject {
    Q_OBJECT

private slots:
    void listing_data() {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<bool>("recursive");
        QTest::addColumn<QStringList>("expected"); // relative to the scanned folder, in order

        const QStringList tree{"b.mp4", "a.gif", "notes.txt", "sub/", "sub/c.mkv", "sub/deep/",
                               "sub/deep/d.avi", "other/", "other/e.mov"};
        QTest::newRow("flat: files directly inside, by name")
            << tree << false << QStringList{"a.gif", "b.mp4"};
        QTest::newRow("recursive: each folder's files, then its subfolders by name")
            << tree << true
            << QStringList{"a.gif", "b.mp4", "other/e.mov", "sub/c.mkv", "sub/deep/d.avi"};
        // A killed conversion's leftover is hidden and never taken for an input.
        QTest::newRow("hidden partial files are not inputs")
            << QStringList{"x.mp4", ".x_converted.partial.mp4", "sub/", "sub/.y.partial.mkv"}
            << true << QStringList{"x.mp4"};
        QTest::newRow("a folder named like a clip is not a file")
            << QStringList{"dir.mp4/", "dir.mp4/in.mp4"} << false << QStringList{};
        QTest::newRow("link back to a parent is followed once")
            << QStringList{"a.mp4", "sub/", "sub/b.mp4", "sub/loop->."} << true
            << QStringList{"a.mp4", "sub/b.mp4"};
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
        QTest::newRow("extension case") << QStringList{"A.MP4", "b.mp4"} << false
                                        << QStringList{"A.MP4", "b.mp4"};
#else
        QTest::newRow("extension case is exact here")
            << QStringList{"A.MP4", "b.mp4"} << false << QStringList{"b.mp4"};
#endif
    }

    void listing() {
        QFETCH(QStringList, entries);
        QFETCH(bool, recursive);
        QFETCH(QStringList, expected);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QDir root(folder.path());
        QVERIFY(make_entries(root, entries));
        QStringList want;
        for (const QString& name : expected)
            want << root.filePath(name);
        QCOMPARE(media_files_in_folder(root.path(), recursive), want);
    }

    void missing_folder_lists_nothing() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QVERIFY(media_files_in_folder(QDir(folder.path()).filePath("gone"), true).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestFolderScan)
#include "tst_folder_scan.moc"
