// Playback diagnostics log: MainWindow operations.
#include "ui/mainwindow.h"

void MainWindow::connectDiagnostics() {}
