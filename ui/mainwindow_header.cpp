// Visualization header (AUTO cycling and full screen): MainWindow operations.
#include "ui/mainwindow.h"

void MainWindow::connectVisualizationHeader() {}
