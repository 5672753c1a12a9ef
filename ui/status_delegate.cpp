/*
 * Draws the status cell of a running row as a rounded bar with its text, and leaves other rows to
 * the stock delegate. The model's PERCENT_ROLE decides: an invalid or negative value means no bar.
 * Painting and the tooltip both build the text with running_text and shorten it with bar_text, so
 * they judge a cut by the same rule. No state is kept between calls; each one reads the index
 * afresh.
 */
#include "ui/status_delegate.h"

#include "ui/file_list_model.h"
#include "ui/styles.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QAbstractItemView>
#include <QToolTip>

int StatusDelegate::percent_of(const QString& status) {
    if (!status.endsWith(QLatin1Char('%')))
        return -1;
    bool ok = false;
    // All that precedes the sign must be a whole number: "45%" gives 45, while "12.5%" or a lone
    // "%" gives -1.
    const int value = status.left(status.size() - 1).toInt(&ok);
    return ok ? value : -1;
}

// A cell 100 pixels wide leaves 100 - 12 - 4 = 84 for the text; below 16 the width is held at 0.
QString StatusDelegate::bar_text(const QString& text, const QFont& font, int cell_width) {
    // A column narrower than the text loses the stage's start, never the percentage or the
    // time left at its end.
    return QFontMetrics(font).elidedText(text, Qt::ElideLeft,
                                         qMax(0, cell_width - 2 * BAR_MARGIN - 4));
}

QString StatusDelegate::running_text(const QModelIndex& index) {
    const QVariant running = index.data(FileListModel::PERCENT_ROLE);
    // Validity is tested first because an invalid QVariant converts to 0, which would pass for a
    // row at 0%.
    if (!running.isValid() || running.toInt() < 0)
        return {};
    // The time left (when known) follows the percentage on the bar.
    const QString text = index.data(Qt::DisplayRole).toString();
    const QString time_left = index.data(FileListModel::TIME_LEFT_ROLE).toString();
    return time_left.isEmpty() ? text : text + QStringLiteral("  ") + time_left;
}

bool StatusDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                               const QStyleOptionViewItem& option, const QModelIndex& index) {
    const QString full = running_text(index);
    if (event && event->type() == QEvent::ToolTip && !full.isEmpty() &&
        bar_text(full, option.font, option.rect.width()) != full) {
        QToolTip::showText(event->globalPos(), full, view);
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

void StatusDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const {
    QStyleOptionViewItem cell(option);
    initStyleOption(&cell, index);
    const QVariant running = index.data(FileListModel::PERCENT_ROLE);
    const int percent = running.isValid() ? running.toInt() : -1;
    if (percent < 0) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QString full = running_text(index);
    // Without this the style would draw the status text under the bar as well.
    cell.text.clear();
    // The cell's own background (alternating colour, selection) first.
    const QWidget* widget = cell.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);

    // A row 20 pixels high gets a bar of 14, 3 pixels from the top; from 23 up the bar stays at
    // 17.
    const int bar_height = qMin(17, cell.rect.height() - 6);
    const QRect bar(cell.rect.left() + BAR_MARGIN,
                    cell.rect.top() + (cell.rect.height() - bar_height) / 2,
                    qMax(0, cell.rect.width() - 2 * BAR_MARGIN), bar_height);
    const QString text = bar_text(full, cell.font, cell.rect.width());
    const double radius = bar_height / 4.0;
    // Rounds down: 45% of 88 pixels is 39, and the empty part takes the other 49, so the two meet
    // without gap or overlap.
    const int filled = bar.width() * qBound(0, percent, 100) / 100;
    const QRect filled_part(bar.left(), bar.top(), filled, bar.height());
    const QRect empty_part(bar.left() + filled, bar.top(), bar.width() - filled, bar.height());

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(bar), radius, radius);
    painter->fillPath(outline, QColor(QLatin1String(COLORS.border)));
    if (filled > 0) {
        QLinearGradient chunk(bar.topLeft(), bar.topRight());
        chunk.setColorAt(0, QColor(QLatin1String(COLORS.primary)));
        chunk.setColorAt(1, QColor(QLatin1String(COLORS.primary_light)));
        // Clipping the full outline keeps the bar's rounded ends, and the gradient spans the whole
        // bar, so a colour stays in place as the fill grows.
        painter->setClipRect(filled_part);
        painter->fillPath(outline, chunk);
    }
    // The text is light over the filled part and dark over the rest, so it reads on both.
    painter->setFont(cell.font);
    // The same text is drawn twice in the same place under complementary clips, so a letter on the
    // boundary changes colour partway.
    painter->setClipRect(filled_part);
    painter->setPen(QColor(QLatin1String(COLORS.text_white)));
    painter->drawText(bar, Qt::AlignCenter, text);
    painter->setClipRect(empty_part);
    painter->setPen(QColor(QLatin1String(COLORS.text_primary)));
    painter->drawText(bar, Qt::AlignCenter, text);
    painter->restore();
}
