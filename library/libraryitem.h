#pragma once
#include <QIcon>
#include <QString>
#include <QTreeWidgetItem>

// An item of the library tree (root, folder or track). Folders come before
// tracks, then names in natural, case-insensitive order, then the absolute
// path so that equal names still sort the same way each time.
//
// The values every item has (path, relative path, folder flag, name, icon) are
// plain members answered through data() for their roles: a tree of 100,000
// items is sorted, filtered and walked for the selection, and a QVariant
// looked up in a per-item list for each of those reads is what made them slow.
class LibraryItem : public QTreeWidgetItem {
public:
    enum { Type = QTreeWidgetItem::UserType + 1 };

    LibraryItem();
    // A root (no relative path: pass a null string), folder or track item.
    LibraryItem(const QString& path, const QString& relativePath, const QString& name, bool folder,
                const QIcon& icon);
    ~LibraryItem() override;

    QVariant data(int column, int role) const override;
    void setData(int column, int role, const QVariant& value) override;
    bool operator<(const QTreeWidgetItem& other) const override;

    bool isFolder() const { return folder; }
    // Hides or shows the item, and remembers it: QTreeWidgetItem::isHidden()
    // asks the view (an index and a hash lookup), and the filter and the
    // selection ask it of every item. Items are hidden only through this.
    void setFilteredOut(bool hidden) {
        if (hidden != filteredOut) {
            setHidden(hidden);
            filteredOut = hidden;
        }
    }
    bool isFilteredOut() const { return filteredOut; }
    const QString& path() const { return absolutePath; }
    QString relativePath() const;
    QString name() const { return nameView().toString(); }
    // True when the path below the root contains `foldedText`, which must be
    // case-folded (see caseFolded). This is the case-insensitive substring test
    // of QString, done on a folded copy of the path made once.
    bool relativePathContainsFolded(const QString& foldedText) const;

    // `text` folded per code point the way QString's case-insensitive matching
    // folds it, so a case-sensitive search of folded strings finds the same.
    static QString caseFolded(const QString& text);

private:
    // Where a value is no tail of the absolute path.
    static constexpr int Apart = -1;

    QStringView nameView() const;
    // The string the name is a part of: nameView() looks into it.
    const QString& nameHolder() const { return nameStart == Apart ? nameApart : absolutePath; }
    // Keeps the relative path and the name apart, before the path changes.
    void keepTailsApart();

    QString absolutePath;
    // The relative path and the name of every item a scan makes are tails of
    // its absolute path, and are kept as where they start in it: a string of
    // their own for each made a library of 100,000 tracks 18 MiB larger. A
    // value given that is no tail is kept apart.
    int relativeStart = Apart;
    int nameStart = Apart;
    QString relativeApart; // null for the root, which has no relative path
    QString nameApart;
    mutable QString foldedRelative; // made on the first filter run
    QIcon decoration;
    bool folder = false;
    bool filteredOut = false;
    // Where this item's key is while a LibrarySortKeys lives, else -1. It
    // fits in what the two flags leave of the item's last eight bytes.
    int sortKey = -1;
    friend class LibrarySortKeys;
};
