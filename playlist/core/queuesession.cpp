/*
 * Turns the queue into a JSON file and back. Saving builds the whole content in memory and checks
 * its size before the session file is written; loading reads a bounded number of bytes first and
 * then parses them. Both report through a status in the returned struct, and its default value
 * already describes the early returns. No state is kept between calls, so saving can also run on a
 * worker thread.
 */
#include "playlist/core/queuesession.h"

#include "library/core/supportedtrack.h"
#include "playlist/core/boundedfile.h"
#include "playlist/core/trackpath.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

QString queueSessionPath() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (folder.isEmpty())
        return QString();
    return QDir(folder).filePath(QStringLiteral("queue-session.json"));
}

QByteArray writeQueueSession(const QStringList& tracks, const QString& current) {
    QJsonObject session;
    session.insert(QStringLiteral("version"), 1);
    session.insert(QStringLiteral("tracks"), QJsonArray::fromStringList(tracks));
    session.insert(QStringLiteral("current"), current);
    return QJsonDocument(session).toJson(QJsonDocument::Compact);
}

QueueSession readQueueSession(const QByteArray& content) {
    QueueSession session;
    if (content.size() > ownFileByteLimit)
        return session;
    QJsonParseError error{};
    // On a parse error, or when the top level is not an object, object() is empty, so the lookups
    // below find nothing.
    const QJsonObject object = QJsonDocument::fromJson(content, &error).object();
    if (error.error != QJsonParseError::NoError)
        return session;
    const QJsonValue tracks = object.value(QStringLiteral("tracks"));
    // A missing or non-numeric version reads as 0 and is refused.
    if (object.value(QStringLiteral("version")).toInt(0) != 1 || !tracks.isArray())
        return session;
    // Valid from here on, even if no element survives the loop: an empty queue is a proper
    // session.
    session.valid = true;
    const QJsonArray elements = tracks.toArray();
    for (const QJsonValue& element : elements) {
        const QString path = element.toString();
        // An element that is not a string reads as empty, which is not absolute, so it is dropped
        // here too.
        if (path.contains(QChar(0)) || !isAbsoluteTrackPath(path) || !isSupportedTrack(path))
            continue;
        session.tracks.append(cleanTrackPath(path));
    }
    session.current = object.value(QStringLiteral("current")).toString();
    return session;
}

QueueSessionSave saveQueueSessionFile(const QString& sessionPath, const QStringList& tracks,
                                      const QString& current) {
    QueueSessionSave save;
    // mkpath also succeeds when the folder already exists; on failure the default NoFolder is
    // returned.
    if (sessionPath.isEmpty() || !QDir().mkpath(QFileInfo(sessionPath).absolutePath()))
        return save;
    const QByteArray content = writeQueueSession(tracks, current);
    if (content.size() > ownFileByteLimit) {
        save.status = QueueSessionSave::Status::TooLarge;
        return save;
    }
    save.status = writeWholeFile(sessionPath, content, &save.errorString)
                      ? QueueSessionSave::Status::Saved
                      : QueueSessionSave::Status::WriteFailed;
    return save;
}

QueueSessionLoad loadQueueSessionFile(const QString& sessionPath) {
    QueueSessionLoad load;
    if (sessionPath.isEmpty() || !QFileInfo::exists(sessionPath))
        return load;
    const BoundedFileRead file = readBoundedFile(sessionPath);
    switch (file.status) {
    case BoundedFileRead::Status::CannotOpen:
        load.status = QueueSessionLoad::Status::CannotOpen;
        break;
    case BoundedFileRead::Status::ReadError:
        load.status = QueueSessionLoad::Status::ReadError;
        break;
    case BoundedFileRead::Status::Ok:
        load.session = readQueueSession(file.bytes);
        load.status =
            load.session.valid ? QueueSessionLoad::Status::Ok : QueueSessionLoad::Status::Invalid;
        break;
    }
    return load;
}
