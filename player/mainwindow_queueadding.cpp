// Adding to the queue in slices: MainWindow operations. Opened and dropped
// folders and playlists are looked through, and long track lists appended, in
// steps of about AddingStepMs on the GUI thread (the heavy pieces that cannot
// be cut run on a worker meanwhile, see QueueAddition), so that the window
// keeps answering; the status bar shows the running count, and "Cancel" stops
// the work, keeping what was added.
#include "player/queueaddition.h"
#include "player/queuelistwidget.h"
#include "player/core/samefilepath.h"
#include "ui/mainwindow.h"
#include "ui/statusmessages.h"

#include <QDeadlineTimer>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QtConcurrent>

namespace {

constexpr int AddingStepMs = 15;
// Entries appended between two looks at the clock.
constexpr int AppendChunk = 256;

// Freeing a list or set of a million paths takes the GUI thread longer than a
// step: a worker frees it. The strings are shared with the queue's entries,
// whose reference counts are atomic.
template <typename Heavy>
void freeOnWorker(Heavy&& heavy) {
    QtConcurrent::run([heavy = std::forward<Heavy>(heavy)]() mutable {
        const auto gone = std::move(heavy);
        Q_UNUSED(gone)
    });
}

} // namespace

void MainWindow::connectQueueAdding() {
    adding = std::make_unique<QueueAddingWork>();
    addingTimer = new QTimer(this);
    addingTimer->setInterval(0);
    connect(addingTimer, &QTimer::timeout, this, [this] { continueAdding(); });
    cancelAddingButton = new QPushButton(tr("Cancel"), this);
    cancelAddingButton->setToolTip(tr("Stop adding to the queue; what was added stays."));
    // The status bar takes the height of its tallest item, shown or not: the
    // button takes the bar's height instead, with room for its text alone, so
    // that the bar, and the panel above it, keep theirs.
    cancelAddingButton->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    cancelAddingButton->setStyleSheet(QStringLiteral("padding: 0px 7px;"));
    cancelAddingButton->hide();
    statusBar()->addPermanentWidget(cancelAddingButton);
    connect(cancelAddingButton, &QPushButton::clicked, this, [this] { cancelAdding(); });
}

// What can be taken in within one step is taken in at once, as before; the
// rest goes on in slices.
void MainWindow::addOpenedPaths(const QStringList& paths, bool playFirst) {
    if (!adding->isIdle()) {
        adding->opens.push_back({paths, playFirst});
        return;
    }
    auto expansion = std::make_unique<QueueAddition>(paths);
    if (expansion->step(QDeadlineTimer(AddingStepMs))) {
        takeOpenedTracks(expansion->opened(), playFirst);
        return;
    }
    adding->expansion = std::move(expansion);
    adding->expansionPlaysFirst = playFirst;
    addingTimer->start();
    showAddingProgress();
}

void MainWindow::takeOpenedTracks(const OpenedTracks& opened, bool playFirst) {
    if (!opened.tracks.isEmpty()) {
        const QString first = opened.tracks.first();
        appendToQueue(opened.tracks, [this, first, playFirst](int) {
            if (playFirst)
                playTrack(first);
        });
    }
    reportRefusedPaths(opened);
}

void MainWindow::appendInSlices(const QStringList& paths, std::function<void(int added)> done) {
    QueueAddingWork::Append append;
    append.paths = paths;
    append.done = std::move(done);
    adding->appends.push_back(std::move(append));
    // The first slice goes at once: a caller may play the first track right away.
    stepAppends(QDeadlineTimer(AddingStepMs));
    if (adding->appends.empty())
        return;
    addingTimer->start();
    showAddingProgress();
}

bool MainWindow::isAddingToQueue() const {
    return !adding->isIdle() || playlistReads > 0;
}

void MainWindow::continueAdding() {
    const QDeadlineTimer deadline(AddingStepMs);
    stepOpens(deadline);
    stepAppends(deadline);
    if (adding->isIdle()) {
        addingTimer->stop();
        cancelAddingButton->hide();
        adding->totalAdded = 0;
        freeOnWorker(std::move(adding->queued));
        adding->queued = QSet<QString>();
        adding->queuedRows = -1;
        return;
    }
    showAddingProgress();
}

void MainWindow::stepOpens(const QDeadlineTimer& deadline) {
    while (!deadline.hasExpired() && (adding->expansion || !adding->opens.empty())) {
        if (!adding->expansion) {
            adding->expansion = std::make_unique<QueueAddition>(adding->opens.front().paths);
            adding->expansionPlaysFirst = adding->opens.front().playFirst;
            adding->opens.pop_front();
        }
        if (!adding->expansion->step(deadline))
            return;
        const OpenedTracks opened = adding->expansion->opened();
        adding->expansion.reset();
        takeOpenedTracks(opened, adding->expansionPlaysFirst);
    }
}

void MainWindow::stepAppends(const QDeadlineTimer& deadline) {
    const bool signalsWereBlocked = queueList->blockSignals(true);
    queueList->setUpdatesEnabled(false);
    while (!deadline.hasExpired() && !adding->appends.empty()) {
        QueueAddingWork::Append& append = adding->appends.front();
        // Room for the whole list at once: growing a set of many paths step by
        // step would rehash it all within one step.
        if (adding->queuedRows != queueCount()) {
            adding->queued.clear();
            adding->queued.reserve(queueCount() + append.paths.size());
            for (int row = 0; row < queueCount(); ++row)
                adding->queued.insert(sameFileKey(queuePathAt(row)));
        } else if (append.next == 0) {
            adding->queued.reserve(adding->queued.size() + append.paths.size());
        }
        const int to = qMin(append.paths.size(), append.next + AppendChunk);
        const int added = appendEntries(append.paths, append.next, to, adding->queued);
        append.added += added;
        adding->totalAdded += added;
        append.next = to;
        adding->queuedRows = queueCount();
        if (append.next < append.paths.size())
            continue;
        QueueAddingWork::Append finished = std::move(append);
        adding->appends.pop_front();
        queueList->setUpdatesEnabled(true);
        updateQueueHeader();
        statusBar()->showMessage(tr("%1 tracks added to the queue (%2 already present).")
                                     .arg(finished.added)
                                     .arg(finished.paths.size() - finished.added),
                                 5000);
        if (finished.done)
            finished.done(finished.added);
        freeOnWorker(std::move(finished.paths));
        queueList->setUpdatesEnabled(false);
    }
    queueList->setUpdatesEnabled(true);
    queueList->blockSignals(signalsWereBlocked);
    updateQueueHeader();
}

void MainWindow::showAddingProgress() {
    cancelAddingButton->show();
    if (!adding->appends.empty()) {
        const QueueAddingWork::Append& append = adding->appends.front();
        statusBar()->showMessage(tr("Adding to the queue: %1 of %2 tracks...")
                                     .arg(append.next)
                                     .arg(append.paths.size()));
    } else if (adding->expansion) {
        statusBar()->showMessage(
            tr("Looking for tracks: %1 found...").arg(adding->expansion->foundCount()));
    }
}

void MainWindow::cancelAdding() {
    const int added = adding->totalAdded;
    dropAdding();
    statusBar()->showMessage(tr("Adding cancelled: %1 tracks added to the queue.").arg(added),
                             7000);
}

// Ends the work without a word: the queue is being cleared or replaced.
void MainWindow::dropAdding() {
    if (!adding)
        return;
    addingTimer->stop();
    cancelAddingButton->hide();
    QueueAddingWork* old = adding.release();
    QtConcurrent::run([old] { delete old; });
    adding = std::make_unique<QueueAddingWork>();
    updateQueueHeader();
}
