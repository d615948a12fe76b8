// Help, about, licence and language dialogs: MainWindow operations.
#include "ui/mainwindow.h"

void MainWindow::connectHelp() {}
