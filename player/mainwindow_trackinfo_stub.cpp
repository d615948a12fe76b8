// Stand-in until the library's preview lines are merged.
#include "ui/elidinglabel.h"
#include "ui/mainwindow.h"

#include <QFileInfo>

void MainWindow::showTrackInfo(const QFileInfo& track) {
    previewTitle->setTexts(track.completeBaseName(), QString());
}
