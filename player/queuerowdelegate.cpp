#include "player/queuerowdelegate.h"

#include <QApplication>
#include <QStyle>
#include <QWidget>

QSize QueueRowDelegate::sizeHint(const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    QStyleOptionViewItem withIcon = option;
    initStyleOption(&withIcon, index);
    // The view's icon size stands in for the icon a row may not have.
    withIcon.features |= QStyleOptionViewItem::HasDecoration;
    const QWidget* widget = option.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    return style->sizeFromContents(QStyle::CT_ItemViewItem, &withIcon, QSize(), widget);
}
