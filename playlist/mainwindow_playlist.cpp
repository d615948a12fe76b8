// Playlists and the queue session: MainWindow operations. The file formats
// live in playlistfile and queuesession; this file holds the dialogs, the
// confirmations and the messages around them.
#include "artwork/albumview.h"
#include "player/queuelistwidget.h"
#include "playlist/core/boundedfile.h"
#include "playlist/core/playlistfile.h"
#include "playlist/core/queuesession.h"
#include "playlist/queuesessionwriter.h"
#include "ui/elidinglabel.h"
#include "ui/mainwindow.h"
#include "ui/statusmessages.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QListWidget>
#include <QMessageBox>
#include <QSettings>
#include <QStatusBar>
#include <QtConcurrent>

namespace {

// Playlists up to this size are read at once: it takes well under a slice.
constexpr qint64 PlaylistReadInOneGoBytes = 256 * 1024;

// The home folder is offered until a playlist has been loaded or saved once.
QString lastPlaylistFolder() {
    return QSettings().value(QStringLiteral("playlist/lastFolder"), QDir::homePath()).toString();
}

void rememberPlaylistFolder(const QString& folder) {
    QSettings().setValue(QStringLiteral("playlist/lastFolder"), folder);
}

} // namespace

void MainWindow::connectPlaylists() {
    // The flag is loadPlaylist's append: false replaces the queue, true adds to it.
    connect(loadPlaylistAction, &QAction::triggered, this, [this] { loadPlaylist(false); });
    connect(appendPlaylistAction, &QAction::triggered, this, [this] { loadPlaylist(true); });
    connect(savePlaylistAction, &QAction::triggered, this, [this] { savePlaylist(); });
    connectQueueSessionWriter();
}

// Every change of the queue's rows or of the marked entry (its icon and font,
// which markCurrentTrack sets) schedules a session write.
void MainWindow::connectQueueSessionWriter() {
    // The writer pulls its data through the first callback when a write starts, not when a change
    // is reported, so several quick changes cost one copy of the queue. The second callback passes
    // false because these writes happen while the program runs.
    sessionWriter = new QueueSessionWriter(
        [this] {
            return QueueSessionWriter::Snapshot{queueSessionPath(), queuePaths(),
                                                currentTrackPath};
        },
        [this](const QueueSessionSave& save) { reportQueueSessionSave(save, false); }, this);
    // Both conditions are tested at each change, so the connections below can stay in place while
    // the box is off or the window is closing.
    const auto changed = [this] {
        if (restoreQueueBox->isChecked() && !closing)
            sessionWriter->schedule();
    };
    const QAbstractItemModel* model = queueList->model();
    connect(model, &QAbstractItemModel::rowsInserted, this, changed);
    connect(model, &QAbstractItemModel::rowsRemoved, this, changed);
    connect(model, &QAbstractItemModel::rowsMoved, this, changed);
    connect(model, &QAbstractItemModel::modelReset, this, changed);
    connect(model, &QAbstractItemModel::dataChanged, this, changed);
    // Ticking the box schedules a write although the queue did not change, so the file catches up
    // with it. Unticking drops a pending write, but one already running still finishes.
    connect(restoreQueueBox, &QCheckBox::toggled, this, [this, changed](bool on) {
        if (on)
            changed();
        else
            sessionWriter->cancel();
    });
}

// Chooses the file and the thread that reads it; takePlaylistLoad then handles the result the same
// way for both routes.
void MainWindow::loadPlaylist(bool append) {
    const QString name = QFileDialog::getOpenFileName(
        this, tr("Open playlist"), lastPlaylistFolder(), tr("Playlists (*.m3u8 *.m3u)"));
    if (name.isEmpty())
        return;
    // A long playlist is read on a worker (a million entries take seconds to
    // parse) while the window keeps answering; one over the limit is refused
    // before it is read, at once.
    const qint64 size = QFileInfo(name).size();
    // 262144 bytes are still read here, while one byte more goes to the worker. A file over the
    // limit also takes this branch, so its refusal comes from loadPlaylistFile like any other
    // failure.
    if (size <= PlaylistReadInOneGoBytes || size > ownFileByteLimit) {
        takePlaylistLoad(loadPlaylistFile(name), append);
        return;
    }
    auto* reading = new QFutureWatcher<PlaylistFileLoad>(this);
    // Counts the reads under way; the finished handler takes this one off again, even when the
    // window is closing.
    ++playlistReads;
    statusBar()->showMessage(tr("Reading the playlist %1...").arg(QDir::toNativeSeparators(name)));
    // Connected before setFuture, so the end of a very short read cannot be missed.
    connect(reading, &QFutureWatcherBase::finished, this, [this, reading, append] {
        // Deletion waits until control is back in the event loop, so the watcher can still hand
        // out its result below.
        reading->deleteLater();
        --playlistReads;
        if (!closing)
            takePlaylistLoad(reading->result(), append);
    });
    // The name is captured by value because this function returns long before the worker is done.
    reading->setFuture(QtConcurrent::run([name] { return loadPlaylistFile(name); }));
}

// Runs on the window's thread for both routes. Failures, an empty list and a declined question all
// return before the queue or the remembered folder is touched.
void MainWindow::takePlaylistLoad(const PlaylistFileLoad& load, bool append) {
    const QString& name = load.path;
    switch (load.status) {
    case PlaylistFileLoad::Status::Ok:
        break;
    case PlaylistFileLoad::Status::CannotOpen:
        // The box says so here; the log keeps the numbers.
        if (QFileInfo(name).size() > ownFileByteLimit)
            appendLog(oversizedPlaylistMessage(name));
        QMessageBox::warning(this, tr("Open playlist failed"),
                             tr("Cannot read playlist or it exceeds 32 MiB."));
        return;
    case PlaylistFileLoad::Status::ReadError:
        QMessageBox::warning(this, tr("Open playlist failed"), load.errorString);
        return;
    case PlaylistFileLoad::Status::InvalidUtf8:
        QMessageBox::warning(this, tr("Open playlist failed"),
                             tr("The M3U8 file is not valid UTF-8."));
        return;
    }
    if (load.paths.isEmpty()) {
        QMessageBox::information(
            this, tr("Open playlist"),
            tr("No supported MP3 or WAV entries. The existing queue was not changed."));
        return;
    }
    // Asked only when something would be lost. The count is taken now, after the reading, so
    // tracks queued while a worker was busy are protected too.
    if (!append && queueCount() > 0 &&
        QMessageBox::question(this, tr("Replace queue"),
                              tr("Replace the current queue and stop playback?"),
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    rememberPlaylistFolder(load.folder);
    // A long playlist is appended in slices: the count is told at the end.
    const int listed = load.paths.size() + load.ignored;
    // The number is captured by value, since the report may be called after this function has
    // returned.
    const auto report = [this, listed](int added) {
        statusBar()->showMessage(tr("Playlist: %1 tracks added, %2 ignored or already queued.")
                                     .arg(added)
                                     .arg(listed - added),
                                 7000);
    };
    if (append)
        appendToQueue(load.paths, report);
    else
        replaceQueue(load.paths, report);
}

void MainWindow::savePlaylist() {
    if (queueCount() == 0)
        return;
    const QString chosen = QFileDialog::getSaveFileName(
        this, tr("Save playlist"),
        QDir(lastPlaylistFolder()).filePath(QStringLiteral("Ondavox.m3u8")),
        tr("UTF-8 playlists (*.m3u8)"));
    if (chosen.isEmpty())
        return;
    bool appended = false;
    // With a suffix added, the name differs from the one the dialog saw, so an existing file of
    // that name has not been confirmed yet.
    const QString name = playlistSaveName(chosen, &appended);
    // The file dialog asked already unless the suffix was added here.
    if (appended && QFileInfo::exists(name) &&
        QMessageBox::question(this, tr("Save playlist"),
                              tr("Overwrite %1?").arg(QDir::toNativeSeparators(name)),
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    const PlaylistFileSave save = savePlaylistFile(name, queuePaths());
    switch (save.status) {
    case PlaylistFileSave::Status::Saved:
        // Only a successful save changes the folder offered next time.
        rememberPlaylistFolder(save.folder);
        statusBar()->showMessage(tr("Playlist saved: %1 tracks").arg(queueCount()), 5000);
        break;
    case PlaylistFileSave::Status::TooLarge:
        QMessageBox::warning(this, tr("Save playlist failed"), tr("Playlist exceeds 32 MiB."));
        break;
    case PlaylistFileSave::Status::WriteFailed:
        QMessageBox::warning(this, tr("Save playlist failed"), save.errorString);
        break;
    }
}

// Makes the last session write of the run: after writeNow the writer ignores further changes, so
// this belongs at the close and not in between.
void MainWindow::saveQueueSession() {
    if (!restoreQueueBox->isChecked())
        return;
    reportQueueSessionSave(sessionWriter->writeNow(), true);
}

// At the close a failure is shown in a message box; while the program runs it
// goes to the status bar and the log, once for each failure: the retries after
// the next changes stay quiet until a write succeeds again or fails otherwise.
void MainWindow::reportQueueSessionSave(const QueueSessionSave& save, bool atClose) {
    QString error;
    switch (save.status) {
    case QueueSessionSave::Status::Saved:
        // Forgetting the last failure lets the same one be shown again if it returns after this
        // success.
        shownSessionFailure.clear();
        return;
    case QueueSessionSave::Status::NoFolder:
        error = tr("Cannot create the local application data folder.");
        break;
    case QueueSessionSave::Status::TooLarge:
        error = atClose ? tr("Queue session exceeds 32 MiB.")
                        : tr("The queue of %1 tracks exceeds the session's 32 MiB.")
                              .arg(queueCount());
        break;
    case QueueSessionSave::Status::WriteFailed:
        error = save.errorString;
        break;
    }
    // This branch skips the comparison with the last shown failure, so an error already reported
    // while running is still shown at the close. It is logged first because the box blocks until
    // it is dismissed.
    if (atClose) {
        appendLog(tr("Queue session not saved") + QStringLiteral(": ") + error);
        QMessageBox::warning(this, tr("Queue session not saved"), error);
        return;
    }
    // The text itself identifies the failure: an equal text is a repeat, a different one is news.
    if (error == shownSessionFailure)
        return;
    shownSessionFailure = error;
    const QString message = tr("Queue session not saved") + QStringLiteral(": ") + error;
    appendLog(message);
    statusMessages->showTimed(message, 10000);
}

// Puts the saved tracks back into the queue and marks the current one without starting playback.
// Failures only give a timed status message, so no box interrupts the user.
void MainWindow::restoreQueueSession() {
    const QueueSessionLoad load = loadQueueSessionFile(queueSessionPath());
    switch (load.status) {
    case QueueSessionLoad::Status::Ok:
        break;
    case QueueSessionLoad::Status::NoFile:
        return;
    case QueueSessionLoad::Status::CannotOpen:
        statusMessages->showTimed(tr("Cannot restore the saved queue session."), 7000);
        return;
    case QueueSessionLoad::Status::ReadError:
        statusMessages->showTimed(tr("Cannot read the saved queue session."), 7000);
        return;
    case QueueSessionLoad::Status::Invalid:
        statusMessages->showTimed(tr("Invalid queue session; ignored."), 7000);
        return;
    }
    // Copied for the callback, which may run after load has gone out of scope.
    const QString current = load.session.current;
    appendToQueue(load.session.tracks, [this, current](int) {
        // Looked up only when the appending is finished, because before that the row might not
        // exist yet. The row is negative when the stored track is not in the queue, for instance
        // because its entry was dropped on reading; the queue then stays unmarked.
        const int row = queueIndexOf(current);
        if (row >= 0) {
            queueList->setCurrentRow(row);
            markCurrentTrack(current);
            playerStatus->setTexts(
                tr("Restored: %1 - press Play to start").arg(QFileInfo(current).fileName()),
                QString());
            showTrackInfo(QFileInfo(current));
            albumView->setTrack(current);
        }
        // Tells the size of the whole queue, not the number just added, which the callback
        // ignores.
        statusMessages->showTimed(
            tr("Restored queue: %1 tracks. Playback is stopped.").arg(queueCount()), 7000);
    });
}
