#include "playlist/core/trackpath.h"

#include <QDir>

namespace {

[[maybe_unused]] bool startsWithDrive(const QString& path) {
    return path.size() >= 2 && path.at(0).isLetter() && path.at(0).unicode() < 128 &&
           path.at(1) == QLatin1Char(':');
}

[[maybe_unused]] bool hasDriveLetter(const QString& path) {
    return startsWithDrive(path) && path.size() >= 3 && path.at(2) == QLatin1Char('/');
}

// "//server/share" of a UNC path, the part that ".." cannot climb above and
// that a rooted entry ("/Music/a.mp3") is joined to; empty for other paths and
// for malformed ones ("//server", "///x", "//server//x").
[[maybe_unused]] QString uncRootOf(const QString& path) {
    if (!path.startsWith(QLatin1String("//")))
        return QString();
    const int serverEnd = path.indexOf(QLatin1Char('/'), 2);
    if (serverEnd <= 2)
        return QString();
    int shareEnd = path.indexOf(QLatin1Char('/'), serverEnd + 1);
    if (shareEnd < 0)
        shareEnd = path.size();
    const QStringRef share = path.midRef(serverEnd + 1, shareEnd - serverEnd - 1);
    if (share.isEmpty() || share == QLatin1String(".") || share == QLatin1String(".."))
        return QString();
    return path.left(shareEnd);
}

// Length of the root of a cleaned path, including its "/"; 0 for a relative path.
int rootLength(const QString& cleaned) {
    if (cleaned.startsWith(QLatin1Char('/')) && !cleaned.startsWith(QLatin1String("//")))
        return 1;
#ifdef Q_OS_WIN
    if (hasDriveLetter(cleaned))
        return 3;
#endif
    return 0;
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
#ifdef Q_OS_WIN
    // QDir::cleanPath would let ".." climb from the share to the server.
    const QString share = uncRootOf(path);
    if (!share.isEmpty() && path.size() > share.size()) {
        int rest = share.size();
        while (rest < path.size() && path.at(rest) == QLatin1Char('/'))
            ++rest;
        return share + cleanTrackPath(QLatin1Char('/') + path.mid(rest));
    }
#endif
    QString cleaned = QDir::cleanPath(path);
    // cleanPath keeps ".." components that climb above the root ("/../a.mp3");
    // the system stops at the root, so the path form does too.
    const int root = rootLength(cleaned);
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
    // "C:a.mp3" is relative to the process's current folder on drive C, which
    // has nothing to do with the playlist: it names no definite file.
    if (startsWithDrive(entry))
        return QString();
    // A rooted entry without a drive ("/Music/a.mp3") lies on the folder's
    // drive or UNC share, as Windows resolves it.
    const QString root = hasDriveLetter(folder) ? folder.left(2) : uncRootOf(folder);
    if (entry.startsWith(QLatin1Char('/')) && !root.isEmpty())
        return cleanTrackPath(root + entry);
#endif
    if (folder.endsWith(QLatin1Char('/')))
        return cleanTrackPath(folder + entry);
    return cleanTrackPath(folder + QLatin1Char('/') + entry);
}
