/*
 * Expands paths given from outside into one flat list of tracks. tracksOfOpenedPaths sends each
 * path through tracksOf, which picks a folder walk, a single track or a playlist load, and merges
 * the results without repeats. Separately, countUnopenablePaths judges paths through canBeOpened,
 * which neither walks folders nor loads playlists, and unopenedPathsText puts such a count into
 * words.
 */
#include "player/openedtracks.h"

#include "library/naturalcollator.h"
#include "library/readablefilecheck.h"
#include "library/supportedtrack.h"
#include "player/samefilepath.h"
#include "playlist/playlistfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace {

bool isPlaylist(const QFileInfo& info) {
    const QString suffix = info.suffix();
    return suffix.compare(QLatin1String("m3u"), Qt::CaseInsensitive) == 0 ||
           suffix.compare(QLatin1String("m3u8"), Qt::CaseInsensitive) == 0;
}

// The library tree's order of tracks below one folder: at the first name in
// which two paths differ, a folder comes before a file, then names in natural
// order, then the exact text.
void sortInTreeOrder(QStringList& relativePaths) {
    const QCollator collator = naturalCollator();
    std::sort(relativePaths.begin(), relativePaths.end(),
              [&collator](const QString& a, const QString& b) {
                  const QStringList left = a.split(QLatin1Char('/'));
                  const QStringList right = b.split(QLatin1Char('/'));
                  int i = 0;
                  // Stops at the shorter path's last name at the latest, so left[i] and right[i]
                  // both exist below. For "a/b.mp3" and "a/c/d.mp3" it ends at i = 1, where the
                  // first has its file name and the second still a folder, so the second sorts
                  // first.
                  while (i + 1 < left.size() && i + 1 < right.size() && left[i] == right[i])
                      ++i;
                  const bool leftFolder = i + 1 < left.size();
                  const bool rightFolder = i + 1 < right.size();
                  if (leftFolder != rightFolder)
                      return leftFolder;
                  const int byName = collator.compare(left[i], right[i]);
                  // Different names can compare equal in the collator; the whole text then
                  // decides, since std::sort keeps no order among equals.
                  return byName != 0 ? byName < 0 : a < b;
              });
}

QStringList tracksOfFolder(const QString& folder) {
    QStringList relative;
    ReadableFileCheck readable;
    QDirIterator walk(folder, QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
    // Length of the folder and its slash: "/music" gives 7, which cuts "/music/a.mp3" to "a.mp3",
    // while "/" already ends in a slash and gives 1.
    const int prefix = folder.size() + (folder.endsWith(QLatin1Char('/')) ? 0 : 1);
    while (walk.hasNext()) {
        const QString path = walk.next();
        // The name is tested first, so files of other kinds never reach the readability check.
        if (isSupportedTrack(path) && readable.isReadable(path))
            relative.append(path.mid(prefix));
    }
    sortInTreeOrder(relative);
    QStringList tracks;
    tracks.reserve(relative.size());
    const QDir root(folder);
    for (const QString& path : relative)
        tracks.append(QDir::cleanPath(root.filePath(path)));
    return tracks;
}

QStringList tracksOf(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists() || !info.isReadable())
        return {};
    // Folders are settled before any suffix is looked at: one named "live.mp3" is walked, not
    // taken as a track.
    if (info.isDir())
        return tracksOfFolder(QDir::cleanPath(info.absoluteFilePath()));
    if (!info.isFile())
        return {};
    if (isSupportedTrack(path))
        return {QDir::cleanPath(info.absoluteFilePath())};
    if (isPlaylist(info)) {
        const PlaylistFileLoad load = loadPlaylistFile(info.absoluteFilePath());
        return load.status == PlaylistFileLoad::Status::Ok ? load.paths : QStringList();
    }
    return {};
}

bool canBeOpened(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists() || !info.isReadable())
        return false;
    // Must accept the same kinds of path as tracksOf, or the count would disagree with what is
    // taken in.
    return info.isDir() || (info.isFile() && (isSupportedTrack(path) || isPlaylist(info)));
}

} // namespace

int countUnopenablePaths(const QStringList& paths) {
    return int(std::count_if(paths.cbegin(), paths.cend(),
                             [](const QString& path) { return !canBeOpened(path); }));
}

QString unopenedPathsText(int count) {
    if (count <= 0)
        return QString();
    // The dictionary has no plural forms: one text for one file, one for more.
    if (count == 1)
        return QCoreApplication::translate("OpenedTracks",
                                           "1 file not opened: missing, or not MP3/WAV");
    return QCoreApplication::translate("OpenedTracks",
                                       "%1 files not opened: missing, or not MP3/WAV")
        .arg(count);
}

QStringList tracksOfOpenedPaths(const QStringList& paths) {
    QStringList tracks;
    QSet<QString> seen;
    for (const QString& path : paths) {
        for (const QString& track : tracksOf(path)) {
            // The key serves only to compare; the result keeps the spelling that came first.
            const QString key = sameFileKey(track);
            if (!seen.contains(key)) {
                seen.insert(key);
                tracks.append(track);
            }
        }
    }
    return tracks;
}
