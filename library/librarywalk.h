#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>
#include <memory>

#ifndef Q_OS_UNIX
#include "library/readablefilecheck.h"
class QDirIterator;
#endif

// The scanner's walk over the library root: every regular file of the whole
// subtree, one at a time. Symbolic links are neither listed nor followed,
// hidden files and folders (a name starting with ".") are skipped, folders
// that cannot be opened are left out, and FIFOs, sockets and devices are never
// listed: only regular files are tracks.
//
// On Unix it reads the folders itself (readdir), taking each entry's type from
// the folder listing where the file system gives it and asking stat only
// where it does not: a QDirIterator asks stat of every entry, most of the
// cost of a walk over a large collection. Elsewhere it is a QDirIterator.
class LibraryWalk {
public:
    explicit LibraryWalk(const QString& root);
    ~LibraryWalk();
    LibraryWalk(const LibraryWalk&) = delete;
    LibraryWalk& operator=(const LibraryWalk&) = delete;

    bool hasNext();
    // The next file's absolute, "/"-separated path; hasNext() must be true.
    QString next();
    // Whether the user may read the file next() returned last.
    bool lastIsReadable();

private:
#ifdef Q_OS_UNIX
    struct Folder;
    void openFolder(int parentHandle, const QByteArray& name, const QString& path);
    bool advance();

    QVector<Folder*> folders; // the folders being read, innermost last
    QString pending;          // found by hasNext, returned by next
    bool havePending = false;
    int lastFolderHandle = -1; // folder of the file next() returned last
    QByteArray lastName;
#else
    std::unique_ptr<QDirIterator> iterator;
    ReadableFileCheck readable;
    QString last;
#endif
};
