#pragma once

#include <QString>
#include <QStringList>

class QComboBox;

// Lists of setting choices: each item shows the choice in the user's language and carries
// its defined text, which is what the engine and the settings file take.

// Appends the choices.
void add_choices(QComboBox* combo, const QStringList& values);
// The defined text of the current choice; in an editable list, a typed text as it stands.
QString choice_value(const QComboBox* combo);
// The defined text of item index.
QString choice_value_at(const QComboBox* combo, int index);
// Makes value current (an editable list takes any text); false when a list offers no such
// choice.
bool select_choice(QComboBox* combo, const QString& value);
