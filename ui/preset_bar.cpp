/*
 * Keeps a combo box of presets in step with the preset store and the settings panel. User actions
 * go from the combo or the menu to a method that asks through the dialogs, changes the store and
 * then refills the list, which replaces presets_ and the combo's items together. Applying a preset
 * to the panel is a separate step, done in choose. The modified mark is not stored: refresh works
 * it out again from the panel whenever the selection or a setting changes. Combo item 0 stands for
 * no preset, so item i belongs to presets_[i - 1], and code that touches either must keep that
 * offset.
 */
#include "ui/preset_bar.h"

#include "core/choices/modes.h"
#include "core/choices/setting_registry.h"
#include "core/common/user_text.h"
#include "ui/choice_combo.h"
#include "ui/dialogs.h"
#include "ui/settings_panel.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>

namespace {

// Shared by the import and export dialogs, so both offer the same file type.
QString filter() {
    return PresetBar::tr("Marlinto 预设 (*.json)");
}

} // namespace

// The panel and the dialogs are kept as references and must outlive the bar.
PresetBar::PresetBar(SettingsPanel& panel, Dialogs& dialogs, const QString& folder,
                     QWidget* parent)
    : QWidget(parent), panel_(panel), dialogs_(dialogs), store_(folder) {
    setObjectName(QStringLiteral("preset_bar"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 8, 0);
    auto* label = new QLabel(tr("预设:"), this);
    layout->addWidget(label);
    cmb_preset = new QComboBox(this);
    cmb_preset->setObjectName(QStringLiteral("cmb_preset"));
    cmb_preset->setAccessibleName(tr("预设"));
    cmb_preset->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    cmb_preset->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cmb_preset->setMinimumContentsLength(5);
    cmb_preset->setToolTip(tr("选择预设会设置转换模式和全部设置；之后更改设置时预设标为“已修改”"));
    label->setBuddy(cmb_preset);
    layout->addWidget(cmb_preset, 1);

    btn_presets = new QToolButton(this);
    btn_presets->setObjectName(QStringLiteral("btn_presets"));
    btn_presets->setText(tr("管理"));
    btn_presets->setAccessibleName(tr("管理预设"));
    btn_presets->setPopupMode(QToolButton::InstantPopup);
    // Room for the text and the menu's arrow, which the style draws over the padding.
    btn_presets->setMinimumWidth(btn_presets->fontMetrics().horizontalAdvance(btn_presets->text()) +
                                 32);
    auto* menu = new QMenu(btn_presets);
    menu->setToolTipsVisible(true);
    const auto add = [this, menu](const QString& text, void (PresetBar::*slot)()) {
        QAction* action = menu->addAction(text);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    // The actions must exist before the list is first filled further down, because filling it ends
    // in refresh, which enables and disables them.
    act_save = add(tr("保存为预设…"), &PresetBar::save_as);
    act_rename = add(tr("重命名…"), &PresetBar::rename_current);
    act_delete = add(tr("删除"), &PresetBar::delete_current);
    menu->addSeparator();
    act_import = add(tr("导入…"), &PresetBar::import_presets);
    act_export = add(tr("导出…"), &PresetBar::export_current);
    btn_presets->setMenu(menu);
    layout->addWidget(btn_presets);

    // Files that could not be read at the start are logged once the window listens.
    QTimer::singleShot(0, this, [this, problems = list(QString())] {
        // The list was already filled in the lambda's capture, during construction; just the log
        // lines wait for the event loop.
        for (const QString& problem : problems)
            emit log_line(QStringLiteral("ERROR"), problem);
    });
    // Only the user's choice applies a preset; a remembered one coming back by name only
    // selects it, and the restored controls decide whether it shows as modified.
    connect(cmb_preset, QOverload<int>::of(&QComboBox::activated), this,
            [this](int index) { choose(choice_value_at(cmb_preset, index)); });
    // Fires for selections made in code as well as by the user, so it updates the mark and the
    // actions but must not apply anything.
    connect(cmb_preset, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &PresetBar::refresh);
    connect(&panel_, &SettingsPanel::settings_changed, this, &PresetBar::refresh);
}

QString PresetBar::modified_mark() {
    return tr("（已修改）");
}

void PresetBar::reload(const QString& name) {
    for (const QString& problem : list(name))
        emit log_line(QStringLiteral("ERROR"), problem);
}

// Replaces presets_, so pointers from current_preset taken before this call are no longer valid
// afterwards.
QStringList PresetBar::list(const QString& name) {
    const PresetStore::Listing listing = store_.list();
    presets_ = listing.presets;
    {
        // Clearing and refilling would otherwise emit currentIndexChanged and run refresh on a
        // half-filled combo. As listeners hear nothing of the new selection either, refresh is
        // called by hand once the block ends.
        const QSignalBlocker quiet(cmb_preset);
        cmb_preset->clear();
        cmb_preset->addItem(tr("（无预设）"), QString());
        // A built-in's name in the user's language; the value stays the name it is kept by.
        for (const Preset& preset : std::as_const(presets_))
            cmb_preset->addItem(shown_preset_name(preset).translated(), preset.name);
        // A name that is no longer in the store gives -1 from findData and falls back to the none
        // item.
        const int index = name.isEmpty() ? 0 : cmb_preset->findData(name);
        cmb_preset->setCurrentIndex(index < 0 ? 0 : index);
    }
    refresh();
    return listing.problems;
}

// Returns a pointer into presets_, or null when no preset is chosen. It stays valid until the list
// is next refilled, so copy what is needed beyond that.
const Preset* PresetBar::current_preset() const {
    const QString name = current_name();
    for (const Preset& preset : presets_)
        if (preset.name == name)
            return &preset;
    return nullptr;
}

// Reads the item's value and not its text, which may be translated or carry the mark. Index 0 and
// -1, an empty combo, both give an empty name.
QString PresetBar::current_name() const {
    const int index = cmb_preset->currentIndex();
    return index > 0 ? cmb_preset->itemData(index).toString() : QString();
}

// False when no preset is chosen. A different mode is enough to count as modified; otherwise both
// sides pass through preset_settings, so that like is compared with like.
bool PresetBar::is_modified() const {
    const Preset* preset = current_preset();
    // What the preset's mode does not show never reaches its tasks, so it cannot differ.
    return preset &&
           (panel_.current_mode() != preset->mode ||
            preset_settings(panel_.settings_task()) !=
                preset_settings(setting::for_route(mode::route(preset->mode), preset->settings)));
}

// An unknown name leaves the selection and the panel untouched. Choosing the preset that is
// already current still applies it, which is how a modified preset is put back.
void PresetBar::choose(const QString& name) {
    const int index = name.isEmpty() ? 0 : cmb_preset->findData(name);
    if (index < 0)
        return;
    cmb_preset->setCurrentIndex(index);
    if (const Preset* preset = current_preset()) {
        panel_.apply_choices(preset->mode, preset->settings);
        emit log_line(QStringLiteral("INFO"),
                      user_text("PresetBar", "已套用预设: %1").arg(shown_preset_name(*preset)));
    }
    // Selecting the item may have refreshed the mark against the panel's old values; this call
    // compares with the settings just applied.
    refresh();
}

// Builds every text anew from the preset's name instead of editing the item's text, so the mark
// cannot pile up and disappears once the settings match again. With the third preset chosen and
// changed, i is 3, the name comes from presets_.at(2) and just that item gets the mark.
void PresetBar::refresh() {
    const Preset* preset = current_preset();
    const bool modified = is_modified();
    for (int i = 1; i < cmb_preset->count(); ++i) {
        const QString name = shown_preset_name(presets_.at(i - 1)).translated();
        const QString text =
            i == cmb_preset->currentIndex() && modified ? name + modified_mark() : name;
        if (cmb_preset->itemText(i) != text)
            cmb_preset->setItemText(i, text);
    }
    // Renaming and deleting need a preset of the user's own; the tool tip tells which condition
    // fails. Exporting needs just a chosen preset, so built-ins can be exported too.
    const bool own = preset && !preset->built_in;
    const QString why = !preset ? tr("请先选择一个自己保存的预设")
                        : own   ? QString()
                                : tr("内置预设不能重命名或删除；可以“保存为预设…”另存一份");
    for (QAction* action : {act_rename, act_delete}) {
        action->setEnabled(own);
        action->setToolTip(why);
    }
    act_export->setEnabled(preset != nullptr);
    act_export->setToolTip(preset ? QString() : tr("请先选择一个预设"));
}

// Gives nullopt both when the user cancels and when the name is refused. The refusal has been
// shown by then, so callers simply return. The name is trimmed before the check, so " Web " is
// judged and used as "Web".
std::optional<QString> PresetBar::ask_name(const QString& title, const QString& initial) {
    std::optional<QString> name = dialogs_.get_text(this, title, tr("预设名称:"), initial);
    if (!name)
        return std::nullopt;
    *name = name->trimmed();
    if (const QString reason = preset_name_refusal(*name); !reason.isEmpty()) {
        dialogs_.warning(this, title, shown(reason) + tr("。请换一个名称再试。"));
        return std::nullopt;
    }
    return name;
}

void PresetBar::save_as() {
    const Preset* chosen = current_preset();
    // Offers the name of the user's own preset, so that saving changes over it takes one
    // confirmation. A built-in's name would be refused below, so the field starts empty.
    const std::optional<QString> name =
        ask_name(tr("保存为预设"), chosen && !chosen->built_in ? chosen->name : QString());
    if (!name)
        return;
    if (store_.is_built_in(*name)) {
        dialogs_.warning(this, tr("保存为预设"),
                         tr("“%1”是内置预设的名称，内置预设不能覆盖。请换一个名称再保存。").arg(*name));
        return;
    }
    if (store_.has_user_preset(*name) &&
        dialogs_.question(this, tr("保存为预设"),
                          tr("已有名为“%1”的预设。要用当前设置替换它吗？").arg(*name),
                          QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    const Preset preset{*name, panel_.current_mode(), preset_settings(panel_.settings_task()), false};
    if (const QString reason = store_.save(preset); !reason.isEmpty()) {
        dialogs_.warning(this, tr("保存为预设"), tr("无法保存预设: %1").arg(shown(reason)));
        return;
    }
    emit log_line(QStringLiteral("INFO"), user_text("PresetBar", "已保存预设: %1").arg(*name));
    // Selecting without applying is enough, as the panel already holds what was saved.
    reload(*name);
}

// Checks again what the disabled action already prevents, because the method is public and can be
// called directly.
void PresetBar::rename_current() {
    const Preset* chosen = current_preset();
    if (!chosen || chosen->built_in)
        return;
    const QString from = chosen->name;
    const std::optional<QString> to = ask_name(tr("重命名预设"), from);
    // Compared after trimming, so adding spaces around the old name does not reach the store.
    if (!to || *to == from)
        return;
    if (const QString reason = store_.rename(from, *to); !reason.isEmpty()) {
        dialogs_.warning(this, tr("重命名预设"), shown(reason));
        return;
    }
    emit log_line(QStringLiteral("INFO"),
                  user_text("PresetBar", "预设已重命名: %1 → %2").arg(from, *to));
    // Selects the new name without applying the preset, so changes not yet saved stay in the
    // panel.
    reload(*to);
}

void PresetBar::delete_current() {
    const Preset* chosen = current_preset();
    if (!chosen || chosen->built_in)
        return;
    const QString name = chosen->name;
    if (dialogs_.question(this, tr("删除预设"), tr("删除预设“%1”？此操作不能撤销。").arg(name),
                          QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    if (const QString reason = store_.remove(name); !reason.isEmpty()) {
        dialogs_.warning(this, tr("删除预设"), shown(reason));
        return;
    }
    emit log_line(QStringLiteral("INFO"), user_text("PresetBar", "已删除预设: %1").arg(name));
    // Falls back to the none item; the panel keeps the settings it shows.
    reload(QString());
}

// A file that fails does not stop the others. If the second of three fails, the first and third
// are logged as imported, the third is selected and applied, and one warning shows the second's
// reason. With no paths nothing happens.
void PresetBar::import_presets() {
    const QStringList paths = dialogs_.get_open_file_names(this, tr("导入预设"), filter());
    QStringList failures;
    QString last;
    for (const QString& path : paths) {
        QString stored;
        if (const QString reason = store_.import_file(path, &stored); !reason.isEmpty()) {
            failures << shown(reason);
            continue;
        }
        emit log_line(QStringLiteral("INFO"),
                      user_text("PresetBar", "已导入预设: %1（%2）").arg(stored, path));
        last = stored;
    }
    if (!last.isEmpty()) {
        // The list must be refilled first: choose looks the name up in the combo and would return
        // without effect for a preset not listed yet.
        reload(last);
        choose(last);
    }
    if (!failures.isEmpty())
        dialogs_.warning(this, tr("导入预设"),
                         failures.join(QLatin1Char('\n')) +
                             tr("\n\n请选择由 Marlinto 导出的预设文件（.json），"
                                "或按上面所说改正文件后再导入。"));
}

// Hands the store a name and a path, not the panel's settings, so changes marked as modified are
// not part of the request.
void PresetBar::export_current() {
    const Preset* chosen = current_preset();
    if (!chosen)
        return;
    const QString name = chosen->name;
    QString suggested = name;
    // A slash in the name would be read as a folder in the suggested path: "16/9" is offered as
    // "16_9.json". The preset's own name stays as it is.
    suggested.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    const QString path = dialogs_.get_save_file_name(
        this, tr("导出预设"), QDir::home().filePath(suggested + QStringLiteral(".json")), filter());
    if (path.isEmpty())
        return;
    if (const QString reason = store_.export_to(name, path); !reason.isEmpty()) {
        dialogs_.warning(this, tr("导出预设"),
                         tr("无法导出预设: %1\n请选择一个可以写入的文件夹再试。").arg(shown(reason)));
        return;
    }
    emit log_line(QStringLiteral("INFO"), user_text("PresetBar", "已导出预设: %1 → %2").arg(name, path));
}
