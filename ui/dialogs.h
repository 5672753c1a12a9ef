#pragma once

#include "core/task/trim_range.h"
#include "ui/crop_detector.h"

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

// Every modal dialog the window opens goes through this interface, so that tests can answer
// them in advance instead of blocking on a real dialog.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    // Empty list when cancelled.
    virtual QStringList get_open_file_names(QWidget* parent, const QString& title,
                                            const QString& filter) = 0;
    // Empty text when cancelled.
    virtual QString get_existing_directory(QWidget* parent, const QString& title) = 0;

    virtual void warning(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void critical(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void information(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual QMessageBox::StandardButton question(QWidget* parent, const QString& title,
                                                 const QString& text,
                                                 QMessageBox::StandardButtons buttons,
                                                 QMessageBox::StandardButton default_button) = 0;
    virtual void about(QWidget* parent, const QString& title, const QString& text) = 0;

    // "设置剪辑范围…" of one file (TrimDialog). accepted false when cancelled; range nullopt
    // when the file follows the batch's range again. batch_range: the settings' range the
    // file follows without its own; nullopt while the settings' fields cannot be read.
    struct TrimChoice {
        bool accepted = false;
        std::optional<TrimRange> range;
    };
    virtual TrimChoice trim_range(QWidget* parent, const QString& file_name, double length_seconds,
                                  const std::optional<TrimRange>& current,
                                  const std::optional<TrimRange>& batch_range);
    // "设置裁剪区域…" of one file (CropDialog), the file measured meanwhile on a thread of its
    // own (CropDetector with tools, over trim). accepted false when cancelled; area nullopt
    // when the file follows the settings' 裁剪 again.
    struct CropChoice {
        bool accepted = false;
        std::optional<QString> area;
    };
    struct CropSource {
        QString path;
        TrimRange trim;
        CropDetector::Tools tools;
    };
    virtual CropChoice crop_area(QWidget* parent, const QString& file_name,
                                 const std::optional<QString>& current, const CropSource& source);
    // One line of text (a preset's name): nullopt when cancelled.
    virtual std::optional<QString> get_text(QWidget* parent, const QString& title,
                                            const QString& label, const QString& text);
    // The file to write (an exported preset), starting at suggested; empty when cancelled.
    virtual QString get_save_file_name(QWidget* parent, const QString& title,
                                       const QString& suggested, const QString& filter);
};

// The platform's own file dialogs and message boxes.
class SystemDialogs final : public Dialogs {
public:
    QStringList get_open_file_names(QWidget* parent, const QString& title,
                                    const QString& filter) override;
    QString get_existing_directory(QWidget* parent, const QString& title) override;
    void warning(QWidget* parent, const QString& title, const QString& text) override;
    void critical(QWidget* parent, const QString& title, const QString& text) override;
    void information(QWidget* parent, const QString& title, const QString& text) override;
    QMessageBox::StandardButton question(QWidget* parent, const QString& title, const QString& text,
                                         QMessageBox::StandardButtons buttons,
                                         QMessageBox::StandardButton default_button) override;
    void about(QWidget* parent, const QString& title, const QString& text) override;
};
