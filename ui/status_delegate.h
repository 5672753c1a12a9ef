#pragma once

#include <QStyledItemDelegate>

// Draws a running row's status cell as a progress bar with the percentage and, when known,
// the time left on it (FileListModel::PERCENT_ROLE and TIME_LEFT_ROLE).
class StatusDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    // A bar whose text is shortened shows it whole as its tooltip.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // The percentage a status text shows, or -1 when it is not a percentage.
    static int percent_of(const QString& status);
    // What the bar in a cell of that width shows of a running row's text: the whole text, or
    // its end (the percentage and the time left) after "…" when the stage does not fit.
    static QString bar_text(const QString& text, const QFont& font, int cell_width);
    // The room the bar leaves on each side of its cell.
    static constexpr int BAR_MARGIN = 6;
    // A running row's whole text: the stage and the percentage, then the time left when known;
    // "" for a row that does not run.
    static QString running_text(const QModelIndex& index);
};
