#pragma once

#include <QTreeWidgetItem>

// An item of the library tree (root, folder or track). It only changes the
// order: folders before tracks, then names in natural, case-insensitive order,
// then the absolute path so that equal names still sort the same way each time.
class LibraryItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    ~LibraryItem() override;

    bool operator<(const QTreeWidgetItem& other) const override;
};
