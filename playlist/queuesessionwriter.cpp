/*
 * Saves the queue session in the background and merges bursts of changes. A change starts a
 * single-shot timer; when it fires, a snapshot is taken on this object's thread and saved by a
 * worker, and the finish handler reports the outcome and restarts the timer if more changes came
 * meanwhile. writeNow ends this cycle for good.
 */
#include "playlist/queuesessionwriter.h"

#include <QtConcurrent>

QueueSessionWriter::QueueSessionWriter(std::function<Snapshot()> snapshot,
                                       std::function<void(const QueueSessionSave&)> outcome,
                                       QObject* parent)
    : QObject(parent), snapshot(std::move(snapshot)), outcome(std::move(outcome)) {
    timer.setSingleShot(true);
    timer.setInterval(CoalesceMs);
    connect(&timer, &QTimer::timeout, this, [this] { startWrite(); });
    connect(&writing, &QFutureWatcherBase::finished, this, [this] { finishWrite(); });
}

QueueSessionWriter::~QueueSessionWriter() {
    // The worker writes through QSaveFile: it is let finish, never cut off.
    writing.waitForFinished();
}

void QueueSessionWriter::schedule() {
    if (finalWritten)
        return;
    // A running timer is not restarted, so steady changes cannot postpone the write forever.
    if (writing.isRunning())
        changedWhileWriting = true;
    else if (!timer.isActive())
        timer.start();
}

void QueueSessionWriter::cancel() {
    timer.stop();
    changedWhileWriting = false;
}

QueueSessionSave QueueSessionWriter::writeNow() {
    cancel();
    // Otherwise the worker could replace the newer file with its older snapshot.
    writing.waitForFinished();
    finalWritten = true;
    const Snapshot now = snapshot();
    ++started;
    return saveQueueSessionFile(now.sessionPath, now.tracks, now.current);
}

void QueueSessionWriter::startWrite() {
    if (writing.isRunning()) {
        changedWhileWriting = true;
        return;
    }
    const Snapshot now = snapshot();
    ++started;
    writing.setFuture(QtConcurrent::run([now] {
        return saveQueueSessionFile(now.sessionPath, now.tracks, now.current);
    }));
}

void QueueSessionWriter::finishWrite() {
    // A write overtaken by writeNow() has nothing left to say.
    if (finalWritten)
        return;
    outcome(writing.result());
    if (changedWhileWriting) {
        changedWhileWriting = false;
        timer.start();
    }
}
