// The file list model on its own: what each row status shows, and row keys across removals.
#include "ui/file_list_model.h"
#include "ui/styles.h"

#include <QBrush>
#include <QColor>
#include <QSignalSpy>
#include <QTest>

namespace {

// Each value picks one branch of the switch in statuses_show(). Waiting is more than a fresh row
// there: it fails the row first, so that going back to waiting has a reason to forget.
enum class Step { Waiting, Progress, Done, DoneWithNote, Failed, Cancelled };

// What the engine says when a target size is met at the chosen quality.
const QString QUALITY_KEPT = QStringLiteral("转换成功 (125.8 KB，按所选质量编码，小于目标大小 24 MB)");

// A missing colour can't be told apart here: an invalid variant turns into a default QBrush, whose
// colour is black. Cells without a colour of their own are therefore checked with isValid()
// instead.
QColor foreground(const FileListModel& model, int row, int column) {
    return model.index(row, column).data(Qt::ForegroundRole).value<QBrush>().color();
}

// An invalid variant becomes an empty string, so an expected "" means no tooltip text, whether the
// role is absent or empty.
QString tip(const FileListModel& model, int row, int column) {
    return model.index(row, column).data(Qt::ToolTipRole).toString();
}

} // namespace

// QFETCH and addColumn need both enums known to the meta-type system. The macro belongs at global
// scope, outside the unnamed namespace, and before the first use.
Q_DECLARE_METATYPE(Step)
Q_DECLARE_METATYPE(FileListModel::Status)

class TestFileListModel : public QObject {
    Q_OBJECT

private slots:
    void a_new_row_waits();
    // QtTest runs a slot ending in _data before its namesake to fill the table, then calls the
    // namesake once for each row.
    void statuses_show_data();
    void statuses_show();
    void keys_follow_rows_when_rows_above_go();
    void files_are_added_in_one_insertion();
    void time_left_is_on_the_status_cell_only();
    void counts_and_keys_follow_every_change();
};

void TestFileListModel::a_new_row_waits() {
    FileListModel model;
    model.append({{QStringLiteral("/videos/clip.mkv"), 2048}});
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.columnCount(), 5);
    // Literal column numbers pin the column order, which the named constants alone would not.
    const QStringList cells{
        model.index(0, 0).data().toString(), model.index(0, 1).data().toString(),
        model.index(0, 2).data().toString(), model.index(0, 3).data().toString(),
        model.index(0, 4).data().toString()};
    // The type is the extension in capitals, and 2048 bytes / 1024 gives "2.0 KB". The output cell
    // stays empty until there is an output.
    QCOMPARE(cells, (QStringList{"clip.mkv", "MKV", "2.0 KB", "待转换", ""}));
    QCOMPARE(model.status(0), FileListModel::Status::Waiting);
    QCOMPARE(tip(model, 0, FileListModel::NAME), QStringLiteral("/videos/clip.mkv"));
    QCOMPARE(model.index(0, FileListModel::NAME).data(FileListModel::PATH_ROLE).toString(),
             QStringLiteral("/videos/clip.mkv"));
    // The model has to answer -1 itself for "no percentage": an invalid variant would give 0 from
    // toInt().
    QCOMPARE(model.index(0, FileListModel::STATUS).data(FileListModel::PERCENT_ROLE).toInt(), -1);
    QVERIFY(!model.index(0, 0).data(Qt::ForegroundRole).isValid());
}

// The values of each row must be streamed in the order of the addColumn() calls, with matching
// types, as statuses_show() fetches them by column name.
void TestFileListModel::statuses_show_data() {
    QTest::addColumn<Step>("step");
    QTest::addColumn<FileListModel::Status>("status");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("percent");        // PERCENT_ROLE of the status cell
    QTest::addColumn<QString>("colour");     // "" for the default one
    QTest::addColumn<QString>("name_tip");   // the name cell's tooltip
    QTest::addColumn<QString>("status_tip"); // any other cell's
    QTest::addColumn<QString>("output");     // the output cell's text

    const QString path = QStringLiteral("/in/a.mp4");
    const QString out = QStringLiteral("/out/a_converted.mp4");
    QTest::newRow("running") << Step::Progress << FileListModel::Status::Running << "42%" << 42
                             << "" << path << ""
                             << "";
    // The output cell shows only the file name, while the status tooltip gives the whole path:
    // "/out/a_converted.mp4" shows as "a_converted.mp4".
    QTest::newRow("done") << Step::Done << FileListModel::Status::Done << "完成" << -1
                          << COLORS.success << path << "输出: " + out << "a_converted.mp4";
    QTest::newRow("done, the engine's note in the tooltip")
        << Step::DoneWithNote << FileListModel::Status::Done << "完成" << -1 << COLORS.success
        << path << "输出: " + out + "\n" + QUALITY_KEPT << "a_converted.mp4";
    // The reason goes on a second line below the path in the name cell's tooltip, and stands alone
    // in the status cell's.
    QTest::newRow("failed") << Step::Failed << FileListModel::Status::Failed << "失败" << -1
                            << COLORS.error << path + "\n失败原因: boom"
                            << "失败原因: boom"
                            << "";
    QTest::newRow("cancelled") << Step::Cancelled << FileListModel::Status::Cancelled << "已取消"
                               << -1 << "" << path << ""
                               << "";
    QTest::newRow("failed, then waiting again forgets the reason")
        << Step::Waiting << FileListModel::Status::Waiting << "待转换" << -1 << "" << path << ""
        << "";
}

void TestFileListModel::statuses_show() {
    QFETCH(Step, step);
    QFETCH(FileListModel::Status, status);
    QFETCH(QString, text);
    QFETCH(int, percent);
    QFETCH(QString, colour);
    QFETCH(QString, name_tip);
    QFETCH(QString, status_tip);
    QFETCH(QString, output);

    FileListModel model;
    model.append({{QStringLiteral("/in/a.mp4"), 16}});
    // Made after append(), so that the signals counted come from the status change under test.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    switch (step) {
    case Step::Progress:
        model.set_progress(0, 42);
        break;
    case Step::Done:
        model.set_done(0, QStringLiteral("/out/a_converted.mp4"));
        break;
    case Step::DoneWithNote:
        model.set_done(0, QStringLiteral("/out/a_converted.mp4"), QUALITY_KEPT);
        break;
    case Step::Failed:
        model.set_failed(0, QStringLiteral("boom"));
        break;
    case Step::Cancelled:
        model.set_cancelled(0);
        break;
    case Step::Waiting:
        // Without this failure the row would already be waiting, and the check that the reason and
        // the colour go away would prove nothing.
        model.set_failed(0, QStringLiteral("boom"));
        model.set_waiting(0);
        break;
    }
    // At least one signal, not an exact number, since the Waiting step makes two changes.
    QVERIFY(!changed.isEmpty());
    QCOMPARE(model.status(0), status);
    QCOMPARE(model.index(0, FileListModel::STATUS).data().toString(), text);
    QCOMPARE(model.index(0, FileListModel::STATUS).data(FileListModel::PERCENT_ROLE).toInt(),
             percent);
    // The status colours the whole row, so each column is asked.
    for (int column = 0; column < FileListModel::COLUMNS; ++column) {
        // Tested on the variant itself, because foreground() would report black for a missing
        // colour.
        if (colour.isEmpty())
            QVERIFY(!model.index(0, column).data(Qt::ForegroundRole).isValid());
        else
            QCOMPARE(foreground(model, 0, column), QColor(colour));
    }
    QCOMPARE(tip(model, 0, FileListModel::NAME), name_tip);
    QCOMPARE(tip(model, 0, FileListModel::STATUS), status_tip);
    QCOMPARE(model.index(0, FileListModel::OUTPUT).data().toString(), output);
    if (step == Step::Done) {
        // The output cell's tooltip and path are the whole output path.
        QCOMPARE(tip(model, 0, FileListModel::OUTPUT), QStringLiteral("/out/a_converted.mp4"));
        QCOMPARE(model.output(0), QStringLiteral("/out/a_converted.mp4"));
    }
}

void TestFileListModel::keys_follow_rows_when_rows_above_go() {
    FileListModel model;
    model.append({{"/a.mp4", 1}, {"/b.mp4", 1}, {"/c.mp4", 1}, {"/d.mp4", 1}});
    const quint64 b = model.key(1);
    const quint64 c = model.key(2);
    const quint64 d = model.key(3);
    // A set drops duplicates, so a size of 4 proves that the four keys differ.
    QCOMPARE(QSet<quint64>({model.key(0), b, c, d}).size(), 4);

    // The numbers are positions before the call: 0 and 2 are a and c. If removing row 0 shifted
    // the meaning of 2, d would go instead of c.
    model.remove_rows({2, 0, 7}); // any order; out of range ignored
    QCOMPARE(model.paths(), (QStringList{"/b.mp4", "/d.mp4"}));
    QCOMPARE(model.row_of_key(d, 3), 1); // the hint is stale: found all the same
    QCOMPARE(model.row_of_key(b, 0), 0);
    // The key of a removed row gives -1, although its old row number could belong to another file
    // by now.
    QCOMPARE(model.row_of_key(c, 2), -1);
    // New rows never take a removed row's key.
    model.append({{"/e.mp4", 1}});
    // The new file lands on row 2, where c stood before, so a key made from the row number would
    // fail here.
    QVERIFY(model.key(2) != c && model.key(2) != d && model.key(2) != b);
}

void TestFileListModel::files_are_added_in_one_insertion() {
    FileListModel model;
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    model.append({{"/a.mp4", 1}, {"/b.mp4", 1}, {"/c.mp4", 1}});
    QCOMPARE(inserted.size(), 1);
    // The arguments of rowsInserted are parent, first and last, so three files added to an empty
    // list give 0 and 2.
    QCOMPARE(inserted[0][1].toInt(), 0);
    QCOMPARE(inserted[0][2].toInt(), 2);
    // An empty list must not announce an insertion, as there is no valid first and last row to
    // report.
    model.append({});
    QCOMPARE(inserted.size(), 1);
}

void TestFileListModel::time_left_is_on_the_status_cell_only() {
    FileListModel model;
    model.append({{"/a.mp4", 1}, {"/b.mp4", 1}});
    model.set_progress(0, 10);
    model.set_time_left(0, QStringLiteral("剩余 0:09"));
    model.set_time_left(1, QStringLiteral("剩余 1:00"));
    QCOMPARE(model.index(0, FileListModel::STATUS).data(FileListModel::TIME_LEFT_ROLE).toString(),
             QStringLiteral("剩余 0:09"));
    QVERIFY(!model.index(0, FileListModel::NAME).data(FileListModel::TIME_LEFT_ROLE).isValid());
    // One call clears the text of both rows, the running one and the one still waiting.
    model.clear_time_left();
    for (int row = 0; row < 2; ++row)
        QVERIFY(
            !model.index(row, FileListModel::STATUS).data(FileListModel::TIME_LEFT_ROLE).isValid());
}

// The counts and the key index are kept as rows change rather than recounted per event: after
// any mix of changes, appends and removals they agree with a recount of the rows.
void TestFileListModel::counts_and_keys_follow_every_change() {
    using Status = FileListModel::Status;
    FileListModel model;
    QList<FileListModel::NewFile> files;
    for (int i = 0; i < 40; ++i)
        files.append({QStringLiteral("/v/%1.mp4").arg(i), 1000 + i});
    model.append(files);
    // Returns a bool because QVERIFY leaves its function with a plain return, which wouldn't
    // compile in here. The model is captured by reference, so each call sees its current rows.
    const auto check = [&model] {
        // Indexed by the status value, so the statuses have to be numbered 0 to 4. A further
        // status needs both fives raised.
        int counted[5] = {};
        for (int row = 0; row < model.rowCount(); ++row) {
            ++counted[int(model.status(row))];
            // Asked without a hint, so the key index has to find the row by itself.
            if (model.row_of_key(model.key(row)) != row)
                return false;
        }
        for (int status = 0; status < 5; ++status)
            if (model.count(Status(status)) != counted[status])
                return false;
        return true;
    };
    QVERIFY(check());
    QCOMPARE(model.count(Status::Waiting), 40);
    for (int row = 0; row < 40; ++row) {
        switch (row % 5) {
        case 0:
            model.set_progress(row, 30);
            break;
        case 1:
            model.set_done(row, "/out.mp4");
            break;
        case 2:
            model.set_failed(row, "坏了");
            break;
        case 3:
            model.set_cancelled(row);
            break;
        default:
            model.set_preparing(row);
            break;
        }
    }
    QVERIFY(check());
    // 40 rows over five cases make 8 each. A preparing row counts as Running too, hence 8 + 8.
    QCOMPARE(model.count(Status::Running), 16);
    // Rows 0 and 5 were both running, so these two calls move counts from one status to another
    // rather than from a fresh row.
    model.set_waiting(0);
    model.set_done(5, "/again.mp4");
    const quint64 last = model.key(39);
    // The removed rows cover done, failed, cancelled and running. All five lie above row 39, which
    // moves up to 39 - 5 = 34.
    model.remove_rows({1, 2, 3, 17, 30});
    QVERIFY(check());
    QCOMPARE(model.row_of_key(last), 34);
    model.append({{"/v/new.mp4", 5}});
    // 35 rows were left, so the appended file is row 35. Giving it a stage right away tests the
    // counts on a row added after a removal.
    model.set_stage(35, "倒放：第 1/2 段", 10);
    QVERIFY(check());
    QCOMPARE(model.count(Status::Waiting) + model.count(Status::Running) +
                 model.count(Status::Done) + model.count(Status::Failed) +
                 model.count(Status::Cancelled),
             model.rowCount());
}

QTEST_MAIN(TestFileListModel)
#include "tst_ui_file_list_model.moc"
