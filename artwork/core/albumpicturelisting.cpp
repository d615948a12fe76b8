/*
 * Lists the pictures of one folder with the likely front cover first. The directory's entries are
 * filtered by suffix, their bare names are sorted, and only then are they turned into absolute
 * paths, so the folder's own path has no influence on the order. Nothing is remembered from one
 * call to the next.
 */
#include "artwork/core/albumpicturelisting.h"

#include "library/core/naturalcollator.h"

#include <algorithm>
#include <QDir>
#include <QFileInfo>

bool AlbumPictureListing::isPictureSuffix(const QString& suffix) {
    static const QStringList suffixes{"bmp", "jpg", "jpeg", "png", "gif", "tif", "tiff", "webp"};
    return suffixes.contains(suffix, Qt::CaseInsensitive);
}

int AlbumPictureListing::rankOf(const QString& fileName) {
    // Only the last suffix is dropped, and case is levelled: "Cover.JPG" becomes "cover" and ranks
    // 0, while "cover.back.png" becomes "cover.back" and ranks 1.
    const QString base = QFileInfo(fileName).completeBaseName().toLower();
    if (base == "cover" || base == "folder" || base == "front" || base == "albumart")
        return 0;
    if (base.startsWith("cover") || base.startsWith("front"))
        return 1;
    return 2;
}

void AlbumPictureListing::sortFileNames(QStringList& fileNames) {
    const QCollator collator = naturalCollator();
    std::sort(fileNames.begin(), fileNames.end(), [&](const QString& a, const QString& b) {
        const int rankA = rankOf(a);
        const int rankB = rankOf(b);
        if (rankA != rankB)
            return rankA < rankB;
        const int collated = collator.compare(a, b);
        if (collated != 0)
            return collated < 0;
        return a < b;
    });
}

QStringList AlbumPictureListing::listFolder(const QString& folder) {
    if (folder.isEmpty())
        return {};
    const QDir dir(folder);
    QStringList names;
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Readable, QDir::NoSort);
    for (const QFileInfo& entry : entries)
        if (isPictureSuffix(entry.suffix()))
            names << entry.fileName();
    sortFileNames(names);
    QStringList paths;
    paths.reserve(names.size());
    for (const QString& name : names)
        paths << dir.absoluteFilePath(name);
    return paths;
}
