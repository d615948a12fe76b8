#include "library/supportedtrack.h"

#include <QFileInfo>

bool isSupportedTrack(const QString& path) {
    // Test the suffix without building a QFileInfo first: the scanner asks
    // this for every file of a collection, most of them not tracks.
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    if (dot < 0 || dot < slash || path.size() - dot - 1 != 3)
        return false;
    const QString suffix = QFileInfo(path).suffix();
    return suffix.compare(QLatin1String("mp3"), Qt::CaseInsensitive) == 0 ||
           suffix.compare(QLatin1String("wav"), Qt::CaseInsensitive) == 0;
}
