/*
 * Gives tests direct access to the main window's library widgets, state and internal steps, and
 * adds searches over the tree. It holds no state of its own: each call reads or changes the window
 * at that moment. A test usually starts a scan, waits for it to end, looks items up by relative
 * path and then drives the buttons, the filter or the double-click signal. Waiting runs the event
 * loop, because the scan advances on timer steps.
 */
#pragma once

#include "library/core/itemroles.h"
#include "library/librarytreewidget.h"
#include "ui/elidinglabel.h"
#include "ui/mainwindow.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QTreeWidget>

// Reaches the library parts of the main window for the tests.
class LibraryTestAccess {
public:
    // Keeps only a reference, so the window must outlive this object. The widgets and items handed
    // out still belong to the window.
    explicit LibraryTestAccess(MainWindow& window) : w(window) {}

    QTreeWidget* tree() const { return w.libraryTree; }
    QTreeWidgetItem* root() const { return w.rootItem; }
    QLineEdit* filter() const { return w.filterEdit; }
    QLineEdit* rootEdit() const { return w.rootEdit; }
    QPushButton* rescan() const { return w.rescanButton; }
    QPushButton* addSelection() const { return w.addSelectionButton; }
    QPushButton* playSelection() const { return w.playSelectionButton; }
    QTimer* filterTimer() const { return w.filterTimer; }
    QTimer* scanTimer() const { return w.scanTimer; }
    QString status() const { return w.libraryStatus->text(); }
    QString selectionText() const { return w.selectionLabel->text(); }
    QString statusBarText() const { return w.statusBar()->currentMessage(); }
    QString previewTitle() const { return w.previewTitle->fullText(); }
    QString previewDetails() const { return w.previewDetails->fullText(); }
    QString previewDetailsToolTip() const { return w.previewDetails->toolTip(); }
    QString libraryRoot() const { return w.libraryRoot; }
    int trackCount() const { return w.trackCount; }
    int folderCount() const { return w.folderItems.size(); }
    // A scan counts as running exactly as long as its iterator exists.
    bool scanning() const { return w.scanIterator != nullptr; }

    void startScan(const QString& folder) { w.startLibraryScan(folder); }
    void step() { w.scanStep(); }
    void applyFilter() { w.applyLibraryFilter(); }
    void updateSummary() { w.updateSelectionSummary(); }
    QStringList selectedTrackPaths() const { return w.selectedTrackPaths(); }
    // Only overwrites the stored path; it starts no playback.
    void setCurrentTrackPath(const QString& path) { w.currentTrackPath = path; }
    QString currentTrackPath() const { return w.currentTrackPath; }
    QStringList queuePaths() const { return w.queuePaths(); }
    void appendToQueue(const QStringList& paths) { w.appendToQueue(paths); }
    // Emits the tree's signal directly for column 0. No mouse event is sent, so the selection
    // stays as it was.
    void doubleClick(QTreeWidgetItem* item) { emit w.libraryTree->itemDoubleClicked(item, 0); }

    // Runs the scan's timer steps until the walk ends.
    bool waitForScan(int timeoutMs = 20000) const {
        // Returns true at once if no scan is running, and false if the iterator still exists when
        // the time is up.
        QElapsedTimer timer;
        timer.start();
        while (w.scanIterator && timer.elapsed() < timeoutMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return !w.scanIterator;
    }

    // The item whose path relative to the root is given ("" is the root).
    QTreeWidgetItem* item(const QString& relativePath) const {
        if (relativePath.isEmpty())
            return w.rootItem;
        return find(w.rootItem, relativePath);
    }

    // Display texts of the children of an item, in tree order.
    QStringList childNames(const QTreeWidgetItem* parent) const {
        // Hidden children are listed too, unlike in visiblePaths. The parent must not be null.
        QStringList names;
        for (int i = 0; i < parent->childCount(); ++i)
            names << parent->child(i)->text(0);
        return names;
    }

    // Relative paths of the visible items below the root, depth first.
    QStringList visiblePaths() const {
        QStringList paths;
        collectVisible(w.rootItem, paths);
        return paths;
    }

private:
    // Depth-first search that returns the first match, hidden or not, and null if there is none.
    // The start item itself is not compared, and a null start item gives null.
    static QTreeWidgetItem* find(QTreeWidgetItem* item, const QString& relativePath) {
        for (int i = 0; item && i < item->childCount(); ++i) {
            QTreeWidgetItem* child = item->child(i);
            if (child->data(0, RelativePathRole).toString() == relativePath)
                return child;
            if (QTreeWidgetItem* found = find(child, relativePath))
                return found;
        }
        return nullptr;
    }
    static void collectVisible(const QTreeWidgetItem* item, QStringList& paths) {
        for (int i = 0; item && i < item->childCount(); ++i) {
            const QTreeWidgetItem* child = item->child(i);
            // Skips the whole subtree: a child of a hidden folder is left out even if it is not
            // hidden itself.
            if (child->isHidden())
                continue;
            paths << child->data(0, RelativePathRole).toString();
            collectVisible(child, paths);
        }
    }

    MainWindow& w;
};
