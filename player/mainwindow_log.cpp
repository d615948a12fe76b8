// Playback diagnostics log: MainWindow operations.
#include "player/playbacklog.h"
#include "ui/mainwindow.h"

#include <QAction>
#include <QDateTime>
#include <QMediaPlayer>
#include <QPushButton>

void MainWindow::connectDiagnostics() {
    connect(playbackLogButton, &QPushButton::clicked, this, [this] { showDiagnosticsDialog(); });
}

void MainWindow::appendLog(const QString& message) {
    appendBoundedLogEntry(log, playbackLogEntry(QDateTime::currentDateTime(), message));
}

void MainWindow::startProgressWatchdog(QMediaPlayer* /*loadedPlayer*/) {}

void MainWindow::checkPlaybackProgress(QMediaPlayer* /*loadedPlayer*/) {}

void MainWindow::showDiagnosticsDialog() {}
