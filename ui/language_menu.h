#pragma once

#include "core/common/language.h"

#include <QObject>
#include <memory>

class Dialogs;
class QMenu;
class QSettings;
class QWidget;

// The settings key of the chosen language ("zh" / "en"); absent: the system's language.
inline constexpr const char* LANGUAGE_KEY = "settings/language";

// The language the window starts in: the remembered choice, else the system's language.
Language chosen_language(const QSettings* settings);

// The 语言/Language menu: 中文 and English. A choice is remembered and takes effect at the
// next start; choosing the other language than the running one says so in both languages. Its title
// is in both languages so that a user who cannot read the current one finds it.
class LanguageMenu : public QObject {
    Q_OBJECT
public:
    LanguageMenu(Language current, std::shared_ptr<QSettings> settings, Dialogs& dialogs,
                 QWidget* window);

    QMenu* menu() const { return menu_; }

    // Remembers the choice and tells the user when it takes effect.
    void choose(Language language);

private:
    Language current_;
    QMenu* menu_ = nullptr;
    std::shared_ptr<QSettings> settings_;
    Dialogs& dialogs_;
    QWidget* window_ = nullptr;
};
