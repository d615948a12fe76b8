#include "playlist/trackpath.h"

#include <QDir>

namespace {

[[maybe_unused]] bool hasDriveLetter(const QString& path) {
    return path.size() >= 3 && path.at(0).isLetter() && path.at(0).unicode() < 128 &&
           path.at(1) == QLatin1Char(':') && path.at(2) == QLatin1Char('/');
}

} // namespace

bool isAbsoluteTrackPath(const QString& path) {
#ifdef Q_OS_WIN
    return hasDriveLetter(path) || path.startsWith(QLatin1String("//"));
#else
    return path.startsWith(QLatin1Char('/'));
#endif
}

QString cleanTrackPath(const QString& path) {
    QString cleaned = QDir::cleanPath(path);
    // cleanPath keeps ".." components that climb above the root ("/../a.mp3");
    // the system stops at the root, so the path form does too.
    int root = 0;
    if (cleaned.startsWith(QLatin1Char('/')) && !cleaned.startsWith(QLatin1String("//")))
        root = 1;
#ifdef Q_OS_WIN
    else if (hasDriveLetter(cleaned))
        root = 3;
#endif
    if (root == 0)
        return cleaned;
    int end = root;
    while (cleaned.midRef(end).startsWith(QLatin1String("../")))
        end += 3;
    if (cleaned.midRef(end) == QLatin1String(".."))
        end += 2;
    return end == root ? cleaned : cleaned.remove(root, end - root);
}

QString resolveTrackPath(const QString& folder, const QString& entry) {
    if (isAbsoluteTrackPath(entry))
        return cleanTrackPath(entry);
#ifdef Q_OS_WIN
    // A rooted entry without a drive ("/Music/a.mp3") lies on the folder's drive.
    if (entry.startsWith(QLatin1Char('/')) && hasDriveLetter(folder))
        return cleanTrackPath(folder.left(2) + entry);
#endif
    if (folder.endsWith(QLatin1Char('/')))
        return cleanTrackPath(folder + entry);
    return cleanTrackPath(folder + QLatin1Char('/') + entry);
}
