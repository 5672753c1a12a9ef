/*
 * Shows log lines in a read-only text box below a title bar that can collapse it or filter it to
 * one file. Every line goes into entries_ with its level and file, so refill can rebuild the text
 * when the filter or the current file changes. New lines pass through the same shown and write
 * steps as a rebuild. The buttons' checked states hold the filter setting, and a change of them
 * drives the rest.
 */
#include "ui/log_pane.h"

#include "ui/styles.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextOption>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString filter_text() {
    return LogPane::tr("只看选中文件");
}
QString filter_off_tip() {
    return LogPane::tr("只显示表格中选中文件的日志");
}
QString filter_no_file() {
    return LogPane::tr("先在表格中选中一个文件");
}

} // namespace

LogPane::LogPane(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("log_pane"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, SPACING.xs, 0, 0);
    layout->setSpacing(SPACING.xs);

    auto* title = new QHBoxLayout();
    toggle_ = new QToolButton(this);
    toggle_->setObjectName(QStringLiteral("btn_log_toggle"));
    toggle_->setText(tr("日志"));
    toggle_->setCheckable(true);
    toggle_->setChecked(true);
    toggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle_->setArrowType(Qt::DownArrow);
    toggle_->setAutoRaise(true);
    toggle_->setToolTip(tr("显示或隐藏日志"));
    title->addWidget(toggle_);

    // Unchecking it is the way back to every line.
    filter_ = new QToolButton(this);
    filter_->setObjectName(QStringLiteral("btn_log_filter"));
    filter_->setText(filter_text());
    filter_->setCheckable(true);
    filter_->setAutoRaise(true);
    filter_->setEnabled(false);
    filter_->setToolTip(filter_no_file());
    title->addWidget(filter_);
    title->addStretch();
    layout->addLayout(title);

    text_ = new QPlainTextEdit(this);
    text_->setObjectName(QStringLiteral("log_text"));
    text_->setAccessibleName(tr("日志"));
    text_->setReadOnly(true);
    // The same limit as for entries_, but counted in text blocks: an entry with a line break in it
    // takes more than one.
    text_->setMaximumBlockCount(MAX_LINES);
    // Long lines (paths, ffmpeg's reasons) wrap: the pane is narrow at the smallest window and
    // a horizontal scroll would hide the end of every line.
    text_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    text_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    text_->setFixedHeight(130);
    layout->addWidget(text_);

    connect(toggle_, &QToolButton::toggled, this, &LogPane::set_expanded);
    connect(filter_, &QToolButton::toggled, this, [this] { refill(); });
}

void LogPane::append_line(const QString& level, const QString& line, const QString& file) {
    entries_.append({level, line, file});
    // The limit covers the lines of all files together: the 2001st entry drops the oldest,
    // whichever file is shown.
    if (entries_.size() > MAX_LINES)
        entries_.removeFirst();
    if (shown(entries_.last()))
        write(entries_.last());
}

bool LogPane::shown(const Entry& entry) const {
    return !is_filtered() || entry.file == current_file_;
}

void LogPane::write(const Entry& entry) {
    QTextCharFormat format;
    if (entry.level == QLatin1String("ERROR")) {
        format.setForeground(QColor(QLatin1String(COLORS.error)));
        format.setFontWeight(QFont::Bold);
    } else {
        format.setForeground(QColor(QLatin1String(COLORS.text_primary)));
    }
    // Follow the newest line only when the reader is already at the bottom.
    QScrollBar* bar = text_->verticalScrollBar();
    // Read before the insertion, which can raise the maximum and make a reader at the bottom look
    // scrolled up.
    const bool at_bottom = bar->value() == bar->maximum();
    QTextCursor cursor(text_->document());
    cursor.movePosition(QTextCursor::End);
    // An empty document already has one block; a new one here would leave a blank first line.
    if (!text_->document()->isEmpty())
        cursor.insertBlock();
    cursor.insertText(entry.line, format);
    if (at_bottom)
        bar->setValue(bar->maximum());
}

void LogPane::refill() {
    text_->clear();
    for (const Entry& entry : std::as_const(entries_))
        if (shown(entry))
            write(entry);
    text_->verticalScrollBar()->setValue(text_->verticalScrollBar()->maximum());
}

void LogPane::set_current_file(const QString& path, const QString& name) {
    // Without this, a repeated call for the same file would rebuild a filtered text and lose the
    // reader's scroll position.
    if (path == current_file_)
        return;
    // Set before the filter is touched, since unchecking it runs refill at once, and shown
    // compares with this path.
    current_file_ = path;
    current_name_ = name;
    filter_->setEnabled(!path.isEmpty());
    filter_->setText(path.isEmpty() ? filter_text() : tr("只看 %1").arg(name));
    filter_->setToolTip(path.isEmpty() ? filter_no_file() : filter_off_tip());
    if (path.isEmpty())
        filter_->setChecked(false); // refills with every line
    else if (is_filtered())
        refill();
}

void LogPane::set_filtered(bool filtered) {
    filter_->setChecked(filtered && !current_file_.isEmpty());
}

bool LogPane::is_filtered() const {
    return filter_->isChecked();
}

void LogPane::set_expanded(bool expanded) {
    // Reached from the button's toggled signal and from direct calls. Setting the state it already
    // has emits nothing, so the two do not call each other without end.
    toggle_->setChecked(expanded);
    toggle_->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    text_->setVisible(expanded);
    filter_->setVisible(expanded);
}

bool LogPane::is_expanded() const {
    // isVisible would also be false while the window itself is not shown; isHidden tells only
    // whether the text was hidden here.
    return !text_->isHidden();
}
