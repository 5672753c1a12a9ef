#pragma once

#include "core/choices/preset_store.h"

#include <QList>
#include <QString>
#include <QWidget>

class Dialogs;
class QAction;
class QComboBox;
class QToolButton;
class SettingsPanel;

// The presets over the settings: a list (none, the built-ins, the user's) and a menu to save,
// rename, delete, import and export. Choosing a preset sets the panel's mode and controls;
// changing a control afterwards marks the preset as modified in the list, and choosing it
// again applies it again. The list's items carry the preset names as their values, so the
// settings store remembers the choice by name whatever the mark.
class PresetBar : public QWidget {
    Q_OBJECT
public:
    // folder: where the user's presets are kept; empty: the built-ins only.
    PresetBar(SettingsPanel& panel, Dialogs& dialogs, const QString& folder,
              QWidget* parent = nullptr);

    // The chosen preset's name; "" for none.
    QString current_name() const;
    // Whether the panel's choices differ from the chosen preset's.
    bool is_modified() const;
    // Selects the preset by name and applies it to the panel; "" selects none.
    void choose(const QString& name);

    // The menu's actions, each asking what it needs through the dialogs.
    void save_as();
    void rename_current();
    void delete_current();
    void import_presets();
    void export_current();

    QComboBox* cmb_preset = nullptr;
    QToolButton* btn_presets = nullptr;
    QAction* act_save = nullptr;
    QAction* act_rename = nullptr;
    QAction* act_delete = nullptr;
    QAction* act_import = nullptr;
    QAction* act_export = nullptr;

    // The mark a modified preset's name gets in the list.
    static QString modified_mark();

signals:
    // A line for the log: "INFO" or "ERROR" and the text.
    void log_line(const QString& level, const QString& text);

private:
    // Refills the list from the store and selects name ("" none), without applying it; logs
    // the files that could not be read.
    void reload(const QString& name);
    // The same, returning those files' problems instead.
    QStringList list(const QString& name);
    const Preset* current_preset() const;
    // The mark and the actions' states follow the chosen preset and the panel.
    void refresh();
    std::optional<QString> ask_name(const QString& title, const QString& initial);

    SettingsPanel& panel_;
    Dialogs& dialogs_;
    PresetStore store_;
    QList<Preset> presets_; // in the list's order, after the none item
};
