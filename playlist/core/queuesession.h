#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The queue session file: {"current": path, "tracks": [paths], "version": 1}.

struct QueueSession {
    bool valid = false;
    // Absolute, cleaned paths with a supported suffix, in file order.
    QStringList tracks;
    // The current track as stored; it marks a track only if it equals one exactly.
    QString current;
};

// Full path of "queue-session.json" in the per-user local application data
// folder, or an empty string when the system offers no such folder.
QString queueSessionPath();

// Compact JSON of the queue paths (as the queue holds them) and the current track.
QByteArray writeQueueSession(const QStringList& tracks, const QString& current);

// Parses a session file. It is invalid when it is larger than ownFileByteLimit,
// not JSON, has a "version" other than 1 or no "tracks" array; unusable track
// elements are dropped silently.
QueueSession readQueueSession(const QByteArray& content);

struct QueueSessionSave {
    enum class Status {
        Saved,
        NoFolder,    // no local data location, or its folder cannot be created
        TooLarge,    // the session would exceed 32 MiB; nothing was written
        WriteFailed, // see errorString; an existing file keeps its content
    };
    Status status = Status::NoFolder;
    QString errorString;
};

// Writes the session to sessionPath (normally queueSessionPath()), creating
// its folder when needed.
QueueSessionSave saveQueueSessionFile(const QString& sessionPath, const QStringList& tracks,
                                      const QString& current);

struct QueueSessionLoad {
    enum class Status {
        Ok,
        NoFile,     // no location or no file: nothing to restore, nothing to say
        CannotOpen, // cannot be opened, or larger than 32 MiB
        ReadError,
        Invalid, // not a session: see readQueueSession
    };
    Status status = Status::NoFile;
    QueueSession session;
};

QueueSessionLoad loadQueueSessionFile(const QString& sessionPath);
