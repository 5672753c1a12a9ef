#include "core/common/language.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>
#include <memory>

// The translations are compiled into marlinto_core; a static library's resources are
// registered by hand.
static void register_translation_resource() {
    Q_INIT_RESOURCE(marlinto_translations);
}

Language language_of_locale(const QString& name) {
    const QString lower = name.trimmed().toLower();
    const bool english = lower == QLatin1String("en") || lower.startsWith(QLatin1String("en_")) ||
                         lower.startsWith(QLatin1String("en-")) ||
                         lower.startsWith(QLatin1String("en."));
    return english ? Language::English : Language::Chinese;
}

Language language_from_environment() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(variable);
        if (!value.isEmpty())
            return language_of_locale(value);
    }
    return Language::Chinese;
}

Language system_language() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    // The system's language is the environment's; Qt 5 would read LC_NUMERIC instead of
    // LC_MESSAGES here.
    return language_from_environment();
#else
    return QLocale::system().language() == QLocale::English ? Language::English : Language::Chinese;
#endif
}

QString language_code(Language language) {
    return language == Language::English ? QStringLiteral("en") : QStringLiteral("zh");
}

Language language_from_code(const QString& code, Language fallback) {
    if (code == QLatin1String("en"))
        return Language::English;
    if (code == QLatin1String("zh"))
        return Language::Chinese;
    return fallback;
}

bool install_program_translation(QCoreApplication& app, Language language) {
    // Dates and numbers in Qt's own dialogs follow the default locale.
    QLocale::setDefault(language == Language::English
                            ? QLocale(QLocale::English, QLocale::UnitedStates)
                            : QLocale(QLocale::Chinese, QLocale::China));
    if (language == Language::Chinese)
        return true;
    register_translation_resource();
    auto translator = std::make_unique<QTranslator>(&app);
    if (!translator->load(QStringLiteral(":/i18n/marlinto_en.qm")) ||
        !QCoreApplication::installTranslator(translator.get()))
        return false;     // destroyed here: never installed
    translator.release(); // owned by app
    return true;
}
