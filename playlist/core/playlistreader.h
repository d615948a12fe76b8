#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

struct PlaylistReadResult {
    enum class Status {
        Ok,
        TooLarge,    // more than ownFileByteLimit bytes
        InvalidUtf8, // an ".m3u8" file that is not valid UTF-8
    };
    Status status = Status::Ok;
    // Cleaned absolute "/" paths of the usable entries, in file order, each once.
    QStringList paths;
    // Entries that were refused: URLs other than local "file:" ones, NUL
    // characters, unsupported suffixes, drive-relative paths on Windows
    // ("C:a.mp3"), repeats. Comments and blank lines are not entries and are
    // not counted.
    int ignored = 0;
};

// Reads an M3U or M3U8 playlist. playlistFolder is the absolute folder that
// holds the playlist (relative entries are resolved against it); suffix is the
// playlist file's suffix: only a file whose suffix is not "m3u8" may fall back
// to the local 8-bit encoding when it is not valid UTF-8.
PlaylistReadResult readPlaylist(const QByteArray& content, const QString& playlistFolder,
                                const QString& suffix);

// The same, with the folder and suffix taken from the playlist's own path.
PlaylistReadResult readPlaylistFile(const QByteArray& content, const QString& playlistPath);
