/*
 * Leaves an event without URLs untouched; otherwise sets the copy action before accepting it.
 */
#include "player/filedrop.h"

#include <QDropEvent>
#include <QMimeData>

bool acceptFileDrop(QDropEvent* event) {
    if (!event->mimeData() || !event->mimeData()->hasUrls())
        return false;
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return true;
}
