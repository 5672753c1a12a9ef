// Renders the window as a user sees it during a batch. With MARLINTO_SCREENSHOT=<file.png>
// in the environment the picture is saved there (docs/screenshot.png is made this way).
#include "ui_test_fixture.h"

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace ui_test;

class TestScreenshot : public QObject {
    Q_OBJECT

private slots:
    void window_during_a_batch();
};

void TestScreenshot::window_during_a_batch() {
    QTemporaryDir dir;
    const QList<QPair<QString, qint64>> files{{"旅行记录_2024.mp4", 734003200},
                                              {"family_dinner.mov", 215482368},
                                              {"会议录像.mkv", 1288490188},
                                              {"screen_capture.avi", 52428800},
                                              {"猫咪.gif", 3355443},
                                              {"lecture_week3.wmv", 402653184},
                                              {"drone_footage.m2ts", 2147483648}};
    QStringList paths;
    for (const auto& [name, size] : files) {
        paths << dir.filePath(name);
        QFile file(paths.last());
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(size)); // sparse: the sizes are for the size column only
    }

    Harness h;
    h.add(paths);
    // A pretend batch of every file, its events at known times of the window's clock.
    h->collect_tasks();
    h->batch()->set_running(true); // the Start and Stop buttons follow
    for (int row : {0, 1, 2, 3, 5})
        h->batch()->show_progress(row, 0, "");
    *h.now_ms = 20000;
    h->batch()->show_complete(0, true, dir.filePath("旅行记录_2024_converted.mp4"), "");
    h->batch()->show_complete(1, true, dir.filePath("family_dinner_converted.mp4"), "");
    h->batch()->show_error(4, "输入文件已损坏或不是媒体文件\nInvalid data found when processing input");
    *h.now_ms = 32000;
    h->batch()->show_progress(2, 64, "");
    h->batch()->show_progress(3, 38, "");
    h->batch()->show_progress(5, 12, "");
    h->settings_panel->cmb_video_codec->setCurrentText("H.264");
    h->settings_panel->cmb_quality->setCurrentText("高");

    h->resize(1100, 700);
    h->show();
    QVERIFY(QTest::qWaitForWindowExposed(h.window.get()));
    const QImage image = h->grab().toImage();
    QCOMPARE(image.size(), QSize(1100, 700));
    QCOMPARE(h->lbl_stats->text(), QStringLiteral("总计: 7 | 待转换: 1 | 转换中: 3 | 成功: 2 | 失败: 1"));
    QVERIFY(h->lbl_overall->text().startsWith(QStringLiteral("总进度: ")));

    const QString target = qEnvironmentVariable("MARLINTO_SCREENSHOT");
    if (!target.isEmpty()) {
        QVERIFY(image.save(target));
        qInfo("screenshot saved to %s", qPrintable(target));
    }
    // Stop the pretend batch so closing asks nothing.
    h->batch()->set_running(false);
}

QTEST_MAIN(TestScreenshot)
#include "tst_ui_screenshot.moc"
