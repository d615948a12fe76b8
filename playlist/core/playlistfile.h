#pragma once

#include <QString>
#include <QStringList>

// Playlist files on disk: the readers and writers around the file helpers,
// so that the main window only asks for names and shows the outcome.

struct PlaylistFileLoad {
    enum class Status {
        Ok,
        CannotOpen,  // cannot be opened, or larger than 32 MiB
        ReadError,   // see errorString
        InvalidUtf8, // an ".m3u8" file that is not valid UTF-8
    };
    Status status = Status::CannotOpen;
    QString errorString;
    QStringList paths; // the load list: cleaned absolute paths, each once
    int ignored = 0;
    QString folder; // absolute folder of the playlist
    QString path;   // the playlist as given
};

PlaylistFileLoad loadPlaylistFile(const QString& playlistPath);

struct PlaylistFileSave {
    enum class Status {
        Saved,
        TooLarge,    // the content would exceed 32 MiB; nothing was written
        WriteFailed, // see errorString; an existing file keeps its content
    };
    Status status = Status::WriteFailed;
    QString errorString;
    QString folder; // absolute folder of the playlist
};

// Writes the tracks as an M3U8 playlist, relative to the playlist's folder.
PlaylistFileSave savePlaylistFile(const QString& playlistPath, const QStringList& trackPaths);

// The name a playlist is saved under: the chosen name, with ".m3u8" appended
// unless it already ends so (ignoring case). appended tells whether it was,
// which is when the program must ask before overwriting an existing file
// (otherwise the file dialog has asked already).
QString playlistSaveName(const QString& chosenName, bool* appended);
