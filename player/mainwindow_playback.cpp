// Playback controller: MainWindow operations.
#include "artwork/albumview.h"
#include "player/core/playbacklog.h"
#include "player/core/playernames.h"
#include "player/queuelistwidget.h"
#include "player/core/queuestep.h"
#include "player/core/regularfile.h"
#include "player/seeksliderstyle.h"
#include "player/core/tagfootercheck.h"
#include "player/core/timeformat.h"
#include "scope/musicscopeview.h"
#include "ui/elidinglabel.h"
#include "ui/mainwindow.h"
#include "ui/style/tintedicon.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMediaPlayer>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>

namespace {

constexpr int HeaderDumpBytes = 16;
// Milliseconds between position reports, so the slider and the time move about five times a second
// during playback.
constexpr int PositionNotifyMs = 200;
// Seek steps in slider units (the slider spans 0..10000).
constexpr int SeekSingleStep = 100;
constexpr int SeekPageStep = 1000;

// The player's settings, loaded and saved here only.
const char* const VolumeKey = "player/volume";
const char* const MutedKey = "player/muted";
const char* const RepeatKey = "player/repeat";
constexpr int DefaultVolume = 70;

// All three texts go into one arg() call, so a "%1" inside the back end's error string is not
// taken for a placeholder.
QString qtErrorMessage(const QMediaPlayer* p) {
    return QStringLiteral("Qt error=%1 (%2): %3")
        .arg(QString::number(int(p->error())), playerErrorName(int(p->error())), p->errorString());
}

QString withoutFinalPeriod(const QString& text) {
    return text.endsWith(QLatin1Char('.')) ? text.chopped(1) : text;
}

} // namespace

// Sets the label and the button text itself as well: a widget whose value does not change emits no
// signal, so the handlers from connectPlayer() cannot be relied on to do it.
void MainWindow::loadPlayerSettings() {
    QSettings settings;
    // A stored 250 becomes 100 and a stored -5 becomes 0; text that is no number reads as 0.
    const int volume = qBound(0, settings.value(VolumeKey, DefaultVolume).toInt(), 100);
    volumeSlider->setValue(volume);
    volumeLabel->setText(QStringLiteral("%1%").arg(volume));
    muted = settings.value(MutedKey, false).toBool();
    muteButton->setChecked(muted);
    muteButton->setText(muted ? tr("Unmute") : tr("Mute"));
    repeatBox->setChecked(settings.value(RepeatKey, false).toBool());
}

void MainWindow::savePlayerSettings() const {
    QSettings settings;
    settings.setValue(VolumeKey, volumeSlider->value());
    settings.setValue(MutedKey, muted);
    settings.setValue(RepeatKey, repeatBox->isChecked());
}

void MainWindow::connectPlayer() {
    connect(playPauseButton, &QPushButton::clicked, this, [this] { togglePlayPause(); });
    // False keeps the track current, so that the next press of Play starts it again from the
    // beginning.
    connect(stopButton, &QPushButton::clicked, this, [this] { stopPlayback(false); });
    // False marks a step asked for by the user: where there is no track to go to, playback carries
    // on untouched.
    connect(previousButton, &QPushButton::clicked, this, [this] { stepQueue(-1, false); });
    connect(nextButton, &QPushButton::clicked, this, [this] { stepQueue(+1, false); });
    // Repeat decides whether the ends of the queue can be stepped over, which the media controls
    // are told at the end of this call.
    connect(repeatBox, &QCheckBox::toggled, this, [this] { updateTransportControls(); });

    // A click on the groove jumps to the clicked position and seeks there at
    // once; an arrow key or a wheel line steps 1 % of the track, a page 10 %.
    auto* sliderStyle = new SeekSliderStyle;
    sliderStyle->setParent(this); // outlives the slider, which only borrows it
    seekSlider->setStyle(sliderStyle);
    seekSlider->setSingleStep(SeekSingleStep);
    seekSlider->setPageStep(SeekPageStep);
    connect(seekSlider, &QSlider::valueChanged, this, [this](int value) {
        // Programmatic moves are made with signals blocked: this is the user.
        if (!player || !player->isSeekable())
            return;
        if (seekSlider->isSliderDown()) {
            const qint64 duration = player->duration();
            // At 2500 of 10000 in a track of 240000 ms the target is 60000 ms. While the handle is
            // down it is only displayed; the seek waits for the release.
            const qint64 target = qint64(double(duration) * value / seekSlider->maximum());
            timeDisplay->setText(formatTime(target) + QStringLiteral(" / ") + formatTime(duration));
            seekOnRelease = true;
        } else {
            seekToSlider();
        }
    });
    // A groove click has seeked already when the handle is grabbed: the
    // release seeks only when the handle was dragged after that.
    connect(seekSlider, &QSlider::sliderPressed, this, [this] { seekOnRelease = false; });
    connect(seekSlider, &QSlider::sliderReleased, this, [this] {
        if (seekOnRelease)
            seekToSlider();
        seekOnRelease = false;
    });

    connect(volumeSlider, &QSlider::valueChanged, this, [this](int value) {
        volumeLabel->setText(QStringLiteral("%1%").arg(value));
        if (player)
            player->setVolume(value);
        announceMediaState();
    });
    // Mute is kept in `muted`, apart from the volume, so the slider stays where it is and unmuting
    // brings back the same level.
    connect(muteButton, &QPushButton::toggled, this, [this](bool on) {
        muted = on;
        muteButton->setText(on ? tr("Unmute") : tr("Mute"));
        if (player)
            player->setMuted(on);
    });
}

// Each track gets a new QMediaPlayer. The old one is released first, then the window shows the new
// track, then the file is checked, and only a file that passes reaches the decoder. A refused
// track stays current, so that Next goes on from it. With `startPaused` the track is loaded but
// held.
void MainWindow::playTrack(const QString& path, bool startPaused) {
    // Only queued tracks are played: the current track's place in the queue is what stepping works
    // from.
    if (closing || queueIndexOf(path) < 0)
        return;
    // Comes before the new track is marked, so that no late signal of the old player is shown as
    // the new track's.
    releasePlayer();
    markCurrentTrack(path);
    albumView->setTrack(path);
    // Opened without blocking: a FIFO or a device is left closed and fails below.
    const RegularFile file(path);
    // Logged before the checks below, so that a refused file leaves its record too.
    logTrackOpening(path, file);
    const QFileInfo info(path);
    showTrackInfo(info);
    updatePosition(0);
    if (!file.isOpen() || !info.exists() || !info.isFile() || !info.isReadable()) {
        reportPlaybackFailure(
            tr("File missing or unreadable: %1").arg(QDir::toNativeSeparators(path)));
        return;
    }
    // The decoder runs in this process: a file that would crash it is refused.
    const qint64 tailStart = qMax<qint64>(0, file.size() - tagFooterTailBytes);
    if (hasImpossibleApeFooter(file.read(tailStart, tagFooterTailBytes), file.size())) {
        reportPlaybackFailure(tr("Damaged APE tag at the end of the file: %1")
                                  .arg(QDir::toNativeSeparators(path)));
        return;
    }

    auto* newPlayer = new QMediaPlayer(this);
    // Set before any signal is connected or media loaded: the handlers compare against `player`
    // and would drop this player's first signals otherwise.
    player = newPlayer;
    // A new player knows nothing of the last one's settings, so volume and mute are applied for
    // each track.
    newPlayer->setVolume(volumeSlider->value());
    newPlayer->setMuted(muted);
    newPlayer->setNotifyInterval(PositionNotifyMs);
    playerStatus->setTexts(tr("Loading: %1").arg(info.fileName()), QString());
    connectPlayerSignals(newPlayer);
    if (!newPlayer->isAvailable()) {
        reportPlaybackFailure(QStringLiteral("Qt multimedia playback service is unavailable."));
        return;
    }
    // Setting the media can already report an error, which may replace the player.
    newPlayer->setMedia(QUrl::fromLocalFile(path));
    if (player == newPlayer && startPaused)
        newPlayer->pause(); // loads the track and holds it at the start
    else if (player == newPlayer)
        newPlayer->play();
    // `newPlayer` is still a valid pointer even if it has just been replaced, because
    // releasePlayer() deletes through the event loop. The check that fires later does nothing for
    // a player that is no longer current.
    startProgressWatchdog(newPlayer);
    updateTransportControls();
}

void MainWindow::logTrackOpening(const QString& path, const RegularFile& file) {
    const QFileInfo info(path);
    appendLog(openRecordLine(QDir::toNativeSeparators(path), info.exists() ? info.size() : 0,
                             info.isFile(), info.isReadable()));
    if (file.isOpen())
        appendLog(fileHeaderLine(file.read(0, HeaderDumpBytes)));
    else
        appendLog(QStringLiteral("QFile open error: %1").arg(file.errorString()));
}

void MainWindow::connectPlayerSignals(QMediaPlayer* newPlayer) {
    // Every handler ignores a player that is no longer the current one.
    connect(newPlayer, &QMediaPlayer::stateChanged, this,
            [this, newPlayer](QMediaPlayer::State state) {
                if (newPlayer == player)
                    handlePlayerState(int(state));
            });
    connect(newPlayer, &QMediaPlayer::positionChanged, this, [this, newPlayer](qint64 position) {
        if (newPlayer == player)
            updatePosition(position);
    });
    // The duration can become known after playback was requested. Until it is above 0 the seek
    // slider is disabled and stays at 0, so both the position and the controls are worked out
    // again here.
    connect(newPlayer, &QMediaPlayer::durationChanged, this, [this, newPlayer] {
        if (newPlayer != player)
            return;
        appendLog(QStringLiteral("duration=%1 ms").arg(player->duration()));
        updatePosition(player->position());
        updateTransportControls();
    });
    connect(newPlayer, &QMediaPlayer::seekableChanged, this, [this, newPlayer] {
        if (newPlayer == player)
            updateTransportControls();
    });
    connect(newPlayer, &QMediaPlayer::mediaStatusChanged, this,
            [this, newPlayer](QMediaPlayer::MediaStatus status) {
                if (newPlayer == player)
                    handleMediaStatus(int(status));
            });
    // The overload has to be named: QMediaPlayer uses `error` for both the signal and the getter.
    connect(newPlayer, QOverload<QMediaPlayer::Error>::of(&QMediaPlayer::error), this,
            [this, newPlayer](QMediaPlayer::Error error) {
                if (newPlayer == player)
                    handlePlayerError(int(error));
            });
}

// StoppedState sets no status text here: stopPlayback() and reportPlaybackFailure() write their
// own after releasing the player, whose signals are cut off by then.
void MainWindow::handlePlayerState(int state) {
    appendLog(QStringLiteral("state=%1 (%2)").arg(state).arg(playerStateName(state)));
    const bool playing = state == QMediaPlayer::PlayingState;
    scopeView->setPlaybackActive(playing);
    if (playing && autoCheck->isChecked() && tabs->currentIndex() == 0 && !albumView->hasImage())
        showFirstVisualization();
    restartAutoTimer();
    if (playing)
        playerStatus->setTexts(tr("Playing: %1").arg(currentTrackFileName()), QString());
    else if (state == QMediaPlayer::PausedState)
        playerStatus->setTexts(tr("Paused: %1").arg(currentTrackFileName()), QString());
    updateTransportControls();
}

void MainWindow::handleMediaStatus(int status) {
    appendLog(QStringLiteral("mediaStatus=%1 (%2)").arg(status).arg(mediaStatusName(status)));
    // The posted calls let the player finish emitting before it is released;
    // the weak pointer notices a player deleted or replaced in the meantime.
    const QPointer<QMediaPlayer> weak(player);
    if (status == QMediaPlayer::EndOfMedia) {
        QTimer::singleShot(0, this, [this, weak] {
            // The status is tested again because the same player may have been started anew before
            // this call runs; the queue must not move on then.
            if (weak && weak == player && weak->mediaStatus() == QMediaPlayer::EndOfMedia)
                stepQueue(+1, true);
        });
    } else if (status == QMediaPlayer::InvalidMedia) {
        QTimer::singleShot(0, this, [this, weak] {
            if (weak && weak == player)
                reportPlaybackFailure(QStringLiteral("InvalidMedia; ") + qtErrorMessage(weak));
        });
    }
    updateTransportControls();
}

// The message is built now, while the player still holds this error, but acted on from the event
// loop. If the same fault also brings InvalidMedia, two calls are posted: the first to run
// releases the player, the second finds it gone, and the failure is reported once.
void MainWindow::handlePlayerError(int error) {
    if (error == QMediaPlayer::NoError)
        return;
    const QString message = qtErrorMessage(player);
    appendLog(message);
    const QPointer<QMediaPlayer> weak(player);
    QTimer::singleShot(0, this, [this, weak, message] {
        if (weak && weak == player)
            reportPlaybackFailure(message);
    });
}

// Leaves the failed track marked as current and does not step on by itself. The player goes before
// updatePosition(0), so that the duration is shown as 0 too.
void MainWindow::reportPlaybackFailure(const QString& message) {
    appendLog(QStringLiteral("FAIL: %1").arg(message));
    releasePlayer();
    updatePosition(0);
    // The line ends in its own period: one the back end's text brings is dropped.
    playerStatus->setTexts(tr("Playback error: %1 - %2. Use Next to continue.")
                               .arg(currentTrackFileName(), withoutFinalPeriod(message)),
                           QString());
    updateTransportControls();
}

void MainWindow::releasePlayer() {
    // The timer may not have been created yet.
    if (autoTimer)
        autoTimer->stop();
    scopeView->setPlaybackActive(false);
    if (!player)
        return;
    QMediaPlayer* old = player;
    // Cleared before stop(), so that a handler or a nested call during the stop sees no current
    // player.
    player = nullptr;
    disconnect(old, nullptr, this, nullptr);
    old->stop();
    // Deleted from the event loop: a caller further up the stack, such as playTrack(), may still
    // hold the pointer.
    old->deleteLater();
}

// With `resetCurrent` the current track is forgotten and its mark in the queue removed; without it
// the track stays current and can be started again. Either way the player is gone, so stopping
// does not keep the position.
void MainWindow::stopPlayback(bool resetCurrent) {
    releasePlayer();
    if (resetCurrent) {
        markCurrentTrack(QString());
        updateSelectionSummary();
    }
    updatePosition(0);
    playerStatus->setTexts(
        resetCurrent ? tr("Ready") : tr("Stopped: %1").arg(currentTrackFileName()), QString());
    updateTransportControls();
}

// A live player is only toggled. Without one the track to start is looked for in this order: the
// current track, the list's current row, the first row. An empty queue does nothing.
void MainWindow::togglePlayPause() {
    if (player) {
        if (player->state() == QMediaPlayer::PlayingState)
            player->pause();
        else
            player->play();
        return;
    }
    int row = queueIndexOf(currentTrackPath);
    if (row < 0)
        row = queueList->currentRow();
    if (row < 0) {
        if (queueCount() == 0)
            return;
        row = 0;
    }
    playTrack(queuePathAt(row));
}

// `automatic` tells the end of a track from a button press. Both play the target when there is
// one; they differ only at an end of the queue that repeat does not carry over.
void MainWindow::stepQueue(int delta, bool automatic) {
    const int count = queueCount();
    if (count == 0) {
        stopPlayback(true);
        return;
    }
    const int target =
        queueStepTarget(count, queueIndexOf(currentTrackPath), delta, repeatBox->isChecked());
    if (target < 0) {
        if (automatic) {
            stopPlayback(true);
            // With no current track and no current row left, the next press of Play falls through
            // to row 0 and starts the queue from the top.
            queueList->setCurrentRow(-1);
            // Set after stopPlayback(), which has just written "Ready".
            playerStatus->setTexts(tr("End of queue"), QString());
        }
        return;
    }
    playTrack(queuePathAt(target));
}

// Derives each button from the queue and the player alone, so it can be called at any time and as
// often as needed. Whatever changes one of these must call it, also because the media controls are
// told from here.
void MainWindow::updateTransportControls() {
    const bool playing = player && player->state() == QMediaPlayer::PlayingState;
    const QColor iconColour(QStringLiteral("#2e1919"));
    playPauseButton->setText(playing ? tr("Pause") : tr("Play"));
    playPauseButton->setIcon(
        tintedIcon(style(), playing ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay, iconColour));
    const bool queued = queueCount() > 0;
    playPauseButton->setEnabled(queued);
    previousButton->setEnabled(queued);
    nextButton->setEnabled(queued);
    stopButton->setEnabled(player != nullptr);
    // The duration must be above 0, as slider values are turned into times by scaling with it.
    seekSlider->setEnabled(player && player->isSeekable() && player->duration() > 0);
    announceMediaState();
}

void MainWindow::updatePosition(qint64 positionMs) {
    // During a drag the handle belongs to the user; the time shown then comes from the
    // valueChanged handler.
    if (seekSlider->isSliderDown())
        return;
    const qint64 duration = player ? player->duration() : 0;
    int value = 0;
    if (duration > 0) {
        // Clamped before the conversion: a position far outside the track
        // would overflow an int.
        const double fraction = double(positionMs) / double(duration);
        // 60000 ms of 240000 ms is a quarter, which gives 2500 on the slider.
        value = int(qBound(0.0, seekSlider->maximum() * fraction, double(seekSlider->maximum())));
    }
    // With signals on, setValue() would reach the valueChanged handler and seek to the position
    // just reported. The former state is restored, not simply switched off, so that a caller's own
    // blocking survives.
    const bool signalsWereBlocked = seekSlider->blockSignals(true);
    seekSlider->setValue(value);
    seekSlider->blockSignals(signalsWereBlocked);
    timeDisplay->setText(formatTime(positionMs) + QStringLiteral(" / ") + formatTime(duration));
}

// The slider has 10000 steps, so in a track of 240000 ms one step is 24 ms; that is the finest
// seek it can ask for.
void MainWindow::seekToSlider() {
    if (player)
        seekTo(qint64(double(player->duration()) * seekSlider->value() / seekSlider->maximum()));
}

void MainWindow::seekTo(qint64 positionMs) {
    if (!player || !player->isSeekable() || player->duration() <= 0)
        return;
    scopeView->resetViews();
    // The limited value is both sought and announced, so that the media controls hear where
    // playback really goes: 300000 ms in a track of 240000 ms becomes 240000.
    const qint64 target = qBound<qint64>(0, positionMs, player->duration());
    player->setPosition(target);
    announceSeek(target);
}

QString MainWindow::currentTrackFileName() const {
    return QFileInfo(currentTrackPath).fileName();
}
