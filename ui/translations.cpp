#include "ui/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <memory>

QString qt_translations_folder() {
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
#else
    return QLibraryInfo::location(QLibraryInfo::TranslationsPath);
#endif
}

bool install_qt_chinese(QCoreApplication& app, const QString& folder) {
    // Dates and sizes in Qt's dialogs follow the default locale, not the catalogue.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    // qtbase holds the widgets' texts; the "qt_" catalogue only points at the modules.
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), folder) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator; // never installed, so nothing refers to it
        return false;
    }
    return true;
}

bool install_window_language(QCoreApplication& app, Language language, const QString& qt_folder) {
    const bool program = install_program_translation(app, language);
    if (language == Language::Chinese)
        return install_qt_chinese(app, qt_folder) && program;
    // Qt's texts are English already; its English catalogue only adds plural forms.
    auto translator = std::make_unique<QTranslator>(&app);
    if (translator->load(QStringLiteral("qtbase_en"), qt_folder) &&
        QCoreApplication::installTranslator(translator.get()))
        translator.release(); // owned by app
    return program;
}
