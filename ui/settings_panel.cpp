#include "ui/settings_panel.h"

#include "core/choices/setting_registry.h"
#include "core/common/user_text.h"
#include "core/task/choice_texts.h"
#include "core/task/formats.h"
#include "ui/choice_combo.h"
#include "ui/settings_summary.h"
#include "ui/styles.h"
#include "ui/wheel_guard.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSlider>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace {

// A setting's own tooltip, from the setting registry.
QString tooltip_of(const char* key) {
    return setting::find(QLatin1String(key))->shown_tooltip();
}
QString gpu_needs_codec() {
    return SettingsPanel::tr("选择 H.264 或 H.265 编码后可用");
}
QString gpu_not_working() {
    return SettingsPanel::tr("本机的显卡编码器无法用于此编码，将使用CPU转换");
}

QComboBox* make_combo(QWidget* parent, const QString& name, const QStringList& entries,
                      const QString& current) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    add_choices(combo, entries);
    select_choice(combo, current);
    combo->setFixedHeight(30);
    combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Never narrower than its longest item, so the chosen one reads whole; where a column has
    // no room beside the label, the row puts the list under it.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return combo;
}

// A group's rows: the labels in a column of their own and the controls beside them; a row
// whose control has no room beside its label puts it under the label instead.
QFormLayout* make_form() {
    auto* form = new QFormLayout();
    form->setSpacing(SPACING.sm);
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    form->setFormAlignment(Qt::AlignLeft | Qt::AlignTop);
    return form;
}

// A labelled row: the label (announced as the first control's name) and the control(s);
// under the label when it is to stand on a line of its own.
enum class Place { Beside, Under };
QLabel* add_row(QFormLayout* layout, QWidget* parent, const QString& label,
                std::initializer_list<QWidget*> controls, Place place = Place::Beside) {
    auto* text = new QLabel(label, parent);
    text->setObjectName(QStringLiteral("label_") + (*controls.begin())->objectName());
    QWidget* first = *controls.begin();
    text->setBuddy(first);
    // A combo box would be announced by its current item alone; its name is the label's.
    if (first->accessibleName().isEmpty())
        first->setAccessibleName(QString(label).remove(QLatin1Char(':')));
    if (controls.size() == 1 &&
        (qobject_cast<QComboBox*>(first) || qobject_cast<QLineEdit*>(first))) {
        layout->addRow(text, first);
        return text;
    }
    // Combo boxes and text fields take the row's width; fixed-size controls keep theirs.
    auto* row = new QHBoxLayout();
    for (QWidget* control : controls)
        row->addWidget(control,
                       qobject_cast<QComboBox*>(control) || qobject_cast<QLineEdit*>(control) ? 1 : 0);
    row->addStretch();
    if (place == Place::Under) {
        layout->addRow(text);
        layout->addRow(row);
    } else {
        layout->addRow(text, row);
    }
    return text;
}

// The groups' own margins on top of the sheet's padding would waste the height the common
// settings need at the window's smallest size.
void compact(QGroupBox* group) {
    group->layout()->setContentsMargins(0, 4, 0, 0);
}

// Disables the control with the reason as its tooltip, or enables it with its own tooltip.
void set_effect(QWidget* control, const QString& reason, const QString& own_tooltip = {}) {
    control->setEnabled(reason.isEmpty());
    control->setToolTip(reason.isEmpty() ? own_tooltip : shown(reason));
}

// For lupdate: the mode names, translated like the other choices.
[[maybe_unused]] const char* const MODE_NAMES[] = {
    QT_TRANSLATE_NOOP("Choice", "视频转视频"), QT_TRANSLATE_NOOP("Choice", "视频转GIF"),
    QT_TRANSLATE_NOOP("Choice", "视频转音频"), QT_TRANSLATE_NOOP("Choice", "GIF转视频")};

QString mode_name(const QString& mode) {
    return shown_choice(mode);
}

void set_item_usable(QComboBox* combo, int index, const QString& reason) {
    if (auto* model = qobject_cast<QStandardItemModel*>(combo->model())) {
        if (QStandardItem* item = model->item(index)) {
            item->setEnabled(reason.isEmpty());
            item->setToolTip(reason);
            // The list's accessible cells report no disabled state: their name says it.
            item->setData(reason.isEmpty()
                              ? QVariant()
                              : QVariant(SettingsPanel::tr("%1（不可用）").arg(item->text())),
                          Qt::AccessibleTextRole);
            item->setData(reason.isEmpty() ? QVariant() : QVariant(reason),
                          Qt::AccessibleDescriptionRole);
        }
    }
}

} // namespace

SettingsPanel::SettingsPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("settings_panel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(SPACING.sm);
    applying_rules_ = true; // the rules need every control; they run once at the end
    layout->addWidget(build_settings(), 1);
    layout->addWidget(build_run_bar());
    setMinimumWidth(LEAST_WIDTH);
    setMaximumWidth(MAXIMUM_WIDTH);

    // Connected last: the rules react to changes, then run once for the opening choices.
    // The mode follows toggles from any source (mouse, keyboard, accessibility, code).
    connect(mode_group_, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked)
            emit mode_changed();
    });
    connect(cmb_resolution_, &QComboBox::currentTextChanged, this,
            &SettingsPanel::on_resolution_changed);
    connect(slider_volume_, &QSlider::valueChanged, this, &SettingsPanel::on_volume_changed);
    connect(cmb_speed_, &QComboBox::editTextChanged, this, &SettingsPanel::on_speed_edited);
    for (QComboBox* combo : findChildren<QComboBox*>())
        connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                &SettingsPanel::apply_rules);
    // A check box may change what the others do (reversing drops the other tracks).
    for (const setting::Row& row : setting::rows())
        if (row.control == setting::Control::Check && control(row.key) != chk_gpu_accel_)
            connect(control<QCheckBox>(row.key), &QCheckBox::toggled, this,
                    &SettingsPanel::apply_rules);
    // The rules leave these alone; their marks and the summary still follow them.
    connect(slider_volume_, &QSlider::valueChanged, this, &SettingsPanel::show_changes);
    for (QSpinBox* spin : {spin_width_, spin_gif_plays_})
        connect(spin, QOverload<int>::of(&QSpinBox::valueChanged), this,
                &SettingsPanel::show_changes);
    // A target size decides the video's rate: the quality list follows it.
    connect(spin_target_size_, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &SettingsPanel::apply_rules);
    connect(spin_gif_width_, QOverload<int>::of(&QSpinBox::valueChanged), this, [this](int width) {
        // Below the smallest width only 0 (the input's) means something: the box moves on.
        if (width > 0 && width < setting::GIF_WIDTH_MIN)
            spin_gif_width_->setValue(setting::GIF_WIDTH_MIN);
        else
            show_changes();
    });
    connect(spin_gif_plays_, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &SettingsPanel::show_plays);
    connect(chk_gpu_accel_, &QCheckBox::toggled, this, &SettingsPanel::show_changes);
    for (QLineEdit* edit : {edit_trim_start_, edit_trim_end_})
        connect(edit, &QLineEdit::textChanged, this, &SettingsPanel::on_trim_edited);
    connect(btn_reset_defaults_, &QPushButton::clicked, this, &SettingsPanel::reset_defaults);
    update_settings_visibility();
    applying_rules_ = false;
    apply_rules();
}

QWidget* SettingsPanel::build_settings() {
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("settings_scroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    auto* inner = new QWidget(scroll_);
    inner->setObjectName(QStringLiteral("settings_inner"));
    // The presets over the columns (set_top_bar), a small gap apart: the common path must
    // fit the smallest window's height.
    stack_ = new QVBoxLayout(inner);
    stack_->setContentsMargins(0, 0, SPACING.sm, SPACING.sm);
    stack_->setSpacing(SPACING.sm);
    grid_ = new QGridLayout();
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setSpacing(SPACING.md);
    stack_->addLayout(grid_, 1);
    // Each column stacks its groups from the top, whatever the other column holds.
    for (QVBoxLayout*& column : columns_) {
        column = new QVBoxLayout;
        column->setSpacing(SPACING.md);
        column->addStretch(1);
    }
    grid_->addLayout(columns_[0], 0, 0);
    grid_->addLayout(columns_[1], 0, 1);

    // Conversion mode and the output format it offers
    mode_box_ = new QGroupBox(tr("转换模式"), inner);
    mode_box_->setObjectName(QStringLiteral("mode_settings"));
    auto* mode_layout = new QVBoxLayout(mode_box_);
    mode_layout->setSpacing(SPACING.sm);
    auto* mode_grid = new QGridLayout();
    mode_grid->setVerticalSpacing(0);
    mode_group_ = new QButtonGroup(this);
    mode_group_->setObjectName(QStringLiteral("mode_group"));
    mode_group_->setExclusive(true);
    const QString modes[] = {MODE_VIDEO_TO_VIDEO, MODE_VIDEO_TO_GIF, MODE_VIDEO_TO_AUDIO,
                             MODE_GIF_TO_VIDEO};
    for (int id = 0; id < 4; ++id) {
        auto* button = new QRadioButton(mode_name(modes[id]), mode_box_);
        button->setProperty("mode", modes[id]);
        button->setObjectName(QStringLiteral("mode_%1").arg(id));
        button->setChecked(id == 0);
        mode_group_->addButton(button, id);
        mode_grid->addWidget(button, id / 2, id % 2);
    }
    mode_layout->addLayout(mode_grid);
    QFormLayout* format_form = make_form();
    mode_layout->addLayout(format_form);
    cmb_format_ = new QComboBox(mode_box_);
    cmb_format_->setObjectName(setting::find(QStringLiteral("output_format"))->object_name);
    cmb_format_->setAccessibleName(tr("输出格式"));
    cmb_format_->setFixedHeight(36);
    cmb_format_->setMinimumWidth(100);
    cmb_format_->setMaximumWidth(150);
    QFont format_font(QStringLiteral("Microsoft YaHei"), 11);
    format_font.setFamilies(
        {QStringLiteral("Microsoft YaHei"), QStringLiteral("Noto Sans CJK SC")});
    cmb_format_->setFont(format_font);
    row_labels_ << add_row(format_form, mode_box_,
                           setting::find(QStringLiteral("output_format"))->shown_label(),
                           {cmb_format_});
    controls_.insert(QStringLiteral("output_format"), cmb_format_);
    compact(mode_box_);
    update_format_options();

    // The video, GIF, audio and advanced settings: each group's rows of the setting registry
    // in their order. A group shows in the modes whose results it changes (shown_on);
    // advanced settings always show, what has no effect in the mode disabled.
    video_settings_ = new QGroupBox(tr("视频设置"), inner);
    video_settings_->setObjectName(QStringLiteral("video_settings"));
    gif_settings_ = new QGroupBox(tr("GIF设置"), inner);
    gif_settings_->setObjectName(QStringLiteral("gif_settings"));
    audio_settings_ = new QGroupBox(tr("音频设置"), inner);
    audio_settings_->setObjectName(QStringLiteral("audio_settings"));
    advanced_ = new QGroupBox(tr("高级设置"), inner);
    advanced_->setObjectName(QStringLiteral("advanced_settings"));
    subtitles_ = new QGroupBox(tr("字幕"), inner);
    subtitles_->setObjectName(QStringLiteral("subtitle_settings"));
    const std::pair<setting::Group, QGroupBox*> groups[] = {
        {setting::Group::Video, video_settings_},
        {setting::Group::Gif, gif_settings_},
        {setting::Group::Audio, audio_settings_},
        {setting::Group::Advanced, advanced_},
        {setting::Group::Subtitles, subtitles_}};
    for (const auto& [group, box] : groups) {
        QFormLayout* form = make_form();
        box->setLayout(form);
        for (const setting::Row& row : setting::rows())
            if (row.group == group)
                add_control(row, form, box);
        compact(box);
    }
    // The controls the rules between settings name.
    cmb_video_codec_ = control<QComboBox>(QStringLiteral("video_codec"));
    cmb_audio_codec_ = control<QComboBox>(QStringLiteral("audio_codec"));
    cmb_resolution_ = control<QComboBox>(QStringLiteral("resolution"));
    chk_gpu_accel_ = control<QCheckBox>(QStringLiteral("gpu_accel"));
    arrange(false);

    scroll_->setWidget(inner);

    auto* wheel_guard = new WheelGuard(scroll_);
    for (QComboBox* combo : inner->findChildren<QComboBox*>())
        wheel_guard->guard(combo);
    for (QSpinBox* spin : {spin_width_, spin_target_size_, spin_gif_width_, spin_gif_plays_})
        wheel_guard->guard(spin);
    wheel_guard->guard(slider_volume_);
    return scroll_;
}

void SettingsPanel::add_control(const setting::Row& row, QFormLayout* layout, QWidget* parent) {
    const QString label = row.shown_label();
    const QString tooltip = row.shown_tooltip();
    QWidget* made = nullptr;
    switch (row.control) {
    case setting::Control::List:
    case setting::Control::EditableList: {
        QComboBox* combo =
            make_combo(parent, row.object_name, row.choices, row.item(window_opening_task()));
        if (row.control == setting::Control::EditableList) {
            cmb_speed_ = combo;
            combo->setEditable(true);
            // An invalid text is drawn with the error colour while it is typed.
            combo->setStyleSheet(
                QStringLiteral("QComboBox[invalid=\"true\"] { border: 2px solid %1; }")
                    .arg(QLatin1String(COLORS.error)));
        }
        if (!tooltip.isEmpty())
            combo->setToolTip(tooltip);
        row_labels_ << add_row(layout, parent, label, {combo});
        made = combo;
        break;
    }
    case setting::Control::Check: {
        auto* box = new QCheckBox(label, parent);
        box->setObjectName(row.object_name);
        if (!tooltip.isEmpty())
            box->setToolTip(tooltip);
        if (row.key == QLatin1String("reverse")) {
            // Reversing keeps the row of its own it has always had.
            auto* reverse_row = new QHBoxLayout();
            reverse_row->setSpacing(20);
            reverse_row->addWidget(box);
            reverse_row->addStretch();
            layout->addRow(reverse_row);
        } else {
            layout->addRow(box);
        }
        made = box;
        break;
    }
    case setting::Control::TargetSize:
        spin_target_size_ = new QSpinBox(parent);
        spin_target_size_->setObjectName(row.object_name);
        spin_target_size_->setFixedWidth(100);
        spin_target_size_->setRange(0, 100000);
        spin_target_size_->setSuffix(QStringLiteral(" MB"));
        spin_target_size_->setSpecialValueText(tr("不限"));
        spin_target_size_->setToolTip(tooltip);
        row_labels_ << add_row(layout, parent, label, {spin_target_size_});
        made = spin_target_size_;
        break;
    case setting::Control::Width:
        spin_width_ = new QSpinBox(parent);
        spin_width_->setObjectName(row.object_name);
        spin_width_->setFixedWidth(100);
        spin_width_->setSuffix(QStringLiteral(" px"));
        spin_width_->setRange(16, 7680);
        spin_width_->setValue(1280);
        spin_width_->setEnabled(false);
        row_labels_ << add_row(layout, parent, label, {spin_width_});
        made = spin_width_;
        break;
    case setting::Control::GifWidth:
        spin_gif_width_ = new QSpinBox(parent);
        spin_gif_width_->setObjectName(row.object_name);
        spin_gif_width_->setMinimumWidth(100); // as wide as the other number boxes
        spin_gif_width_->setSuffix(QStringLiteral(" px"));
        spin_gif_width_->setRange(0, setting::GIF_WIDTH_MAX);
        spin_gif_width_->setSpecialValueText(tr("原宽度"));
        // Read when typing ends, so "160" never passes through a 1 px width on its way.
        spin_gif_width_->setKeyboardTracking(false);
        spin_gif_width_->setValue(window_opening_task().gif_width);
        spin_gif_width_->setToolTip(tooltip);
        row_labels_ << add_row(layout, parent, label, {spin_gif_width_});
        made = spin_gif_width_;
        break;
    case setting::Control::Plays:
        spin_gif_plays_ = new QSpinBox(parent);
        spin_gif_plays_->setObjectName(row.object_name);
        spin_gif_plays_->setRange(0, setting::gif_plays(QStringLiteral("65535")));
        spin_gif_plays_->setSpecialValueText(tr("无限循环"));
        // As wide as its longest text, so the box keeps its width as the suffix changes.
        spin_gif_plays_->setSuffix(tr(" 次（不循环）"));
        spin_gif_plays_->setMinimumWidth(spin_gif_plays_->sizeHint().width());
        spin_gif_plays_->setSuffix(tr(" 次"));
        spin_gif_plays_->setValue(setting::gif_plays(window_opening_task().gif_loop));
        spin_gif_plays_->setToolTip(tooltip);
        row_labels_ << add_row(layout, parent, label, {spin_gif_plays_});
        made = spin_gif_plays_;
        break;
    case setting::Control::Slider:
        slider_volume_ = new QSlider(Qt::Horizontal, parent);
        slider_volume_->setObjectName(row.object_name);
        slider_volume_->setMinimumWidth(80);
        slider_volume_->setMaximumWidth(150);
        slider_volume_->setRange(0, 200);
        slider_volume_->setValue(100);
        lbl_volume_ = new QLabel(QStringLiteral("100%"), parent);
        lbl_volume_->setObjectName(QStringLiteral("lbl_volume"));
        lbl_volume_->setStyleSheet(
            QStringLiteral("font-size: 12px; color: #666; min-width: 40px;"));
        row_labels_ << add_row(layout, parent, label, {slider_volume_, lbl_volume_});
        made = slider_volume_;
        break;
    case setting::Control::Range: {
        edit_trim_start_ = new QLineEdit(parent);
        edit_trim_start_->setObjectName(row.object_name);
        edit_trim_start_->setPlaceholderText(tr("开头"));
        edit_trim_start_->setAccessibleName(tr("剪辑开始时间"));
        edit_trim_end_ = new QLineEdit(parent);
        edit_trim_end_->setObjectName(QStringLiteral("edit_trim_end"));
        edit_trim_end_->setPlaceholderText(tr("结尾"));
        edit_trim_end_->setAccessibleName(tr("剪辑结束时间"));
        auto* trim_dash = new QLabel(QStringLiteral("–"), parent);
        for (QLineEdit* edit : {edit_trim_start_, edit_trim_end_}) {
            edit->setFixedHeight(30);
            edit->setMinimumWidth(60);
            // A time is short: the fields share what the row has and ask for no more.
            edit->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
            edit->setToolTip(tooltip);
            edit->setStyleSheet(
                QStringLiteral("QLineEdit[invalid=\"true\"] { border: 2px solid %1; }")
                    .arg(QLatin1String(COLORS.error)));
        }
        // The two fields under their label: beside it they would widen the left column, which
        // the right one's longer lists need.
        row_labels_ << add_row(layout, parent, label, {edit_trim_start_, trim_dash, edit_trim_end_},
                               Place::Under);
        made = edit_trim_start_;
        break;
    }
    case setting::Control::Format:
    case setting::Control::Folder:
    case setting::Control::None:
        return; // made with the mode and the output folder
    }
    controls_.insert(row.key, made);
}

QWidget* SettingsPanel::build_run_bar() {
    // Under the scroll area, so the output folder, what the batch will apply, Start and Stop
    // are in reach at any window height.
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("run_bar"));
    auto* layout = new QVBoxLayout(bar);
    layout->setContentsMargins(0, 0, SPACING.sm, 0);
    layout->setSpacing(SPACING.sm);

    // Output folder
    auto* output_box = new QGroupBox(tr("输出设置"), bar);
    output_box->setObjectName(QStringLiteral("output_settings"));
    auto* output_layout = new QHBoxLayout(output_box);
    edit_output_dir_ = new QLineEdit(output_box);
    edit_output_dir_->setObjectName(setting::find(QStringLiteral("output_dir"))->object_name);
    controls_.insert(QStringLiteral("output_dir"), edit_output_dir_);
    // The group has no room for a label beside the field; assistive tools read this name.
    edit_output_dir_->setAccessibleName(tr("输出目录"));
    edit_output_dir_->setToolTip(tr("完整路径，可用 ~ 表示主目录；留空则输出到原文件所在目录"));
    edit_output_dir_->setFixedHeight(28);
    edit_output_dir_->setPlaceholderText(tr("输出目录（留空则原目录）"));
    output_layout->addWidget(edit_output_dir_);
    output_layout->addSpacing(15);
    btn_browse_ = new QPushButton(tr("选择"), output_box);
    btn_browse_->setObjectName(QStringLiteral("btn_browse"));
    btn_browse_->setAccessibleName(tr("选择输出目录"));
    // The sheet's general button width and padding would widen it to 140 pixels and squeeze
    // the folder box to a few letters; this button keeps its own size, its text whole.
    QFont button_font = btn_browse_->font(); // as the sheet sets it for buttons
    button_font.setPixelSize(FONT_SIZES.md);
    button_font.setWeight(QFont::Medium);
    const int browse_width =
        std::max(50, QFontMetrics(button_font).horizontalAdvance(btn_browse_->text()) + 16);
    btn_browse_->setFixedSize(browse_width, 37);
    btn_browse_->setStyleSheet(
        QStringLiteral("QPushButton { min-width: %1px; max-width: %1px; padding: 0px; }")
            .arg(browse_width));
    output_layout->addWidget(btn_browse_);
    layout->addWidget(output_box);

    auto* summary_row = new QHBoxLayout();
    lbl_applied_ = new QLabel(bar);
    lbl_applied_->setObjectName(QStringLiteral("lbl_applied"));
    lbl_applied_->setWordWrap(true);
    summary_row->addWidget(lbl_applied_, 1);
    btn_reset_defaults_ = new QPushButton(tr("恢复默认"), bar);
    btn_reset_defaults_->setObjectName(QStringLiteral("btn_reset_defaults"));
    btn_reset_defaults_->setToolTip(tr("把已更改的设置恢复为打开程序时的选择"));
    btn_reset_defaults_->setStyleSheet(
        QStringLiteral("QPushButton { min-width: 0px; padding: 4px 10px; }"));
    summary_row->addWidget(btn_reset_defaults_, 0, Qt::AlignTop);
    layout->addLayout(summary_row);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(SPACING.sm);
    btn_start_ = new QPushButton(tr("开始转换"), bar);
    btn_start_->setObjectName(QStringLiteral("btn_primary"));
    btn_start_->setFixedHeight(37);
    btn_start_->setShortcut(QKeySequence(QStringLiteral("Ctrl+Return")));
    btn_start_->setToolTip(tr("开始转换 (Ctrl+Enter)"));
    buttons->addWidget(btn_start_, 2);
    btn_pause_ = new QPushButton(tr("暂停"), bar);
    btn_pause_->setObjectName(QStringLiteral("btn_pause"));
    btn_pause_->setFixedHeight(37);
    btn_pause_->setShortcut(QKeySequence(QStringLiteral("Ctrl+P")));
    btn_pause_->setToolTip(tr("暂停或继续转换 (Ctrl+P)"));
    btn_pause_->setEnabled(false);
    // The sheet's general button width would push Stop out of a narrow panel.
    btn_pause_->setStyleSheet(QStringLiteral("QPushButton { min-width: 0px; }"));
    buttons->addWidget(btn_pause_, 1);
    btn_stop_ = new QPushButton(tr("停止"), bar);
    btn_stop_->setObjectName(QStringLiteral("btn_stop"));
    btn_stop_->setFixedHeight(37);
    btn_stop_->setEnabled(false);
    buttons->addWidget(btn_stop_, 1);
    layout->addLayout(buttons);
    return bar;
}

void SettingsPanel::arrange(bool two_columns) {
    if (two_columns == two_columns_ && columns_[0]->count() > 1)
        return;
    two_columns_ = two_columns;
    for (QWidget* group : groups())
        for (QVBoxLayout* column : columns_)
            column->removeWidget(group);
    // Two columns: mode and speed beside the video (or the GIF) settings, so the common path
    // is all on top, and the audio settings under the video ones, which keeps the columns
    // about as tall. One column: the common path first. The presets stand over both. Each
    // group goes before its column's stretch.
    const QList<QWidget*> left = two_columns
                                     ? QList<QWidget*>{mode_box_, advanced_}
                                     : QList<QWidget*>{mode_box_, video_settings_, gif_settings_,
                                                       advanced_, subtitles_, audio_settings_};
    const QList<QWidget*> right =
        two_columns ? QList<QWidget*>{video_settings_, gif_settings_, audio_settings_, subtitles_}
                    : QList<QWidget*>{};
    for (int i = 0; i < left.size(); ++i)
        columns_[0]->insertWidget(i, left.at(i));
    for (int i = 0; i < right.size(); ++i)
        columns_[1]->insertWidget(i, right.at(i));
    // The left column keeps the width its groups ask for; the right one, whose lists are the
    // longest, takes the rest to keep them beside their labels.
    grid_->setColumnStretch(0, two_columns ? 0 : 1);
    grid_->setColumnStretch(1, two_columns ? 1 : 0);
}

QList<QWidget*> SettingsPanel::groups() const {
    return {mode_box_, video_settings_, gif_settings_, advanced_, subtitles_, audio_settings_};
}

namespace {

// The widest of the widgets' narrowest widths (hidden ones too, so the arrangement does not
// change with the mode).
int widest_minimum(const QList<QWidget*>& widgets) {
    int width = 0;
    for (const QWidget* widget : widgets)
        if (widget)
            width = std::max(width, widget->minimumSizeHint().width());
    return width;
}

} // namespace

int SettingsPanel::around_columns() const {
    const QMargins margins = stack_->contentsMargins();
    return margins.left() + margins.right() + scroll_->verticalScrollBar()->sizeHint().width();
}

int SettingsPanel::one_column_width() const {
    return std::max(widest_minimum(groups()), widest_minimum({top_bar_})) + around_columns();
}

int SettingsPanel::two_column_width() const {
    const int columns =
        widest_minimum({mode_box_, advanced_}) + grid_->horizontalSpacing() +
        widest_minimum({video_settings_, gif_settings_, audio_settings_, subtitles_});
    return std::max(columns, widest_minimum({top_bar_})) + around_columns();
}

void SettingsPanel::measure_in_style() {
    ensurePolished();
    align_labels();
    // The layouts keep the sizes they measured before the style sheet set the fonts.
    for (QLayout* layout : findChildren<QLayout*>())
        layout->invalidate();
}

int SettingsPanel::side_by_side_width() {
    measure_in_style();
    const auto widest_hint = [](const QList<QWidget*>& widgets) {
        int width = 0;
        for (const QWidget* widget : widgets)
            width = std::max(width, widget->sizeHint().width());
        return width;
    };
    const int columns = widest_hint({mode_box_, advanced_}) + grid_->horizontalSpacing() +
                        widest_hint({video_settings_, gif_settings_, audio_settings_, subtitles_});
    return std::min(std::max(columns + around_columns(), two_column_width()), MAXIMUM_WIDTH);
}

void SettingsPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    measure_in_style();
    const int narrowest = std::max(LEAST_WIDTH, one_column_width());
    if (minimumWidth() != narrowest)
        setMinimumWidth(narrowest);
    arrange(width() >= two_column_width());
}

void SettingsPanel::align_labels() {
    // The labels share one width, so the boxes' left edges line up; measured once the style
    // sheet has set the font.
    int label_width = 0;
    for (QLabel* label : std::as_const(row_labels_)) {
        label->ensurePolished();
        label_width = std::max(label_width, label->sizeHint().width());
    }
    for (QLabel* label : std::as_const(row_labels_))
        if (label->minimumWidth() != label_width || label->maximumWidth() != label_width)
            label->setFixedWidth(label_width);
}

QString SettingsPanel::current_mode() const {
    const QAbstractButton* checked = mode_group_->checkedButton();
    return checked ? checked->property("mode").toString() : MODE_VIDEO_TO_VIDEO;
}

Route SettingsPanel::current_route() const {
    return mode::route(current_mode());
}

ConvertTask SettingsPanel::settings_task() const {
    ConvertTask task;
    // Every setting goes in; the engine applies what takes effect on the file's route.
    for (const setting::Row& row : setting::rows()) {
        if (row.control == setting::Control::List || row.control == setting::Control::EditableList)
            row.set(task, row.value_of(choice_value(control<QComboBox>(row.key))));
        else if (row.control == setting::Control::Check)
            row.set(task, control<QCheckBox>(row.key)->isChecked());
    }
    task.output_dir = edit_output_dir_->text().trimmed();
    task.output_format = cmb_format_->currentText();
    task.custom_width = task.resolution == choice::CUSTOM ? spin_width_->value() : 0;
    task.custom_height = 0;
    task.volume = slider_volume_->value() / 100.0;
    task.gif_width = spin_gif_width_->value();
    task.gif_loop = setting::gif_loop(spin_gif_plays_->value());
    // Fields that cannot be read keep the whole file; Start refuses them (trim_problem).
    task.trim = trim::parse_range(edit_trim_start_->text(), edit_trim_end_->text(), nullptr);
    task.target_size_mb = spin_target_size_->value();
    // What the mode does not show keeps its place in the controls for when it shows again, and
    // changes nothing now.
    return setting::for_route(current_route(), task);
}

void SettingsPanel::update_format_options() {
    const QString mode = current_mode();
    const QStringList entries = mode::formats(mode);
    const bool was_applying = applying_rules_;
    applying_rules_ = true; // one pass of the rules for the whole refill, not one per item
    cmb_format_->clear();
    cmb_format_->addItems(entries);
    cmb_format_->setCurrentIndex(0);
    applying_rules_ = was_applying;
    apply_rules();
}

void SettingsPanel::update_settings_visibility() {
    const Route route = current_route();
    video_settings_->setVisible(setting::shown_on(setting::Group::Video, route));
    gif_settings_->setVisible(setting::shown_on(setting::Group::Gif, route));
    audio_settings_->setVisible(setting::shown_on(setting::Group::Audio, route));
}

void SettingsPanel::show_plays(int plays) {
    // Once is no loop at all, which the box says.
    spin_gif_plays_->setSuffix(plays == 1 ? tr(" 次（不循环）") : tr(" 次"));
    show_changes();
}

void SettingsPanel::on_resolution_changed(const QString&) {
    apply_rules();
}

void SettingsPanel::on_volume_changed(int value) {
    lbl_volume_->setText(QStringLiteral("%1%").arg(value));
}

QString SettingsPanel::speed_problem() const {
    return shown(speed_refusal(choice_value(cmb_speed_)));
}

QString SettingsPanel::trim_problem() const {
    QString problem;
    trim::parse_range(edit_trim_start_->text(), edit_trim_end_->text(), &problem);
    return problem;
}

void SettingsPanel::on_trim_edited() {
    QString start_problem;
    trim::parse_time(edit_trim_start_->text(), &start_problem);
    QString end_problem;
    trim::parse_time(edit_trim_end_->text(), &end_problem);
    // An end not after the start marks the end.
    if (start_problem.isEmpty() && end_problem.isEmpty())
        end_problem = trim_problem();
    const std::pair<QLineEdit*, QString> marks[] = {{edit_trim_start_, start_problem},
                                                    {edit_trim_end_, end_problem}};
    for (const auto& [edit, problem] : marks) {
        const bool invalid = !problem.isEmpty();
        if (edit->property("invalid").toBool() != invalid) {
            edit->setProperty("invalid", invalid);
            edit->style()->unpolish(edit);
            edit->style()->polish(edit);
            edit->update();
        }
        edit->setToolTip(invalid ? shown(problem) : tooltip_of("trim"));
    }
    show_changes();
}

void SettingsPanel::on_speed_edited() {
    const QString problem = speed_problem();
    const bool invalid = !problem.isEmpty();
    if (cmb_speed_->property("invalid").toBool() != invalid) {
        cmb_speed_->setProperty("invalid", invalid);
        // A dynamic property takes effect in the style sheet only after a re-polish.
        cmb_speed_->style()->unpolish(cmb_speed_);
        cmb_speed_->style()->polish(cmb_speed_);
        cmb_speed_->update();
    }
    if (cmb_speed_->isEnabled())
        cmb_speed_->setToolTip(problem);
    if (!applying_rules_)
        emit settings_changed(); // a typed speed moves no item, so the rules do not run
}

void SettingsPanel::set_gpu_support(bool h264, bool hevc) {
    gpu_known_ = true;
    gpu_h264_ = h264;
    gpu_hevc_ = hevc;
    apply_rules();
}

bool SettingsPanel::gpu_works_for(const QString& codec) const {
    if (codec == QLatin1String("H.264"))
        return !gpu_known_ || gpu_h264_;
    if (codec == QLatin1String("H.265"))
        return !gpu_known_ || gpu_hevc_;
    return !gpu_known_; // other codecs have no GPU encoder; before detection the old rule holds
}

void SettingsPanel::offer_codecs(QComboBox* combo, bool video) {
    const QString format = cmb_format_->currentText();
    // GIF frames cannot be copied into a video: that route refuses the copy whatever the input.
    const auto refusal_of = [&](const QString& item) {
        if (video && item == choice::STREAM_COPY && current_route() == Route::GifToVideo) {
            ConvertTask task;
            task.video_codec = item;
            return copy_refusal(Route::GifToVideo, task, {});
        }
        return video ? video_codec_refusal(format, item) : audio_codec_refusal(format, item);
    };
    for (int i = 0; i < combo->count(); ++i) {
        const QString item = choice_value_at(combo, i);
        QString reason = refusal_of(item);
        // The current row's own reason greys the item, but never moves a choice: other rows
        // may be copied.
        if (reason.isEmpty() && item == choice::STREAM_COPY)
            reason = video ? row_copy_video_ : row_copy_audio_;
        set_item_usable(combo, i, shown(reason));
    }
    const QString chosen = choice_value(combo);
    const QString refusal = refusal_of(chosen);
    if (refusal.isEmpty())
        return;
    const QString fallback =
        video ? default_video_codec_choice(format) : default_audio_codec_choice(format);
    if (fallback.isEmpty() || fallback == chosen || combo->findData(fallback) < 0)
        return;
    select_choice(combo, fallback);
    emit info(user_text("SettingsPanel", "%1，已改用 %2").arg(refusal).arg(choice_text(fallback)));
}

void SettingsPanel::set_row_copy_refusals(const QString& video, const QString& audio) {
    if (video == row_copy_video_ && audio == row_copy_audio_)
        return;
    row_copy_video_ = video;
    row_copy_audio_ = audio;
    apply_rules();
}

void SettingsPanel::offer_output_audio_codecs() {
    // An audio output's encoder follows its format: only "keep" (that encoder) and a copy of
    // the input's sound are choices here.
    ConvertTask encoded = settings_task();
    encoded.audio_codec = QStringLiteral("AAC");
    const QString decided =
        shown(setting_effects(Route::ToAudio, encoded).of(QStringLiteral("audio_codec")));
    for (int i = 0; i < cmb_audio_codec_->count(); ++i) {
        const QString item = choice_value_at(cmb_audio_codec_, i);
        set_item_usable(cmb_audio_codec_, i,
                        item == choice::KEEP_CODEC    ? QString()
                        : item == choice::STREAM_COPY ? shown(row_copy_audio_)
                                                      : decided);
    }
}

void SettingsPanel::apply_rules() {
    if (applying_rules_)
        return;
    applying_rules_ = true;
    const Route route = current_route();
    // The lists keep their items and order; only what the container holds is enabled. Only
    // the shown groups' choices are moved, so a hidden box never logs a change.
    if (route == Route::Video || route == Route::GifToVideo)
        offer_codecs(cmb_video_codec_, true);
    if (route == Route::Video)
        offer_codecs(cmb_audio_codec_, false);
    if (route == Route::ToAudio)
        offer_output_audio_codecs();

    const SettingEffects effects = setting_effects(route, settings_task());
    // Each control greyed with the reason its setting has no effect, or with its own tooltip.
    for (const setting::Row& row : setting::rows()) {
        QWidget* widget = control(row.key);
        switch (row.control) {
        case setting::Control::List:
        case setting::Control::Check:
        case setting::Control::Slider:
        case setting::Control::TargetSize:
        case setting::Control::GifWidth:
        case setting::Control::Plays:
            if (widget != chk_gpu_accel_ &&
                !(widget == cmb_audio_codec_ && route == Route::ToAudio))
                set_effect(widget, effects.of(row.key), row.shown_tooltip());
            break;
        default:
            break;
        }
    }
    set_effect(spin_width_, choice_value(cmb_resolution_) == choice::CUSTOM
                                ? effects.of(QStringLiteral("custom_width"))
                                : tr("选择“自定义”分辨率后可用"));
    if (route == Route::ToAudio) {
        // The format decides the encoder; the list stays open for a copy of the input's sound.
        cmb_audio_codec_->setEnabled(true);
        cmb_audio_codec_->setToolTip(shown(effects.of(QStringLiteral("audio_codec"))));
    }
    set_effect(cmb_speed_, effects.of(QStringLiteral("speed_change")), speed_problem());

    // GPU: the engine has a hardware encoder only for a chosen H.264 / H.265, and only when
    // the machine's encoder passed its test encode. Without an encoder the box is also
    // unchecked; a mode that ignores it only disables it, so the choice comes back.
    QString gpu_reason;
    const QString codec = choice_value(cmb_video_codec_);
    if (codec == choice::STREAM_COPY && route == Route::Video)
        gpu_reason = effects.of(QStringLiteral("gpu_accel")); // nothing is encoded
    else if (codec == choice::KEEP_CODEC || codec == choice::STREAM_COPY)
        gpu_reason = gpu_needs_codec();
    else if (!gpu_works_for(codec))
        gpu_reason = codec == QLatin1String("H.264") || codec == QLatin1String("H.265")
                         ? gpu_not_working()
                         : gpu_needs_codec();
    // On the video route the reason is the codec's too; elsewhere it is the mode's.
    if (gpu_reason.isEmpty() && route == Route::Video)
        gpu_reason = effects.of(QStringLiteral("gpu_accel"));
    if (!gpu_reason.isEmpty())
        chk_gpu_accel_->setChecked(false);
    else
        gpu_reason = effects.of(QStringLiteral("gpu_accel"));
    set_effect(chk_gpu_accel_, gpu_reason, tooltip_of("gpu_accel"));
    applying_rules_ = false;
    show_changes();
}

QList<QWidget*> SettingsPanel::changed_controls() const {
    QList<QWidget*> controls;
    for (const ChangedSetting& setting : changed_settings(current_route(), settings_task()))
        if (QWidget* widget = control(setting.field))
            controls << widget;
    return controls;
}

namespace {

// A dynamic property takes effect in the style sheet only after a re-polish.
void set_marked(QWidget* widget, bool marked) {
    if (widget->property("changed").toBool() == marked)
        return;
    widget->setProperty("changed", marked);
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

} // namespace

void SettingsPanel::show_changes() {
    if (applying_rules_ || !lbl_applied_)
        return;
    const QList<ChangedSetting> changed = changed_settings(current_route(), settings_task());
    QSet<QWidget*> marked;
    for (const ChangedSetting& setting : changed)
        marked.insert(control(setting.field));
    // A range typed but not readable yet is a change all the same, which 恢复默认 takes back.
    const bool trim_typed = !edit_trim_start_->text().trimmed().isEmpty() ||
                            !edit_trim_end_->text().trimmed().isEmpty();
    if (trim_typed)
        marked.insert(edit_trim_start_);
    // The label beside a control carries its mark; a check box carries its own.
    const QString opening = tr("已更改，恢复默认可还原");
    for (const setting::Row* row : setting::summary_rows()) {
        QWidget* widget = control(row->key);
        const bool is_changed = marked.contains(widget);
        QWidget* label = nullptr;
        for (QLabel* candidate : std::as_const(row_labels_))
            if (candidate->buddy() == widget)
                label = candidate;
        set_marked(label ? label : widget, is_changed);
        widget->setAccessibleDescription(is_changed ? opening : QString());
    }
    lbl_applied_->setText(applied_summary(changed));
    // The mode's own format is the list's first; another one is 恢复默认's to take back too.
    const bool format_changed = cmb_format_->currentIndex() > 0;
    btn_reset_defaults_->setEnabled(!changed.isEmpty() || trim_typed || format_changed);
    emit settings_changed();
}

void SettingsPanel::set_controls(const ConvertTask& task, bool clear_range) {
    applying_rules_ = true; // one pass of the rules once every control is set
    for (const setting::Row& row : setting::rows()) {
        if (row.control == setting::Control::List || row.control == setting::Control::EditableList)
            select_choice(control<QComboBox>(row.key), row.item(task));
        else if (row.control == setting::Control::Check)
            control<QCheckBox>(row.key)->setChecked(row.get(task).toBool());
    }
    if (task.resolution == choice::CUSTOM && task.custom_width > 0)
        spin_width_->setValue(task.custom_width);
    slider_volume_->setValue(qRound(task.volume * 100));
    spin_gif_width_->setValue(task.gif_width);
    spin_gif_plays_->setValue(setting::gif_plays(task.gif_loop));
    if (clear_range) {
        edit_trim_start_->clear();
        edit_trim_end_->clear();
    }
    spin_target_size_->setValue(qRound(task.target_size_mb));
    applying_rules_ = false;
    on_trim_edited();
    on_speed_edited();
    apply_rules();
}

void SettingsPanel::reset_defaults() {
    cmb_format_->setCurrentIndex(0); // the mode's own format (mp4 for video to video)
    set_controls(window_opening_task(), true);
    emit info(user_text("SettingsPanel", "已恢复默认设置"));
}

void SettingsPanel::apply_choices(const QString& mode, const ConvertTask& task) {
    if (mode != current_mode()) {
        for (QAbstractButton* button : mode_group_->buttons())
            if (button->property("mode").toString() == mode)
                button->setChecked(true); // mode_changed: the window follows
        update_format_options();
        update_settings_visibility();
    }
    const int format = cmb_format_->findText(task.output_format);
    if (format >= 0)
        cmb_format_->setCurrentIndex(format);
    set_controls(task, false);
}

void SettingsPanel::set_top_bar(QWidget* bar) {
    bar->setParent(scroll_->widget());
    top_bar_ = bar;
    // Over both columns, where its list has room for long names.
    stack_->insertWidget(0, bar);
}
