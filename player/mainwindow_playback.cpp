// Playback controller: MainWindow operations.
#include "ui/mainwindow.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSlider>

void MainWindow::loadPlayerSettings() {
    QSettings settings;
    const int volume = qBound(0, settings.value(QStringLiteral("player/volume"), 70).toInt(), 100);
    volumeSlider->setValue(volume);
    volumeLabel->setText(QStringLiteral("%1%").arg(volume));
    muted = settings.value(QStringLiteral("player/muted"), false).toBool();
    muteButton->setChecked(muted);
    muteButton->setText(muted ? tr("Unmute") : tr("Mute"));
    repeatBox->setChecked(settings.value(QStringLiteral("player/repeat"), false).toBool());
}

void MainWindow::connectPlayer() {}

void MainWindow::releasePlayer() {}

void MainWindow::updateTransportControls() {}
