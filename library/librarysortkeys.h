#pragma once

#include <QCollatorSortKey>
#include <vector>

class LibraryItem;
class QTreeWidgetItem;

// Collation keys for the items of a tree, kept while one sort of it runs.
// The sort at the end of a scan compares each name about as many times as
// the log of its folder's size, and a comparison through the collator costs
// as much as making the name's key once; compared keys are plain bytes. The
// keys are made on every processor at once, and while a LibrarySortKeys
// lives the items' comparisons use them: they give exactly the collator's
// order, as they are the collator's own.
//
// Keys are made only where Qt collates with ICU (the Linux build), whose
// keys order exactly as its comparisons. Elsewhere none are made and the
// items compare through the collator.
class LibrarySortKeys {
public:
    // Keys for every LibraryItem under root (root included).
    explicit LibrarySortKeys(QTreeWidgetItem* root);
    ~LibrarySortKeys();
    LibrarySortKeys(const LibrarySortKeys&) = delete;
    LibrarySortKeys& operator=(const LibrarySortKeys&) = delete;

    // The order of two names by their keys (the items' sortKey): < 0, 0 or
    // > 0, as the collator compares them. Only while active().
    static int compare(int firstKey, int secondKey);
    // Whether keys are in place for comparisons now.
    static bool active() { return current != nullptr; }

    // Whether this platform's collator keys are used at all.
    static bool available();

private:
    void makeKeys();

    std::vector<LibraryItem*> items;
    std::vector<QCollatorSortKey> keys;
    static const LibrarySortKeys* current;
};
