#include "library/libraryitem.h"

#include "library/core/itemroles.h"
#include "library/core/naturalcollator.h"
#include "library/librarysortkeys.h"

#include <QDir>

namespace {

// One collator for every comparison of the process: creating one is costly
// and a sort of a large library compares names hundreds of thousands of times.
const QCollator& sharedCollator() {
    static const QCollator collator = naturalCollator();
    return collator;
}

// The simple case folding of one code unit outside a surrogate pair.
QChar foldedCodeUnit(QChar c) {
    const ushort u = c.unicode();
    if (u < 0x80)
        return (u >= 'A' && u <= 'Z') ? QChar(ushort(u + ('a' - 'A'))) : c;
    return QChar(ushort(QChar::toCaseFolded(uint(u))));
}

// Where `tail` starts in `path` when it is its end, else -1. A null tail is
// none: the root's relative path stays null.
int tailStart(const QString& path, const QString& tail) {
    if (tail.isNull() || !path.endsWith(tail, Qt::CaseSensitive))
        return -1;
    return path.size() - tail.size();
}

} // namespace

LibraryItem::LibraryItem() : QTreeWidgetItem(Type) {}

LibraryItem::LibraryItem(const QString& path, const QString& relativePath, const QString& name,
                         bool folder, const QIcon& icon)
    : QTreeWidgetItem(Type), absolutePath(path), decoration(icon), folder(folder) {
    relativeStart = tailStart(path, relativePath);
    if (relativeStart == Apart)
        relativeApart = relativePath;
    nameStart = tailStart(path, name);
    if (nameStart == Apart)
        nameApart = name;
}

LibraryItem::~LibraryItem() = default;

QVariant LibraryItem::data(int column, int role) const {
    if (column != 0)
        return QTreeWidgetItem::data(column, role);
    switch (role) {
    case PathRole:
        return absolutePath;
    case IsFolderRole:
        return folder;
    case RelativePathRole: {
        const QString relative = relativePath();
        return relative.isNull() ? QVariant() : QVariant(relative);
    }
    case Qt::DisplayRole:
    case Qt::EditRole:
        return name();
    case Qt::DecorationRole:
        return decoration.isNull() ? QVariant() : QVariant(decoration);
    case Qt::ToolTipRole: {
        // A tooltip set on purpose wins over the path.
        const QVariant set = QTreeWidgetItem::data(column, role);
        if (set.isValid() || absolutePath.isNull())
            return set;
        return QDir::toNativeSeparators(absolutePath);
    }
    default:
        return QTreeWidgetItem::data(column, role);
    }
}

void LibraryItem::setData(int column, int role, const QVariant& value) {
    if (column != 0)
        return QTreeWidgetItem::setData(column, role, value);
    switch (role) {
    case PathRole:
        keepTailsApart();
        absolutePath = value.toString();
        break;
    case IsFolderRole:
        folder = value.toBool();
        break;
    case RelativePathRole:
        relativeStart = Apart;
        relativeApart = value.isValid() ? value.toString() : QString();
        foldedRelative.clear();
        break;
    case Qt::DisplayRole:
    case Qt::EditRole:
        nameStart = Apart;
        nameApart = value.toString();
        break;
    case Qt::DecorationRole:
        decoration = value.value<QIcon>();
        break;
    default:
        return QTreeWidgetItem::setData(column, role, value);
    }
    emitDataChanged();
}

bool LibraryItem::operator<(const QTreeWidgetItem& other) const {
    if (other.type() != Type) {
        // Not one of ours: compare through the roles.
        const bool otherFolder = other.data(0, IsFolderRole).toBool();
        if (folder != otherFolder)
            return folder;
        const int byName = sharedCollator().compare(nameView(), QStringView(other.text(0)));
        if (byName != 0)
            return byName < 0;
        return absolutePath.compare(other.data(0, PathRole).toString(), Qt::CaseSensitive) < 0;
    }
    const auto& item = static_cast<const LibraryItem&>(other);
    if (folder != item.folder)
        return folder;
    const int byName = sortKey >= 0 && item.sortKey >= 0 && LibrarySortKeys::active()
                           ? LibrarySortKeys::compare(sortKey, item.sortKey)
                           : sharedCollator().compare(nameView(), item.nameView());
    if (byName != 0)
        return byName < 0;
    return absolutePath.compare(item.absolutePath, Qt::CaseSensitive) < 0;
}

QString LibraryItem::relativePath() const {
    return relativeStart == Apart ? relativeApart : absolutePath.mid(relativeStart);
}

QStringView LibraryItem::nameView() const {
    return QStringView(nameHolder()).mid(nameStart == Apart ? 0 : nameStart);
}

void LibraryItem::keepTailsApart() {
    if (relativeStart != Apart) {
        relativeApart = relativePath();
        relativeStart = Apart;
    }
    if (nameStart != Apart) {
        nameApart = name();
        nameStart = Apart;
    }
}

bool LibraryItem::relativePathContainsFolded(const QString& foldedText) const {
    if (relativeStart == Apart && relativeApart.isNull())
        return false;
    if (foldedRelative.isNull())
        foldedRelative = caseFolded(relativePath());
    return foldedRelative.contains(foldedText, Qt::CaseSensitive);
}

QString LibraryItem::caseFolded(const QString& text) {
    // QString's case-insensitive comparison folds each code point with the
    // simple (one to one) folding of QChar::toCaseFolded, so folding both
    // sides that way first and comparing exactly gives the same matches.
    // ASCII folds to lower case; a text that folding leaves alone is shared.
    const int n = text.size();
    const QChar* in = text.constData();
    int first = 0;
    while (first < n && foldedCodeUnit(in[first]) == in[first] && !in[first].isSurrogate())
        ++first;
    if (first == n)
        return text;
    QString folded = text;
    QChar* out = folded.data();
    for (int i = first; i < n; ++i) {
        const QChar c = out[i];
        if (c.isHighSurrogate() && i + 1 < n && out[i + 1].isLowSurrogate()) {
            const uint code = QChar::toCaseFolded(QChar::surrogateToUcs4(c, out[i + 1]));
            out[i] = QChar(QChar::highSurrogate(code));
            out[i + 1] = QChar(QChar::lowSurrogate(code));
            ++i;
        } else {
            out[i] = foldedCodeUnit(c);
        }
    }
    return folded;
}
