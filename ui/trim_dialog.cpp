/*
 * Asks for one row's own start and end, and lets OK through only on a usable range. The
 * constructor fills the fields from the current range, and accept() calls problem(), which reads
 * the fields and checks them against length_. The caller reads the result with range() once the
 * dialog has closed with OK. The text in the two fields is the only state: nothing parsed is kept
 * between calls.
 */
#include "ui/trim_dialog.h"

#include "core/common/user_text.h"
#include "ui/styles.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TrimDialog::TrimDialog(const QString& file_name, double length_seconds,
                       const std::optional<TrimRange>& current,
                       const std::optional<TrimRange>& batch_range, QWidget* parent)
    : QDialog(parent), length_(length_seconds) {
    setObjectName(QStringLiteral("trim_dialog"));
    setWindowTitle(tr("设置剪辑范围"));
    auto* layout = new QVBoxLayout(this);
    auto* name = new QLabel(file_name, this);
    name->setObjectName(QStringLiteral("lbl_file"));
    layout->addWidget(name);
    lbl_length = new QLabel(length_ > 0.0 ? tr("文件长度: %1").arg(trim::time_text(length_))
                                          : tr("文件长度: 未知"),
                            this);
    lbl_length->setObjectName(QStringLiteral("lbl_length"));
    layout->addWidget(lbl_length);
    // What empty fields mean for this file: the range the settings give every file.
    QString batch_text;
    // The missing range is tested first, because whole() and the dereference below need a value.
    if (!batch_range)
        batch_text = tr("设置中的剪辑范围: 无法识别，请先改正设置中的时间");
    else if (batch_range->whole())
        batch_text = tr("设置中的剪辑范围: 整个文件");
    else
        batch_text = tr("设置中的剪辑范围: %1").arg(shown(trim::range_text(*batch_range)));
    lbl_batch_range = new QLabel(batch_text, this);
    lbl_batch_range->setObjectName(QStringLiteral("lbl_batch_range"));
    lbl_batch_range->setWordWrap(true);
    layout->addWidget(lbl_batch_range);

    auto* form = new QFormLayout();
    edit_start = new QLineEdit(this);
    edit_start->setObjectName(QStringLiteral("edit_start"));
    edit_start->setPlaceholderText(tr("开头"));
    edit_end = new QLineEdit(this);
    edit_end->setObjectName(QStringLiteral("edit_end"));
    edit_end->setPlaceholderText(tr("结尾"));
    if (current) {
        edit_start->setText(trim::time_text(current->start));
        // A range without an end leaves the field empty, so its placeholder shows that it runs to
        // the end of the file.
        if (current->end)
            edit_end->setText(trim::time_text(*current->end));
    }
    form->addRow(tr("开始:"), edit_start);
    form->addRow(tr("结束:"), edit_end);
    layout->addLayout(form);
    // The two forms name the same kind of value: 01:02.5 is 62.5 seconds.
    auto* hint = new QLabel(tr("秒数（12.5）或 [时:]分:秒[.毫秒]（01:02.5）。两项都留空时，"
                               "此文件使用设置中的剪辑范围。"),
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
    connect(buttons, &QDialogButtonBox::accepted, this, &TrimDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TrimDialog::reject);
    layout->addWidget(buttons);
    // A reason shown goes away as soon as the fields change.
    for (QLineEdit* edit : {edit_start, edit_end})
        connect(edit, &QLineEdit::textChanged, lbl_problem, &QLabel::hide);
}

// Fields holding only spaces count as empty. The reason for a refusal is not asked for here, since
// accept() closes the dialog only after problem() has found none.
std::optional<TrimRange> TrimDialog::range() const {
    if (edit_start->text().trimmed().isEmpty() && edit_end->text().trimmed().isEmpty())
        return std::nullopt;
    return trim::parse_range(edit_start->text(), edit_end->text(), nullptr);
}

QString TrimDialog::problem() const {
    QString why;
    const TrimRange range = trim::parse_range(edit_start->text(), edit_end->text(), &why);
    // The range is compared with the length only when the fields could be read, so a parsing
    // reason is never replaced by one about a range that was not understood.
    if (why.isEmpty())
        why = trim::outside_refusal(range, length_, true);
    return why;
}

void TrimDialog::accept() {
    // Returning without QDialog::accept() is what keeps the dialog open, with the typed text still
    // there to correct.
    if (const QString why = problem(); !why.isEmpty()) {
        lbl_problem->setText(shown(why));
        lbl_problem->show();
        return;
    }
    QDialog::accept();
}
