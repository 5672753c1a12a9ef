/*
 * Builds the language menu and stores the choice under LANGUAGE_KEY. The check mark starts on the
 * remembered language, while current_ stays the one the window runs in, so the two can differ
 * until a restart. Triggering an entry calls choose, which writes the setting before it decides on
 * a notice.
 */
#include "ui/language_menu.h"

#include "ui/dialogs.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QSettings>
#include <QWidget>

Language chosen_language(const QSettings* settings) {
    const Language system = system_language();
    if (!settings)
        return system;
    return language_from_code(settings->value(QLatin1String(LANGUAGE_KEY)).toString(), system);
}

LanguageMenu::LanguageMenu(Language current, std::shared_ptr<QSettings> settings, Dialogs& dialogs,
                           QWidget* window)
    : QObject(window), current_(current), settings_(std::move(settings)), dialogs_(dialogs),
      window_(window) {
    menu_ = new QMenu(QStringLiteral("语言/Language"), window);
    menu_->setObjectName(QStringLiteral("menu_language"));
    auto* group = new QActionGroup(menu_);
    group->setExclusive(true);
    // Each language is named in itself.
    const std::pair<Language, QString> entries[] = {{Language::Chinese, QStringLiteral("中文")},
                                                    {Language::English, QStringLiteral("English")}};
    // Without settings there is no remembered choice, so the running language is ticked.
    const Language remembered = settings_ ? chosen_language(settings_.get()) : current;
    for (const auto& [language, name] : entries) {
        QAction* action = menu_->addAction(name);
        action->setObjectName(QStringLiteral("action_language_") + language_code(language));
        action->setCheckable(true);
        action->setChecked(language == remembered);
        group->addAction(action);
        // The language is copied into the lambda, as the loop variable is gone when the action
        // triggers.
        connect(action, &QAction::triggered, this,
                [this, language = language] { choose(language); });
    }
}

void LanguageMenu::choose(Language language) {
    if (!settings_)
        return; // nothing is remembered: the next start would not know
    settings_->setValue(QLatin1String(LANGUAGE_KEY), language_code(language));
    settings_->sync();
    // Tested after the write: going back from English to a running Chinese must still replace the
    // stored "en", though no notice is due.
    if (language == current_)
        return;
    // Both languages: the user may read only the one just chosen.
    dialogs_.information(window_, QStringLiteral("语言/Language"),
                         QStringLiteral("界面语言将在下次启动 Marlinto 时切换。\n"
                                        "The language changes the next time Marlinto starts."));
}
