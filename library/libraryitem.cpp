#include "library/libraryitem.h"

#include "library/itemroles.h"
#include "library/naturalcollator.h"

namespace {

// One collator for every comparison of the process: creating one is costly
// and a sort of a large library compares names hundreds of thousands of times.
const QCollator& sharedCollator() {
    static const QCollator collator = naturalCollator();
    return collator;
}

} // namespace

LibraryItem::~LibraryItem() = default;

bool LibraryItem::operator<(const QTreeWidgetItem& other) const {
    const bool folder = data(0, IsFolderRole).toBool();
    const bool otherFolder = other.data(0, IsFolderRole).toBool();
    if (folder != otherFolder)
        return folder;
    const int byName = sharedCollator().compare(text(0), other.text(0));
    if (byName != 0)
        return byName < 0;
    return data(0, PathRole)
               .toString()
               .compare(other.data(0, PathRole).toString(), Qt::CaseSensitive) < 0;
}
