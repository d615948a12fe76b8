#pragma once

#include <QDeadlineTimer>
#include <QString>
#include <QStringList>

#include <memory>

// The supported, readable tracks below one folder, found the way the library
// scan walks: regular files only (no FIFO, device or socket), no links, no
// hidden entries. The walk goes in steps that end at a deadline, so that the
// GUI thread can take it in slices, or in one go.
//
// On Unix the walk reads the folders itself: Qt's iterator leaves out, without
// a word, the names whose bytes the file name encoding cannot decode; here
// they are counted as unrepresentable, so that the window can say so.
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
    struct Walker;
    std::unique_ptr<Walker> walker;
    QStringList tracks;
    QStringList unrepresentable;
};
