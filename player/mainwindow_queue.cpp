// Play queue: MainWindow operations.
#include "library/core/itemroles.h"
#include "player/core/openedtracks.h"
#include "player/core/samefilepath.h"
#include "player/queueaddition.h"
#include "player/queuelistwidget.h"
#include "player/core/upcomingshuffle.h"
#include "ui/mainwindow.h"
#include "ui/statusmessages.h"
#include "ui/style/tintedicon.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QUrl>

namespace {

// The values of QFont::Normal and QFont::Bold on Qt's scale of 0 to 99.
constexpr int NormalWeight = 50;
constexpr int BoldWeight = 75;
// Lists up to this long are appended at once: it takes well under a slice.
constexpr int AppendInOneGoLimit = 5000;

// The one place that knows where an entry keeps its track.
QString entryPath(const QListWidgetItem* item) {
    // The item's text is only the file name, which two entries may share; the full path is in the
    // item's data.
    return item->data(PathRole).toString();
}

// The caller owns the entry until addItem() hands it to the list.
QListWidgetItem* newQueueEntry(const QString& path) {
    // Filled before it joins the list, so adding costs one model insertion.
    auto* item = new QListWidgetItem(QFileInfo(path).fileName());
    item->setData(PathRole, path);
    item->setToolTip(QDir::toNativeSeparators(path));
    return item;
}

void setEntryWeight(QListWidgetItem* item, int weight) {
    QFont font = item->font();
    font.setWeight(weight);
    item->setFont(font);
}

} // namespace

void MainWindow::connectQueue() {
    connect(shuffleButton, &QPushButton::clicked, this, [this] { shuffleUpcomingTracks(); });
    connect(removeButton, &QPushButton::clicked, this, [this] { removeSelectedQueueEntries(); });
    connect(clearButton, &QPushButton::clicked, this, [this] { clearQueue(); });
    // The Remove button depends on the selection, so a change of it needs the header update as
    // well.
    connect(queueList, &QListWidget::itemSelectionChanged, this, [this] { updateQueueHeader(); });
    // A drag moves rows; the current entry keeps its mark but its number changes.
    connect(queueList->model(), &QAbstractItemModel::rowsMoved, this,
            [this] { updateQueueHeader(); });
    connect(queueList, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { playTrack(entryPath(item)); });
    queueList->setUrlsDropped([this](const QList<QUrl>& urls) { appendDroppedUrls(urls); });
}

void MainWindow::playCurrentQueueEntry() {
    if (QListWidgetItem* item = queueList->currentItem())
        playTrack(entryPath(item));
}

void MainWindow::appendDroppedUrls(const QList<QUrl>& urls) {
    QStringList paths;
    for (const QUrl& url : urls) {
        // Anything that is not a local file, such as a web link, is left out of the drop.
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    addOpenedPaths(paths, false);
}

void MainWindow::openPaths(const QStringList& paths) {
    addOpenedPaths(paths, true);
    // After the queue's own message, which it replaces: this one needs acting on.
    const QString unopened = unopenedPathsText(countUnopenablePaths(paths));
    if (!unopened.isEmpty()) {
        appendLog(unopened);
        statusBar()->showMessage(unopened, 7000);
    }
}

// What could not be taken in says so, with its numbers, in the status bar and
// the log; each refused file is logged by name.
void MainWindow::reportRefusedPaths(const OpenedTracks& opened) {
    for (const QString& playlist : opened.oversizedPlaylists)
        reportOversizedPlaylist(playlist);
    if (opened.unrepresentableTracks.isEmpty())
        return;
    const QString message = tr("%1 files not queued: their names cannot be represented in the "
                               "file system's encoding.")
                                .arg(opened.unrepresentableTracks.size());
    appendLog(message);
    for (const QString& path : opened.unrepresentableTracks)
        appendLog(QStringLiteral("Not queued: %1").arg(QDir::toNativeSeparators(path)));
    statusMessages->showTimed(message, 10000);
}

QString MainWindow::oversizedPlaylistMessage(const QString& playlist) const {
    return tr("Playlist not opened: %1 is %2 bytes, more than 32 MiB.")
        .arg(QDir::toNativeSeparators(playlist))
        .arg(QFileInfo(playlist).size());
}

void MainWindow::reportOversizedPlaylist(const QString& playlist) {
    const QString message = oversizedPlaylistMessage(playlist);
    appendLog(message);
    statusMessages->showTimed(message, 10000);
}

// Adds the paths at the end and leaves out those already queued. `done` gets the number really
// added, which can be 0; for a long list it is handed on to the sliced run, so a caller must not
// count on the entries being there when this returns.
void MainWindow::appendToQueue(const QStringList& paths, std::function<void(int added)> done) {
    // A long list goes in slices.
    if (paths.size() > AppendInOneGoLimit) {
        appendInSlices(paths, std::move(done));
        return;
    }
    // The keys of the queue are collected once. Calling queueIndexOf() for each path would walk
    // the whole queue every time: 5000 paths against 5000 entries would mean up to 25 million
    // comparisons.
    QSet<QString> queued;
    queued.reserve(queueCount() + paths.size());
    for (int row = 0; row < queueCount(); ++row)
        queued.insert(sameFileKey(queuePathAt(row)));

    // Holds back the list widget's own signals while entries are added; the header is brought up
    // to date once, below. Its model still keeps the view informed.
    const bool signalsWereBlocked = queueList->blockSignals(true);
    queueList->setUpdatesEnabled(false);
    const int added = appendEntries(paths, 0, paths.size(), queued);
    queueList->setUpdatesEnabled(true);
    updateQueueHeader();
    // Of 5 paths with 2 known ones, 3 are added and 2 reported as present. A path given twice in
    // the same list counts as present the second time.
    statusBar()->showMessage(tr("%1 tracks added to the queue (%2 already present).")
                                 .arg(added)
                                 .arg(paths.size() - added),
                             5000);
    queueList->blockSignals(signalsWereBlocked);
    // Called last, with signals and repainting restored, so that it can start playback or change
    // the queue itself.
    if (done)
        done(added);
}

// Appends paths [from, to) that `queued` does not hold yet, and adds them to it.
int MainWindow::appendEntries(const QStringList& paths, int from, int to, QSet<QString>& queued) {
    int added = 0;
    for (int i = from; i < to; ++i) {
        const QString& path = paths.at(i);
        const QString key = sameFileKey(path);
        if (queued.contains(key))
            continue;
        // Recorded at once, so that a repeat later in the same list is caught too.
        queued.insert(key);
        queueList->addItem(newQueueEntry(path));
        ++added;
    }
    return added;
}

void MainWindow::replaceQueue(const QStringList& paths, std::function<void(int added)> done) {
    dropAdding();
    // Done while the old entries still exist, so that the current one can be found and unmarked.
    // It also clears `currentTrackPath`, so no new entry is taken for the current track.
    stopPlayback(true);
    {
        // The old entries go and the new ones come as one change: the header
        // and the buttons are brought up to date once, by appendToQueue.
        const QSignalBlocker blocker(queueList);
        queueList->clear();
    }
    appendToQueue(paths, std::move(done));
}

int MainWindow::queueCount() const {
    return queueList->count();
}

// `row` must be from 0 to queueCount() - 1: item() returns null outside that, and entryPath() does
// not test for it.
QString MainWindow::queuePathAt(int row) const {
    return entryPath(queueList->item(row));
}

// Searches from the top and compares the keys that appendToQueue() uses to spot duplicates, not
// the paths as written. An empty path, meaning no current track, gives -1.
int MainWindow::queueIndexOf(const QString& path) const {
    if (path.isEmpty())
        return -1;
    const QString key = sameFileKey(path);
    for (int row = 0; row < queueCount(); ++row) {
        if (sameFileKey(queuePathAt(row)) == key)
            return row;
    }
    return -1;
}

QStringList MainWindow::queuePaths() const {
    QStringList paths;
    paths.reserve(queueCount());
    for (int row = 0; row < queueCount(); ++row)
        paths.append(queuePathAt(row));
    return paths;
}

// Moves the icon and the bold type from the old current entry to the new one. An empty path, or
// one that is not queued, leaves no entry marked.
void MainWindow::markCurrentTrack(const QString& path) {
    // Looked up before `currentTrackPath` is overwritten below; afterwards the old entry could no
    // longer be found.
    const int oldRow = queueIndexOf(currentTrackPath);
    if (oldRow >= 0) {
        QListWidgetItem* old = queueList->item(oldRow);
        old->setIcon(QIcon());
        setEntryWeight(old, NormalWeight);
    }
    currentTrackPath = path;
    const int row = queueIndexOf(path);
    if (row >= 0) {
        QListWidgetItem* current = queueList->item(row);
        current->setIcon(
            tintedIcon(style(), QStyle::SP_MediaPlay, QColor(QStringLiteral("#f5ac92"))));
        setEntryWeight(current, BoldWeight);
        queueList->scrollToItem(current, QAbstractItemView::EnsureVisible);
    }
    updateQueueHeader();
}

void MainWindow::updateQueueHeader() {
    const int count = queueCount();
    QString header = tr("%1 tracks").arg(count);
    // Rows count from 0, the display from 1: row 2 of 10 entries reads "Current 3 / 10".
    if (!currentTrackPath.isEmpty())
        header += tr("  |  Current %1 / %2").arg(queueIndexOf(currentTrackPath) + 1).arg(count);
    queueInfo->setText(header);
    removeButton->setEnabled(!queueList->selectedItems().isEmpty());
    clearButton->setEnabled(count > 0);
    savePlaylistAction->setEnabled(count > 0);
    // Play, Previous and Next depend on whether the queue is empty, and the media controls on the
    // current row, so a change here has to reach them.
    updateTransportControls();
}

void MainWindow::removeSelectedQueueEntries() {
    const QList<QListWidgetItem*> selected = queueList->selectedItems();
    for (QListWidgetItem* item : selected) {
        if (entryPath(item) == currentTrackPath) {
            // Comes before the entries are deleted, since stopping removes the mark from the
            // current entry. Once is enough, hence the break.
            stopPlayback(true);
            break;
        }
    }
    // Deleting a QListWidgetItem also takes it out of its list.
    qDeleteAll(selected);
    updateQueueHeader();
}

void MainWindow::clearQueue() {
    dropAdding();
    // Before clear(), for the same reason as in replaceQueue(): the mark is taken off an entry
    // that still exists.
    stopPlayback(true);
    queueList->clear();
    updateQueueHeader();
}

void MainWindow::shuffleUpcomingTracks() {
    if (queueCount() < 2)
        return;
    const bool signalsWereBlocked = queueList->blockSignals(true);
    queueList->setUpdatesEnabled(false);
    // Only what follows the current track is shuffled. With the current track at row 3 of 10, rows
    // 4 to 9 are mixed and rows 0 to 3 stay; with none, -1 + 1 gives 0 and the whole queue is
    // mixed.
    const int first = queueIndexOf(currentTrackPath) + 1;
    QList<QListWidgetItem*> upcoming;
    // Taken from the end, so that the rows before keep their numbers. takeItem() passes ownership
    // to this method, so each entry must go back through addItem() or it would leak. The reversed
    // order does not matter, as the entries are shuffled next.
    while (queueList->count() > first)
        upcoming.append(queueList->takeItem(queueList->count() - 1));
    std::mt19937 generator = freshShuffleGenerator();
    shuffleUniformly(upcoming, generator);
    for (QListWidgetItem* item : upcoming)
        queueList->addItem(item);
    queueList->setUpdatesEnabled(true);
    const int currentRow = queueIndexOf(currentTrackPath);
    if (currentRow >= 0)
        queueList->scrollToItem(queueList->item(currentRow), QAbstractItemView::EnsureVisible);
    // Called by hand because the list's signals are still blocked: taking selected entries out
    // changes the selection without the header hearing of it.
    updateQueueHeader();
    statusBar()->showMessage(tr("Upcoming tracks shuffled."), 3000);
    queueList->blockSignals(signalsWereBlocked);
}
