#pragma once

#include <QStringList>

// The tracks that files, folders and playlists given from outside the program
// (dropped from a file manager, named on the command line) stand for, in the
// order given: a supported track as itself, a folder as the supported tracks
// of its subtree in the library tree's order (walked as the library scan walks:
// no links, no hidden entries), an M3U/M3U8 playlist as the tracks it lists.
// Anything else, and paths that do not exist or cannot be read, give nothing.
// Paths are absolute; the result holds cleaned absolute paths, each once.
QStringList tracksOfOpenedPaths(const QStringList& paths);

// How many of the paths name nothing that can be opened: missing or
// unreadable, or a file that is neither a supported track nor a playlist.
// Folders and playlists count as opened, whatever they hold.
int countUnopenablePaths(const QStringList& paths);

// The message for that many paths not opened, in the interface's language;
// empty for none. The status bar, the log and the standard error of a start
// that was given them all say it in these words.
QString unopenedPathsText(int count);

// The same tracks, with what was refused on the way, for the window to say.
struct OpenedTracks {
    QStringList tracks;
    // Playlists larger than the 32 MiB a playlist may have, as given.
    QStringList oversizedPlaylists;
    // Supported tracks in opened folders whose names the system gave in bytes
    // its file name encoding cannot decode: no path this program can form
    // names them, so they cannot be queued.
    QStringList unrepresentableTracks;
};
OpenedTracks openedTracksOf(const QStringList& paths);

// Whether an opened path is a folder to walk (FolderTrackWalk, then
// tracksInTreeOrder); anything else goes to openedTracksOfFile.
bool isOpenedFolder(const QString& path);
// What an opened path other than a folder stands for: a track, the tracks of
// a playlist, or nothing.
OpenedTracks openedTracksOfFile(const QString& path);

// A folder's tracks, given relative to it ("/"-separated), as cleaned
// absolute paths in the library tree's order.
QStringList tracksInTreeOrder(const QString& folder, QStringList relativeTracks);
