// Library scanner, tree, filter and selection: MainWindow operations.
#include "ui/mainwindow.h"

void MainWindow::connectLibrary() {}

void MainWindow::updateSelectionSummary() {}

void MainWindow::startLibraryScan(const QString& /*folder*/) {}
