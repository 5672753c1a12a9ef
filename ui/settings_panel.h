#pragma once

#include "core/checks/task_check.h"
#include "core/choices/modes.h"
#include "core/choices/setting_registry.h"
#include "core/task/convert_task.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSlider;
class QSpinBox;
class QVBoxLayout;

// Conversion modes: the texts of the mode buttons. The mode decides the offered formats, the
// visible groups and which settings can take effect.
inline const QString MODE_VIDEO_TO_VIDEO = mode::VIDEO_TO_VIDEO;
inline const QString MODE_VIDEO_TO_GIF = mode::VIDEO_TO_GIF;
inline const QString MODE_VIDEO_TO_AUDIO = mode::VIDEO_TO_AUDIO;
inline const QString MODE_GIF_TO_VIDEO = mode::GIF_TO_VIDEO;

// The right pane: conversion mode, output format, video, audio and advanced settings and the
// output folder in a scroll area, with Start and Stop in a bar under it that never scrolls
// away. It keeps no state beyond its controls, and enforces the rules between them: a codec
// the container cannot hold is not offered, a setting that has no effect in the mode is
// disabled with the reason as its tooltip.
//
// The settings' controls are made from the setting registry and reached by key (control()); their
// objectNames come from the registry too ("outputPathInput", "volumeSlider" and "btn_primary"
// are the specified names), so a settings store saves them by name.
class SettingsPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int MAXIMUM_WIDTH = 640;
    // The panel is never narrower, nor narrower than one column of its groups.
    static constexpr int LEAST_WIDTH = 290;

    explicit SettingsPanel(QWidget* parent = nullptr);

    QString current_mode() const;
    // The route the engine takes for the mode's files.
    Route current_route() const;
    // A task holding every choice of the panel (no input path, the output folder as typed).
    ConvertTask settings_task() const;

    // Refills the format list for the mode; the first entry becomes current.
    void update_format_options();
    void update_settings_visibility();
    // Re-applies the rules between the controls (codec items, effects per mode, speed text,
    // GPU box). Runs by itself on every change; public for callers that change the rules' inputs.
    void apply_rules();
    // Whether the GPU encoder for each codec works; until told, the box follows the codec alone.
    void set_gpu_support(bool h264, bool hevc);

    // Why the current row's input cannot give a stream copy of its video / audio ("" when it
    // can or is not known yet): the lists' "直接复制" items are greyed with it.
    void set_row_copy_refusals(const QString& video, const QString& audio);

    // "" when the speed text can be converted, otherwise the reason.
    QString speed_problem() const;
    // "" when the range fields can be read (empty ones too), otherwise the reason.
    QString trim_problem() const;

    // A setting's control by its key in the setting registry ("video_codec", "reverse",
    // "trim": the start field, "output_dir"), cast to W; nullptr for a key without one.
    template <class W = QWidget> W* control(const QString& key) const {
        return qobject_cast<W*>(controls_.value(key));
    }
    // The controls that are not a setting's.
    QScrollArea* scroll_area() const { return scroll_; }
    QButtonGroup* mode_group() const { return mode_group_; }
    QGroupBox* video_settings() const { return video_settings_; }
    QGroupBox* gif_settings() const { return gif_settings_; }
    QGroupBox* audio_settings() const { return audio_settings_; }
    QLabel* lbl_volume() const { return lbl_volume_; }          // the volume in percent
    QLineEdit* edit_trim_end() const { return edit_trim_end_; } // the range's end
    QPushButton* btn_browse() const { return btn_browse_; }
    QPushButton* btn_start() const { return btn_start_; }
    QPushButton* btn_stop() const { return btn_stop_; }
    QPushButton* btn_pause() const { return btn_pause_; } // 暂停 / 继续 while a batch runs
    // By Start: the settings the batch applies that differ from the opening choices.
    QLabel* lbl_applied() const { return lbl_applied_; }
    QPushButton* btn_reset_defaults() const { return btn_reset_defaults_; }

    // Polished and aligned, the layouts' remembered sizes dropped: what the widths below
    // measure is then in the style sheet's fonts.
    void measure_in_style();
    // From this width on the groups stand in two columns: each column as narrow as its groups
    // allow (a row may put its list under the label), in the language shown.
    int two_column_width() const;
    // The narrowest the panel can be, in one column.
    int one_column_width() const;
    // Two columns with every list beside its label (at most MAXIMUM_WIDTH), measured in the
    // style sheet's fonts (measure_in_style).
    int side_by_side_width();

    // Back to the window's opening choices; the mode, the format and the output folder stay.
    void reset_defaults();
    // The mode, its format and every choice of task (a preset's); the range and the output
    // folder stay.
    void apply_choices(const QString& mode, const ConvertTask& task);
    // A bar at the top of the settings (the presets): first in the left column.
    void set_top_bar(QWidget* bar);
    // The controls whose setting differs from the opening choice.
    QList<QWidget*> changed_controls() const;

signals:
    // The mode changed, from a click, the keyboard, an accessibility action or code.
    void mode_changed();
    // One line for the log, e.g. that a codec choice moved to the container's default.
    void info(const QString& message);
    // Any setting or the mode changed (after the rules ran).
    void settings_changed();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* build_settings();
    void arrange(bool two_columns);
    // The groups in the columns, in the order of one column.
    QList<QWidget*> groups() const;
    // The width around the columns: the margins and the scroll bar.
    int around_columns() const;
    void align_labels();
    // Marks the changed settings and refreshes the line by Start.
    void show_changes();
    // The row's control in its group's layout, remembered by key.
    void add_control(const setting::Row& row, QFormLayout* layout, QWidget* parent);
    // Every control to task's choice, then the rules once; the range is cleared on request.
    void set_controls(const ConvertTask& task, bool clear_range);
    QWidget* build_run_bar();
    void on_resolution_changed(const QString& text);
    void on_volume_changed(int value);
    void show_plays(int plays);
    void on_speed_edited();
    void on_trim_edited();
    // Enables only the items the container holds; moves an unusable choice to the default.
    void offer_codecs(QComboBox* combo, bool video);
    // The audio list of an audio output: "keep" and the copy only.
    void offer_output_audio_codecs();
    bool gpu_works_for(const QString& codec) const;

    QHash<QString, QWidget*> controls_; // by setting key
    QScrollArea* scroll_ = nullptr;
    QButtonGroup* mode_group_ = nullptr;
    QGroupBox* video_settings_ = nullptr;
    QGroupBox* gif_settings_ = nullptr;
    QGroupBox* audio_settings_ = nullptr;
    // The controls the rules between settings and the special settings name.
    QComboBox* cmb_format_ = nullptr;
    QComboBox* cmb_video_codec_ = nullptr;
    QComboBox* cmb_audio_codec_ = nullptr;
    QComboBox* cmb_resolution_ = nullptr;
    QSpinBox* spin_width_ = nullptr;
    QSpinBox* spin_target_size_ = nullptr; // MB; 0: no target
    QSpinBox* spin_gif_width_ = nullptr;   // px; 0: the input's width
    QSpinBox* spin_gif_plays_ = nullptr;   // times the GIF plays; 0: for ever
    QCheckBox* chk_gpu_accel_ = nullptr;
    QSlider* slider_volume_ = nullptr;
    QLabel* lbl_volume_ = nullptr;
    QComboBox* cmb_speed_ = nullptr;
    // The batch's range: empty fields keep the whole file; a row's own range overrides them.
    QLineEdit* edit_trim_start_ = nullptr;
    QLineEdit* edit_trim_end_ = nullptr;
    QLineEdit* edit_output_dir_ = nullptr;
    QPushButton* btn_browse_ = nullptr;
    QPushButton* btn_start_ = nullptr;
    QPushButton* btn_stop_ = nullptr;
    QPushButton* btn_pause_ = nullptr;
    QLabel* lbl_applied_ = nullptr;
    QPushButton* btn_reset_defaults_ = nullptr;
    QVBoxLayout* stack_ = nullptr; // the presets over grid_
    QGridLayout* grid_ = nullptr;
    QVBoxLayout* columns_[2] = {nullptr, nullptr}; // in grid_: the left and the right column
    QGroupBox* mode_box_ = nullptr;
    QGroupBox* advanced_ = nullptr;
    QGroupBox* subtitles_ = nullptr;
    QWidget* top_bar_ = nullptr; // the presets, first in the settings
    QList<QLabel*> row_labels_;
    bool two_columns_ = false;
    bool applying_rules_ = false;
    bool gpu_known_ = false;
    bool gpu_h264_ = false;
    bool gpu_hevc_ = false;
    QString row_copy_video_;
    QString row_copy_audio_;
};
