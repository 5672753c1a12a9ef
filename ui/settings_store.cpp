#include "ui/settings_store.h"

#include "core/commands/crop.h"

#include "core/common/user_text.h"
#include "ui/choice_combo.h"
#include "utils/logger.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QMainWindow>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <algorithm>
#include <spdlog/spdlog.h>

namespace {

const QString MODE_KEY = QStringLiteral("settings/mode");
const QString CONTROLS = QStringLiteral("settings/controls/");
const QString GEOMETRY_KEY = QStringLiteral("window/geometry");
const QString SPLITTER_KEY = QStringLiteral("window/splitter");
const QString UNFINISHED_KEY = QStringLiteral("files/unfinished");
const QString FAILED_KEY = QStringLiteral("files/failed");
// How each reason was made (text_cause), so that a later run shows it in its own language.
const QString FAILED_CAUSES_KEY = QStringLiteral("files/failed_causes");
const QString RANGES_KEY = QStringLiteral("files/ranges");
const QString CROPS_KEY = QStringLiteral("files/crops");

// The list whose entries the mode decides: restored right after the mode.
const QString FORMAT_CONTROL = QStringLiteral("cmb_format");

// The user's own controls: named by this program, and not a part of another control (the
// text field inside a spin box or an editable list).
bool is_remembered(const QWidget* widget) {
    const QString name = widget->objectName();
    if (name.isEmpty() || name.startsWith(QLatin1String("qt_")))
        return false;
    const QObject* parent = widget->parent();
    return !qobject_cast<const QComboBox*>(parent) &&
           !qobject_cast<const QAbstractSpinBox*>(parent);
}

template <typename T> QList<T*> remembered(const QWidget& root) {
    QList<T*> result;
    for (T* widget : root.findChildren<T*>())
        if (is_remembered(widget))
            result << widget;
    return result;
}

// Typed values (a speed like "1.8x") count too; lists keep their choices' defined texts,
// whatever the language they are shown in.
void restore_combo(QComboBox* combo, const QString& text) {
    select_choice(combo, text);
}

// The mode's defined name, whatever its button shows.
QString mode_of(const QAbstractButton* button) {
    const QVariant mode = button->property("mode");
    return mode.isValid() ? mode.toString() : button->text();
}

template <typename T> void restore_number(T* control, const QVariant& stored) {
    bool ok = false;
    const int value = stored.toInt(&ok);
    if (ok && value >= control->minimum() && value <= control->maximum())
        control->setValue(value);
}

// Settings kept only for this run, in a folder removed with them.
struct ScratchSettings {
    QTemporaryDir folder;
    QSettings settings{folder.filePath(QStringLiteral("settings.conf")), QSettings::IniFormat};
};

} // namespace

std::shared_ptr<QSettings> open_user_settings() {
    // Where QSettings looks for this user: the program's own file, then the organisation's.
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QString organisation = QCoreApplication::organizationName();
    const QStringList files{
        QStringLiteral("%1/%2/%3.conf").arg(config, organisation, QCoreApplication::applicationName()),
        QStringLiteral("%1/%2.conf").arg(config, organisation)};
    for (const QString& path : files) {
        const QFileInfo file(path); // stat only: nothing is opened
        if (file.exists() && !file.isFile()) {
            get_logger()->warn("{}", QStringLiteral("设置文件不是普通文件，已忽略，本次的设置不会保存: %1")
                                         .arg(path)
                                         .toStdString());
            const auto scratch = std::make_shared<ScratchSettings>();
            return std::shared_ptr<QSettings>(scratch, &scratch->settings);
        }
    }
    return std::make_shared<QSettings>();
}

SettingsStore::SettingsStore(std::shared_ptr<QSettings> settings)
    : settings_(std::move(settings)) {}

void SettingsStore::save_controls(const QWidget& root, const QButtonGroup& modes) {
    if (const QAbstractButton* mode = modes.checkedButton())
        settings_->setValue(MODE_KEY, mode_of(mode));
    for (const QComboBox* combo : remembered<QComboBox>(root))
        settings_->setValue(CONTROLS + combo->objectName(), choice_value(combo));
    for (const QCheckBox* box : remembered<QCheckBox>(root))
        settings_->setValue(CONTROLS + box->objectName(), box->isChecked());
    for (const QSpinBox* spin : remembered<QSpinBox>(root))
        settings_->setValue(CONTROLS + spin->objectName(), spin->value());
    for (const QSlider* slider : remembered<QSlider>(root))
        settings_->setValue(CONTROLS + slider->objectName(), slider->value());
    for (const QLineEdit* edit : remembered<QLineEdit>(root))
        settings_->setValue(CONTROLS + edit->objectName(), edit->text());
    // A tab by its page's name, which stays when tabs are added before it.
    for (const QTabWidget* tabs : remembered<QTabWidget>(root))
        if (const QWidget* page = tabs->currentWidget())
            settings_->setValue(CONTROLS + tabs->objectName(), page->objectName());
}

void SettingsStore::watch_controls(QWidget& root, QButtonGroup& modes, QObject* context,
                                   const std::function<void()>& changed) const {
    QObject::connect(&modes, &QButtonGroup::idToggled, context, [changed](int, bool checked) {
        if (checked)
            changed();
    });
    const auto call = [changed] { changed(); };
    for (QComboBox* combo : remembered<QComboBox>(root))
        QObject::connect(combo, &QComboBox::currentTextChanged, context, call);
    for (QCheckBox* box : remembered<QCheckBox>(root))
        QObject::connect(box, &QCheckBox::toggled, context, call);
    for (QSpinBox* spin : remembered<QSpinBox>(root))
        QObject::connect(spin, QOverload<int>::of(&QSpinBox::valueChanged), context, call);
    for (QSlider* slider : remembered<QSlider>(root))
        QObject::connect(slider, &QSlider::valueChanged, context, call);
    for (QLineEdit* edit : remembered<QLineEdit>(root))
        QObject::connect(edit, &QLineEdit::textChanged, context, call);
    for (QTabWidget* tabs : remembered<QTabWidget>(root))
        QObject::connect(tabs, &QTabWidget::currentChanged, context, call);
}

void SettingsStore::restore_controls(QWidget& root, QButtonGroup& modes) {
    const QString mode = settings_->value(MODE_KEY).toString();
    for (QAbstractButton* button : modes.buttons())
        if (mode_of(button) == mode && !button->isChecked())
            button->click(); // the panel follows its mode buttons as a user's click

    auto stored = [this](const QWidget* control) {
        return settings_->value(CONTROLS + control->objectName());
    };
    QList<QComboBox*> combos = remembered<QComboBox>(root);
    // The format first; lists before the boxes they enable (a codec before hardware encoding).
    std::stable_partition(combos.begin(), combos.end(), [](const QComboBox* combo) {
        return combo->objectName() == FORMAT_CONTROL;
    });
    for (QComboBox* combo : combos)
        if (const QVariant value = stored(combo); value.isValid())
            restore_combo(combo, value.toString());
    // A box the restored lists left disabled keeps the state the panel gave it.
    for (QCheckBox* box : remembered<QCheckBox>(root))
        if (const QVariant value = stored(box); value.isValid() && box->isEnabled())
            box->setChecked(value.toBool());
    for (QSpinBox* spin : remembered<QSpinBox>(root))
        restore_number(spin, stored(spin));
    for (QSlider* slider : remembered<QSlider>(root))
        restore_number(slider, stored(slider));
    for (QLineEdit* edit : remembered<QLineEdit>(root))
        if (const QVariant value = stored(edit); value.isValid())
            edit->setText(value.toString());
    // Last, once the mode has decided which tabs show: a tab the mode leaves out stays away.
    for (QTabWidget* tabs : remembered<QTabWidget>(root)) {
        const QString page = stored(tabs).toString();
        for (int i = 0; i < tabs->count(); ++i)
            if (!page.isEmpty() && tabs->widget(i)->objectName() == page && tabs->isTabVisible(i))
                tabs->setCurrentIndex(i);
    }
}

void SettingsStore::save_layout(const QMainWindow& window, const QSplitter& splitter) {
    settings_->setValue(GEOMETRY_KEY, window.saveGeometry());
    settings_->setValue(SPLITTER_KEY, splitter.saveState());
}

void SettingsStore::restore_layout(QMainWindow& window, QSplitter& splitter) {
    // Qt checks both blobs and ignores what does not fit this window.
    window.restoreGeometry(settings_->value(GEOMETRY_KEY).toByteArray());
    splitter.restoreState(settings_->value(SPLITTER_KEY).toByteArray());
}

void SettingsStore::save_unfinished(const QStringList& paths) {
    settings_->setValue(UNFINISHED_KEY, paths);
    settings_->sync(); // a crash later must not bring back files the user cleared
}

QStringList SettingsStore::unfinished(int* missing) const {
    QStringList existing;
    int gone = 0;
    for (const QString& path : settings_->value(UNFINISHED_KEY).toStringList()) {
        if (QFileInfo(path).isFile())
            existing << path;
        else
            ++gone;
    }
    if (missing)
        *missing = gone;
    return existing;
}

void SettingsStore::save_failures(const QMap<QString, QString>& reasons) {
    // The text as it is, which older versions read too, and beside it how it was made.
    QVariantMap stored;
    QVariantMap causes;
    for (auto it = reasons.cbegin(); it != reasons.cend(); ++it) {
        stored.insert(it.key(), it.value());
        if (const QString cause = text_cause(it.value()); !cause.isEmpty())
            causes.insert(it.key(), cause);
    }
    settings_->setValue(FAILED_KEY, stored);
    settings_->setValue(FAILED_CAUSES_KEY, causes);
    settings_->sync();
}

QMap<QString, QString> SettingsStore::failures() const {
    QMap<QString, QString> reasons;
    const QVariantMap stored = settings_->value(FAILED_KEY).toMap();
    const QVariantMap causes = settings_->value(FAILED_CAUSES_KEY).toMap();
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        reasons.insert(it.key(),
                       from_cause(it.value().toString(), causes.value(it.key()).toString()));
    return reasons;
}

// Each range as its two times' texts, the end "" when open: readable in the settings file,
// and read back through the same parser as typed times.
void SettingsStore::save_ranges(const QMap<QString, TrimRange>& ranges) {
    QVariantMap stored;
    for (auto it = ranges.cbegin(); it != ranges.cend(); ++it)
        stored.insert(it.key(), QStringList{trim::time_text(it->start),
                                            it->end ? trim::time_text(*it->end) : QString()});
    settings_->setValue(RANGES_KEY, stored);
    settings_->sync();
}

void SettingsStore::save_crops(const QMap<QString, QString>& areas) {
    QVariantMap stored;
    for (auto it = areas.cbegin(); it != areas.cend(); ++it)
        stored.insert(it.key(), it.value());
    settings_->setValue(CROPS_KEY, stored);
    settings_->sync();
}

QMap<QString, QString> SettingsStore::crops() const {
    QMap<QString, QString> areas;
    const QVariantMap stored = settings_->value(CROPS_KEY).toMap();
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        if (crop::text_refusal(it.value().toString()).isEmpty())
            areas.insert(it.key(), crop::parse(it.value().toString())->text());
    return areas;
}

QMap<QString, TrimRange> SettingsStore::ranges() const {
    QMap<QString, TrimRange> ranges;
    const QVariantMap stored = settings_->value(RANGES_KEY).toMap();
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        const QStringList times = it.value().toStringList();
        QString why;
        const TrimRange range = trim::parse_range(times.value(0), times.value(1), &why);
        if (times.size() == 2 && why.isEmpty())
            ranges.insert(it.key(), range);
    }
    return ranges;
}
