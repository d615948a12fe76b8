/*
 * Lets tests drive a MainWindow's queue and playback and look at its widgets, by handing each call
 * straight to the window's own members. It owns nothing and keeps no copies: an accessor reads the
 * member at the moment of the call, so tests ask again after a change of track. The window must
 * outlive every use of this object.
 */
#pragma once

#include "player/queuelistwidget.h"
#include "ui/elidinglabel.h"
#include "ui/mainwindow.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QMediaPlayer>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>

// The player tests' view into the main window's queue and controller.
class PlayerTestAccess {
public:
    explicit PlayerTestAccess(MainWindow& window) : w(window) {}

    void appendToQueue(const QStringList& paths) { w.appendToQueue(paths); }
    void dropUrls(const QList<QUrl>& urls) { w.appendDroppedUrls(urls); }
    bool isAddingToQueue() const { return w.isAddingToQueue(); }
    QPushButton* cancelAddingButton() const { return w.cancelAddingButton; }
    int queueIndexOf(const QString& path) const { return w.queueIndexOf(path); }
    QStringList queuePaths() const { return w.queuePaths(); }
    void markCurrentTrack(const QString& path) { w.markCurrentTrack(path); }
    void playTrack(const QString& path) { w.playTrack(path); }
    void stepQueue(int delta, bool automatic) { w.stepQueue(delta, automatic); }
    void stopPlayback(bool resetCurrent) { w.stopPlayback(resetCurrent); }
    void togglePlayPause() { w.togglePlayPause(); }
    void updatePosition(qint64 ms) { w.updatePosition(ms); }
    void appendLog(const QString& message) { w.appendLog(message); }
    // A plain assignment: nothing here restarts a timer that already runs with the earlier value.
    void setWatchdogMs(int ms) { w.progressWatchdogMs = ms; }

    QListWidget* queueList() const { return w.queueList; }
    QLabel* queueInfo() const { return w.queueInfo; }
    QPushButton* shuffleButton() const { return w.shuffleButton; }
    QPushButton* removeButton() const { return w.removeButton; }
    QPushButton* clearButton() const { return w.clearButton; }
    QAction* savePlaylistAction() const { return w.savePlaylistAction; }
    QPushButton* playPauseButton() const { return w.playPauseButton; }
    QPushButton* stopButton() const { return w.stopButton; }
    QPushButton* previousButton() const { return w.previousButton; }
    QPushButton* nextButton() const { return w.nextButton; }
    QPushButton* muteButton() const { return w.muteButton; }
    QPushButton* playbackLogButton() const { return w.playbackLogButton; }
    QCheckBox* repeatBox() const { return w.repeatBox; }
    QSlider* seekSlider() const { return w.seekSlider; }
    QSlider* volumeSlider() const { return w.volumeSlider; }
    QLabel* volumeLabel() const { return w.volumeLabel; }
    QLabel* timeDisplay() const { return w.timeDisplay; }
    // Takes fullText(), so comparisons with lines such as "Paused: one.wav" do not hang on the
    // label's width.
    QString playerStatus() const { return w.playerStatus->fullText(); }
    // Only the temporary message; empty once it has timed out or been cleared.
    QString statusMessage() const { return w.statusBar()->currentMessage(); }
    // Null while nothing has been played, and again after a step through the queue of a stopped
    // player, so check it before use.
    QMediaPlayer* player() const { return w.player; }
    QString currentTrackPath() const { return w.currentTrackPath; }
    bool muted() const { return w.muted; }
    // A reference to the window's own list: later log lines show up in it, and it ends with the
    // window.
    const QStringList& log() const { return w.log; }

private:
    MainWindow& w;
};
