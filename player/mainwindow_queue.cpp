// Play queue: MainWindow operations.
#include "ui/mainwindow.h"

void MainWindow::connectQueue() {}

void MainWindow::updateQueueHeader() {}
