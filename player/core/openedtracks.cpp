/*
 * Expands paths given from outside into one flat list of tracks. openedTracksOf() passes each path
 * to tracksOf(), which walks a folder and hands everything else to openedTracksOfFile(). Tracks
 * travel back as return values so that duplicates can be dropped across all the paths, while
 * refusals are gathered directly in the caller's OpenedTracks. countUnopenablePaths() stands apart
 * from this: it judges the paths with canBeOpened() and expands nothing.
 */
#include "player/core/openedtracks.h"

#include "library/core/naturalcollator.h"
#include "player/core/foldertrackwalk.h"
#include "library/core/supportedtrack.h"
#include "player/core/samefilepath.h"
#include "playlist/core/boundedfile.h"
#include "playlist/core/playlistfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace {

// Judged by the last suffix alone: "mix.mp3.M3U8" is a playlist.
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
                  // Stops at the first folder name that differs, or at the last name of the
                  // shorter path. "a/b.mp3" and "a/c/d.mp3" stop at 1, where only the right one is
                  // still a folder ("c"), so the right one sorts first.
                  while (i + 1 < left.size() && i + 1 < right.size() && left[i] == right[i])
                      ++i;
                  const bool leftFolder = i + 1 < left.size();
                  const bool rightFolder = i + 1 < right.size();
                  if (leftFolder != rightFolder)
                      return leftFolder;
                  const int byName = collator.compare(left[i], right[i]);
                  // The collator may rate different names as equal; the exact text then decides,
                  // so that the order does not depend on the walk.
                  return byName != 0 ? byName < 0 : a < b;
              });
}

} // namespace

QStringList tracksInTreeOrder(const QString& folder, QStringList relativeTracks) {
    // Sorted while still relative, so that the folder's own path takes no part in the comparison.
    sortInTreeOrder(relativeTracks);
    QStringList tracks;
    tracks.reserve(relativeTracks.size());
    const QDir root(folder);
    // Cleaned like the single files in openedTracksOfFile(), so that a track reached both ways
    // yields the same text.
    for (const QString& path : relativeTracks)
        tracks.append(QDir::cleanPath(root.filePath(path)));
    return tracks;
}

namespace {

QStringList tracksOfFolder(const QString& folder, OpenedTracks* refused) {
    FolderTrackWalk walk(folder);
    // A deadline that never expires makes one step finish the walk, so the result needs no check.
    walk.step(QDeadlineTimer(QDeadlineTimer::Forever));
    refused->unrepresentableTracks += walk.unrepresentableTracks();
    return tracksInTreeOrder(folder, walk.relativeTracks());
}

QStringList tracksOf(const QString& path, OpenedTracks* refused) {
    if (isOpenedFolder(path))
        return tracksOfFolder(QDir::cleanPath(QFileInfo(path).absoluteFilePath()), refused);
    // An unreadable folder also comes here and gives nothing, since it is no file. Only oversized
    // playlists are carried over: openedTracksOfFile() fills no other list of refusals.
    const OpenedTracks file = openedTracksOfFile(path);
    refused->oversizedPlaylists += file.oversizedPlaylists;
    return file.tracks;
}

bool canBeOpened(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists() || !info.isReadable())
        return false;
    // What a folder or playlist holds is not looked at, so an empty one still counts as openable.
    return info.isDir() || (info.isFile() && (isSupportedTrack(path) || isPlaylist(info)));
}

} // namespace

int countUnopenablePaths(const QStringList& paths) {
    // A path given twice counts twice.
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

bool isOpenedFolder(const QString& path) {
    const QFileInfo info(path);
    return info.isDir() && info.isReadable();
}

OpenedTracks openedTracksOfFile(const QString& path) {
    OpenedTracks opened;
    const QFileInfo info(path);
    if (!info.exists() || !info.isReadable() || !info.isFile())
        return opened;
    if (isSupportedTrack(path)) {
        opened.tracks = QStringList{QDir::cleanPath(info.absoluteFilePath())};
    } else if (isPlaylist(info)) {
        const PlaylistFileLoad load = loadPlaylistFile(info.absoluteFilePath());
        // CannotOpen alone does not tell why, so the size is compared to single out the oversized
        // ones; other failures give an empty result.
        if (load.status == PlaylistFileLoad::Status::CannotOpen && info.size() > ownFileByteLimit)
            opened.oversizedPlaylists.append(path);
        if (load.status == PlaylistFileLoad::Status::Ok)
            opened.tracks = load.paths;
    }
    return opened;
}

OpenedTracks openedTracksOf(const QStringList& paths) {
    OpenedTracks opened;
    QSet<QString> seen;
    for (const QString& path : paths) {
        for (const QString& track : tracksOf(path, &opened)) {
            // The first occurrence keeps its place: a folder followed by one of its own tracks
            // gives that track once, at its position within the folder.
            const QString key = sameFileKey(track);
            if (!seen.contains(key)) {
                seen.insert(key);
                opened.tracks.append(track);
            }
        }
    }
    return opened;
}

QStringList tracksOfOpenedPaths(const QStringList& paths) {
    return openedTracksOf(paths).tracks;
}
