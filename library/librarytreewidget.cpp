/*
 * Turns a drag of tree items into file URLs: startDrag narrows the drag to a copy, and the base
 * class then calls mimeData, which asks the stored provider for the paths.
 */
#include "library/librarytreewidget.h"

#include <QMimeData>
#include <QUrl>

LibraryTreeWidget::LibraryTreeWidget(QWidget* parent) : QTreeWidget(parent) {
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
}

QStringList LibraryTreeWidget::mimeTypes() const {
    return {QStringLiteral("text/uri-list")};
}

QMimeData* LibraryTreeWidget::mimeData(const QList<QTreeWidgetItem*> items) const {
    // The dragged items are the selection, whose tracks the window knows.
    const QStringList tracks = draggedTracks && !items.isEmpty() ? draggedTracks() : QStringList();
    // With no provider, no items or no tracks, the null result makes the base class start no drag.
    if (tracks.isEmpty())
        return nullptr;
    QList<QUrl> urls;
    urls.reserve(tracks.size());
    for (const QString& track : tracks)
        urls.append(QUrl::fromLocalFile(track));
    auto* data = new QMimeData;
    data->setUrls(urls);
    return data;
}

void LibraryTreeWidget::startDrag(Qt::DropActions supportedActions) {
    if (supportedActions & Qt::CopyAction)
        QTreeWidget::startDrag(Qt::CopyAction);
}
