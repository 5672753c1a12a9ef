#include "ui/settings_panel.h"

#include "core/choices/offered_choices.h"
#include "core/commands/effort.h"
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
#include <QGridLayout>
#include <QGroupBox>
#include <QHash>
#include <QSet>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QRadioButton>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace {

QString gpu_tooltip() {
    return SettingsPanel::tr("使用NVIDIA/AMD显卡加速转换（仅H.264/H.265有效）");
}
QString gpu_needs_codec() {
    return SettingsPanel::tr("选择 H.264 或 H.265 编码后可用");
}
QString gpu_not_working() {
    return SettingsPanel::tr("本机的显卡编码器无法用于此编码，将使用CPU转换");
}
QString resolution_tooltip() {
    return SettingsPanel::tr(
        "画面按自身方向缩放到所选尺寸以内，保持宽高比、边长为偶数（竖屏画面套用竖放的尺寸）；"
        "“自定义”只指定宽度");
}

QString all_tracks_tooltip() {
    return SettingsPanel::tr("每条音轨都按音频设置转换（或直接复制）；字幕转为输出格式能容纳的形式"
                             "（MP4/MOV 为 mov_text，MKV 原样，WebM 为 WebVTT，其他格式略去）；"
                             "保留章节和各轨的语言、标题");
}
QString keep_dates_tooltip() {
    return SettingsPanel::tr("保留元数据（标题、创建时间等）和画面旋转，输出文件的修改时间与输入文件相同");
}
QString trim_tooltip() {
    return SettingsPanel::tr("只转换这一段：秒数（12.5）或 [时:]分:秒[.毫秒]（01:02.5），留空为开头"
                             "或结尾；时间按输入文件计算，在变速和倒放之前。右键单个文件可单独设置。"
                             "直接复制视频时从开始时间处或之前最近的关键帧开始");
}
QString effort_tooltip() {
    return SettingsPanel::tr(
        "H.264、H.265、VP9 和 AV1 编码器每帧花的时间，质量设置不变。实测 H.264 质量“中”，"
        "8 秒 720p 带噪点画面：极快 7.8 秒 11.3 MB；快 12.8 秒 16.9 MB（画质更高）；"
        "平衡 9.7 秒 3.3 MB；高压缩 32.9 秒 3.9 MB（HandBrake 默认 13.0 秒 4.8 MB）");
}
QString target_size_tooltip() {
    return SettingsPanel::tr("输出文件的大小（MB）：按时长算出平均码率，两遍编码；"
                             "太小而画面无法看清时会拒绝并给出最小可行大小");
}
QString loudness_tooltip() {
    return SettingsPanel::tr("按 EBU R128 把响度调到目标值：先测量，再整体调整增益并限制真峰值");
}

QComboBox* make_combo(QWidget* parent, const QString& name, const QStringList& entries,
                      const QString& current) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    add_choices(combo, entries);
    select_choice(combo, current);
    combo->setFixedHeight(30);
    combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Narrower than the longest item when the panel stands in two columns.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(5);
    return combo;
}

// A labelled row: the label (announced as the first control's name), the control(s) and a
// stretch.
QLabel* add_row(QBoxLayout* layout, QWidget* parent, const QString& label,
                std::initializer_list<QWidget*> controls) {
    auto* row = new QHBoxLayout();
    auto* text = new QLabel(label, parent);
    text->setObjectName(QStringLiteral("label_") + (*controls.begin())->objectName());
    QWidget* first = *controls.begin();
    text->setBuddy(first);
    // A combo box would be announced by its current item alone; its name is the label's.
    if (first->accessibleName().isEmpty())
        first->setAccessibleName(QString(label).remove(QLatin1Char(':')));
    row->addWidget(text);
    // Combo boxes and text fields take the row's width; fixed-size controls keep theirs.
    for (QWidget* control : controls)
        row->addWidget(control,
                       qobject_cast<QComboBox*>(control) || qobject_cast<QLineEdit*>(control) ? 1 : 0);
    row->addStretch();
    layout->addLayout(row);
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
    setMinimumWidth(290);
    setMaximumWidth(MAXIMUM_WIDTH);

    // Connected last: the rules react to changes, then run once for the opening choices.
    // The mode follows toggles from any source (mouse, keyboard, accessibility, code).
    connect(mode_group, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked)
            emit mode_changed();
    });
    connect(cmb_resolution, &QComboBox::currentTextChanged, this,
            &SettingsPanel::on_resolution_changed);
    connect(slider_volume, &QSlider::valueChanged, this, &SettingsPanel::on_volume_changed);
    connect(cmb_speed, &QComboBox::editTextChanged, this, &SettingsPanel::on_speed_edited);
    for (QComboBox* combo : findChildren<QComboBox*>())
        connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                &SettingsPanel::apply_rules);
    connect(chk_reverse, &QCheckBox::toggled, this, &SettingsPanel::apply_rules);
    connect(chk_all_tracks, &QCheckBox::toggled, this, &SettingsPanel::show_changes);
    connect(chk_keep_dates, &QCheckBox::toggled, this, &SettingsPanel::show_changes);
    // The rules leave these alone; their marks and the summary still follow them.
    connect(slider_volume, &QSlider::valueChanged, this, &SettingsPanel::show_changes);
    connect(spin_width, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &SettingsPanel::show_changes);
    connect(spin_target_size, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &SettingsPanel::show_changes);
    connect(chk_gpu_accel, &QCheckBox::toggled, this, &SettingsPanel::show_changes);
    for (QLineEdit* edit : {edit_trim_start, edit_trim_end})
        connect(edit, &QLineEdit::textChanged, this, &SettingsPanel::on_trim_edited);
    connect(btn_reset_defaults, &QPushButton::clicked, this, &SettingsPanel::reset_defaults);
    applying_rules_ = false;
    apply_rules();
}

QWidget* SettingsPanel::build_settings() {
    scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("settings_scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    auto* inner = new QWidget(scroll);
    inner->setObjectName(QStringLiteral("settings_inner"));
    grid_ = new QGridLayout(inner);
    grid_->setContentsMargins(0, 0, SPACING.sm, SPACING.sm);
    grid_->setSpacing(SPACING.md);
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
    mode_group = new QButtonGroup(this);
    mode_group->setObjectName(QStringLiteral("mode_group"));
    mode_group->setExclusive(true);
    const QString modes[] = {MODE_VIDEO_TO_VIDEO, MODE_VIDEO_TO_GIF, MODE_VIDEO_TO_AUDIO,
                             MODE_GIF_TO_VIDEO};
    for (int id = 0; id < 4; ++id) {
        auto* button = new QRadioButton(mode_name(modes[id]), mode_box_);
        button->setProperty("mode", modes[id]);
        button->setObjectName(QStringLiteral("mode_%1").arg(id));
        button->setChecked(id == 0);
        mode_group->addButton(button, id);
        mode_grid->addWidget(button, id / 2, id % 2);
    }
    mode_layout->addLayout(mode_grid);
    cmb_format = new QComboBox(mode_box_);
    cmb_format->setObjectName(QStringLiteral("cmb_format"));
    cmb_format->setAccessibleName(tr("输出格式"));
    cmb_format->setFixedHeight(36);
    cmb_format->setMinimumWidth(100);
    cmb_format->setMaximumWidth(150);
    QFont format_font(QStringLiteral("Microsoft YaHei"), 11);
    format_font.setFamilies(
        {QStringLiteral("Microsoft YaHei"), QStringLiteral("Noto Sans CJK SC")});
    cmb_format->setFont(format_font);
    row_labels_ << add_row(mode_layout, mode_box_, tr("输出格式:"), {cmb_format});
    compact(mode_box_);
    update_format_options();

    // Video settings
    video_settings = new QGroupBox(tr("视频设置"), inner);
    video_settings->setObjectName(QStringLiteral("video_settings"));
    auto* video_layout = new QVBoxLayout(video_settings);
    video_layout->setSpacing(SPACING.sm);
    cmb_video_codec = make_combo(video_settings, QStringLiteral("cmb_video_codec"),
                                 offered_choices("video_codec"),
                                 choice::KEEP_CODEC);
    row_labels_ << add_row(video_layout, video_settings, tr("视频编码:"), {cmb_video_codec});
    cmb_frame_rate = make_combo(video_settings, QStringLiteral("cmb_frame_rate"),
                                offered_choices("frame_rate"),
                                choice::KEEP_FRAME_RATE);
    row_labels_ << add_row(video_layout, video_settings, tr("帧率:"), {cmb_frame_rate});
    cmb_quality = make_combo(video_settings, QStringLiteral("cmb_quality"),
                             offered_choices("quality"),
                             choice::QUALITY_HIGHEST);
    row_labels_ << add_row(video_layout, video_settings, tr("质量:"), {cmb_quality});
    cmb_effort = make_combo(video_settings, QStringLiteral("cmb_effort"), offered_choices("effort"),
                            effort::FASTEST);
    cmb_effort->setToolTip(effort_tooltip());
    row_labels_ << add_row(video_layout, video_settings, tr("编码速度:"), {cmb_effort});
    spin_target_size = new QSpinBox(video_settings);
    spin_target_size->setObjectName(QStringLiteral("spin_target_size"));
    spin_target_size->setFixedWidth(100);
    spin_target_size->setRange(0, 100000);
    spin_target_size->setSuffix(QStringLiteral(" MB"));
    spin_target_size->setSpecialValueText(tr("不限"));
    spin_target_size->setToolTip(target_size_tooltip());
    row_labels_ << add_row(video_layout, video_settings, tr("目标大小:"), {spin_target_size});
    cmb_resolution = make_combo(video_settings, QStringLiteral("cmb_resolution"),
                                offered_choices("resolution"),
                                choice::KEEP_RESOLUTION);
    cmb_resolution->setToolTip(resolution_tooltip());
    row_labels_ << add_row(video_layout, video_settings, tr("分辨率:"), {cmb_resolution});
    spin_width = new QSpinBox(video_settings);
    spin_width->setObjectName(QStringLiteral("spin_width"));
    spin_width->setFixedWidth(100);
    spin_width->setSuffix(QStringLiteral(" px"));
    spin_width->setRange(16, 7680);
    spin_width->setValue(1280);
    spin_width->setEnabled(false);
    row_labels_ << add_row(video_layout, video_settings, tr("宽度:"), {spin_width});
    chk_gpu_accel = new QCheckBox(tr("启用GPU加速"), video_settings);
    chk_gpu_accel->setObjectName(QStringLiteral("chk_gpu_accel"));
    chk_gpu_accel->setToolTip(gpu_tooltip());
    video_layout->addWidget(chk_gpu_accel);
    compact(video_settings);

    // Audio settings
    audio_settings = new QGroupBox(tr("音频设置"), inner);
    audio_settings->setObjectName(QStringLiteral("audio_settings"));
    auto* audio_layout = new QVBoxLayout(audio_settings);
    audio_layout->setSpacing(SPACING.sm);
    cmb_audio_codec = make_combo(audio_settings, QStringLiteral("cmb_audio_codec"),
                                 offered_choices("audio_codec"),
                                 choice::KEEP_CODEC);
    row_labels_ << add_row(audio_layout, audio_settings, tr("音频编码:"), {cmb_audio_codec});
    cmb_channels =
        make_combo(audio_settings, QStringLiteral("cmb_channels"),
                   offered_choices("audio_channels"), choice::KEEP_CHANNELS);
    row_labels_ << add_row(audio_layout, audio_settings, tr("声道:"), {cmb_channels});
    cmb_sample_rate = make_combo(audio_settings, QStringLiteral("cmb_sample_rate"),
                                 offered_choices("sample_rate"),
                                 choice::KEEP_SAMPLE_RATE);
    row_labels_ << add_row(audio_layout, audio_settings, tr("采样率:"), {cmb_sample_rate});
    cmb_bitrate =
        make_combo(audio_settings, QStringLiteral("cmb_bitrate"),
                   offered_choices("audio_bitrate"),
                   choice::KEEP_BITRATE);
    row_labels_ << add_row(audio_layout, audio_settings, tr("比特率:"), {cmb_bitrate});
    slider_volume = new QSlider(Qt::Horizontal, audio_settings);
    slider_volume->setObjectName(QStringLiteral("volumeSlider"));
    slider_volume->setMinimumWidth(80);
    slider_volume->setMaximumWidth(150);
    slider_volume->setRange(0, 200);
    slider_volume->setValue(100);
    lbl_volume = new QLabel(QStringLiteral("100%"), audio_settings);
    lbl_volume->setObjectName(QStringLiteral("lbl_volume"));
    lbl_volume->setStyleSheet(QStringLiteral("font-size: 12px; color: #666; min-width: 40px;"));
    row_labels_ << add_row(audio_layout, audio_settings, tr("音量:"), {slider_volume, lbl_volume});
    cmb_loudness = make_combo(audio_settings, QStringLiteral("cmb_loudness"),
                              offered_choices("loudness_lufs"),
                              loudness_choice(0));
    cmb_loudness->setToolTip(loudness_tooltip());
    row_labels_ << add_row(audio_layout, audio_settings, tr("音量标准化:"), {cmb_loudness});
    compact(audio_settings);

    // Advanced settings: always shown; what has no effect in the mode is disabled.
    advanced_ = new QGroupBox(tr("高级设置"), inner);
    QGroupBox* advanced = advanced_;
    advanced->setObjectName(QStringLiteral("advanced_settings"));
    auto* advanced_layout = new QVBoxLayout(advanced);
    advanced_layout->setSpacing(SPACING.sm);
    cmb_speed = make_combo(advanced, QStringLiteral("cmb_speed"),
                           offered_choices("speed_change"), "1.0x");
    cmb_speed->setEditable(true);
    // An invalid text is drawn with the error colour while it is typed.
    cmb_speed->setStyleSheet(QStringLiteral("QComboBox[invalid=\"true\"] { border: 2px solid %1; }")
                                 .arg(QLatin1String(COLORS.error)));
    row_labels_ << add_row(advanced_layout, advanced, tr("速度:"), {cmb_speed});
    cmb_gif_fps = make_combo(advanced, QStringLiteral("cmb_gif_fps"), offered_choices("gif_fps"), "10");
    row_labels_ << add_row(advanced_layout, advanced, tr("GIF帧率:"), {cmb_gif_fps});
    auto* reverse_row = new QHBoxLayout();
    reverse_row->setSpacing(20);
    chk_reverse = new QCheckBox(tr("倒放"), advanced);
    chk_reverse->setObjectName(QStringLiteral("chk_reverse"));
    reverse_row->addWidget(chk_reverse);
    reverse_row->addStretch();
    advanced_layout->addLayout(reverse_row);
    chk_all_tracks = new QCheckBox(tr("保留所有音轨和字幕"), advanced);
    chk_all_tracks->setObjectName(QStringLiteral("chk_all_tracks"));
    chk_all_tracks->setToolTip(all_tracks_tooltip());
    advanced_layout->addWidget(chk_all_tracks);
    chk_keep_dates = new QCheckBox(tr("保留元数据和文件日期"), advanced);
    chk_keep_dates->setObjectName(QStringLiteral("chk_keep_dates"));
    chk_keep_dates->setToolTip(keep_dates_tooltip());
    advanced_layout->addWidget(chk_keep_dates);
    edit_trim_start = new QLineEdit(advanced);
    edit_trim_start->setObjectName(QStringLiteral("edit_trim_start"));
    edit_trim_start->setPlaceholderText(tr("开头"));
    edit_trim_start->setAccessibleName(tr("剪辑开始时间"));
    edit_trim_end = new QLineEdit(advanced);
    edit_trim_end->setObjectName(QStringLiteral("edit_trim_end"));
    edit_trim_end->setPlaceholderText(tr("结尾"));
    edit_trim_end->setAccessibleName(tr("剪辑结束时间"));
    auto* trim_dash = new QLabel(QStringLiteral("–"), advanced);
    for (QLineEdit* edit : {edit_trim_start, edit_trim_end}) {
        edit->setFixedHeight(30);
        edit->setMinimumWidth(60);
        edit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        edit->setToolTip(trim_tooltip());
        edit->setStyleSheet(QStringLiteral("QLineEdit[invalid=\"true\"] { border: 2px solid %1; }")
                                .arg(QLatin1String(COLORS.error)));
    }
    row_labels_ << add_row(advanced_layout, advanced, tr("剪辑:"),
                           {edit_trim_start, trim_dash, edit_trim_end});
    compact(advanced_);

    arrange(false);

    scroll->setWidget(inner);

    auto* wheel_guard = new WheelGuard(scroll);
    for (QComboBox* combo : inner->findChildren<QComboBox*>())
        wheel_guard->guard(combo);
    wheel_guard->guard(spin_width);
    wheel_guard->guard(spin_target_size);
    wheel_guard->guard(slider_volume);
    return scroll;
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
    edit_output_dir = new QLineEdit(output_box);
    edit_output_dir->setObjectName(QStringLiteral("outputPathInput"));
    // The group has no room for a label beside the field; assistive tools read this name.
    edit_output_dir->setAccessibleName(tr("输出目录"));
    edit_output_dir->setToolTip(tr("完整路径，可用 ~ 表示主目录；留空则输出到原文件所在目录"));
    edit_output_dir->setFixedHeight(28);
    edit_output_dir->setPlaceholderText(tr("输出目录（留空则原目录）"));
    output_layout->addWidget(edit_output_dir);
    output_layout->addSpacing(15);
    btn_browse = new QPushButton(tr("选择"), output_box);
    btn_browse->setObjectName(QStringLiteral("btn_browse"));
    btn_browse->setAccessibleName(tr("选择输出目录"));
    btn_browse->setFixedSize(50, 37);
    // The sheet's general button width and padding would widen it to 140 pixels and squeeze
    // the folder box to a few letters; this button keeps its own size.
    btn_browse->setStyleSheet(
        QStringLiteral("QPushButton { min-width: 50px; max-width: 50px; padding: 0px; }"));
    output_layout->addWidget(btn_browse);
    layout->addWidget(output_box);

    auto* summary_row = new QHBoxLayout();
    lbl_applied = new QLabel(bar);
    lbl_applied->setObjectName(QStringLiteral("lbl_applied"));
    lbl_applied->setWordWrap(true);
    summary_row->addWidget(lbl_applied, 1);
    btn_reset_defaults = new QPushButton(tr("恢复默认"), bar);
    btn_reset_defaults->setObjectName(QStringLiteral("btn_reset_defaults"));
    btn_reset_defaults->setToolTip(tr("把已更改的设置恢复为打开程序时的选择"));
    btn_reset_defaults->setStyleSheet(
        QStringLiteral("QPushButton { min-width: 0px; padding: 4px 10px; }"));
    summary_row->addWidget(btn_reset_defaults, 0, Qt::AlignTop);
    layout->addLayout(summary_row);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(SPACING.sm);
    btn_start = new QPushButton(tr("开始转换"), bar);
    btn_start->setObjectName(QStringLiteral("btn_primary"));
    btn_start->setFixedHeight(37);
    btn_start->setShortcut(QKeySequence(QStringLiteral("Ctrl+Return")));
    btn_start->setToolTip(tr("开始转换 (Ctrl+Enter)"));
    buttons->addWidget(btn_start, 2);
    btn_pause = new QPushButton(tr("暂停"), bar);
    btn_pause->setObjectName(QStringLiteral("btn_pause"));
    btn_pause->setFixedHeight(37);
    btn_pause->setShortcut(QKeySequence(QStringLiteral("Ctrl+P")));
    btn_pause->setToolTip(tr("暂停或继续转换 (Ctrl+P)"));
    btn_pause->setEnabled(false);
    // The sheet's general button width would push Stop out of a narrow panel.
    btn_pause->setStyleSheet(QStringLiteral("QPushButton { min-width: 0px; }"));
    buttons->addWidget(btn_pause, 1);
    btn_stop = new QPushButton(tr("停止"), bar);
    btn_stop->setObjectName(QStringLiteral("btn_stop"));
    btn_stop->setFixedHeight(37);
    btn_stop->setEnabled(false);
    buttons->addWidget(btn_stop, 1);
    layout->addLayout(buttons);
    return bar;
}

void SettingsPanel::arrange(bool two_columns) {
    if (two_columns == two_columns_ && columns_[0]->count() > 1)
        return;
    two_columns_ = two_columns;
    for (QWidget* group : std::initializer_list<QWidget*>{top_bar_, mode_box_, video_settings,
                                                          advanced_, audio_settings})
        for (QVBoxLayout* column : columns_)
            if (group)
                column->removeWidget(group);
    // Two columns: the presets, mode and speed beside the video settings, so the common path
    // is all on top, and the audio settings under the video ones, which keeps the columns
    // about as tall. One column: the presets, then the common path first. Each group goes
    // before its column's stretch.
    QList<QWidget*> left =
        two_columns ? QList<QWidget*>{mode_box_, advanced_}
                    : QList<QWidget*>{mode_box_, video_settings, advanced_, audio_settings};
    if (top_bar_)
        left.prepend(top_bar_);
    const QList<QWidget*> right =
        two_columns ? QList<QWidget*>{video_settings, audio_settings} : QList<QWidget*>{};
    for (int i = 0; i < left.size(); ++i)
        columns_[0]->insertWidget(i, left.at(i));
    for (int i = 0; i < right.size(); ++i)
        columns_[1]->insertWidget(i, right.at(i));
    grid_->setColumnStretch(0, 1);
    grid_->setColumnStretch(1, two_columns ? 1 : 0);
}

void SettingsPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    align_labels();
    arrange(width() >= TWO_COLUMN_WIDTH);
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
    const QAbstractButton* checked = mode_group->checkedButton();
    return checked ? checked->property("mode").toString() : MODE_VIDEO_TO_VIDEO;
}

Route SettingsPanel::current_route() const {
    return mode::route(current_mode());
}

ConvertTask SettingsPanel::settings_task() const {
    ConvertTask task;
    task.output_dir = edit_output_dir->text().trimmed();
    task.output_format = cmb_format->currentText();
    // Every setting goes in; the engine applies what takes effect on the file's route.
    task.video_codec = choice_value(cmb_video_codec);
    task.frame_rate = choice_value(cmb_frame_rate);
    task.quality = choice_value(cmb_quality);
    task.resolution = choice_value(cmb_resolution);
    task.custom_width = task.resolution == choice::CUSTOM ? spin_width->value() : 0;
    task.custom_height = 0;
    task.speed_change = choice_value(cmb_speed);
    task.reverse = chk_reverse->isChecked();
    task.gpu_accel = chk_gpu_accel->isChecked();
    task.audio_codec = choice_value(cmb_audio_codec);
    task.audio_channels = choice_value(cmb_channels);
    task.sample_rate = choice_value(cmb_sample_rate);
    task.audio_bitrate = choice_value(cmb_bitrate);
    task.volume = slider_volume->value() / 100.0;
    task.gif_fps = choice_value(cmb_gif_fps);
    task.gif_loop = gif_loop_;
    task.all_tracks = chk_all_tracks->isChecked();
    task.keep_dates = chk_keep_dates->isChecked();
    // Fields that cannot be read keep the whole file; Start refuses them (trim_problem).
    task.trim = trim::parse_range(edit_trim_start->text(), edit_trim_end->text(), nullptr);
    task.effort = choice_value(cmb_effort);
    task.target_size_mb = spin_target_size->value();
    task.loudness_lufs = loudness_value(choice_value(cmb_loudness));
    return task;
}

void SettingsPanel::update_format_options() {
    const QString mode = current_mode();
    const QStringList entries = mode::formats(mode);
    const bool was_applying = applying_rules_;
    applying_rules_ = true; // one pass of the rules for the whole refill, not one per item
    cmb_format->clear();
    cmb_format->addItems(entries);
    cmb_format->setCurrentIndex(0);
    applying_rules_ = was_applying;
    apply_rules();
}

void SettingsPanel::update_settings_visibility() {
    const QString mode = current_mode();
    video_settings->setVisible(mode == MODE_VIDEO_TO_VIDEO || mode == MODE_GIF_TO_VIDEO);
    audio_settings->setVisible(mode == MODE_VIDEO_TO_VIDEO || mode == MODE_VIDEO_TO_AUDIO);
}

void SettingsPanel::on_resolution_changed(const QString&) {
    apply_rules();
}

void SettingsPanel::on_volume_changed(int value) {
    lbl_volume->setText(QStringLiteral("%1%").arg(value));
}

QString SettingsPanel::speed_problem() const {
    return shown(speed_refusal(choice_value(cmb_speed)));
}

QString SettingsPanel::trim_problem() const {
    QString problem;
    trim::parse_range(edit_trim_start->text(), edit_trim_end->text(), &problem);
    return problem;
}

void SettingsPanel::on_trim_edited() {
    QString start_problem;
    trim::parse_time(edit_trim_start->text(), &start_problem);
    QString end_problem;
    trim::parse_time(edit_trim_end->text(), &end_problem);
    // An end not after the start marks the end.
    if (start_problem.isEmpty() && end_problem.isEmpty())
        end_problem = trim_problem();
    const std::pair<QLineEdit*, QString> marks[] = {{edit_trim_start, start_problem},
                                                    {edit_trim_end, end_problem}};
    for (const auto& [edit, problem] : marks) {
        const bool invalid = !problem.isEmpty();
        if (edit->property("invalid").toBool() != invalid) {
            edit->setProperty("invalid", invalid);
            edit->style()->unpolish(edit);
            edit->style()->polish(edit);
            edit->update();
        }
        edit->setToolTip(invalid ? shown(problem) : trim_tooltip());
    }
    show_changes();
}

void SettingsPanel::on_speed_edited() {
    const QString problem = speed_problem();
    const bool invalid = !problem.isEmpty();
    if (cmb_speed->property("invalid").toBool() != invalid) {
        cmb_speed->setProperty("invalid", invalid);
        // A dynamic property takes effect in the style sheet only after a re-polish.
        cmb_speed->style()->unpolish(cmb_speed);
        cmb_speed->style()->polish(cmb_speed);
        cmb_speed->update();
    }
    if (cmb_speed->isEnabled())
        cmb_speed->setToolTip(problem);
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
    const QString format = cmb_format->currentText();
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
    const QString decided = shown(setting_effects(Route::ToAudio, encoded).audio_codec);
    for (int i = 0; i < cmb_audio_codec->count(); ++i) {
        const QString item = choice_value_at(cmb_audio_codec, i);
        set_item_usable(cmb_audio_codec, i,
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
        offer_codecs(cmb_video_codec, true);
    if (route == Route::Video)
        offer_codecs(cmb_audio_codec, false);
    if (route == Route::ToAudio)
        offer_output_audio_codecs();

    const SettingEffects effects = setting_effects(route, settings_task());
    set_effect(cmb_video_codec, effects.video_codec);
    set_effect(cmb_frame_rate, effects.frame_rate);
    set_effect(cmb_quality, effects.quality);
    set_effect(cmb_resolution, effects.resolution, resolution_tooltip());
    set_effect(spin_width, choice_value(cmb_resolution) == choice::CUSTOM
                               ? effects.custom_width
                               : tr("选择“自定义”分辨率后可用"));
    if (route == Route::ToAudio) {
        // The format decides the encoder; the list stays open for a copy of the input's sound.
        cmb_audio_codec->setEnabled(true);
        cmb_audio_codec->setToolTip(shown(effects.audio_codec));
    } else {
        set_effect(cmb_audio_codec, effects.audio_codec);
    }
    set_effect(cmb_channels, effects.audio_channels);
    set_effect(cmb_sample_rate, effects.sample_rate);
    set_effect(cmb_bitrate, effects.audio_bitrate);
    set_effect(slider_volume, effects.volume);
    set_effect(cmb_speed, effects.speed_change, speed_problem());
    set_effect(chk_reverse, effects.reverse);
    set_effect(cmb_gif_fps, effects.gif_fps);
    set_effect(chk_all_tracks, effects.all_tracks, all_tracks_tooltip());
    set_effect(chk_keep_dates, effects.keep_dates, keep_dates_tooltip());
    set_effect(cmb_effort, effects.effort, effort_tooltip());
    set_effect(spin_target_size, effects.target_size, target_size_tooltip());
    set_effect(cmb_loudness, effects.loudness, loudness_tooltip());

    // GPU: the engine has a hardware encoder only for a chosen H.264 / H.265, and only when
    // the machine's encoder passed its test encode. Without an encoder the box is also
    // unchecked; a mode that ignores it only disables it, so the choice comes back.
    QString gpu_reason;
    const QString codec = choice_value(cmb_video_codec);
    if (codec == choice::STREAM_COPY && route == Route::Video)
        gpu_reason = effects.gpu_accel; // nothing is encoded
    else if (codec == choice::KEEP_CODEC || codec == choice::STREAM_COPY)
        gpu_reason = gpu_needs_codec();
    else if (!gpu_works_for(codec))
        gpu_reason = codec == QLatin1String("H.264") || codec == QLatin1String("H.265")
                         ? gpu_not_working()
                         : gpu_needs_codec();
    // On the video route the reason is the codec's too; elsewhere it is the mode's.
    if (gpu_reason.isEmpty() && route == Route::Video)
        gpu_reason = effects.gpu_accel;
    if (!gpu_reason.isEmpty())
        chk_gpu_accel->setChecked(false);
    else
        gpu_reason = effects.gpu_accel;
    set_effect(chk_gpu_accel, gpu_reason, gpu_tooltip());
    applying_rules_ = false;
    show_changes();
}

QWidget* SettingsPanel::control_of(const QString& field) const {
    const QHash<QString, QWidget*> controls{
        {QStringLiteral("video_codec"), cmb_video_codec},
        {QStringLiteral("frame_rate"), cmb_frame_rate},
        {QStringLiteral("quality"), cmb_quality},
        {QStringLiteral("resolution"), cmb_resolution},
        {QStringLiteral("gpu_accel"), chk_gpu_accel},
        {QStringLiteral("audio_codec"), cmb_audio_codec},
        {QStringLiteral("audio_channels"), cmb_channels},
        {QStringLiteral("sample_rate"), cmb_sample_rate},
        {QStringLiteral("audio_bitrate"), cmb_bitrate},
        {QStringLiteral("volume"), slider_volume},
        {QStringLiteral("speed_change"), cmb_speed},
        {QStringLiteral("reverse"), chk_reverse},
        {QStringLiteral("gif_fps"), cmb_gif_fps},
        {QStringLiteral("all_tracks"), chk_all_tracks},
        {QStringLiteral("keep_dates"), chk_keep_dates},
        {QStringLiteral("trim"), edit_trim_start},
        {QStringLiteral("effort"), cmb_effort},
        {QStringLiteral("target_size_mb"), spin_target_size},
        {QStringLiteral("loudness_lufs"), cmb_loudness}};
    return controls.value(field);
}

QList<QWidget*> SettingsPanel::changed_controls() const {
    QList<QWidget*> controls;
    for (const ChangedSetting& setting : changed_settings(current_route(), settings_task()))
        if (QWidget* control = control_of(setting.field))
            controls << control;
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
    if (applying_rules_ || !lbl_applied)
        return;
    const QList<ChangedSetting> changed = changed_settings(current_route(), settings_task());
    QSet<QWidget*> marked;
    for (const ChangedSetting& setting : changed)
        marked.insert(control_of(setting.field));
    // A range typed but not readable yet is a change all the same, which 恢复默认 takes back.
    const bool trim_typed = !edit_trim_start->text().trimmed().isEmpty() ||
                            !edit_trim_end->text().trimmed().isEmpty();
    if (trim_typed)
        marked.insert(edit_trim_start);
    // The label beside a control carries its mark; a check box carries its own.
    const QString opening = tr("已更改，恢复默认可还原");
    for (const QString& field :
         {"video_codec", "frame_rate", "quality", "resolution", "gpu_accel", "audio_codec",
          "audio_channels", "sample_rate", "audio_bitrate", "volume", "speed_change", "reverse",
          "gif_fps", "all_tracks", "keep_dates", "trim", "effort", "target_size_mb",
          "loudness_lufs"}) {
        QWidget* control = control_of(field);
        const bool is_changed = marked.contains(control);
        QWidget* label = nullptr;
        for (QLabel* candidate : std::as_const(row_labels_))
            if (candidate->buddy() == control)
                label = candidate;
        set_marked(label ? label : control, is_changed);
        control->setAccessibleDescription(is_changed ? opening : QString());
    }
    lbl_applied->setText(applied_summary(changed));
    btn_reset_defaults->setEnabled(!changed.isEmpty() || trim_typed);
    emit settings_changed();
}

void SettingsPanel::set_controls(const ConvertTask& task, bool clear_range) {
    applying_rules_ = true; // one pass of the rules once every control is set
    select_choice(cmb_video_codec, task.video_codec);
    select_choice(cmb_frame_rate, task.frame_rate);
    select_choice(cmb_quality, task.quality);
    select_choice(cmb_resolution, task.resolution);
    if (task.resolution == choice::CUSTOM && task.custom_width > 0)
        spin_width->setValue(task.custom_width);
    chk_gpu_accel->setChecked(task.gpu_accel);
    select_choice(cmb_audio_codec, task.audio_codec);
    select_choice(cmb_channels, task.audio_channels);
    select_choice(cmb_sample_rate, task.sample_rate);
    select_choice(cmb_bitrate, task.audio_bitrate);
    slider_volume->setValue(qRound(task.volume * 100));
    select_choice(cmb_speed, task.speed_change);
    chk_reverse->setChecked(task.reverse);
    select_choice(cmb_gif_fps, task.gif_fps);
    gif_loop_ = task.gif_loop;
    chk_all_tracks->setChecked(task.all_tracks);
    chk_keep_dates->setChecked(task.keep_dates);
    if (clear_range) {
        edit_trim_start->clear();
        edit_trim_end->clear();
    }
    select_choice(cmb_effort, task.effort);
    spin_target_size->setValue(qRound(task.target_size_mb));
    select_choice(cmb_loudness, loudness_choice(task.loudness_lufs));
    applying_rules_ = false;
    on_trim_edited();
    on_speed_edited();
    apply_rules();
}

void SettingsPanel::reset_defaults() {
    set_controls(window_opening_task(), true);
    emit info(user_text("SettingsPanel", "已恢复默认设置"));
}

void SettingsPanel::apply_choices(const QString& mode, const ConvertTask& task) {
    if (mode != current_mode()) {
        for (QAbstractButton* button : mode_group->buttons())
            if (button->property("mode").toString() == mode)
                button->setChecked(true); // mode_changed: the window follows
        update_format_options();
        update_settings_visibility();
    }
    const int format = cmb_format->findText(task.output_format);
    if (format >= 0)
        cmb_format->setCurrentIndex(format);
    set_controls(task, false);
}

void SettingsPanel::set_top_bar(QWidget* bar) {
    bar->setParent(grid_->parentWidget());
    top_bar_ = bar;
    const bool two_columns = two_columns_;
    two_columns_ = !two_columns; // placed by a fresh arrangement
    arrange(two_columns);
}
