#pragma once

#include <QString>

// Path tests shared by the playlist reader and writer and the queue session.
// A queued track path is absolute, "/"-separated and cleaned; these helpers do
// their work on the strings alone and never ask the file system (nor Qt's file
// engines, which would treat a leading ":" as an embedded resource).

// True for a path that names a file from a root: "/..." here; a drive letter
// path ("C:/...") or a UNC path ("//server/...") on Windows.
bool isAbsoluteTrackPath(const QString& path);

// QDir::cleanPath, also dropping ".." components that would climb above the
// root of an absolute path.
QString cleanTrackPath(const QString& path);

// Resolves a "/"-separated entry against a folder and cleans the result:
// absolute entries are kept, relative ones are joined to the folder. On
// Windows a rooted entry ("/Music/a.mp3") goes to the folder's drive or UNC
// share, and a drive-relative one ("C:a.mp3") gives an empty string: it
// depends on a current folder of that drive, not on the playlist.
QString resolveTrackPath(const QString& folder, const QString& entry);
