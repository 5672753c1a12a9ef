#pragma once

#include "core/common/language.h"

#include <QString>

class QCoreApplication;

// Qt's own texts (file dialogs, message-box buttons, context menus) follow the window's
// language: Chinese from Qt's catalogue, English as Qt has them.

// Where Qt's translation catalogues are installed.
QString qt_translations_folder();

// Makes Chinese the default locale and installs Qt's Chinese catalogue from folder on app
// (which owns the translator). False, leaving Qt's English texts, when the catalogue is
// missing or unreadable.
bool install_qt_chinese(QCoreApplication& app, const QString& folder = qt_translations_folder());

// The window's texts in language: the program's translation, then Qt's own catalogue for it.
// False when a translation was missing (the texts it holds stay Chinese / English).
bool install_window_language(QCoreApplication& app, Language language,
                             const QString& qt_folder = qt_translations_folder());
