// Qt's own texts (dialog buttons, file dialogs) are Chinese like the rest of the window,
// whatever the system's language (the tests run under C.UTF-8).
#include "ui/translations.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

namespace {

// Checks that install_qt_chinese turns the texts Qt supplies itself into Chinese, first through
// direct translate() lookups and then on real message boxes, button boxes and a file dialog. The
// translator is shared state on the application object: one test installs it and the later ones
// rely on it without installing it themselves, so the order of the slots matters. Where the
// catalogue file is absent those tests skip, and only the English fallback is checked.
bool has_chinese(const QString& text) {
    for (const QChar ch : text)
        if (ch.unicode() >= 0x4E00 && ch.unicode() <= 0x9FFF)
            return true;
    // One character in the range is enough, so "取消(&C)" passes; empty text, plain ASCII and
    // Chinese punctuation alone do not.
    return false;
}

// Qt's own button texts carry a mnemonic ("取消(&C)"); what the user reads is the rest.
QString shown(QString text) {
    return text.remove(QLatin1Char('&'));
}

// Tells a machine without the translation package from a real failure, so the tests below skip
// there instead of failing.
bool catalogue_present() {
    return QFileInfo::exists(QDir(qt_translations_folder()).filePath("qtbase_zh_CN.qm"));
}

} // namespace

class TestTranslations : public QObject {
    Q_OBJECT

private slots:
    // First: once the catalogue is installed the process cannot show the English texts.
    void missing_catalogue_leaves_english();
    void installs_chinese_catalogue();
    void qt_texts_are_chinese_data();
    void qt_texts_are_chinese();
    void message_box_buttons_are_chinese();
    void file_dialog_is_chinese();
};

void TestTranslations::missing_catalogue_leaves_english() {
    QTemporaryDir empty;
    QVERIFY(empty.isValid());
    QVERIFY(!install_qt_chinese(*qApp, empty.path()));
    // With no translator loaded, translate() hands back the source text itself.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
    // A failed install must not leave a translator object behind on the application.
    QCOMPARE(qApp->findChildren<QTranslator*>().size(), 0);
    // Dates and numbers are Chinese all the same.
    QCOMPARE(QLocale().language(), QLocale::Chinese);
}

void TestTranslations::installs_chinese_catalogue() {
    if (!catalogue_present())
        QSKIP("Qt's Chinese catalogue is not installed (qt6-translations-l10n / "
              "qttranslations5-l10n)");
    QVERIFY(install_qt_chinese(*qApp));
    QCOMPARE(qApp->findChildren<QTranslator*>().size(), 1);
}

void TestTranslations::qt_texts_are_chinese_data() {
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("source");
    QTest::newRow("OK button") << "QPlatformTheme"
                               << "OK";
    QTest::newRow("Cancel button") << "QPlatformTheme"
                                   << "Cancel";
    // The source text is the lookup key, so the ampersand has to be there: "Yes" alone is another
    // key.
    QTest::newRow("Yes button") << "QPlatformTheme"
                                << "&Yes";
    QTest::newRow("No button") << "QPlatformTheme"
                               << "&No";
    QTest::newRow("file dialog folder label") << "QFileDialog"
                                              << "Look in:";
    QTest::newRow("file dialog type label") << "QFileDialog"
                                            << "Files of type:";
    QTest::newRow("text field menu") << "QLineEdit"
                                     << "&Copy";
}

void TestTranslations::qt_texts_are_chinese() {
    if (!catalogue_present())
        QSKIP("Qt's Chinese catalogue is not installed");
    QFETCH(QString, context);
    QFETCH(QString, source);
    const QString text =
        QCoreApplication::translate(context.toUtf8().constData(), source.toUtf8().constData());
    // A missing entry comes back as the English source, which has no character in the range, so
    // the test fails and names the pair.
    QVERIFY2(has_chinese(text), qPrintable(source + " -> " + text));
}

void TestTranslations::message_box_buttons_are_chinese() {
    if (!catalogue_present())
        QSKIP("Qt's Chinese catalogue is not installed");
    QMessageBox box(QMessageBox::Question, QStringLiteral("确认"), QStringLiteral("确定要退出吗？"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    for (auto which : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel}) {
        const QString text = shown(box.button(which)->text());
        QVERIFY2(has_chinese(text), qPrintable(text));
    }
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QVERIFY(has_chinese(buttons.button(QDialogButtonBox::Ok)->text()));
}

void TestTranslations::file_dialog_is_chinese() {
    if (!catalogue_present())
        QSKIP("Qt's Chinese catalogue is not installed");
    // Qt's own dialog, as used where the desktop offers none.
    QFileDialog dialog(nullptr, QStringLiteral("选择视频文件"), QDir::tempPath());
    // A native dialog would not have the child labels looked up below.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    for (const char* name : {"lookInLabel", "fileNameLabel", "fileTypeLabel"}) {
        auto* label = dialog.findChild<QLabel*>(QLatin1String(name));
        // Stops here with the label's name when the dialog has no such child, before the pointer
        // is used.
        QVERIFY2(label, name);
        QVERIFY2(has_chinese(label->text()), qPrintable(label->text()));
    }
}

QTEST_MAIN(TestTranslations)
#include "tst_ui_translations.moc"
