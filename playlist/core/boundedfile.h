#pragma once

#include <QByteArray>
#include <QString>

// The files the program writes itself (playlists, the queue session) are
// limited to 32 MiB, both when they are written and when they are read.
constexpr qint64 ownFileByteLimit = 33554432;

struct BoundedFileRead {
    enum class Status {
        Ok,
        CannotOpen, // cannot be opened, or larger than the limit
        ReadError,  // opened, but reading failed: see errorString
    };
    Status status = Status::CannotOpen;
    QByteArray bytes;
    QString errorString;
};

// Reads a whole regular file of at most ownFileByteLimit bytes. The limit also
// holds for files whose size is not known in advance (virtual files); a FIFO,
// device or socket is not opened and gives CannotOpen.
BoundedFileRead readBoundedFile(const QString& path);

// Writes the whole content through QSaveFile: the file at path is replaced
// only by a complete new one, and a failure leaves an existing file as it was.
// On failure returns false and sets errorString to the file's error string.
bool writeWholeFile(const QString& path, const QByteArray& content, QString* errorString);
