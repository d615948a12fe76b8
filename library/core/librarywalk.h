#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>
#include <memory>

#ifndef Q_OS_UNIX
#include "library/core/readablefilecheck.h"
class QDirIterator;
#endif

// The walk over a folder's whole subtree, one regular file at a time: the
// library scanner's and that of an opened or dropped folder. Symbolic links
// are neither listed nor followed, hidden files and folders (a name starting
// with ".") are skipped, folders that cannot be opened are left out, and
// FIFOs, sockets and devices are never listed: only regular files are tracks.
//
// On Unix it reads the folders itself (readdir), taking each entry's type from
// the folder listing where the file system gives it and asking stat only
// where it does not: a QDirIterator asks stat of every entry, most of the
// cost of a walk over a large collection. Reading the folders itself, it also
// sees the names whose bytes the file name encoding cannot decode, which Qt's
// iterator leaves out without a word. Elsewhere it is a QDirIterator.
class LibraryWalk {
public:
    // Whether the root itself may be a link to the folder to walk (an opened
    // folder may; the library root is not followed, as no link below it is).
    enum class RootLink { NotFollowed, Followed };
    // What a bounded search for the next file came to.
    enum class Search { Found, Unfinished, Done };

    explicit LibraryWalk(const QString& root, RootLink rootLink = RootLink::NotFollowed);
    ~LibraryWalk();
    LibraryWalk(const LibraryWalk&) = delete;
    LibraryWalk& operator=(const LibraryWalk&) = delete;

    bool hasNext();
    // Reads on until the next file is found, at most entryBudget entries of the
    // folders, less by those read: so that a caller taking the walk in slices
    // can stop in a tree of many folders or skipped entries and few files.
    Search seekNext(int& entryBudget);
    // The next file's absolute, "/"-separated path; hasNext() (or seekNext())
    // must have found it.
    QString next();
    // Whether the user may read the file next() returned last.
    bool lastIsReadable();
    // Whether the path next() returned last names the file: false where a name
    // below the root has bytes the file name encoding cannot decode, so that
    // the path is the name only as far as it decodes.
    bool lastIsNamed() const;

private:
#ifdef Q_OS_UNIX
    struct Folder;
    void openFolder(int parentHandle, const QByteArray& name, const QString& path,
                    bool named, int linkFlag);
    Search advance(int& entryBudget);

    QVector<Folder*> folders; // the folders being read, innermost last
    QString pending;          // found by hasNext, returned by next
    bool havePending = false;
    int lastFolderHandle = -1; // folder of the file next() returned last
    QByteArray lastName;
    bool lastFolderNamed = true; // whether the path of that folder decodes
#else
    std::unique_ptr<QDirIterator> iterator;
    ReadableFileCheck readable;
    QString last;
#endif
};
