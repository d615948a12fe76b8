#pragma once

#include <QDeadlineTimer>
#include <QString>
#include <QStringList>

#include <memory>

class LibraryWalk;

// The supported, readable tracks below one folder, found by the library scan's
// walk (LibraryWalk): regular files only (no FIFO, device or socket), no links,
// no hidden entries. The folder itself may be a link, as the user opened it.
// The walk goes in steps that end at a deadline, so that the GUI thread can
// take it in slices, or in one go.
//
// Supported tracks whose names the file name encoding cannot decode (on Unix:
// Qt's iterator leaves them out without a word) are counted as
// unrepresentable, so that the window can say so.
class FolderTrackWalk {
public:
    explicit FolderTrackWalk(const QString& folder);
    ~FolderTrackWalk();
    FolderTrackWalk(const FolderTrackWalk&) = delete;
    FolderTrackWalk& operator=(const FolderTrackWalk&) = delete;

    // Walks on until the deadline passes or the walk is complete; true when complete.
    bool step(const QDeadlineTimer& deadline);
    bool isDone() const;

    // Tracks found so far, relative to the folder, "/"-separated.
    const QStringList& relativeTracks() const { return tracks; }
    // Supported tracks that could not be named: the name as far as it decodes.
    const QStringList& unrepresentableTracks() const { return unrepresentable; }

private:
    void take(const QString& path);

    std::unique_ptr<LibraryWalk> walk;
    QString root;    // the folder as the file system names it, for the unrepresentable
    int prefix;      // the length of the folder's part of a walked path
    QStringList tracks;
    QStringList unrepresentable;
};
