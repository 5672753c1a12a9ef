/*
 * Opens the window's modal dialogs and hands back what the user chose. The SystemDialogs methods
 * pass straight through to Qt's static functions, while the Dialogs methods build the trim and
 * crop dialogs or wrap Qt's text and save prompts. Each call blocks in a nested event loop until
 * the dialog closes, so queued signals and timers still run meanwhile.
 */
#include "ui/dialogs.h"

#include "ui/crop_dialog.h"
#include "ui/trim_dialog.h"

#include <QFileDialog>
#include <QInputDialog>

QStringList SystemDialogs::get_open_file_names(QWidget* parent, const QString& title,
                                               const QString& filter) {
    // An empty start folder lets the dialog pick its default one.
    return QFileDialog::getOpenFileNames(parent, title, QString(), filter);
}

// Cancelling gives a null string, so callers test for an empty result.
QString SystemDialogs::get_existing_directory(QWidget* parent, const QString& title) {
    return QFileDialog::getExistingDirectory(parent, title);
}

void SystemDialogs::warning(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::warning(parent, title, text);
}

void SystemDialogs::critical(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::critical(parent, title, text);
}

void SystemDialogs::information(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::information(parent, title, text);
}

QMessageBox::StandardButton SystemDialogs::question(QWidget* parent, const QString& title,
                                                    const QString& text,
                                                    QMessageBox::StandardButtons buttons,
                                                    QMessageBox::StandardButton default_button) {
    // Returns the button pressed; default_button is the one Enter triggers.
    return QMessageBox::question(parent, title, text, buttons, default_button);
}

void SystemDialogs::about(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::about(parent, title, text);
}

Dialogs::TrimChoice Dialogs::trim_range(QWidget* parent, const QString& file_name,
                                        double length_seconds,
                                        const std::optional<TrimRange>& current,
                                        const std::optional<TrimRange>& batch_range) {
    // The dialog is a local object, so its range is read before the return destroys it.
    TrimDialog dialog(file_name, length_seconds, current, batch_range, parent);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return {true, dialog.range()};
}

// Runs the crop dialog and the measurement side by side: the user can type or cancel before the
// detection ends.
Dialogs::CropChoice Dialogs::crop_area(QWidget* parent, const QString& file_name,
                                       const std::optional<QString>& current,
                                       const CropSource& source) {
    CropDialog dialog(file_name, current, parent);
    // Made after the dialog, so it stops its measurement before the dialog goes.
    CropDetector detector(source.tools);
    // The detector emits from its worker thread. With the dialog as context object the lambda runs
    // on the dialog's thread, delivered by the event loop inside exec(). The path is ignored
    // because this detector measures just one file.
    QObject::connect(&detector, &CropDetector::detected, &dialog,
                     [&dialog](const QString&, const QString& area, QSize frame, bool subsampled) {
                         dialog.show_detected(area, frame, subsampled);
                     });
    detector.start(source.path, source.trim);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    // The leading true marks a confirmed choice. Its area may still be nullopt, which means the
    // row follows the settings again and differs from cancelling.
    return {true, dialog.area()};
}

std::optional<QString> Dialogs::get_text(QWidget* parent, const QString& title,
                                         const QString& label, const QString& text) {
    // The flag separates cancelling from confirming an empty text: the first gives nullopt, the
    // second an empty string.
    bool ok = false;
    const QString typed = QInputDialog::getText(parent, title, label, QLineEdit::Normal, text, &ok);
    if (!ok)
        return std::nullopt;
    return typed;
}

QString Dialogs::get_save_file_name(QWidget* parent, const QString& title,
                                    const QString& suggested, const QString& filter) {
    // suggested may hold a folder, a file name or both. Qt asks before an existing file is chosen,
    // and cancelling returns a null string.
    return QFileDialog::getSaveFileName(parent, title, suggested, filter);
}
