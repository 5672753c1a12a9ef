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

    // The percentage a status text shows, or -1 when it is not a percentage.
    static int percent_of(const QString& status);
};
