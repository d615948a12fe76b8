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
