#pragma once

#include <QDialog>
#include <QSize>
#include <QString>
#include <optional>

class QLabel;
class QPushButton;
class QSpinBox;

// "设置裁剪区域…" of one row: the rectangle kept, as width, height and the top left corner,
// the detected one filled in once the measurement (CropDetector, on its own thread) ends. It
// closes with OK only on a rectangle the picture can give; "使用设置中的裁剪" gives the row
// back to the settings' 裁剪.
class CropDialog : public QDialog {
    Q_OBJECT
public:
    // current: the row's own rectangle ("W:H:X:Y"), nullopt when it follows the settings.
    CropDialog(const QString& file_name, const std::optional<QString>& current,
               QWidget* parent = nullptr);

    // The measurement's result: area "" when no bars were found; frame empty when unknown.
    void show_detected(const QString& area, QSize frame, bool subsampled);
    // The row's own rectangle; nullopt when the row follows the settings again.
    std::optional<QString> area() const;
    // "" when OK can close the dialog, else why not.
    QString problem() const;
    void accept() override;

    QSpinBox* spin_width = nullptr;
    QSpinBox* spin_height = nullptr;
    QSpinBox* spin_x = nullptr;
    QSpinBox* spin_y = nullptr;
    QLabel* lbl_detected = nullptr;
    QLabel* lbl_problem = nullptr;
    QPushButton* btn_follow = nullptr;

private:
    void set_area(const QString& area);

    bool follow_settings_ = false;
    bool edited_ = false; // the user typed: the detection no longer fills the boxes
    QSize frame_;
    bool subsampled_ = true;
};
