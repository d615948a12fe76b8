/*
 * Gives tests a thin layer over a MainWindow: each method passes straight through to the window or
 * reads one of its widgets or members. The class keeps no state besides the reference, so what a
 * getter returns is the window's state at the moment of the call, and a test drives an operation
 * first and then reads its effect.
 */
#pragma once

#include "player/queuelistwidget.h"
#include "ui/elidinglabel.h"
#include "playlist/queuesessionwriter.h"
#include "ui/mainwindow.h"

#include <QCheckBox>
#include <QListWidget>
#include <QMediaPlayer>
#include <QStatusBar>

// The playlist tests' (and the benchmark's) view into the main window's
// playlist and session operations and the state they change.
class PlaylistTestAccess {
public:
    // Stores a reference, so the window must outlive this object.
    explicit PlaylistTestAccess(MainWindow& window) : w(window) {}

    void loadPlaylist(bool append) { w.loadPlaylist(append); }
    void savePlaylist() { w.savePlaylist(); }
    void saveQueueSession() { w.saveQueueSession(); }
    void restoreQueueSession() { w.restoreQueueSession(); }

    void appendToQueue(const QStringList& paths) { w.appendToQueue(paths); }
    QStringList queuePaths() const { return w.queuePaths(); }
    void markCurrentTrack(const QString& path) { w.markCurrentTrack(path); }
    void playTrack(const QString& path) { w.playTrack(path); }

    QListWidget* queueList() const { return w.queueList; }
    QCheckBox* restoreQueueBox() const { return w.restoreQueueBox; }
    QString playerStatus() const { return w.playerStatus->fullText(); }
    QString statusMessage() const { return w.statusBar()->currentMessage(); }
    QString previewTitle() const { return w.previewTitle->fullText(); }
    QMediaPlayer* player() const { return w.player; }
    QString currentTrackPath() const { return w.currentTrackPath; }
    // Refers to the window's own list, which later operations can change; copy it to compare
    // before and after.
    const QStringList& log() const { return w.log; }
    int sessionWritesStarted() const { return w.sessionWriter->writesStarted(); }
    void clearQueue() { w.clearQueue(); }
    bool isAddingToQueue() const { return w.isAddingToQueue(); }

private:
    MainWindow& w;
};
