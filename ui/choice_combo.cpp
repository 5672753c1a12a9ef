/*
 * Fills combo boxes whose items show one text and carry another as item data, then translates
 * between the two when a choice is read or set.
 */
#include "ui/choice_combo.h"

#include "core/task/choice_texts.h"

#include <QComboBox>

void add_choices(QComboBox* combo, const QStringList& values) {
    for (const QString& value : values)
        combo->addItem(shown_choice(value), value);
}

QString choice_value_at(const QComboBox* combo, int index) {
    const QVariant value = combo->itemData(index);
    // An item added without data stands for its own label.
    return value.isValid() ? value.toString() : combo->itemText(index);
}

QString choice_value(const QComboBox* combo) {
    const int index = combo->currentIndex();
    // A typed text that matches no item is its own value.
    if (index < 0 || combo->itemText(index) != combo->currentText())
        return combo->currentText();
    return choice_value_at(combo, index);
}

bool select_choice(QComboBox* combo, const QString& value) {
    // Data is matched before labels. Without a match, an editable list takes value as typed text,
    // while a fixed list keeps its current item.
    int index = combo->findData(value);
    if (index < 0)
        index = combo->findText(value);
    if (combo->isEditable()) {
        combo->setCurrentText(index >= 0 ? combo->itemText(index) : value);
        return true;
    }
    if (index < 0)
        return false;
    combo->setCurrentIndex(index);
    return true;
}
