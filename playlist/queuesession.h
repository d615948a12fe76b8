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
