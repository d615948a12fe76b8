/*
 * Splits drags over the list in two: its own rows, and whatever acceptFileDrop refuses, go to
 * QListWidget, while accepted file drops end in the urlsDropped handler. The three event handlers
 * apply the same test, so a drag is treated alike from entry to drop.
 */
#include "player/queuelistwidget.h"

#include "player/filedrop.h"
#include "player/queuerowdelegate.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

QueueListWidget::QueueListWidget(QWidget* parent) : QListWidget(parent) {
    setItemDelegate(new QueueRowDelegate(this));
}

bool QueueListWidget::isOwnDrag(const QDropEvent* event) const {
    return event->source() == this;
}

void QueueListWidget::dragEnterEvent(QDragEnterEvent* event) {
    if (isOwnDrag(event) || !acceptFileDrop(event))
        QListWidget::dragEnterEvent(event);
}

void QueueListWidget::dragMoveEvent(QDragMoveEvent* event) {
    if (isOwnDrag(event) || !acceptFileDrop(event))
        QListWidget::dragMoveEvent(event);
}

void QueueListWidget::dropEvent(QDropEvent* event) {
    if (isOwnDrag(event) || !acceptFileDrop(event)) {
        QListWidget::dropEvent(event);
        return;
    }
    // Without a handler the drop adds nothing.
    if (urlsDropped)
        urlsDropped(event->mimeData()->urls());
}
