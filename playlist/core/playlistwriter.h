#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Builds an M3U8 playlist: "#EXTM3U", then one line per track in order, each
// ended by LF, in UTF-8 without byte-order mark. Tracks inside the playlist's
// folder tree are written relative to playlistFolder, all others as their full
// path exactly as given. Lines that would read back as something else get a
// harmless form: "./" before a name that starts with "#" (a comment) or with
// "file:" (a URL), and a "file:" URL for a name holding a line feed.
// The caller refuses a result larger than ownFileByteLimit.
QByteArray writePlaylist(const QStringList& trackPaths, const QString& playlistFolder);
