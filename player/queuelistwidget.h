#pragma once

#include <QListWidget>
#include <QUrl>

#include <functional>

// The queue's list: its own rows are moved by dragging as in any list, and
// files dropped from elsewhere (the library tree, a file manager) are handed
// to the window as URLs instead of becoming rows of their own.
class QueueListWidget : public QListWidget {
public:
    explicit QueueListWidget(QWidget* parent = nullptr);

    void setUrlsDropped(std::function<void(const QList<QUrl>&)> handler) {
        urlsDropped = std::move(handler);
    }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool isOwnDrag(const QDropEvent* event) const;

    std::function<void(const QList<QUrl>&)> urlsDropped;
};
