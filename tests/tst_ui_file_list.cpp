// The file list: adding files and folders (dialogs, drops, command line), removing, clearing
// and the statistics line.
#include "ui_test_fixture.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QAbstractButton>
#include <QButtonGroup>
#include <QLabel>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace ui_test;

// Feeds the file list from each of its entrances, the file dialog, the folder dialog, a drop and
// paths as given on the command line, and checks that they agree on what is listed, skipped or
// counted as a duplicate. Results are read back from the file model, the table's cells, the
// console messages and the statistics line, which have to tell the same story. No test runs a
// conversion: where a row needs a status, the batch object is told to show one. Each test has its
// own window and temporary folder, with dialog answers queued before the call that asks for them.
class TestFileList : public QObject {
    Q_OBJECT

private slots:
    void adding_the_same_file_twice_lists_it_once();
    void cancelled_dialogs_change_nothing();
    void open_dialog_follows_the_mode_data();
    void open_dialog_follows_the_mode();
    void added_row_shows_name_format_size_and_waiting_data();
    void added_row_shows_name_format_size_and_waiting();
    void size_text_data();
    void size_text();
    void unreadable_file_is_skipped_with_one_error();
    void folder_adds_matching_files_directly_inside();
    void folder_of_ten_thousand_files_is_added();
    void removing_rows_one_and_three_of_five();
    void clearing_the_list();
    void statistics_count_each_status();
    void dropped_files_and_folders_are_added();
    void drags_without_local_files_are_refused();
    void command_line_paths_are_added();
};

void TestFileList::adding_the_same_file_twice_lists_it_once() {
    Harness h;
    QTemporaryDir dir;
    const QString clip = dir.filePath("clip.mp4");
    QVERIFY(write_file(clip));

    h.add({clip});
    h.add({clip});
    QCOMPARE(h->file_model()->paths(), QStringList{clip});
    QCOMPARE(h->file_table->model()->rowCount(), 1);
    // The count is what was added; one chosen again is counted apart.
    QCOMPARE(h.console->messages("INFO").mid(2),
             (QStringList{"已添加 1 个文件", "已添加 0 个文件（1 个已在列表中）"}));
    QCOMPARE(h->lbl_stats->text(), QStringLiteral("总计: 1 | 待转换: 1 | 转换中: 0 | 成功: 0 | 失败: 0"));

    const auto dialogs = h.dialogs->of_kind("open_files");
    // The second add still went through the dialog; the duplicate is dropped only after the choice
    // is made.
    QCOMPARE(dialogs.size(), 2);
    QCOMPARE(dialogs[0].title, QStringLiteral("选择视频文件"));
}

// The modes that take one kind of file, 0 and 3, have just "所有文件" after the combined filter; the
// others list each kind separately. The taken and left patterns are samples, not full lists. The
// audio row leaves nothing out, as that mode takes video, GIF and audio alike.
void TestFileList::open_dialog_follows_the_mode_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("kinds"); // the filters after "所有支持的文件", by name
    QTest::addColumn<QStringList>("taken");  // patterns "所有支持的文件" holds
    QTest::addColumn<QStringList>("left");   // and leaves out
    QTest::addColumn<QString>("file");       // a file of the mode's own, which it lists
    QTest::newRow("视频转视频") << 0 << "选择视频文件" << QStringList{"所有文件"}
                               << QStringList{"*.mp4", "*.mkv", "*.mts"}
                               << QStringList{"*.gif", "*.wav"} << "clip.mkv";
    QTest::newRow("视频转GIF") << 1 << "选择视频或GIF文件"
                              << QStringList{"视频文件", "GIF文件", "所有文件"}
                              << QStringList{"*.mp4", "*.gif"} << QStringList{"*.wav"}
                              << "clip.mov";
    QTest::newRow("视频转音频") << 2 << "选择视频或音频文件"
                               << QStringList{"视频文件", "GIF文件", "音频文件", "所有文件"}
                               << QStringList{"*.mp4", "*.wav", "*.flac", "*.m4a"}
                               << QStringList{} << "sound.wav";
    QTest::newRow("GIF转视频") << 3 << "选择GIF文件" << QStringList{"所有文件"}
                              << QStringList{"*.gif"} << QStringList{"*.mp4", "*.wav"}
                              << "loop.gif";
}

// The add-files dialog offers what the mode converts, every kind together first; a file of
// the mode's own is listed as one it can take.
void TestFileList::open_dialog_follows_the_mode() {
    QFETCH(int, mode);
    QFETCH(QString, title);
    QFETCH(QStringList, kinds);
    QFETCH(QStringList, taken);
    QFETCH(QStringList, left);
    QFETCH(QString, file);
    Harness h;
    // The mode is switched before the dialog opens, since the title and filters are made for the
    // mode of that moment.
    h->settings_panel->mode_group()->button(mode)->click();
    QTemporaryDir dir;
    const QString path = dir.filePath(file);
    QVERIFY(write_file(path));
    h.add({path});

    const auto shown = h.dialogs->of_kind("open_files");
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].title, title);
    // Qt joins the filters of a file dialog with ";;", each one a name followed by its patterns in
    // brackets.
    const QStringList filters = shown[0].text.split(QStringLiteral(";;"));
    QStringList names;
    for (const QString& filter : filters)
        names << filter.left(filter.indexOf(QStringLiteral(" (")));
    QCOMPARE(names, QStringList{"所有支持的文件"} + kinds);
    QCOMPARE(filters.last(), QStringLiteral("所有文件 (*)"));
    const QString all = filters.first();
    // Drops everything up to the opening bracket and then the closing one: "名称 (*.mp4 *.mkv)"
    // leaves "*.mp4 *.mkv", which is split at the spaces. Comparing whole patterns keeps "*.mp4"
    // from matching as part of a longer one.
    const QStringList patterns =
        all.mid(all.indexOf('(') + 1).chopped(1).split(' ', Qt::SkipEmptyParts);
    for (const QString& pattern : taken)
        QVERIFY2(patterns.contains(pattern), qPrintable(pattern + " in " + all));
    for (const QString& pattern : left)
        QVERIFY2(!patterns.contains(pattern), qPrintable(pattern + " in " + all));
    // Each kind's patterns are among those of "所有支持的文件".
    for (const QString& filter : filters.mid(1, filters.size() - 2))
        for (const QString& pattern :
             filter.mid(filter.indexOf('(') + 1).chopped(1).split(' ', Qt::SkipEmptyParts))
            QVERIFY2(patterns.contains(pattern), qPrintable(pattern));

    QCOMPARE(h->file_model()->paths(), QStringList{path});
    // An empty text means the model has nothing against the file in this mode.
    QCOMPARE(h->file_model()->unfit(0), QString());
}

void TestFileList::cancelled_dialogs_change_nothing() {
    Harness h;
    // Counted after the window is up, so its own first lines do not matter.
    const int lines = h.console->lines.size();
    const QString stats = h->lbl_stats->text();
    h->add_files();  // no answer queued: cancelled
    h->add_folder(); // likewise
    // Both dialogs did open, so the unchanged list comes from the cancelling and not from calls
    // that did nothing.
    QCOMPARE(h.dialogs->shown.size(), 2);
    QCOMPARE(h.console->lines.size(), lines);
    QCOMPARE(h->lbl_stats->text(), stats);
    QVERIFY(h->file_model()->paths().isEmpty());
}

// The format is what follows the last dot, in capitals: "a.b.c.webm" gives WEBM, and a name
// without a dot gives an empty cell. The sizes give round texts, such as 1536 / 1024 = 1.5 KB.
void TestFileList::added_row_shows_name_format_size_and_waiting_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("size_text");
    QTest::newRow("upper-case extension") << "Holiday.MP4" << qint64(512) << "MP4"
                                          << "512 B";
    QTest::newRow("kilobytes") << "clip.mkv" << qint64(1536) << "MKV"
                               << "1.5 KB";
    QTest::newRow("megabytes") << "big.mov" << qint64(3 * 1024 * 1024) << "MOV"
                               << "3.0 MB";
    QTest::newRow("no extension") << "README" << qint64(0) << ""
                                  << "0 B";
    QTest::newRow("dots in name") << "a.b.c.webm" << qint64(10) << "WEBM"
                                  << "10 B";
}

void TestFileList::added_row_shows_name_format_size_and_waiting() {
    QFETCH(QString, name);
    QFETCH(qint64, size);
    QFETCH(QString, format);
    QFETCH(QString, size_text);
    Harness h;
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Sets the length without writing any data, so the 3 MB row needs no buffer.
    QVERIFY(file.resize(size));
    file.close();

    h.add({path});
    QCOMPARE(h->file_table->model()->rowCount(), 1);
    QCOMPARE(h.cell(0, 0), name);
    QCOMPARE(h.cell(0, 1), format);
    QCOMPARE(h.cell(0, 2), size_text);
    QCOMPARE(h.cell(0, 3), QStringLiteral("待转换"));
    // The last column names the output file, so it stays empty until a conversion has finished.
    QCOMPARE(h.cell(0, 4), QString());
}

// Units change at powers of 1024. Bytes have no decimals, KB and MB one, GB two.
void TestFileList::size_text_data() {
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << "0 B";
    QTest::newRow("just under a kilobyte") << qint64(1023) << "1023 B";
    QTest::newRow("one kilobyte") << qint64(1024) << "1.0 KB";
    // The unit is chosen from the byte count before rounding: 1048575 is still below a megabyte,
    // and 1048575 / 1024 = 1023.999 rounds up to 1024.0 KB instead of turning into 1.0 MB.
    QTest::newRow("just under a megabyte") << qint64(1048575) << "1024.0 KB";
    QTest::newRow("one megabyte") << qint64(1048576) << "1.0 MB";
    // 2.25 is exact in binary: printf-style rounding gives the even digit, as the engine does.
    QTest::newRow("exact tie in megabytes") << qint64(2359296) << "2.2 MB";
    QTest::newRow("one and a half gigabytes") << qint64(1610612736) << "1.50 GB";
    // GB is the largest unit, so 1099511627776 / 1073741824 = 1024 is written out in it.
    QTest::newRow("terabyte stays in gigabytes") << qint64(1099511627776) << "1024.00 GB";
}

void TestFileList::size_text() {
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(FileListModel::size_text(bytes), text);
    // The engine writes the same texts into its messages.
    QCOMPARE(ConverterEngine::_format_size(bytes), text);
}

void TestFileList::unreadable_file_is_skipped_with_one_error() {
    Harness h;
    QTemporaryDir dir;
    const QString first = dir.filePath("first.mp4");
    const QString gone = dir.filePath("gone.mp4");
    const QString last = dir.filePath("last.mp4");
    QVERIFY(write_file(first));
    QVERIFY(write_file(last));

    // The missing file stands between two good ones, so the last is listed only if adding goes on
    // after the error.
    h.add({first, gone, last});
    QCOMPARE(h->file_model()->paths(), (QStringList{first, last}));
    QCOMPARE(h.names(), (QStringList{"first.mp4", "last.mp4"}));
    const QStringList errors = h.console->messages("ERROR");
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].contains(gone), qPrintable(errors[0]));
    // The count leaves out the file that could not be read.
    QCOMPARE(h.console->messages("INFO").last(), QStringLiteral("已添加 2 个文件"));
    QCOMPARE(h->lbl_stats->text(), QStringLiteral("总计: 2 | 待转换: 2 | 转换中: 0 | 成功: 0 | 失败: 0"));
}

// Covers what a folder add passes over: other extensions, names without one, files in subfolders
// and a folder that is named like a video. The files already listed are counted, not listed again.
void TestFileList::folder_adds_matching_files_directly_inside() {
    Harness h;
    QTemporaryDir dir;
    QVERIFY(write_file(dir.filePath("a.mp4")));
    QVERIFY(write_file(dir.filePath("b.MP4")));
    QVERIFY(write_file(dir.filePath("c.txt")));
    QVERIFY(write_file(dir.filePath("d.gif")));
    QVERIFY(write_file(dir.filePath("noext")));
    QVERIFY(QDir(dir.path()).mkpath("sub"));
    QVERIFY(write_file(dir.filePath("sub/e.mp4")));
    QVERIFY(QDir(dir.path()).mkpath("folder.mkv")); // a folder is not a media file

    // One of them is listed already: it is not added again.
    h.add({dir.filePath("d.gif")});
    h.dialogs->directories << dir.path();
    h->add_folder();
    QCOMPARE(h.dialogs->of_kind("directory").last().title, QStringLiteral("选择文件夹"));

#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    const QStringList expected{dir.filePath("d.gif"), dir.filePath("a.mp4"), dir.filePath("b.MP4")};
#else
    // Name matching is exact here: "*.mp4" does not match b.MP4.
    const QStringList expected{dir.filePath("d.gif"), dir.filePath("a.mp4")};
#endif
    // d.gif keeps the first place it had from the earlier add; the new files follow it in name
    // order.
    QCOMPARE(h->file_model()->paths(), expected);
    QCOMPARE(h->file_table->model()->rowCount(), expected.size());
    // All expected files but d.gif are new: one where name matching is exact, two where b.MP4
    // matches as well.
    QCOMPARE(h.console->messages("INFO").last(),
             QStringLiteral("已添加 %1 个文件（1 个已在列表中）").arg(expected.size() - 1));

    h.dialogs->directories << dir.path();
    h->add_folder();
    // The second time the whole folder is known. Files that do not match, such as c.txt, are not
    // counted as listed already.
    QCOMPARE(h.console->messages("INFO").last(),
             QStringLiteral("已添加 0 个文件（%1 个已在列表中）").arg(expected.size()));
    QCOMPARE(h->file_model()->paths(), expected);
    // A single arg() fills both places marked %1, the total and the waiting count.
    QCOMPARE(h->lbl_stats->text(),
             QStringLiteral("总计: %1 | 待转换: %1 | 转换中: 0 | 成功: 0 | 失败: 0").arg(expected.size()));
}

void TestFileList::folder_of_ten_thousand_files_is_added() {
    QTemporaryDir dir;
    const QStringList extensions{"mp4", "mkv", "avi", "gif", "txt"};
    for (int i = 0; i < 10000; ++i) {
        // Pads the number to five digits and takes the extension in turn: i = 7 gives 7 % 5 = 2,
        // so clip_00007.avi.
        QFile file(dir.filePath(QStringLiteral("clip_%1.%2")
                                    .arg(i, 5, 10, QLatin1Char('0'))
                                    .arg(extensions[i % extensions.size()])));
        // Opening for writing is enough to create an empty file, and the QFile closes it at the
        // end of each round.
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    Harness h;
    // One answer for each of the two add_folder calls below; a call without an answer would count
    // as cancelled.
    h.dialogs->directories << dir.path() << dir.path();
    QElapsedTimer timer;
    // Started after the files and the window are made, so only the two adds are timed.
    timer.start();
    h->add_folder();
    h->add_folder(); // the second time every file is a duplicate
    const qint64 elapsed = timer.elapsed();
    // Each of the five extensions has 2000 files. The "txt" ones are not media, which leaves 8000.
    QCOMPARE(h->file_model()->paths().size(), 8000);
    QCOMPARE(h.console->messages("INFO").mid(2),
             (QStringList{"已添加 8000 个文件", "已添加 0 个文件（8000 个已在列表中）"}));
    // The time is reported, not asserted (a loaded machine decides it); bench/long_list
    // measures adding and updating long lists.
    qInfo("two adds of a 10,000-file folder: %lld ms", static_cast<long long>(elapsed));
}

void TestFileList::removing_rows_one_and_three_of_five() {
    Harness h;
    QTemporaryDir dir;
    QStringList paths;
    for (int i = 0; i < 5; ++i) {
        paths << dir.filePath(QStringLiteral("f%1.mp4").arg(i));
        QVERIFY(write_file(paths.last()));
    }
    h.add(paths);
    // Taken after the add, whose own message would otherwise be counted as one from the removal.
    const int lines = h.console->lines.size();

    auto* selection = h->file_table->selectionModel();
    // One cell of row 1 and all of row 3: a selected cell is enough to remove a row.
    selection->select(h->file_table->model()->index(1, 2), QItemSelectionModel::Select);
    h->file_table->selectRow(3);
    // Selected again because selectRow() can replace the earlier selection, and row 1 would then
    // not be removed.
    selection->select(h->file_table->model()->index(1, 2), QItemSelectionModel::Select);
    h->remove_selected();

    // Row numbers shift as rows go: once row 1 is removed, the old row 3 is row 2. Finding f0, f2
    // and f4 left shows that the selected files went, and not their neighbours.
    QCOMPARE(h.names(), (QStringList{"f0.mp4", "f2.mp4", "f4.mp4"}));
    QCOMPARE(h->file_model()->paths(), (QStringList{paths[0], paths[2], paths[4]}));
    QCOMPARE(h.console->lines.size(), lines); // nothing logged
    QCOMPARE(h->lbl_stats->text(), QStringLiteral("总计: 3 | 待转换: 3 | 转换中: 0 | 成功: 0 | 失败: 0"));
}

void TestFileList::clearing_the_list() {
    Harness h;
    QTemporaryDir dir;
    QVERIFY(write_file(dir.filePath("a.mp4")));
    QVERIFY(write_file(dir.filePath("b.mp4")));
    h.add({dir.filePath("a.mp4"), dir.filePath("b.mp4")});
    // One row is set to done and one to failed, so clearing has counts other than the waiting one
    // to bring back to zero.
    h->batch()->show_complete(0, true, dir.filePath("a_converted.mp4"), "转换成功 (1 B)");
    h->batch()->show_error(1, "boom");

    h->clear_list();
    // Both the model's paths and the table's rows are checked, as one could be emptied without the
    // other.
    QVERIFY(h->file_model()->paths().isEmpty());
    QCOMPARE(h->file_table->model()->rowCount(), 0);
    QCOMPARE(h->lbl_stats->text(), QStringLiteral("总计: 0 | 待转换: 0 | 转换中: 0 | 成功: 0 | 失败: 0"));
    QCOMPARE(h.console->messages("INFO").last(), QStringLiteral("列表已清空"));
}

void TestFileList::statistics_count_each_status() {
    Harness h;
    QTemporaryDir dir;
    QStringList paths;
    for (int i = 0; i < 5; ++i) {
        paths << dir.filePath(QStringLiteral("s%1.mp4").arg(i));
        QVERIFY(write_file(paths.last()));
    }
    h.add(paths);
    // These calls put rows into a status by their number, without a conversion. A success with an
    // empty output path, as for row 1, still counts as one but leaves the output cell empty.
    h->batch()->show_complete(0, true, dir.filePath("s0_converted.mp4"), "");
    h->batch()->show_complete(1, true, QString(), "");
    h->batch()->show_error(2, "failed");
    h->batch()->show_progress(3, 40, "");
    // Row 4 waits; the running row is in none of the counts.
    QCOMPARE(h.statuses(), (QStringList{"完成", "完成", "失败", "40%", "待转换"}));
    // The parts add up to the total: 1 waiting, 1 running at 40%, 2 done and 1 failed make 5.
    QCOMPARE(h->lbl_stats->text(), QStringLiteral("总计: 5 | 待转换: 1 | 转换中: 1 | 成功: 2 | 失败: 1"));
    // The cell has the bare file name, though the full path was passed in.
    QCOMPARE(h.cell(0, 4), QStringLiteral("s0_converted.mp4"));
    QCOMPARE(h.cell(1, 4), QString());
}

namespace {

// The caller owns the returned data and must keep it until the events that point to it are
// handled. Folders are passed in the same way as files, as local file URLs.
QMimeData* url_data(const QStringList& paths) {
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    data->setUrls(urls);
    return data;
}

} // namespace

void TestFileList::dropped_files_and_folders_are_added() {
    Harness h;
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("folder"));
    QVERIFY(write_file(dir.filePath("one.mp4")));
    QVERIFY(write_file(dir.filePath("two.avi")));
    QVERIFY(write_file(dir.filePath("folder/three.mkv")));
    QVERIFY(write_file(dir.filePath("folder/notes.txt")));
    h.add({dir.filePath("one.mp4")});

    // Held here for the length of the test, because the drag and drop events only point to the
    // data and do not free it.
    std::unique_ptr<QMimeData> data(
        url_data({dir.filePath("one.mp4"), dir.filePath("two.avi"), dir.filePath("folder")}));
    // A scrolling view such as the table receives its drag and drop events through the viewport,
    // so they are sent there.
    QWidget* target = h->file_table->viewport();
    // Sent before the drop, in the order of a real drag, where a target that refuses the enter
    // event gets no drop.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, data.get(), Qt::LeftButton,
                          Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    QVERIFY(drop.isAccepted());

    // As add_files for the files (the one listed already counted apart) and add_folder for
    // the folder.
    QCOMPARE(h->file_model()->paths(), (QStringList{dir.filePath("one.mp4"), dir.filePath("two.avi"),
                                        dir.filePath("folder/three.mkv")}));
    // Skips the first two lines and that of the add above. The loose files and the folder report
    // separately, and notes.txt is in neither count.
    QCOMPARE(h.console->messages("INFO").mid(3),
             (QStringList{"已添加 1 个文件（1 个已在列表中）", "已添加 1 个文件"}));
    QCOMPARE(h->lbl_stats->text(), QStringLiteral("总计: 3 | 待转换: 3 | 转换中: 0 | 成功: 0 | 失败: 0"));
}

void TestFileList::drags_without_local_files_are_refused() {
    Harness h;
    QMimeData text;
    text.setText("just words");
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    // Cleared by hand, so that the event can only end up accepted if a handler accepts it.
    enter.setAccepted(false);
    QCoreApplication::sendEvent(h->file_table->viewport(), &enter);
    QVERIFY(!enter.isAccepted());

    QMimeData remote;
    // The address ends in .mp4, so it has to be refused for not being a local file and not for its
    // extension.
    remote.setUrls({QUrl("https://example.com/clip.mp4")});
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &remote, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(h->file_table->viewport(), &drop);
    QVERIFY(h->file_model()->paths().isEmpty());
}

void TestFileList::command_line_paths_are_added() {
    Harness h;
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("more"));
    QVERIFY(write_file(dir.filePath("here.mp4")));
    QVERIFY(write_file(dir.filePath("more/there.flv")));
    // A relative name is taken from the working folder.
    const QString previous = QDir::currentPath();
    // The working folder belongs to the whole process. It is put back before the comparisons,
    // because a failing check returns at once and would leave the later tests in a folder about to
    // be deleted.
    QVERIFY(QDir::setCurrent(dir.path()));
    h->add_paths({"here.mp4", dir.filePath("missing.mp4"), dir.filePath("more")});
    QVERIFY(QDir::setCurrent(previous));

    // The relative name is listed as a full path, so it stays valid once the working folder has
    // changed back.
    QCOMPARE(h->file_model()->paths(), (QStringList{QDir(dir.path()).absoluteFilePath("here.mp4"),
                                        QDir(dir.path()).absoluteFilePath("more/there.flv")}));
    // The one error is for missing.mp4, which does not keep the folder after it from being added.
    QCOMPARE(h.console->messages("ERROR").size(), 1);
    QCOMPARE(h.console->messages("INFO").mid(2),
             (QStringList{"已添加 1 个文件", "已添加 1 个文件"}));
}

QTEST_MAIN(TestFileList)
#include "tst_ui_file_list.moc"
