#pragma once

#include <QString>

class QCoreApplication;

// The language of the window's and the command line's texts. Chinese is the source wording;
// English comes from the translation built into the program.
enum class Language { Chinese, English };

// English for an English locale name ("en", "en_US.UTF-8", "en-GB"), Chinese for any other
// or none.
Language language_of_locale(const QString& name);
// The command line's rule: the first set of LC_ALL, LC_MESSAGES and LANG names the language.
Language language_from_environment();
// The window's rule: the system's language (on Linux and other Unix systems the same
// variables, elsewhere QLocale::system()).
Language system_language();

// "zh" / "en": how a choice is remembered in the settings.
QString language_code(Language language);
// Unknown codes give the fallback.
Language language_from_code(const QString& code, Language fallback);

// Installs the program's translation for language on app (which owns the translator) and
// makes the language the default locale. Chinese needs no translation of the program's own
// texts. False when the translation could not be loaded.
bool install_program_translation(QCoreApplication& app, Language language);
