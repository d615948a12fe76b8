#pragma once

#include "player/core/foldertrackwalk.h"
#include "player/core/openedtracks.h"

#include <QDeadlineTimer>
#include <QFuture>
#include <QSet>

#include <deque>
#include <functional>
#include <memory>

// The tracks that opened or dropped paths stand for (see openedTracksOf),
// found in steps that end at a deadline, so that the GUI thread can take a
// large folder or playlist in slices and stay answering. Folders are walked in
// the steps; what cannot be cut into steps (putting a large folder's tracks in
// tree order, reading a large playlist) runs on a worker thread meanwhile.
class QueueAddition {
public:
    explicit QueueAddition(const QStringList& paths);
    ~QueueAddition();

    // Works on until the deadline; true when every path has been taken in.
    bool step(const QDeadlineTimer& deadline);
    // The tracks found so far (a track named twice comes twice), and what was refused.
    const OpenedTracks& opened() const { return result; }
    // Tracks found so far, including those of a folder still being walked.
    int foundCount() const;

private:
    void take(const OpenedTracks& part);
    void startPath(const QString& path);

    QStringList paths;
    int nextPath = 0;
    QString walkedFolder;
    std::unique_ptr<FolderTrackWalk> walk;
    QFuture<OpenedTracks> working;
    bool workerBusy = false;
    OpenedTracks result;
};

// The window's work of taking paths into the queue in slices: opened paths
// waiting to be looked through, and track lists waiting to be appended.
struct QueueAddingWork {
    struct Open {
        QStringList paths;
        bool playFirst = false;
    };
    struct Append {
        QStringList paths;
        int next = 0;
        int added = 0;
        std::function<void(int added)> done;
    };
    std::deque<Open> opens;
    std::unique_ptr<QueueAddition> expansion; // of the open taken off `opens`
    bool expansionPlaysFirst = false;
    std::deque<Append> appends;
    // The queue's paths, kept while appending; rebuilt when the queue's row
    // count is not the one the last slice left (the user changed it meanwhile).
    QSet<QString> queued;
    int queuedRows = -1;
    int totalAdded = 0;

    bool isIdle() const { return opens.empty() && !expansion && appends.empty(); }
};
