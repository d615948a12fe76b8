// Playback diagnostics log: MainWindow operations.
#include "player/core/playbacklog.h"
#include "player/playbacklogdialog.h"
#include "ui/mainwindow.h"

#include <QDateTime>
#include <QMediaPlayer>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

void MainWindow::connectDiagnostics() {
    connect(playbackLogButton, &QPushButton::clicked, this, [this] { showDiagnosticsDialog(); });
}

void MainWindow::appendLog(const QString& message) {
    appendBoundedLogEntry(log, playbackLogEntry(QDateTime::currentDateTime(), message));
}

void MainWindow::startProgressWatchdog(QMediaPlayer* loadedPlayer) {
    // One check per loaded track; the weak pointer notices a player deleted before then.
    const QPointer<QMediaPlayer> watched(loadedPlayer);
    QTimer::singleShot(progressWatchdogMs, this,
                       [this, watched] { checkPlaybackProgress(watched.data()); });
}

void MainWindow::checkPlaybackProgress(QMediaPlayer* loadedPlayer) {
    if (!loadedPlayer || loadedPlayer != player ||
        loadedPlayer->state() == QMediaPlayer::PausedState)
        return;
    if (loadedPlayer->position() >= 1)
        return;
    appendLog(noProgressLine(int(loadedPlayer->state()), int(loadedPlayer->mediaStatus()),
                             loadedPlayer->duration(), int(loadedPlayer->error()),
                             loadedPlayer->errorString()));
    // The decoder may still start late: it is left alone and the user decides.
    statusBar()->showMessage(
        tr("No playback progress; see Playback log. The decoder has not been stopped."));
}

void MainWindow::showDiagnosticsDialog() {
    PlaybackLogDialog dialog([this] { return playbackLogText(log); }, this);
    dialog.exec();
}
