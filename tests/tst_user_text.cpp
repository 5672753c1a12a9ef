// A text for the user made again from how it was made (its cause): what the window keeps of
// a failed file's reason, read back in the language of a later run.
#include "core/common/language.h"
#include "core/common/user_text.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QTranslator>
#include <functional>

using Make = std::function<UserText()>;
Q_DECLARE_METATYPE(Make)

namespace {

// Back to the Chinese of a run without a translation.
void chinese() {
    qDeleteAll(QCoreApplication::instance()->findChildren<QTranslator*>());
}

} // namespace

class TestUserText : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { chinese(); }

    void made_again_in_a_later_language_data();
    void made_again_in_a_later_language();
    void causes_that_do_not_make_the_text_data();
    void causes_that_do_not_make_the_text();
    void texts_of_no_source_have_no_cause();
};

void TestUserText::made_again_in_a_later_language_data() {
    QTest::addColumn<Make>("make");
    QTest::newRow("a source") << Make([] { return user_text("MainWindow", "列表已清空"); });
    QTest::newRow("a number") << Make(
        [] { return user_text("MainWindow", "已添加 %1 个文件").arg(3); });
    QTest::newRow("a fraction") << Make(
        [] { return user_text("SettingsSummary", "音量标准化 %1 LUFS").arg(-16.5, 'f', 1); });
    QTest::newRow("a path with a %") << Make([] {
        return user_text("MainWindow", "无法读取文件大小，已跳过: %1")
            .arg(QStringLiteral("/tmp/100% a%1.mp4"));
    });
    // A text made earlier and handed on as a QString, as the engine's reasons travel.
    QTest::newRow("a made text as argument") << Make([] {
        const QString inner = user_text("MainWindow", "列表已清空");
        return user_text("BatchController", "转换引擎初始化失败: %1").arg(inner);
    });
    QTest::newRow("three arguments at once") << Make([] {
        const QString kind = user_text("FolderScan", "视频和音频文件");
        return user_text("FolderScan", "没有找到可转换的文件: %1（查找的是%2: %3）")
            .arg(QStringLiteral("/music"), kind, QStringLiteral("mp3 wav"));
    });
    QTest::newRow("joined") << Make([] {
        return user_text("MainWindow", "已恢复 %1 个未完成的文件").arg(2) +
               user_text("MainWindow", "（%1 个已不存在，已跳过）").arg(1);
    });
    QTest::newRow("a name before it") << Make(
        [] { return QStringLiteral("clip.mp4: ") + user_text("MainWindow", "列表已清空"); });
    QTest::newRow("a UserText argument") << Make([] {
        return user_text("BatchController", "转换引擎初始化失败: %1")
            .arg(user_text("FolderScan", "视频和音频文件"));
    });
}

// Made in a Chinese run, kept as its defined wording and its cause, made again in an English
// run: the same defined wording, the English a text made in that run has, and shown() finds it.
void TestUserText::made_again_in_a_later_language() {
    QFETCH(Make, make);
    chinese();
    const QString logged = make();
    const QString cause = text_cause(logged);
    QVERIFY(!cause.isEmpty());
    QCOMPARE(shown(logged), logged);

    QVERIFY(install_program_translation(*QCoreApplication::instance(), Language::English));
    const UserText english = make();
    QCOMPARE(english.logged(), logged);
    QVERIFY(english.translated() != logged);

    const UserText made = from_cause(logged, cause);
    QCOMPARE(made.logged(), logged);
    QCOMPARE(made.translated(), english.translated());
    QCOMPARE(shown(QString(made)), english.translated());
}

void TestUserText::causes_that_do_not_make_the_text_data() {
    QTest::addColumn<QString>("cause");
    QTest::newRow("none kept") << QString();
    QTest::newRow("not JSON") << QStringLiteral("{\"c\": ");
    QTest::newRow("a wording changed since")
        << QStringLiteral(R"({"c":"MainWindow","s":"列表已经清空"})");
    QTest::newRow("arguments missing")
        << QStringLiteral(R"({"on":{"c":"MainWindow","s":"已添加 %1 个文件"},"args":[]})");
    QTest::newRow("a number, not a text") << QStringLiteral("[7]");
    QTest::newRow("nested past any text of ours") << [] {
        QJsonValue cause = QJsonObject{{"c", "MainWindow"}, {"s", "列表已清空"}};
        for (int i = 0; i < 100; ++i)
            cause = QJsonArray{cause};
        return QString::fromUtf8(QJsonDocument(cause.toArray()).toJson(QJsonDocument::Compact));
    }();
}

// A kept cause that does not make the kept text again gives the text as it was kept.
void TestUserText::causes_that_do_not_make_the_text() {
    QFETCH(QString, cause);
    QVERIFY(install_program_translation(*QCoreApplication::instance(), Language::English));
    const QString kept = QStringLiteral("列表已清空");
    const UserText made = from_cause(kept, cause);
    QCOMPARE(made.logged(), kept);
    QCOMPARE(made.translated(), kept);
}

void TestUserText::texts_of_no_source_have_no_cause() {
    const QString path = UserText::plain(QStringLiteral("/tmp/never made.mp4"));
    QCOMPARE(text_cause(path), QString());
    QCOMPARE(text_cause(QStringLiteral("never noted")), QString());
}

QTEST_GUILESS_MAIN(TestUserText)
#include "tst_user_text.moc"
