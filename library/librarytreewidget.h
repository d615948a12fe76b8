#pragma once

#include <QTreeWidget>

#include <functional>

// The library tree as a drag source: a drag carries the tracks of the selection
// (a folder as its visible tracks, in tree order) as a list of file URLs, which
// the queue and other programs take. Only copies are offered, so that a drop on
// a file manager never moves a music file.
class LibraryTreeWidget : public QTreeWidget {
public:
    explicit LibraryTreeWidget(QWidget* parent = nullptr);

    void setDraggedTracks(std::function<QStringList()> provider) {
        draggedTracks = std::move(provider);
    }

protected:
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QList<QTreeWidgetItem*> items) const override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    std::function<QStringList()> draggedTracks;
};
