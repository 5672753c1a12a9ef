/*
 * Compares a task with the window's opening one and puts the differences into words.
 * changed_settings goes through the registry's summary rows and notes for each changed one its
 * text and whether it takes effect on the route; applied_summary then joins only those that do.
 */
#include "ui/settings_summary.h"

#include "core/choices/setting_registry.h"
#include "core/common/user_text.h"

#include <QCoreApplication>
#include <QStringList>

namespace {

QString text(const char* source) {
    return QCoreApplication::translate("SettingsSummary", source);
}

} // namespace

QList<ChangedSetting> changed_settings(Route route, const ConvertTask& task) {
    const ConvertTask opening = window_opening_task();
    const SettingEffects effects = setting_effects(route, task);
    QList<ChangedSetting> changed;
    // How each setting is named comes with its row in the setting registry.
    for (const setting::Row* row : setting::summary_rows())
        if (row->differs_between(task, opening))
            changed.append({row->key, row->summary(task), effects.of(row->key).isEmpty()});
    return changed;
}

QString applied_summary(const QList<ChangedSetting>& changed) {
    QStringList applied;
    for (const ChangedSetting& setting : changed)
        if (setting.in_effect)
            applied << setting.text;
    // Also the answer when settings were changed but none takes effect on the route: the filter
    // then leaves nothing.
    return applied.isEmpty() ? text(QT_TRANSLATE_NOOP("SettingsSummary", "将应用: 默认设置"))
                             : text(QT_TRANSLATE_NOOP("SettingsSummary", "将应用: ")) +
                                   applied.join(text(QT_TRANSLATE_NOOP("SettingsSummary", "，")));
}
