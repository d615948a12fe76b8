#pragma once

#include <QStyledItemDelegate>

// Draws the queue's rows as any list does, and gives every row the height of
// one with an icon: the current entry alone has the play icon, and the list
// takes one row's height for all of them (uniform item sizes), so without
// this the rows would change height with the row that is current.
class QueueRowDelegate : public QStyledItemDelegate {
public:
    explicit QueueRowDelegate(QObject* parent = nullptr) : QStyledItemDelegate(parent) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
