/*
 * Joins the playlist reader and writer to the bounded file helpers. Loading reads the bytes,
 * parses them against the playlist's folder and maps both outcomes onto one status; saving builds
 * the whole content in memory, checks its size and only then writes.
 */
#include "playlist/core/playlistfile.h"

#include "playlist/core/boundedfile.h"
#include "playlist/core/playlistreader.h"
#include "playlist/core/playlistwriter.h"

#include <QFileInfo>

PlaylistFileLoad loadPlaylistFile(const QString& playlistPath) {
    PlaylistFileLoad load;
    const QFileInfo info(playlistPath);
    load.folder = info.absolutePath();
    load.path = playlistPath;
    const BoundedFileRead file = readBoundedFile(playlistPath);
    // CannotOpen is the status load starts with, so only the folder and path are filled in.
    if (file.status == BoundedFileRead::Status::CannotOpen)
        return load;
    if (file.status == BoundedFileRead::Status::ReadError) {
        load.status = PlaylistFileLoad::Status::ReadError;
        load.errorString = file.errorString;
        return load;
    }
    // The suffix matters for bytes that are not UTF-8: "m3u8" is refused, anything else is decoded
    // in the local 8-bit encoding.
    const PlaylistReadResult read = readPlaylist(file.bytes, load.folder, info.suffix());
    switch (read.status) {
    case PlaylistReadResult::Status::Ok:
        load.status = PlaylistFileLoad::Status::Ok;
        break;
    case PlaylistReadResult::Status::TooLarge:
        load.status = PlaylistFileLoad::Status::CannotOpen;
        break;
    case PlaylistReadResult::Status::InvalidUtf8:
        load.status = PlaylistFileLoad::Status::InvalidUtf8;
        break;
    }
    load.paths = read.paths;
    load.ignored = read.ignored;
    return load;
}

PlaylistFileSave savePlaylistFile(const QString& playlistPath, const QStringList& trackPaths) {
    PlaylistFileSave save;
    save.folder = QFileInfo(playlistPath).absolutePath();
    const QByteArray content = writePlaylist(trackPaths, save.folder);
    // Checked before the file is touched, so an existing playlist survives.
    if (content.size() > ownFileByteLimit) {
        save.status = PlaylistFileSave::Status::TooLarge;
        return save;
    }
    if (writeWholeFile(playlistPath, content, &save.errorString))
        save.status = PlaylistFileSave::Status::Saved;
    return save;
}

QString playlistSaveName(const QString& chosenName, bool* appended) {
    // Only ".m3u8" counts: "mix.m3u" becomes "mix.m3u.m3u8", while "mix.M3U8" stays.
    const bool append = !chosenName.endsWith(QLatin1String(".m3u8"), Qt::CaseInsensitive);
    if (appended)
        *appended = append;
    return append ? chosenName + QStringLiteral(".m3u8") : chosenName;
}
