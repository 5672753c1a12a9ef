// Listing a folder's media files, flat (adding a folder) and recursive (the command line's -r).
#include "core/files/folder_scan.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

namespace {
// Entries relative to root; a name ending in "/" is a folder, in "|" a named pipe,
// "name->target" a link.
bool make_entries(const QDir& root, const QStringList& entries) {
    // Entries are made in list order, and only names ending in "/" create directories. A folder
    // must therefore come before the files, pipes and links inside it, or the row fails here
    // instead of testing the scan.
    for (const QString& entry : entries) {
        if (entry.endsWith('|')) {
            // The marker is cut off before the pipe is made, so "p.mp4|" becomes a pipe called
            // p.mp4.
            if (::mkfifo(QFile::encodeName(root.filePath(entry.chopped(1))).constData(), 0600) != 0)
                return false;
        } else if (entry.contains("->")) {
            // The link's own name is on the left and its target on the right. filePath leaves an
            // absolute target such as "/usr/share" alone and puts root before a relative one, so
            // "sub/loop->." points at root, not at sub. The target need not exist.
            const QStringList parts = entry.split("->");
            if (!QFile::link(root.filePath(parts[1]), root.filePath(parts[0])))
                return false;
        } else if (entry.endsWith('/')) {
            if (!root.mkpath(entry))
                return false;
        } else {
            QFile file(root.filePath(entry));
            // Opening for writing is enough to create the file. It stays empty, so the expected
            // lists hold only if the scan accepts a clip without looking for media data in it.
            if (!file.open(QIODevice::WriteOnly))
                return false;
        }
    }
    return true;
}
} // namespace

// Qt Test runs each slot once per row of the slot with the same name plus "_data". Every run
// builds its own temporary folder, so rows cannot affect each other.
class TestFolderScan : public QObject {
    Q_OBJECT

private slots:
    void listing_data() {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<bool>("recursive");
        QTest::addColumn<QStringList>("expected"); // relative to the scanned folder, in order

        // Deliberately out of order: b.mp4 is made before a.gif and sub before other, so a listing
        // in creation order would fail.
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
        // The link leads back to the scanned folder. If it were followed, a.mp4 would turn up
        // again below sub/loop.
        QTest::newRow("link back to a parent is not followed")
            << QStringList{"a.mp4", "sub/", "sub/b.mp4", "sub/loop->."} << true
            << QStringList{"a.mp4", "sub/b.mp4"};
        // A link to a folder could lead anywhere ("/"): none is followed, in the tree or out.
        QTest::newRow("links to folders are not followed")
            << QStringList{"a.mp4", "sub/", "sub/b.mp4", "in->sub", "out->/usr/share"} << true
            << QStringList{"a.mp4", "sub/b.mp4"};
        // Both paths are expected although they reach the same file: links to files count, and
        // duplicates are not merged.
        QTest::newRow("a linked clip in the tree is listed where the link stands")
            << QStringList{"sub/", "sub/b.mp4", "c.mp4->sub/b.mp4"} << true
            << QStringList{"c.mp4", "sub/b.mp4"};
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
        // The scan returns names joined to the folder it was given, so the expected names get the
        // same prefix. Comparing whole lists checks order and number as well.
        for (const QString& name : expected)
            want << root.filePath(name);
        QCOMPARE(media_files_in_folder(root.path(), recursive), want);
    }

    void special_entries_are_counted_data() {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<bool>("recursive");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("skipped");
        // Left out silently before: the user saw fewer files and no reason.
        QTest::newRow("named pipe with a media name")
            << QStringList{"a.mp4", "p.mp4|"} << false << QStringList{"a.mp4"} << 1;
        // One pipe in the folder and one in sub make 2; the next row scans the same entries flat
        // and gets 1.
        QTest::newRow("in subfolders too") << QStringList{"q.avi|", "sub/", "sub/p.mkv|"} << true
                                           << QStringList{} << 2;
        QTest::newRow("flat scan counts only its own folder")
            << QStringList{"q.avi|", "sub/", "sub/p.mkv|"} << false << QStringList{} << 1;
        // Only the link counts: its name has a media extension and it resolves to a pipe. The pipe
        // itself has no extension, so the total is 1, not 2.
        QTest::newRow("link to a named pipe")
            << QStringList{"pipe|", "l.mov->pipe"} << false << QStringList{} << 1;
        QTest::newRow("a pipe without a media name is not an input anyway")
            << QStringList{"p.txt|", "pipe|"} << false << QStringList{} << 0;
        QTest::newRow("a dangling link is nothing to skip")
            << QStringList{"gone.mp4->nowhere"} << false << QStringList{} << 0;
    }

    void special_entries_are_counted() {
        QFETCH(QStringList, entries);
        QFETCH(bool, recursive);
        QFETCH(QStringList, expected);
        QFETCH(int, skipped);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QDir root(folder.path());
        QVERIFY(make_entries(root, entries));
        QStringList want;
        for (const QString& name : expected)
            want << root.filePath(name);
        // No real count is -1, so rows expecting 0 also prove that the scan wrote the count.
        int counted = -1;
        QCOMPARE(media_files_in_folder(root.path(), recursive, &counted), want);
        QCOMPARE(counted, skipped);
        // The same listing without the count.
        QCOMPARE(media_files_in_folder(root.path(), recursive), want);
    }

    void skipped_text_says_how_many_and_why() {
        const QString text = skipped_entries_text(3);
        QVERIFY2(text.contains(QLatin1String("3")) && text.contains(QStringLiteral("命名管道")),
                 qPrintable(text));
    }

    void missing_folder_lists_nothing() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // The name is never created in the fresh folder, so a missing path must give an empty
        // list.
        QVERIFY(media_files_in_folder(QDir(folder.path()).filePath("gone"), true).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestFolderScan)
#include "tst_folder_scan.moc"
