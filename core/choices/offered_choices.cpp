/*
 * Answers what a list offers: offered_choices takes the texts from the setting registry, while the
 * loudness functions translate between text and LUFS through one shared table.
 */
#include "core/choices/offered_choices.h"

#include "core/choices/setting_registry.h"

#include <QList>
#include <utility>

namespace {

const QList<std::pair<QString, int>>& loudness_table() {
    static const QList<std::pair<QString, int>> choices = {
        {QStringLiteral("关闭"), 0},
        {QStringLiteral("网络 −16 LUFS"), -16},
        {QStringLiteral("广播 −23 LUFS"), -23}};
    return choices;
}
// Nothing reads this array: it lets Qt's translation tools find the texts, so it must repeat the
// table's wording exactly.
[[maybe_unused]] const char* const LOUDNESS_NAMES[] = {
    QT_TRANSLATE_NOOP("Choice", "关闭"), QT_TRANSLATE_NOOP("Choice", "网络 −16 LUFS"),
    QT_TRANSLATE_NOOP("Choice", "广播 −23 LUFS")};

} // namespace

const QStringList& offered_choices(const QString& field) {
    static const QStringList none;
    const setting::Row* row = setting::find(field);
    return row ? row->choices : none;
}

QString loudness_choice(int lufs) {
    for (const auto& [text, value] : loudness_table())
        if (value == lufs)
            return text;
    // A target outside the table, such as -14, shows as the first row, so "off" must stay first.
    return loudness_table().first().first;
}

int loudness_value(const QString& choice) {
    for (const auto& [text, value] : loudness_table())
        if (text == choice)
            return value;
    return 0;
}

const QList<int>& loudness_targets() {
    static const QList<int> targets = [] {
        QList<int> values;
        for (const auto& [text, value] : loudness_table())
            values << value;
        return values;
    }();
    return targets;
}
