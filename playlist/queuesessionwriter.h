#pragma once

#include "playlist/core/queuesession.h"

#include <QFutureWatcher>
#include <QObject>
#include <QTimer>

#include <functional>

// Keeps the queue session file up to date while the program runs, so that a
// crash or a kill loses at most the last second of changes: every change
// schedules a write, the writes are coalesced to at most one a second, and
// each runs on a worker thread (encoding a large queue takes longer than the
// window may stop answering). Only one write is under way at a time, and each
// goes through QSaveFile, so the file on disk is always a whole session.
class QueueSessionWriter : public QObject {
public:
    struct Snapshot {
        QString sessionPath;
        QStringList tracks;
        QString current;
    };
    // `snapshot` gives what to write, taken on the GUI thread when a write
    // starts; `outcome` hears how each scheduled write ended.
    QueueSessionWriter(std::function<Snapshot()> snapshot,
                       std::function<void(const QueueSessionSave&)> outcome,
                       QObject* parent = nullptr);
    ~QueueSessionWriter() override;

    // A change of the queue or of its current entry.
    void schedule();
    // Drops a scheduled write (nothing is to be kept any more).
    void cancel();
    // For the close: waits for a write under way, then writes synchronously.
    // Its outcome is returned, not passed to `outcome`.
    QueueSessionSave writeNow();

    // How many writes were started; the tests count them.
    int writesStarted() const { return started; }
    static constexpr int CoalesceMs = 1000;

private:
    void startWrite();
    void finishWrite();

    std::function<Snapshot()> snapshot;
    std::function<void(const QueueSessionSave&)> outcome;
    QTimer timer;
    QFutureWatcher<QueueSessionSave> writing;
    bool changedWhileWriting = false;
    bool finalWritten = false; // writeNow() ran: the close has written the last word
    int started = 0;
};
