// The documentation's pictures come from the real program on a real batch
// (tools/make-screenshot.sh): with MARLINTO_SNAPSHOT set, marlinto presses Start, saves its
// window as it shows the finished batch, and quits.
#include "test_support.h"

#include <QImage>
#include <QTemporaryDir>
#include <QTest>

class TestSnapshot : public QObject {
    Q_OBJECT

private slots:
    void program_saves_its_window_after_a_real_batch();
};

void TestSnapshot::program_saves_its_window_after_a_real_batch() {
    if (test_support::ffmpeg().isEmpty())
        QSKIP("ffmpeg is needed");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString clip = dir.filePath(QStringLiteral("clip.mp4"));
    QVERIFY(test_support::make_clip(clip));
    const QString broken = dir.filePath(QStringLiteral("broken.mp4"));
    {
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(8192, 'x'));
    }
    const QString picture = dir.filePath(QStringLiteral("window.png"));

    test_support::ProgramSetup setup{{}, dir.path()};
    setup.environment.insert(QStringLiteral("MARLINTO_SNAPSHOT"), picture);
    setup.environment.insert(QStringLiteral("MARLINTO_SNAPSHOT_SECONDS"), QStringLiteral("100"));
    const test_support::ProgramRun run =
        test_support::run_program(QStringLiteral(MARLINTO_PROGRAM), {clip, broken}, setup, 150000);
    const QString& output = run.out;
    QVERIFY2(run.exit_code == 0, qPrintable(run.err));

    const QImage image(picture);
    QCOMPARE(image.size(), QSize(1100, 700));
    // The batch really ran: the trace has the good file's end and the broken file's reason,
    // and the picture was taken after the batch ended, well before the time limit.
    QVERIFY2(output.contains(QStringLiteral("转换完成")), qPrintable(output));
    QVERIFY2(output.contains(QStringLiteral("broken.mp4: 输入文件已损坏")), qPrintable(output));
    QVERIFY2(output.contains(QStringLiteral("转换任务已完成")), qPrintable(output));
    QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("clip_converted.mp4"))));
}

QTEST_GUILESS_MAIN(TestSnapshot)
#include "tst_ui_snapshot.moc"
