// The settings panel (right pane): conversion mode, output format, video, audio and advanced
// settings, output folder, Start and Stop. It keeps no state beyond its controls.
#include "ui/main_window.h"

#include "core/choice_texts.h"
#include "core/formats.h"
#include "ui/styles.h"
#include "ui/wheel_guard.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace {

QComboBox* make_combo(QWidget* parent, const QStringList& entries, const QString& current) {
    auto* combo = new QComboBox(parent);
    combo->addItems(entries);
    combo->setCurrentText(current);
    combo->setFixedHeight(30);
    combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return combo;
}

// A labelled row: the label, the control(s) and a stretch.
void add_row(QVBoxLayout* layout, QWidget* parent, const QString& label,
             std::initializer_list<QWidget*> controls) {
    auto* row = new QHBoxLayout();
    row->addWidget(new QLabel(label, parent));
    // Combo boxes take the row's width; fixed-size controls keep theirs.
    for (QWidget* control : controls)
        row->addWidget(control, qobject_cast<QComboBox*>(control) ? 1 : 0);
    row->addStretch();
    layout->addLayout(row);
}

// The favourite format first, then the rest of the set in alphabetical order.
QStringList format_entries(const QString& first, const QSet<QString>& formats) {
    QStringList rest;
    for (const QString& format : formats)
        if (format != first)
            rest << format;
    std::sort(rest.begin(), rest.end());
    return QStringList{first} + rest;
}

} // namespace

QWidget* MainWindow::_build_settings_panel() {
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    auto* inner = new QWidget(scroll);
    inner->setObjectName(QStringLiteral("settings_inner"));
    auto* layout = new QVBoxLayout(inner);
    layout->setContentsMargins(0, 0, SPACING.sm, SPACING.sm);
    layout->setSpacing(SPACING.md);

    // Conversion mode
    auto* mode_box = new QGroupBox(QStringLiteral("转换模式"), inner);
    auto* mode_layout = new QGridLayout(mode_box);
    mode_group = new QButtonGroup(this);
    mode_group->setExclusive(true);
    const QString modes[] = {MODE_VIDEO_TO_VIDEO, MODE_VIDEO_TO_GIF, MODE_VIDEO_TO_AUDIO,
                             MODE_GIF_TO_VIDEO};
    for (int id = 0; id < 4; ++id) {
        auto* button = new QRadioButton(modes[id], mode_box);
        button->setChecked(id == 0);
        mode_group->addButton(button, id);
        mode_layout->addWidget(button, id / 2, id % 2);
        connect(button, &QRadioButton::clicked, this, &MainWindow::on_mode_changed);
    }
    layout->addWidget(mode_box);

    // Output format
    auto* format_box = new QGroupBox(QStringLiteral("输出格式"), inner);
    auto* format_layout = new QVBoxLayout(format_box);
    format_layout->addWidget(new QLabel(QStringLiteral("输出格式:"), format_box));
    cmb_format = new QComboBox(format_box);
    cmb_format->setFixedHeight(36);
    cmb_format->setFixedWidth(150);
    QFont format_font(QStringLiteral("Microsoft YaHei"), 11);
    format_font.setFamilies(
        {QStringLiteral("Microsoft YaHei"), QStringLiteral("Noto Sans CJK SC")});
    cmb_format->setFont(format_font);
    format_layout->addWidget(cmb_format);
    layout->addWidget(format_box);
    _update_format_options();

    // Video settings
    video_settings = new QGroupBox(QStringLiteral("视频设置"), inner);
    auto* video_layout = new QVBoxLayout(video_settings);
    video_layout->setSpacing(SPACING.sm);
    cmb_video_codec =
        make_combo(video_settings, {choice::KEEP_CODEC, "H.264", "H.265", "VP8", "VP9", "MPEG4"},
                   choice::KEEP_CODEC);
    add_row(video_layout, video_settings, QStringLiteral("视频编码:"), {cmb_video_codec});
    cmb_frame_rate = make_combo(video_settings, {choice::KEEP_FRAME_RATE, "24", "25", "30", "60"},
                                choice::KEEP_FRAME_RATE);
    add_row(video_layout, video_settings, QStringLiteral("帧率:"), {cmb_frame_rate});
    cmb_quality = make_combo(video_settings,
                             {choice::QUALITY_LOW, choice::QUALITY_MEDIUM, choice::QUALITY_HIGH,
                              choice::QUALITY_HIGHEST},
                             choice::QUALITY_HIGHEST);
    add_row(video_layout, video_settings, QStringLiteral("质量:"), {cmb_quality});
    cmb_resolution = make_combo(video_settings,
                                {choice::KEEP_RESOLUTION, "1920x1080", "1280x720", "854x480",
                                 "640x360", "320x240", "160x120", choice::CUSTOM},
                                choice::KEEP_RESOLUTION);
    add_row(video_layout, video_settings, QStringLiteral("分辨率:"), {cmb_resolution});
    spin_width = new QSpinBox(video_settings);
    spin_width->setFixedWidth(100);
    spin_width->setSuffix(QStringLiteral(" px"));
    spin_width->setRange(16, 7680);
    spin_width->setValue(1280);
    spin_width->setEnabled(false);
    add_row(video_layout, video_settings, QStringLiteral("宽度:"), {spin_width});
    chk_gpu_accel = new QCheckBox(QStringLiteral("启用GPU加速"), video_settings);
    chk_gpu_accel->setToolTip(QStringLiteral("使用NVIDIA/AMD显卡加速转换（仅H.264/H.265有效）"));
    video_layout->addWidget(chk_gpu_accel);
    layout->addWidget(video_settings);

    // Audio settings
    audio_settings = new QGroupBox(QStringLiteral("音频设置"), inner);
    auto* audio_layout = new QVBoxLayout(audio_settings);
    audio_layout->setSpacing(SPACING.sm);
    cmb_audio_codec =
        make_combo(audio_settings, {choice::KEEP_CODEC, "AAC", "MP3", "Opus", "Vorbis", "FLAC"},
                   choice::KEEP_CODEC);
    add_row(audio_layout, audio_settings, QStringLiteral("音频编码:"), {cmb_audio_codec});
    cmb_channels = make_combo(audio_settings, {choice::KEEP_CHANNELS, choice::MONO, choice::STEREO},
                              choice::KEEP_CHANNELS);
    add_row(audio_layout, audio_settings, QStringLiteral("声道:"), {cmb_channels});
    cmb_sample_rate =
        make_combo(audio_settings, {choice::KEEP_SAMPLE_RATE, "16000", "22050", "44100", "48000"},
                   choice::KEEP_SAMPLE_RATE);
    add_row(audio_layout, audio_settings, QStringLiteral("采样率:"), {cmb_sample_rate});
    cmb_bitrate = make_combo(audio_settings,
                             {choice::KEEP_BITRATE, "64k", "96k", "128k", "192k", "256k", "320k"},
                             choice::KEEP_BITRATE);
    add_row(audio_layout, audio_settings, QStringLiteral("比特率:"), {cmb_bitrate});
    slider_volume = new QSlider(Qt::Horizontal, audio_settings);
    slider_volume->setObjectName(QStringLiteral("volumeSlider"));
    slider_volume->setFixedWidth(150);
    slider_volume->setRange(0, 200);
    slider_volume->setValue(100);
    lbl_volume = new QLabel(QStringLiteral("100%"), audio_settings);
    lbl_volume->setStyleSheet(QStringLiteral("font-size: 12px; color: #666; min-width: 40px;"));
    add_row(audio_layout, audio_settings, QStringLiteral("音量:"), {slider_volume, lbl_volume});
    layout->addWidget(audio_settings);

    // Advanced settings: always shown, so these go into every mode's tasks.
    auto* advanced = new QGroupBox(QStringLiteral("高级设置"), inner);
    auto* advanced_layout = new QVBoxLayout(advanced);
    advanced_layout->setSpacing(SPACING.sm);
    cmb_speed = make_combo(advanced, {"0.5x", "0.75x", "1.0x", "1.25x", "1.5x", "2x"}, "1.0x");
    cmb_speed->setEditable(true);
    add_row(advanced_layout, advanced, QStringLiteral("速度:"), {cmb_speed});
    cmb_gif_fps = make_combo(advanced, {"5", "10", "15", "20"}, "10");
    add_row(advanced_layout, advanced, QStringLiteral("GIF帧率:"), {cmb_gif_fps});
    auto* reverse_row = new QHBoxLayout();
    reverse_row->setSpacing(20);
    chk_reverse = new QCheckBox(QStringLiteral("倒放"), advanced);
    reverse_row->addWidget(chk_reverse);
    reverse_row->addStretch();
    advanced_layout->addLayout(reverse_row);
    layout->addWidget(advanced);

    // Output folder
    auto* output_box = new QGroupBox(QStringLiteral("输出设置"), inner);
    auto* output_layout = new QHBoxLayout(output_box);
    edit_output_dir = new QLineEdit(output_box);
    edit_output_dir->setObjectName(QStringLiteral("outputPathInput"));
    edit_output_dir->setFixedHeight(28);
    edit_output_dir->setPlaceholderText(QStringLiteral("输出目录（留空则原目录）"));
    output_layout->addWidget(edit_output_dir);
    output_layout->addSpacing(15);
    btn_browse = new QPushButton(QStringLiteral("选择"), output_box);
    btn_browse->setFixedSize(50, 37);
    // The sheet's general button width and padding would widen it to 140 pixels and squeeze
    // the folder box to a few letters; this button keeps its own size.
    btn_browse->setStyleSheet(
        QStringLiteral("QPushButton { min-width: 50px; max-width: 50px; padding: 0px; }"));
    output_layout->addWidget(btn_browse);
    layout->addWidget(output_box);

    btn_start = new QPushButton(QStringLiteral("开始转换"), inner);
    btn_start->setObjectName(QStringLiteral("btn_primary"));
    btn_start->setFixedHeight(37);
    layout->addWidget(btn_start);
    btn_stop = new QPushButton(QStringLiteral("停止"), inner);
    btn_stop->setFixedHeight(37);
    btn_stop->setEnabled(false);
    layout->addWidget(btn_stop);
    layout->addStretch();

    scroll->setWidget(inner);

    // The remembered settings and the tests find each control by its field's name.
    const std::pair<QWidget*, const char*> names[] = {
        {cmb_format, "cmb_format"},         {cmb_video_codec, "cmb_video_codec"},
        {cmb_frame_rate, "cmb_frame_rate"}, {cmb_quality, "cmb_quality"},
        {cmb_resolution, "cmb_resolution"}, {spin_width, "spin_width"},
        {chk_gpu_accel, "chk_gpu_accel"},   {cmb_audio_codec, "cmb_audio_codec"},
        {cmb_channels, "cmb_channels"},     {cmb_sample_rate, "cmb_sample_rate"},
        {cmb_bitrate, "cmb_bitrate"},       {cmb_speed, "cmb_speed"},
        {cmb_gif_fps, "cmb_gif_fps"},       {chk_reverse, "chk_reverse"}};
    for (const auto& [control, name] : names)
        control->setObjectName(QLatin1String(name));

    auto* wheel_guard = new WheelGuard(scroll);
    for (QComboBox* combo : inner->findChildren<QComboBox*>())
        wheel_guard->guard(combo);
    wheel_guard->guard(spin_width);
    wheel_guard->guard(slider_volume);

    // Connected last: the rules react to changes only, not to the initial values.
    connect(cmb_resolution, &QComboBox::currentTextChanged, this,
            &MainWindow::_on_resolution_changed);
    connect(cmb_video_codec, &QComboBox::currentTextChanged, this,
            &MainWindow::_on_video_codec_changed);
    connect(slider_volume, &QSlider::valueChanged, this, &MainWindow::_on_volume_changed);
    connect(btn_browse, &QPushButton::clicked, this, &MainWindow::browse_output_dir);
    connect(btn_start, &QPushButton::clicked, this, &MainWindow::start_convert);
    connect(btn_stop, &QPushButton::clicked, this, &MainWindow::stop_convert);
    return scroll;
}

QString MainWindow::_get_current_mode() const {
    const QAbstractButton* checked = mode_group->checkedButton();
    return checked ? checked->text() : MODE_VIDEO_TO_VIDEO;
}

void MainWindow::on_mode_changed() {
    _update_format_options();
    _update_settings_visibility();
}

void MainWindow::_update_format_options() {
    const QString mode = _get_current_mode();
    QStringList entries;
    if (mode == MODE_VIDEO_TO_GIF)
        entries = QStringList{QStringLiteral("gif")};
    else if (mode == MODE_VIDEO_TO_AUDIO)
        entries = format_entries(QStringLiteral("mp3"), AUDIO_FORMATS);
    else
        entries = format_entries(QStringLiteral("mp4"), VIDEO_FORMATS);
    cmb_format->clear();
    cmb_format->addItems(entries);
    cmb_format->setCurrentIndex(0);
}

void MainWindow::_update_settings_visibility() {
    const QString mode = _get_current_mode();
    video_settings->setVisible(mode == MODE_VIDEO_TO_VIDEO || mode == MODE_GIF_TO_VIDEO);
    audio_settings->setVisible(mode == MODE_VIDEO_TO_VIDEO || mode == MODE_VIDEO_TO_AUDIO);
}

void MainWindow::_on_resolution_changed(const QString& text) {
    spin_width->setEnabled(text == choice::CUSTOM);
}

void MainWindow::_on_video_codec_changed(const QString& text) {
    // Hardware encoding needs a chosen encoder; "keep" re-encodes with the software default.
    if (text == choice::KEEP_CODEC) {
        chk_gpu_accel->setChecked(false);
        chk_gpu_accel->setEnabled(false);
    } else {
        chk_gpu_accel->setEnabled(true);
    }
}

void MainWindow::_on_volume_changed(int value) {
    lbl_volume->setText(QStringLiteral("%1%").arg(value));
}

void MainWindow::browse_output_dir() {
    const QString folder =
        services_.dialogs->get_existing_directory(this, QStringLiteral("选择输出目录"));
    if (folder.isEmpty())
        return;
    edit_output_dir->setText(folder);
    output_dir = folder;
    log(QStringLiteral("INFO"), QStringLiteral("输出目录已设置为: %1").arg(folder));
}
