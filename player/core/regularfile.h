#pragma once

#include <QByteArray>
#include <QString>

// A file opened for reading only when it is a regular file, without ever
// waiting: a FIFO, a device or a socket (on Windows a pipe or a character
// device) is recognised and left closed. A plain open() of a FIFO blocks until
// a writer comes, and a device may never answer; the GUI thread must not do
// either, so every file the program reads on behalf of a queue entry, a
// playlist or the queue session goes through this first.
//
// Unix: the path is opened with O_NONBLOCK and checked with fstat() on the
// handle itself, so that a name swapped between a check and the open cannot
// slip through. Windows: the handle's GetFileType() must be a disk file.
class RegularFile {
public:
    explicit RegularFile(const QString& path);
    ~RegularFile();
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    bool isOpen() const { return handleOpen; }
    // The path names something that exists but is no regular file and no
    // folder (FIFO, device, socket).
    bool isSpecial() const { return special; }
    // Why the file is not open, in the words QFile would use where it has any.
    QString errorString() const { return error; }
    qint64 size() const { return fileSize; }
    // Up to maxBytes from offset; fewer at the end of the file. A failing read
    // ends it early and, with readError given, says why there.
    QByteArray read(qint64 offset, qint64 maxBytes, QString* readError = nullptr) const;

private:
    // One read of up to `bytes` at `position`: the count read, 0 at the end of
    // the file, -1 on a failure (said in readError when given).
    qint64 readAt(qint64 position, char* into, qint64 bytes, QString* readError) const;
    void open(const QString& path);
    void close();

#ifdef Q_OS_WIN
    void* handle = nullptr;
#else
    int handle = -1;
#endif
    bool handleOpen = false;
    bool special = false;
    qint64 fileSize = 0;
    QString error;
};

// The text errorString() gives for a FIFO, device or socket.
QString notRegularFileError();
