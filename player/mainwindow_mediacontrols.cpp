// Desktop media controls: MainWindow operations. Each one presses the button
// or moves the control the user would, so that a disabled control does
// nothing here either and the texts, the log and the enabled states follow as
// they do for a click.
#include "artwork/albumview.h"
#include "player/core/appcommandfilter.h"
#include "player/core/queuestep.h"
#include "ui/elidinglabel.h"
#include "ui/mainwindow.h"
#ifdef ONDAVOX_DESKTOP_INTEGRATION
#include "player/mpris/mprisservice.h"
#endif

#include <QCoreApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QPushButton>
#include <QSlider>

#ifdef ONDAVOX_DESKTOP_INTEGRATION
// Until this runs `mpris` is expected to be null, and the announce methods test it, so transport
// updates made while the window is still being set up simply tell nobody.
void MainWindow::startMediaControls() {
    mpris = new MprisService(*this, this);
    // The slideshow changes the picture the metadata names.
    albumView->setPictureChanged([this] { announceMediaState(); });
}

void MainWindow::stopMediaControls() {
    delete mpris;
    // The null pointer turns later announcements into no-ops: a player released after this point
    // still goes through updateTransportControls() and announceMediaState().
    mpris = nullptr;
}

void MainWindow::announceMediaState() {
    if (mpris)
        mpris->refresh();
}

void MainWindow::announceSeek(qint64 positionMs) {
    if (mpris)
        mpris->announceSeek(positionMs);
}
#else
// Windows has no session bus to offer the media controls on; its media keys
// reach the window as WM_APPCOMMAND messages instead. Nothing to tell.
void MainWindow::startMediaControls() {
#ifdef Q_OS_WIN
    appCommands = new AppCommandFilter(*this);
    QCoreApplication::instance()->installNativeEventFilter(appCommands);
#endif
}

void MainWindow::stopMediaControls() {
    // Covers a second call, and platforms where startMediaControls() creates no filter.
    if (!appCommands)
        return;
    // Taken off the application before it is deleted, so that no native event is handed to a
    // filter on its way out.
    QCoreApplication::instance()->removeNativeEventFilter(appCommands);
    delete appCommands;
    appCommands = nullptr;
}

void MainWindow::announceMediaState() {}

void MainWindow::announceSeek(qint64) {}
#endif

// Built afresh from the widgets and the player at each call. Nothing is cached, so the answer
// cannot drift from what the window shows.
MediaControlsState MainWindow::mediaState() const {
    MediaControlsState state;
    if (player && player->state() == QMediaPlayer::PlayingState)
        state.status = MediaControlsState::Status::Playing;
    else if (player && player->state() == QMediaPlayer::PausedState)
        state.status = MediaControlsState::Status::Paused;
    // A live player in StoppedState counts as loading, because stopping releases the player. Right
    // after playTrack() creates one this is true; after the Stop button `player` is null and it is
    // false.
    state.loading = player && (player->state() == QMediaPlayer::StoppedState ||
                               player->mediaStatus() == QMediaPlayer::UnknownMediaStatus ||
                               player->mediaStatus() == QMediaPlayer::NoMedia ||
                               player->mediaStatus() == QMediaPlayer::LoadingMedia);
    state.trackPath = currentTrackPath;
    state.durationMs = player ? qMax<qint64>(0, player->duration()) : 0;
    if (!currentTrackPath.isEmpty())
        state.picturePath = albumView->shownPicturePath();
    state.volumePercent = volumeSlider->value();
    state.repeat = repeatBox->isChecked();
    state.canPlay = playPauseButton->isEnabled();
    // Play works without a player, since it can create one; pause needs one that exists.
    state.canPause = state.canPlay && player;
    const int current = queueIndexOf(currentTrackPath);
    // The same test that stepKeepingStatus() makes, so a step offered here is one it will carry
    // out. `current` is -1 when no queued track is current.
    state.canGoNext = queueStepChangesTrack(queueCount(), current, +1, state.repeat);
    state.canGoPrevious = queueStepChangesTrack(queueCount(), current, -1, state.repeat);
    state.canSeek = seekSlider->isEnabled();
    return state;
}

qint64 MainWindow::positionMs() const {
    return player ? qMax<qint64>(0, player->position()) : 0;
}

void MainWindow::play() {
    // The button toggles: without this test, play() during playback would pause.
    if (!isPlaying())
        playPauseButton->click();
}

void MainWindow::pause() {
    if (isPlaying())
        playPauseButton->click();
}

void MainWindow::playPause() {
    playPauseButton->click();
}

void MainWindow::stop() {
    stopButton->click();
}

void MainWindow::next() {
    stepKeepingStatus(+1);
}

void MainWindow::previous() {
    stepKeepingStatus(-1);
}

// Steps without changing the status: a playing track is followed by a playing one, a paused one by
// a paused one, and with no player the target is only made current. stepQueue(), behind the
// window's own buttons, starts the target in each case.
void MainWindow::stepKeepingStatus(int delta) {
    const int current = queueIndexOf(currentTrackPath);
    if (!queueStepChangesTrack(queueCount(), current, delta, repeatBox->isChecked()))
        return;
    const QString path =
        queuePathAt(queueStepTarget(queueCount(), current, delta, repeatBox->isChecked()));
    if (player)
        playTrack(path, player->state() == QMediaPlayer::PausedState);
    else
        cueTrack(path);
}

// Makes a track current without creating a player. A later press of Play finds it through
// `currentTrackPath` in togglePlayPause(). markCurrentTrack() has to come first, because
// currentTrackFileName() reads the path it stores.
void MainWindow::cueTrack(const QString& path) {
    markCurrentTrack(path);
    albumView->setTrack(path);
    showTrackInfo(QFileInfo(path));
    updatePosition(0);
    playerStatus->setTexts(tr("Stopped: %1").arg(currentTrackFileName()), QString());
    updateTransportControls();
}

void MainWindow::setVolumePercent(int percent) {
    // The slider limits the value to its range, and its valueChanged handler passes it on to the
    // label, the player and the media controls.
    volumeSlider->setValue(percent);
}

void MainWindow::setRepeat(bool repeat) {
    repeatBox->setChecked(repeat);
}

void MainWindow::raiseWindow() {
    // show() alone would leave a minimized window minimized.
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

void MainWindow::quit() {
    close();
}
