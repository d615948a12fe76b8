/*
 * Lets the UI tests read and drive a MainWindow from inside: the accessors hand back the window's
 * own widgets, timer and player, and the forwarding calls run its methods directly. Nothing is
 * cached, so a result reflects the window at the moment of the call. It names the window's
 * members, so it compiles only while MainWindow gives it access to them.
 */
#pragma once

#include "artwork/albumview.h"
#include "library/librarytreewidget.h"
#include "player/queuelistwidget.h"
#include "scope/musicscopeview.h"
#include "ui/elidinglabel.h"
#include "ui/mainwindow.h"

#include <QCheckBox>
#include <QListWidget>
#include <QMediaPlayer>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

// The header tests' view into the main window: AUTO, full screen and the
// calls the window makes on the album view.
class HeaderTestAccess {
public:
    explicit HeaderTestAccess(MainWindow& window) : w(window) {}

    QCheckBox* autoCheck() const { return w.autoCheck; }
    QSpinBox* autoSeconds() const { return w.autoSeconds; }
    QPushButton* nextViewButton() const { return w.nextViewButton; }
    QPushButton* fullScreenButton() const { return w.fullScreenButton; }
    QTimer* autoTimer() const { return w.autoTimer; }
    QTabWidget* tabs() const { return w.tabs; }
    AlbumView* albumView() const { return w.albumView; }
    MusicScopeView* scopeView() const { return w.scopeView; }
    QSplitter* splitter() const { return w.splitter; }
    QWidget* libraryPanel() const { return w.libraryPanel; }
    QWidget* queuePanel() const { return w.queuePanel; }
    QWidget* masthead() const { return w.masthead; }
    QWidget* previewDetails() const { return w.previewDetails; }
    QWidget* previewTitle() const { return w.previewTitle; }
    QWidget* playerPanel() const { return w.playerPanel; }
    QShortcut* escShortcut() const { return w.escShortcut; }
    QToolButton* toggleLibrary() const { return w.toggleLibrary; }
    QToolButton* toggleQueue() const { return w.toggleQueue; }
    bool fullScreen() const { return w.visualizationFullScreen; }
    // Can be null: the tests expect no player after playTrack on a missing file or once the window
    // has closed, so check before use.
    QMediaPlayer* player() const { return w.player; }
    QString currentTrackPath() const { return w.currentTrackPath; }
    QListWidget* queueList() const { return w.queueList; }

    // The AUTO timer's timeout, without waiting for it.
    void fireAutoTimer() { w.advanceView(); }
    void toggleFullScreen() { w.toggleFullScreen(); }
    void enterFullScreen() { w.enterFullScreen(); }
    void leaveFullScreen() { w.leaveFullScreen(); }
    void markCurrentTrack(const QString& path) { w.markCurrentTrack(path); }
    void startLibraryScan(const QString& folder) { w.startLibraryScan(folder); }
    // A scan counts as running while its iterator exists; tests poll this with qWaitFor, which
    // keeps events flowing meanwhile.
    bool scanning() const { return w.scanIterator != nullptr; }
    QTreeWidget* libraryTree() const { return w.libraryTree; }
    // Reads the label's full text rather than what it has room to paint, so comparisons don't
    // depend on its width.
    QString previewTitleText() const { return w.previewTitle->fullText(); }
    void appendToQueue(const QStringList& paths) { w.appendToQueue(paths); }
    // Queue the path first: a track that is not queued leaves the current one unchanged.
    void playTrack(const QString& path) { w.playTrack(path); }
    void stopPlayback(bool resetCurrent) { w.stopPlayback(resetCurrent); }
    void togglePlayPause() { w.togglePlayPause(); }

    // Where the cycle stands: -1 for the Album tab, else the panel's view.
    int shownView() const { return w.tabs->currentIndex() == 0 ? -1 : w.scopeView->currentView(); }

private:
    // Not owned: the window must outlive this object. The const accessors still give out
    // modifiable widgets.
    MainWindow& w;
};
