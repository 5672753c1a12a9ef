#include "ui/log_pane.h"

#include "ui/styles.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

LogPane::LogPane(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("log_pane"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, SPACING.xs, 0, 0);
    layout->setSpacing(SPACING.xs);

    toggle_ = new QToolButton(this);
    toggle_->setObjectName(QStringLiteral("btn_log_toggle"));
    toggle_->setText(QStringLiteral("日志"));
    toggle_->setCheckable(true);
    toggle_->setChecked(true);
    toggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle_->setArrowType(Qt::DownArrow);
    toggle_->setAutoRaise(true);
    toggle_->setToolTip(QStringLiteral("显示或隐藏日志"));
    layout->addWidget(toggle_, 0, Qt::AlignLeft);

    text_ = new QPlainTextEdit(this);
    text_->setObjectName(QStringLiteral("log_text"));
    text_->setAccessibleName(QStringLiteral("日志"));
    text_->setReadOnly(true);
    text_->setMaximumBlockCount(MAX_LINES);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setFixedHeight(130);
    layout->addWidget(text_);

    connect(toggle_, &QToolButton::toggled, this, &LogPane::set_expanded);
}

void LogPane::append_line(const QString& level, const QString& line) {
    QTextCharFormat format;
    if (level == QLatin1String("ERROR")) {
        format.setForeground(QColor(QLatin1String(COLORS.error)));
        format.setFontWeight(QFont::Bold);
    } else {
        format.setForeground(QColor(QLatin1String(COLORS.text_primary)));
    }
    // Follow the newest line only when the reader is already at the bottom.
    QScrollBar* bar = text_->verticalScrollBar();
    const bool at_bottom = bar->value() == bar->maximum();
    QTextCursor cursor(text_->document());
    cursor.movePosition(QTextCursor::End);
    if (!text_->document()->isEmpty())
        cursor.insertBlock();
    cursor.insertText(line, format);
    if (at_bottom)
        bar->setValue(bar->maximum());
}

void LogPane::set_expanded(bool expanded) {
    toggle_->setChecked(expanded);
    toggle_->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    text_->setVisible(expanded);
}

bool LogPane::is_expanded() const {
    return !text_->isHidden();
}
