#pragma once

#include <QString>

class QCoreApplication;

// The window is Chinese whatever the system's language, so Qt's own texts (file dialogs,
// message-box buttons, context menus) are loaded in Chinese too.

// Where Qt's translation catalogues are installed.
QString qt_translations_folder();

// Makes Chinese the default locale and installs Qt's Chinese catalogue from folder on app
// (which owns the translator). False, leaving Qt's English texts, when the catalogue is
// missing or unreadable.
bool install_qt_chinese(QCoreApplication& app, const QString& folder = qt_translations_folder());
