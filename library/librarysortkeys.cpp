#include "library/librarysortkeys.h"

#include "library/core/naturalcollator.h"
#include "library/libraryitem.h"

#include <algorithm>
#include <QThread>
#include <QThreadPool>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// Below this many items for each thread, starting one costs more than the
// keys it would make.
constexpr size_t itemsPerThread = 4096;
// More threads make the keys little faster (their allocations contend in the
// kernel), and from about a dozen on, a library of 100,000 tracks stayed
// 10 MiB larger after its sort, trimmed or not.
constexpr size_t maxThreads = 8;

void collect(QTreeWidgetItem* item, std::vector<LibraryItem*>& into) {
    if (item->type() == LibraryItem::Type)
        into.push_back(static_cast<LibraryItem*>(item));
    for (int i = 0, n = item->childCount(); i < n; ++i)
        collect(item->child(i), into);
}

} // namespace

const LibrarySortKeys* LibrarySortKeys::current = nullptr;

bool LibrarySortKeys::available() {
#ifdef Q_OS_LINUX
    return true;
#else
    return false;
#endif
}

LibrarySortKeys::LibrarySortKeys(QTreeWidgetItem* root) {
    if (!available() || root == nullptr || current != nullptr)
        return;
    collect(root, items);
    makeKeys();
    for (size_t i = 0; i < items.size(); ++i)
        items[i]->sortKey = int(i);
    current = this;
}

LibrarySortKeys::~LibrarySortKeys() {
    if (current != this)
        return;
    current = nullptr;
    for (LibraryItem* item : items)
        item->sortKey = -1;
    keys = std::vector<QCollatorSortKey>();
    items = std::vector<LibraryItem*>();
#ifdef __GLIBC__
    // The keys were allocated by the threads, each from an arena of its own,
    // and freed here in pieces too small to give any of it back: without a
    // trim a library of 100,000 tracks stayed 4 MiB larger after its sort.
    malloc_trim(0);
#endif
}

int LibrarySortKeys::compare(int firstKey, int secondKey) {
    return current->keys[size_t(firstKey)].compare(current->keys[size_t(secondKey)]);
}

void LibrarySortKeys::makeKeys() {
    const size_t count = items.size();
    const size_t threads =
        std::clamp<size_t>(count / itemsPerThread, 1,
                           std::min(maxThreads, size_t(std::max(1, QThread::idealThreadCount()))));
    // A collator for each part: a collator sets itself up at its first use,
    // which is no work to share between threads.
    std::vector<std::vector<QCollatorSortKey>> parts(threads);
    const auto makePart = [this, count, threads, &parts](size_t part) {
        const size_t begin = count * part / threads, end = count * (part + 1) / threads;
        const QCollator collator = naturalCollator();
        std::vector<QCollatorSortKey>& out = parts[part];
        out.reserve(end - begin);
        for (size_t i = begin; i < end; ++i)
            out.push_back(collator.sortKey(items[i]->nameForKey()));
    };
    QThreadPool pool;
    pool.setMaxThreadCount(int(threads));
    for (size_t part = 1; part < threads; ++part)
        pool.start([&makePart, part] { makePart(part); });
    makePart(0);
    pool.waitForDone();
    keys.reserve(count);
    for (std::vector<QCollatorSortKey>& part : parts) {
        for (QCollatorSortKey& key : part)
            keys.push_back(std::move(key));
    }
}
