#pragma once

#include "core/task/trim_range.h"

#include <QDialog>
#include <QString>
#include <optional>

class QLabel;
class QLineEdit;

// "设置剪辑范围…" of one row: the file's length, a start and an end. It closes with OK only on
// a range within the file; both fields empty give the row back to the batch's range.
class TrimDialog : public QDialog {
    Q_OBJECT
public:
    // length_seconds: the probed length, <= 0 when unknown (then only the order is checked).
    // batch_range: the settings' range, which the file follows without its own (nullopt
    // while the settings' fields cannot be read).
    TrimDialog(const QString& file_name, double length_seconds,
               const std::optional<TrimRange>& current, const std::optional<TrimRange>& batch_range,
               QWidget* parent = nullptr);

    // The row's own range; nullopt when both fields are empty.
    std::optional<TrimRange> range() const;
    // "" when OK can close the dialog, else why not.
    QString problem() const;
    // Stays open, the reason shown under the fields, while problem() is not "".
    void accept() override;

    QLineEdit* edit_start = nullptr;
    QLineEdit* edit_end = nullptr;
    QLabel* lbl_length = nullptr;
    QLabel* lbl_batch_range = nullptr;
    QLabel* lbl_problem = nullptr;

private:
    const double length_;
};
