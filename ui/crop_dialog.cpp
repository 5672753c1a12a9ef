/*
 * Lets the user edit one file's crop rectangle in four number boxes while a detection may still be
 * running. Values come from the row's current rectangle or from show_detected, and edited_ decides
 * whether the detection may still fill the boxes. OK goes through problem(), which checks the
 * rectangle against the frame once that is known. After the dialog is accepted, area() gives the
 * rectangle, or nullopt if the row went back to the settings.
 */
#include "ui/crop_dialog.h"

#include "core/commands/crop.h"
#include "core/common/user_text.h"
#include "ui/styles.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

CropDialog::CropDialog(const QString& file_name, const std::optional<QString>& current,
                       QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("crop_dialog"));
    setWindowTitle(tr("设置裁剪区域"));
    auto* layout = new QVBoxLayout(this);
    auto* name = new QLabel(file_name, this);
    name->setObjectName(QStringLiteral("lbl_file"));
    layout->addWidget(name);
    lbl_detected = new QLabel(tr("正在检测黑边…"), this);
    lbl_detected->setObjectName(QStringLiteral("lbl_detected"));
    lbl_detected->setWordWrap(true);
    layout->addWidget(lbl_detected);

    auto* form = new QFormLayout();
    const auto make_spin = [this, form](const QString& object, const QString& label, int step) {
        auto* spin = new QSpinBox(this);
        spin->setObjectName(object);
        // The arrows move by two, which keeps an even value even, but an odd number can still be
        // typed, so the range and step do not replace the check in problem().
        spin->setRange(0, 16384);
        spin->setSingleStep(step);
        spin->setSuffix(QStringLiteral(" px"));
        form->addRow(label, spin);
        return spin;
    };
    spin_width = make_spin(QStringLiteral("spin_crop_width"), tr("宽:"), 2);
    spin_height = make_spin(QStringLiteral("spin_crop_height"), tr("高:"), 2);
    spin_x = make_spin(QStringLiteral("spin_crop_x"), tr("X（左边）:"), 2);
    spin_y = make_spin(QStringLiteral("spin_crop_y"), tr("Y（上边）:"), 2);
    layout->addLayout(form);
    if (current)
        set_area(*current);
    auto* hint = new QLabel(tr("保留的画面：宽和高为偶数，左上角在 X、Y。此区域只用于这个文件，"
                               "优先于设置中的“裁剪”。"),
                            this);
    hint->setWordWrap(true);
    layout->addWidget(hint);
    lbl_problem = new QLabel(this);
    lbl_problem->setObjectName(QStringLiteral("lbl_problem"));
    lbl_problem->setWordWrap(true);
    lbl_problem->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(COLORS.error)));
    lbl_problem->hide();
    layout->addWidget(lbl_problem);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // A button with the reset role triggers neither accepted nor rejected of the button box, so it
    // needs its own connection.
    btn_follow = buttons->addButton(tr("使用设置中的裁剪"), QDialogButtonBox::ResetRole);
    btn_follow->setObjectName(QStringLiteral("btn_follow_settings"));
    connect(btn_follow, &QPushButton::clicked, this, [this] {
        follow_settings_ = true;
        // Calls the base class directly to skip the check in accept(): the boxes no longer matter,
        // so a bad rectangle in them must not keep the dialog open.
        QDialog::accept();
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &CropDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CropDialog::reject);
    layout->addWidget(buttons);
    // A row with its own rectangle counts as edited from the start, so the detection only updates
    // the label. The boxes are connected after their first filling, which therefore needs no
    // special handling.
    edited_ = current.has_value();
    for (QSpinBox* spin : {spin_width, spin_height, spin_x, spin_y})
        connect(spin, QOverload<int>::of(&QSpinBox::valueChanged), this, [this] {
            lbl_problem->hide();
            edited_ = true;
        });
}

// A text that does not parse leaves the boxes as they are. For example, "1920:800:0:140" sets
// width 1920, height 800, X 0 and Y 140.
void CropDialog::set_area(const QString& area) {
    const std::optional<crop::Rect> rect = crop::parse(area);
    if (!rect)
        return;
    spin_width->setValue(rect->width);
    spin_height->setValue(rect->height);
    spin_x->setValue(rect->x);
    spin_y->setValue(rect->y);
}

void CropDialog::show_detected(const QString& area, QSize frame, bool subsampled) {
    // Stored even when the user has already edited, because problem() needs the frame and the
    // subsampling to judge the typed values.
    frame_ = frame;
    subsampled_ = subsampled;
    const QString size = frame.isEmpty() ? tr("画面大小未知")
                                         : tr("画面 %1×%2").arg(frame.width()).arg(frame.height());
    lbl_detected->setText(area.isEmpty() ? tr("未发现黑边（%1）").arg(size)
                                         : tr("检测到的画面: %1（%2）").arg(area, size));
    if (edited_)
        return;
    // The detected rectangle, or the whole frame: what 自动去黑边 would keep.
    const bool was_edited = edited_;
    // With no bars in a 1920×1080 picture, the boxes become 1920, 1080, 0 and 0.
    set_area(!area.isEmpty()   ? area
             : frame.isEmpty() ? QString()
                               : crop::Rect{frame.width(), frame.height(), 0, 0}.text());
    // Filling the boxes fires valueChanged, which sets edited_. Restoring it keeps a programmatic
    // fill from counting as the user's typing.
    edited_ = was_edited;
}

std::optional<QString> CropDialog::area() const {
    if (follow_settings_)
        return std::nullopt;
    return crop::Rect{spin_width->value(), spin_height->value(), spin_x->value(), spin_y->value()}
        .text();
}

// Checks the text form first, then the fit in the picture. The parse result at the end is
// dereferenced unchecked, so text_refusal has to reject whatever parse cannot read.
QString CropDialog::problem() const {
    const QString text =
        crop::Rect{spin_width->value(), spin_height->value(), spin_x->value(), spin_y->value()}
            .text();
    if (QString why = crop::text_refusal(text); !why.isEmpty())
        return why;
    // Before the detection reports, or when the file could not be read, there is no frame to
    // compare with and the text check alone decides.
    if (frame_.isEmpty())
        return {};
    MediaFacts facts;
    facts.probed = true;
    facts.width = frame_.width();
    facts.height = frame_.height();
    facts.pixel_format = subsampled_ ? QStringLiteral("yuv420p") : QStringLiteral("yuv444p");
    return crop::frame_refusal(*crop::parse(text), facts);
}

void CropDialog::accept() {
    if (const QString why = problem(); !why.isEmpty()) {
        lbl_problem->setText(shown(why));
        lbl_problem->show();
        return;
    }
    QDialog::accept();
}
