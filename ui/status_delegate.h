#pragma once

#include <QStyledItemDelegate>

// Draws a running row's status cell ("{n}%") as a progress bar with the percentage and, when
// known, the time left (FileTable::TIME_LEFT_ROLE) on it.
// The cell's text itself is untouched, so the statistics still count it as running.
class StatusDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    // The percentage a status text shows, or -1 when it is not a percentage.
    static int percent_of(const QString& status);
};
