// The window's honest progress, pause and after-batch actions: preparation shown as a state,
// the stages of a reverse in stretches, one figure in the title and the status bar, 暂停/继续
// with real encoders (state and CPU time from /proc), Stop and closing while paused, the
// output folder button and "复制 FFmpeg 命令" against the command line's dry run.
#include "ui/row_actions.h"
#include "ui_test_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

using namespace ui_test;
using test_support::proc_stat;

namespace {

const QString CLI = QStringLiteral(MARLINTO_CLI);

// The figure of "总进度: 42% | ..." and of "Marlinto - 42%", or -1.
int figure(const QString& text, const QString& pattern) {
    const QRegularExpressionMatch match = QRegularExpression(pattern).match(text);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}
int status_bar_figure(const MainWindow& window) {
    return figure(window.lbl_overall->text(), QStringLiteral("^总进度: (\\d+)%"));
}
int title_figure(const MainWindow& window) {
    return figure(window.windowTitle(), QStringLiteral("^Marlinto - (\\d+)%"));
}

// The encoder writing this output name, among this test's children; 0 when none.
qint64 encoder_writing(const QString& name_part) {
    for (qint64 child : test_support::children_named(::getpid(), QStringLiteral("ffmpeg"))) {
        QFile command(QStringLiteral("/proc/%1/cmdline").arg(child));
        if (command.open(QIODevice::ReadOnly) && command.readAll().contains(name_part.toUtf8()))
            return child;
    }
    return 0;
}

QAction* action_of(QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

// Every text the row's status cell showed, in order, without repeats in a row.
struct StatusTrail {
    QStringList texts;
    StatusTrail(const FileListModel* model, int row) {
        QObject::connect(model, &QAbstractItemModel::dataChanged, model, [this, model, row] {
            const QString text = model->index(row, FileListModel::STATUS).data().toString();
            if (texts.isEmpty() || texts.last() != text)
                texts << text;
        });
    }
};

} // namespace

class TestUiPause : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void preparation_is_a_state_not_a_number();
    void stages_of_a_reverse_in_stretches();
    void pause_and_resume_with_a_real_encoder();
    void paused_batch_ends_data();
    void paused_batch_ends();
    void copied_command_is_the_dry_runs_data();
    void copied_command_is_the_dry_runs();
    void copying_never_waits_for_a_slow_probe();
    void output_folder_button_after_a_batch();

private:
    QString clip(const QString& name, const test_support::ClipOptions& options = {});
    QString long_clip();
    QTemporaryDir dir_;
};

void TestUiPause::initTestCase() {
    if (test_support::ffmpeg().isEmpty() || test_support::ffprobe().isEmpty())
        QSKIP("ffmpeg and ffprobe are needed on PATH");
    QVERIFY(dir_.isValid());
}

QString TestUiPause::clip(const QString& name, const test_support::ClipOptions& options) {
    const QString path = dir_.filePath(name);
    if (!QFileInfo::exists(path) && !test_support::make_clip(path, options))
        return {};
    return path;
}

// Long enough at 720p that its conversion is still running when the test acts on it.
QString TestUiPause::long_clip() {
    test_support::ClipOptions options;
    options.seconds = 12;
    options.size = QStringLiteral("1280x720");
    options.rate = 25;
    options.extra_output_args = QStringList{"-c:v", "mpeg4"};
    return clip(QStringLiteral("long.mp4"), options);
}

// An encoder that takes 3 s to start: the row says it is preparing, with no figure, no bar
// and no time; the status bar and the title show the same figure and say the time is being
// measured.
void TestUiPause::preparation_is_a_state_not_a_number() {
    const QString input = clip(QStringLiteral("slow.mp4"));
    QVERIFY(!input.isEmpty());
    const QString encoder = dir_.filePath(QStringLiteral("slow-ffmpeg"));
    QVERIFY(test_support::write_script(
        encoder, QStringLiteral("case \"$1\" in -version) exec '%1' -version;; esac\n"
                                "sleep 3\nexec '%1' \"$@\"")
                     .arg(test_support::ffmpeg())));
    Harness h([encoder] {
        return std::make_unique<ConverterEngine>(encoder, test_support::ffprobe());
    });
    h.add({input});
    h->settings_panel->control<QLineEdit>("output_dir")
        ->setText(dir_.filePath(QStringLiteral("slow_out")));
    StatusTrail trail(h->file_model(), 0);
    h->start_convert();

    QTRY_VERIFY_WITH_TIMEOUT(
        !test_support::children_named(::getpid(), QStringLiteral("slow-ffmpeg")).isEmpty(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(h.status(0), QStringLiteral("准备中…"), 5000);
    QCOMPARE(h.data(0, FileListModel::STATUS, FileListModel::PERCENT_ROLE).toInt(), -1);
    QVERIFY(h.data(0, FileListModel::STATUS, FileListModel::TIME_LEFT_ROLE).isNull());
    QVERIFY(h.data(0, FileListModel::STATUS, Qt::ToolTipRole).toString().contains("准备"));
    QVERIFY2(h->lbl_overall->text().endsWith(QStringLiteral("剩余时间：测量中")),
             qPrintable(h->lbl_overall->text()));
    QCOMPARE(title_figure(*h.window), status_bar_figure(*h.window));
    QCOMPARE(title_figure(*h.window), 0);

    QTRY_COMPARE_WITH_TIMEOUT(h.status(0), QStringLiteral("完成"), 30000);
    // Before the first figure (a clip this short may end before one) the row only ever said
    // it was waiting or preparing.
    QCOMPARE(trail.texts.last(), QStringLiteral("完成"));
    const QStringList running = trail.texts.mid(0, trail.texts.size() - 1);
    // indexOf takes only a whole-text match: any text holding a digit.
    const qsizetype first_figure =
        running.indexOf(QRegularExpression(QStringLiteral(".*\\d.*")));
    const QStringList before = running.mid(0, first_figure < 0 ? running.size() : first_figure);
    QCOMPARE(QSet<QString>(before.cbegin(), before.cend()),
             (QSet<QString>{QStringLiteral("待转换"), QStringLiteral("准备中…")}));
}

// A reversed clip in three stretches: the row names each stretch and then the joining run.
// The encoder lingers after its work, so each run reports a position.
void TestUiPause::stages_of_a_reverse_in_stretches() {
    test_support::ClipOptions options;
    options.seconds = 3;
    const QString input = clip(QStringLiteral("reverse.mkv"), options);
    QVERIFY(!input.isEmpty());
    const QString encoder = dir_.filePath(QStringLiteral("lingering-ffmpeg"));
    QVERIFY(test_support::write_script(
        encoder, QStringLiteral("'%1' \"$@\"; status=$?\nsleep 0.7\nexit $status")
                     .arg(test_support::ffmpeg())));
    Harness h([encoder] {
        auto engine = std::make_unique<ConverterEngine>(encoder, test_support::ffprobe());
        engine->set_reverse_buffer_limit(90000); // three stretches of this clip
        return engine;
    });
    h.add({input});
    h->settings_panel->control<QLineEdit>("output_dir")
        ->setText(dir_.filePath(QStringLiteral("reverse_out")));
    h->settings_panel->control<QCheckBox>("reverse")->setChecked(true);
    StatusTrail trail(h->file_model(), 0);
    h->start_convert();
    QTRY_VERIFY_WITH_TIMEOUT(!h->batch()->is_running(), 60000);
    QCOMPARE(h.status(0), QStringLiteral("完成"));

    QStringList stages;
    static const QRegularExpression staged(QStringLiteral("^(倒放：.*) \\d+%$"));
    for (const QString& text : trail.texts) {
        const QRegularExpressionMatch match = staged.match(text);
        if (match.hasMatch() && !stages.contains(match.captured(1)))
            stages << match.captured(1);
    }
    QCOMPARE(stages, (QStringList{"倒放：第 1/3 段", "倒放：第 2/3 段", "倒放：第 3/3 段",
                                  "倒放：合成"}));
}

void TestUiPause::pause_and_resume_with_a_real_encoder() {
    const QString input = long_clip();
    QVERIFY(!input.isEmpty());
    Harness h;
    h.add({input});
    h->settings_panel->control<QLineEdit>("output_dir")
        ->setText(dir_.filePath(QStringLiteral("pause_out")));
    QPushButton* pause = h->settings_panel->btn_pause();
    QVERIFY(!pause->isEnabled());
    QCOMPARE(pause->shortcut(), QKeySequence(QStringLiteral("Ctrl+P")));
    h->start_convert();
    QVERIFY(pause->isEnabled());

    qint64 encoder = 0;
    QTRY_VERIFY_WITH_TIMEOUT((encoder = encoder_writing(QStringLiteral("long_converted"))) > 0 &&
                                 proc_stat(encoder).cpu_ticks > 0,
                             30000);
    // The task's opening line travels by queued signal; let it arrive before pausing.
    QTRY_VERIFY(h.console->messages("INFO").contains(QStringLiteral("开始转换...")));
    pause->click();
    QCOMPARE(pause->text(), QStringLiteral("继续"));
    QVERIFY(h->batch()->is_paused());
    QTRY_COMPARE_WITH_TIMEOUT(proc_stat(encoder).state, 'T', 5000);
    const qint64 paused_at = proc_stat(encoder).cpu_ticks;
    QTest::qWait(1200);
    QCOMPARE(proc_stat(encoder).cpu_ticks, paused_at);
    QCOMPARE(proc_stat(encoder).state, 'T');
    QVERIFY2(h->lbl_overall->text().endsWith(QStringLiteral("已暂停")),
             qPrintable(h->lbl_overall->text()));
    QCOMPARE(title_figure(*h.window), status_bar_figure(*h.window));
    QVERIFY(h->windowTitle().endsWith(QStringLiteral("（已暂停）")));
    QCOMPARE(h.console->messages("INFO").last(), QStringLiteral("已暂停转换"));

    pause->click();
    QCOMPARE(pause->text(), QStringLiteral("暂停"));
    QVERIFY(!h->batch()->is_paused());
    QTRY_VERIFY_WITH_TIMEOUT(proc_stat(encoder).cpu_ticks > paused_at, 10000);
    QVERIFY(proc_stat(encoder).state != 'T');
    QVERIFY(!h->lbl_overall->text().contains(QStringLiteral("已暂停")));
    QCOMPARE(h->windowTitle(), QStringLiteral("Marlinto - %1%").arg(status_bar_figure(*h.window)));

    QTRY_COMPARE_WITH_TIMEOUT(h.status(0), QStringLiteral("完成"), 120000);
    // The row ends on its own event; the batch's end, which idles the controls, follows it.
    QTRY_VERIFY(!pause->isEnabled());
    const QString output = h->file_model()->output(0);
    QVERIFY2(qAbs(test_support::probe_duration(output) - 12.0) < 0.5, qPrintable(output));
}

void TestUiPause::paused_batch_ends_data() {
    QTest::addColumn<bool>("by_closing");
    QTest::newRow("Stop") << false;
    QTest::newRow("closing the window") << true;
}

// Stop and closing reach a paused encoder: it ends, its partial file goes, nothing hangs.
void TestUiPause::paused_batch_ends() {
    QFETCH(bool, by_closing);
    const QString input = long_clip();
    QVERIFY(!input.isEmpty());
    const QString out = dir_.filePath(by_closing ? QStringLiteral("closed_out")
                                                 : QStringLiteral("stopped_out"));
    Harness h;
    h.dialogs->question_answer = QMessageBox::Yes;
    h.add({input});
    h->settings_panel->control<QLineEdit>("output_dir")->setText(out);
    h->start_convert();
    qint64 encoder = 0;
    QTRY_VERIFY_WITH_TIMEOUT((encoder = encoder_writing(QStringLiteral("long_converted"))) > 0,
                             30000);
    h->batch()->pause();
    QTRY_COMPARE_WITH_TIMEOUT(proc_stat(encoder).state, 'T', 5000);

    if (by_closing) {
        QVERIFY(h->close());
    } else {
        h->settings_panel->btn_stop()->click();
        QTRY_VERIFY_WITH_TIMEOUT(h->batch()->handle()->ended(), 10000);
        QCOMPARE(h.status(0), QStringLiteral("待转换"));
        QCOMPARE(h->settings_panel->btn_pause()->text(), QStringLiteral("暂停"));
        QVERIFY(!h->settings_panel->btn_pause()->isEnabled());
        QVERIFY(!h->batch()->is_paused());
    }
    QTRY_VERIFY_WITH_TIMEOUT(test_support::process_gone(encoder), 10000);
    QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TestUiPause::copied_command_is_the_dry_runs_data() {
    QTest::addColumn<QStringList>("cli_options");
    QTest::addColumn<QString>("resolution"); // the panel's choice those options stand for
    QTest::newRow("opening choices") << QStringList{} << QString();
    QTest::newRow("720p") << QStringList{"--resolution", "720p"} << QStringLiteral("1280x720");
}

void TestUiPause::copied_command_is_the_dry_runs() {
    QFETCH(QStringList, cli_options);
    QFETCH(QString, resolution);
    const QString input = clip(QStringLiteral("copy me.mp4"));
    QVERIFY(!input.isEmpty());
    const QString out = dir_.filePath(QStringLiteral("copy_out"));
    // The tools found as the command line finds them, not the test's absolute paths.
    Harness h([] { return std::make_unique<ConverterEngine>(); });
    h.add({input});
    h->settings_panel->control<QLineEdit>("output_dir")->setText(out);
    if (!resolution.isEmpty()) {
        h->settings_panel->control<QComboBox>("resolution")->setCurrentText(resolution);
        QCOMPARE(h->settings_panel->control<QComboBox>("resolution")->currentText(), resolution);
    }
    QApplication::clipboard()->clear();

    const std::unique_ptr<QMenu> menu = h->row_actions->menu_for({0});
    QAction* copy = action_of(menu.get(), RowActions::COPY_COMMAND);
    QVERIFY(copy);
    QVERIFY(copy->isEnabled());
    copy->trigger();
    // The input is read off the window's thread; the command follows.
    QTRY_VERIFY_WITH_TIMEOUT(!QApplication::clipboard()->text().isEmpty(), 20000);
    const QString copied = QApplication::clipboard()->text();

    const test_support::ProgramRun cli = test_support::run_program(
        CLI, QStringList{"--dry-run", "--output-dir", out} + cli_options + QStringList{input});
    QVERIFY2(cli.exit_code == 0, qPrintable(cli.err));
    const QString printed = cli.out.trimmed();
    QVERIFY(!printed.isEmpty());
    QCOMPARE(copied, printed);
    // The chosen size reaches the command as a scale filter (its form follows the clip's shape).
    QCOMPARE(copied.contains(QStringLiteral("scale=")), !resolution.isEmpty());
    QVERIFY(!QFileInfo::exists(out) || QDir(out).isEmpty()); // nothing was converted
}

// A file that reads slowly (here: a stand-in ffprobe that waits until the test lets it go)
// does not hold the window: its loop runs on, the status bar says the copy follows, and the
// clipboard gets the command once the probe answers.
void TestUiPause::copying_never_waits_for_a_slow_probe() {
    const QString input = clip(QStringLiteral("slow probe.mp4"));
    QVERIFY(!input.isEmpty());
    QTemporaryDir tools;
    QVERIFY(tools.isValid());
    const QString release = tools.filePath(QStringLiteral("release"));
    const QString probe = tools.filePath(QStringLiteral("ffprobe"));
    QVERIFY(test_support::write_script(probe, QStringLiteral(R"(case "$*" in *-version*) exec '%1' "$@";; esac
while [ ! -e '%2' ]; do sleep 0.05; done
exec '%1' "$@")")
                                                  .arg(test_support::ffprobe(), release)));
    Harness h([probe] { return std::make_unique<ConverterEngine>(test_support::ffmpeg(), probe); });
    h.add({input});
    QApplication::clipboard()->clear();

    {
        const std::unique_ptr<QMenu> menu = h->row_actions->menu_for({0});
        QAction* copy = action_of(menu.get(), RowActions::COPY_COMMAND);
        QVERIFY(copy && copy->isEnabled());
        copy->trigger();
    }
    // Said by a timer of the window's loop, which runs while the probe waits.
    QTRY_VERIFY2(h->statusBar()->currentMessage().contains(QStringLiteral("slow probe.mp4")),
                 qPrintable(h->statusBar()->currentMessage()));
    // The probe is still waiting: nothing was copied yet.
    QVERIFY(QApplication::clipboard()->text().isEmpty());
    QVERIFY(!h.console->messages("INFO").contains(QStringLiteral("已复制 FFmpeg 命令")));

    {
        QFile let_go(release);
        QVERIFY(let_go.open(QIODevice::WriteOnly));
    }
    QTRY_VERIFY_WITH_TIMEOUT(!QApplication::clipboard()->text().isEmpty(), 20000);
    const QString copied = QApplication::clipboard()->text();
    QVERIFY2(copied.contains(QStringLiteral("'") + input + QStringLiteral("'")), qPrintable(copied));
    QVERIFY2(copied.contains(QStringLiteral("slow probe_converted.mp4")), qPrintable(copied));
    QVERIFY(h->statusBar()->currentMessage().isEmpty());
    QCOMPARE(h.console->messages("INFO").last(), QStringLiteral("已复制 FFmpeg 命令"));
}

void TestUiPause::output_folder_button_after_a_batch() {
    const QString input = clip(QStringLiteral("short.mp4"));
    QVERIFY(!input.isEmpty());
    const QString out = dir_.filePath(QStringLiteral("finished_out"));
    Harness h;
    QVERIFY(!h->btn_open_output->isEnabled());
    h.add({input});
    h->settings_panel->control<QLineEdit>("output_dir")->setText(out);
    h->start_convert();
    QTRY_VERIFY_WITH_TIMEOUT(!h->batch()->is_running(), 60000);
    QCOMPARE(h.status(0), QStringLiteral("完成"));
    QVERIFY(h->btn_open_output->isEnabled());
    h->btn_open_output->click();
    QCOMPARE(*h.opened, QList<QUrl>{QUrl::fromLocalFile(QFileInfo(out).absoluteFilePath())});
}

QTEST_MAIN(TestUiPause)
#include "tst_ui_pause.moc"
