#include "library/librarysortkeys.h"

#include "library/core/naturalcollator.h"
#include "library/libraryitem.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

const LibrarySortKeys* LibrarySortKeys::current = nullptr;

bool LibrarySortKeys::available() {
#ifdef Q_OS_LINUX
    return true;
#else
    return false;
#endif
}

LibrarySortKeys::LibrarySortKeys() : collator(naturalCollator()) {
    // One thread: the keys of 100,000 names take it about 80 ms, well within
    // the scan that makes them, and the batches must come out in order.
    keyThread.setMaxThreadCount(1);
}

LibrarySortKeys::~LibrarySortKeys() {
    keyThread.clear();
    keyThread.waitForDone();
    if (current == this)
        current = nullptr;
    for (LibraryItem* item : items)
        item->sortKey = -1;
    keys = std::vector<QCollatorSortKey>();
#ifdef __GLIBC__
    // The keys were allocated on their thread, from an arena of its own, and
    // are freed here in pieces too small to give any of it back: without a
    // trim a library of 100,000 tracks left the process 1 MiB larger.
    malloc_trim(0);
#endif
}

void LibrarySortKeys::add(LibraryItem* item) {
    if (!available())
        return;
    item->sortKey = int(items.size());
    items.push_back(item);
    batch.push_back(Name{item->nameHolder(), item->nameView()});
}

void LibrarySortKeys::submit() {
    if (batch.empty())
        return;
    // The one thread takes the batches in the order they come.
    keyThread.start([this, names = std::move(batch)] {
        for (const Name& name : names)
            keys.push_back(
                collator.sortKey(QString::fromRawData(name.view.data(), int(name.view.size()))));
    });
    batch.clear();
}

void LibrarySortKeys::activate() {
    if (!available() || current != nullptr)
        return;
    submit();
    keyThread.waitForDone();
    // Every item has its key, or none compares by key.
    if (keys.size() == items.size())
        current = this;
}

int LibrarySortKeys::compare(int firstKey, int secondKey) {
    return current->keys[size_t(firstKey)].compare(current->keys[size_t(secondKey)]);
}
