// Playlists and the queue session: MainWindow operations.
#include "ui/mainwindow.h"

void MainWindow::connectPlaylists() {}

void MainWindow::restoreQueueSession() {}

void MainWindow::saveQueueSession() {}
