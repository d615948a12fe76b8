#pragma once

#include <QString>
#include <QStringList>

// Finds the pictures of an album folder and puts the likely front cover first.
class AlbumPictureListing {
public:
    // True for the picture suffixes the view shows, in any letter case.
    static bool isPictureSuffix(const QString& suffix);
    // 0 for the usual front-cover names, 1 for names that begin like one, 2 otherwise.
    static int rankOf(const QString& fileName);
    // Rank, then natural collation, then code units: a strict total order on
    // distinct names, so the order never depends on the listing order.
    static void sortFileNames(QStringList& fileNames);
    // Absolute paths of the readable, non-hidden picture files directly in
    // folder, in display order. A missing or unreadable folder gives none.
    static QStringList listFolder(const QString& folder);
};
