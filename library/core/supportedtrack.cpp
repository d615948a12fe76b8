#include "library/core/supportedtrack.h"

#include <QStringView>

bool isSupportedTrack(const QString& path) {
    // The suffix is the text after the last "." of the file name (what
    // QFileInfo::suffix() gives), read in place: the scanner asks this for
    // every file of a collection. Neither "mp3" nor "wav" holds a separator, so
    // three characters after the last "." that equal one of them are the suffix.
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || path.size() - dot - 1 != 3)
        return false;
    const QStringView suffix = QStringView(path).mid(dot + 1);
    return suffix.compare(QLatin1String("mp3"), Qt::CaseInsensitive) == 0 ||
           suffix.compare(QLatin1String("wav"), Qt::CaseInsensitive) == 0;
}
