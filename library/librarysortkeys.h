#pragma once

#include <QCollator>
#include <QCollatorSortKey>
#include <QString>
#include <QThreadPool>
#include <vector>

class LibraryItem;

// Collation keys for the items a scan makes, for the sort at its end. That
// sort compares each name about as many times as the log of its folder's
// size, and a comparison through the collator costs as much as making the
// name's key once; compared keys are plain bytes. The keys are made on a
// thread of their own while the scan goes on, batch by batch, so that by the
// scan's end they are ready; from activate() on, as long as this object
// lives, the items compare by their keys. The keys are the collator's own
// and give exactly its order.
//
// Keys are made only where Qt collates with ICU (the Linux build), whose
// keys order exactly as its comparisons. Elsewhere none are made and the
// items compare through the collator.
//
// The items must outlive this object: it gives them back their plain
// comparisons when it goes.
class LibrarySortKeys {
public:
    LibrarySortKeys();
    ~LibrarySortKeys();
    LibrarySortKeys(const LibrarySortKeys&) = delete;
    LibrarySortKeys& operator=(const LibrarySortKeys&) = delete;

    // The item's name joins the next batch; the item learns where its key
    // will be.
    void add(LibraryItem* item);
    // Hands the names added since the last call to the keys' thread.
    void submit();
    // Waits for every key. From then on the items compare by them.
    void activate();

    // The order of two names by their keys (the items' sortKey): < 0, 0 or
    // > 0, as the collator compares them. Only while active().
    static int compare(int firstKey, int secondKey);
    // Whether keys are in place for comparisons now.
    static bool active() { return current != nullptr; }
    // Whether this platform's collator keys are used at all.
    static bool available();

private:
    // A name and the string it is a part of: the copy of the string keeps
    // its characters alive on the keys' thread, whatever becomes of the item.
    struct Name {
        QString holder;
        QStringView view;
    };

    std::vector<LibraryItem*> items;
    std::vector<Name> batch;
    // Written by the keys' thread only, batch after batch, until activate().
    std::vector<QCollatorSortKey> keys;
    QCollator collator; // used on the keys' thread only
    QThreadPool keyThread;
    static const LibrarySortKeys* current;
};
