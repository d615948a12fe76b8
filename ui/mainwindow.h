#pragma once

#include <functional>
#include <memory>
#include <QByteArray>
#include <QHash>
#include <QMainWindow>
#include <QMargins>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include "player/core/mediacontrols.h"

class AlbumView;
class AppCommandFilter;
class MprisService;
class ElidingLabel;
class MusicScopeView;
class QAction;
class QCheckBox;
class LibraryTreeWidget;
class LibrarySortKeys;
class LibraryWalk;
class QFileInfo;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QMediaPlayer;
class QPushButton;
class QScrollArea;
class QShortcut;
class QSlider;
class QSpinBox;
class QSplitter;
class QTabWidget;
class QTimer;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QUrl;
class QVBoxLayout;
class QDeadlineTimer;
struct QueueAddingWork;
struct OpenedTracks;
class QueueListWidget;
class QueueSessionWriter;
struct QueueSessionSave;
struct PlaylistFileLoad;
class RegularFile;
class StatusMessages;

// The one main window: owner of the library, the queue, the player, the album
// view and the visualization panel. It has no signals or slots of its own;
// widgets are connected to lambdas. Its operations live beside the code they
// drive: the library in library/, queue and playback in player/, playlists and
// the queue session in playlist/, the header and dialogs in ui/.
//
// The desktop's media controls (MPRIS on the session bus) drive it through the
// MediaControls operations, which press the same buttons the user presses.
class MainWindow : public QMainWindow, private MediaControls {
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Files, folders and playlists opened from outside (the command line, a
    // second start): appended to the queue, and the first track is played.
    void openPaths(const QStringList& paths) override;
    // Shows the window in front, as a second start with files asks for.
    void raiseWindow() override;

    // Before the first show: a window that would not lie inside its screen's
    // available geometry (a first start, a geometry saved on a larger screen
    // or at a smaller scale) is fitted into it and centred; a restored
    // geometry that lies inside is left as it is.
    void placeOnScreen();

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // ---- Shell (ui/mainwindow.cpp) ----
    void applyPalette();
    void buildMasthead(QVBoxLayout* shellLayout);
    void buildLibraryPane();
    void buildPreviewPane();
    void buildVisualizationHeader(QVBoxLayout* previewLayout);
    void buildQueuePane();
    void buildPlayerPanel(QVBoxLayout* shellLayout);
    void applyStyleSheet();
    void buildMenus();
    void restoreWindowState();
    bool restoredGeometry = false;
    QMargins restoredFrame; // the frame around the restored geometry, as it was
    void saveWindowSettings();
    void reportSettingsSave();
    void buildKeyboardShortcuts();
    bool acceptWindowDrop(QDropEvent* event);

    QFrame* masthead = nullptr;
    QFrame* libraryPanel = nullptr;
    QFrame* previewPanel = nullptr;
    QFrame* queuePanel = nullptr;
    QFrame* playerPanel = nullptr;
    QToolButton* toggleLibrary = nullptr;
    QToolButton* toggleQueue = nullptr;
    QSplitter* splitter = nullptr;
    QTabWidget* tabs = nullptr;
    AlbumView* albumView = nullptr;
    MusicScopeView* scopeView = nullptr;
    QScrollArea* audioScroll = nullptr;
    ElidingLabel* previewTitle = nullptr;
    ElidingLabel* previewDetails = nullptr;
    QAction* exitAction = nullptr;
    QAction* englishAction = nullptr;
    QAction* italianAction = nullptr;
    QAction* userGuideAction = nullptr;
    QAction* playbackLogAction = nullptr;
    QAction* licenseAction = nullptr;
    QAction* aboutAction = nullptr;
    // Status bar messages whose lasting ones wait for a timed one to end.
    std::unique_ptr<StatusMessages> statusMessages;
    bool closing = false;

    // ---- Library scanner, tree, filter and selection (library/mainwindow_library.cpp) ----
    void connectLibrary();
    void updateSelectionSummary();
    void startLibraryScan(const QString& folder);
    void chooseLibraryFolder();
    void rescanOrCancel();
    void scanStep();
    void finishLibraryScan(bool cancelled);
    void addTrackItem(const QString& path);
    QTreeWidgetItem* folderItem(const QString& relativeFolder);
    QTreeWidgetItem* newLibraryItem(QTreeWidgetItem* parent, const QString& path,
                                    const QString& relativePath, const QString& name, bool folder);
    QString relativeToRoot(const QString& path) const;
    void addPendingTracks();
    void applyLibraryFilter();
    bool filterItem(QTreeWidgetItem* item, const QString& text, bool ancestorMatched);
    QStringList selectedTrackPaths() const;
    void showTrackInfo(const QFileInfo& track);
    // Double-click: queue the track unless it is queued, then play it.
    void playLibraryItem(QTreeWidgetItem* item);
    void addSelectionToQueue();
    void playSelection();
    friend class LibraryTestAccess; // tests drive the library through it

    QLineEdit* rootEdit = nullptr;
    QLineEdit* filterEdit = nullptr;
    LibraryTreeWidget* libraryTree = nullptr;
    QLabel* libraryStatus = nullptr;
    QLabel* selectionLabel = nullptr;
    QPushButton* browseButton = nullptr;
    QPushButton* rescanButton = nullptr;
    QPushButton* addSelectionButton = nullptr;
    QPushButton* playSelectionButton = nullptr;
    QString libraryRoot;
    int trackCount = 0;
    QHash<QString, QTreeWidgetItem*> folderItems;
    QTreeWidgetItem* rootItem = nullptr;
    LibraryWalk* scanIterator = nullptr; // the walk of the running scan
    QTimer* scanTimer = nullptr;
    QTimer* filterTimer = nullptr;
    QTimer* selectionTimer = nullptr;
    QIcon trackIcon; // the style's icons, fetched once per scan
    QIcon folderIcon;
    QString filterFoldedText; // the filter text case-folded, during a filter run
    QTreeWidgetItem* pendingTracksParent = nullptr; // tracks of this step not yet in the tree
    QList<QTreeWidgetItem*> pendingTracks;
    std::unique_ptr<LibrarySortKeys> scanSortKeys; // the running scan's items' keys
    // ---- end of library ----

    // ---- Play queue (player/mainwindow_queue.cpp) ----
    void connectQueue();
    void updateQueueHeader();
    // Appends the paths not queued yet; done hears how many were added. A long
    // list is appended in slices (see below), and done is called at the end.
    void appendToQueue(const QStringList& paths, std::function<void(int added)> done = {});
    // Stops playback and puts the given tracks in place of the queue.
    void replaceQueue(const QStringList& paths, std::function<void(int added)> done = {});
    int appendEntries(const QStringList& paths, int from, int to, QSet<QString>& queued);
    int queueCount() const;
    QString queuePathAt(int row) const;
    int queueIndexOf(const QString& path) const;
    QStringList queuePaths() const;
    void markCurrentTrack(const QString& path);
    void removeSelectedQueueEntries();
    void clearQueue();
    void shuffleUpcomingTracks();
    void appendDroppedUrls(const QList<QUrl>& urls);
    void reportRefusedPaths(const OpenedTracks& opened);
    void reportOversizedPlaylist(const QString& playlist);
    QString oversizedPlaylistMessage(const QString& playlist) const;
    void playCurrentQueueEntry();

    // ---- Adding in slices (player/mainwindow_queueadding.cpp) ----
    // Long additions to the queue (folders, large playlists, long lists) run
    // in steps of AddingStepMs on the GUI thread, with the running count in
    // the status bar and a "Cancel" button beside it.
    void connectQueueAdding();
    void addOpenedPaths(const QStringList& paths, bool playFirst);
    void takeOpenedTracks(const OpenedTracks& opened, bool playFirst);
    void appendInSlices(const QStringList& paths, std::function<void(int added)> done);
    void continueAdding();
    void stepOpens(const QDeadlineTimer& deadline);
    void stepAppends(const QDeadlineTimer& deadline);
    void showAddingProgress();
    void cancelAdding();
    void dropAdding();
    bool isAddingToQueue() const;
    std::unique_ptr<QueueAddingWork> adding;
    QTimer* addingTimer = nullptr;
    QPushButton* cancelAddingButton = nullptr;

    // The player tests drive the queue and the controller directly.
    friend class PlayerTestAccess;

    QLabel* queueInfo = nullptr;
    QueueListWidget* queueList = nullptr;
    QPushButton* shuffleButton = nullptr;
    QPushButton* removeButton = nullptr;
    QPushButton* clearButton = nullptr;
    QToolButton* playlistMenuButton = nullptr;
    QAction* loadPlaylistAction = nullptr;
    QAction* appendPlaylistAction = nullptr;
    QAction* savePlaylistAction = nullptr;
    // ---- end of queue ----

    // ---- Playback controller (player/mainwindow_playback.cpp) ----
    void loadPlayerSettings();
    void savePlayerSettings() const;
    void connectPlayer();
    void releasePlayer();
    void updateTransportControls();
    void playTrack(const QString& path, bool startPaused = false);
    void stepQueue(int delta, bool automatic);
    void stopPlayback(bool resetCurrent);
    void togglePlayPause();
    void reportPlaybackFailure(const QString& message);
    void updatePosition(qint64 positionMs);
    void seekToSlider();
    void seekTo(qint64 positionMs) override;
    void logTrackOpening(const QString& path, const RegularFile& file);
    void connectPlayerSignals(QMediaPlayer* newPlayer);
    void handlePlayerState(int state);
    void handleMediaStatus(int status);
    void handlePlayerError(int error);
    QString currentTrackFileName() const;

    ElidingLabel* playerStatus = nullptr;
    QPushButton* playbackLogButton = nullptr;
    QSlider* seekSlider = nullptr;
    QLabel* timeDisplay = nullptr;
    QPushButton* previousButton = nullptr;
    QPushButton* playPauseButton = nullptr;
    QPushButton* stopButton = nullptr;
    QPushButton* nextButton = nullptr;
    QCheckBox* repeatBox = nullptr;
    QPushButton* muteButton = nullptr;
    QSlider* volumeSlider = nullptr;
    QLabel* volumeLabel = nullptr;
    QMediaPlayer* player = nullptr;
    QString currentTrackPath;
    bool muted = false;
    bool seekOnRelease = false; // the seek slider was dragged while held
    // ---- end of playback ----

    // ---- Desktop media controls (player/mainwindow_mediacontrols.cpp) ----
    void startMediaControls();
    void stopMediaControls();
    void announceMediaState();
    void announceSeek(qint64 positionMs);
    MediaControlsState mediaState() const override;
    qint64 positionMs() const override;
    void play() override;
    void pause() override;
    void playPause() override;
    void stop() override;
    void next() override;
    void previous() override;
    // Next and Previous of the media controls: a paused player pauses on the
    // new track, a stopped one only makes it current.
    void stepKeepingStatus(int delta);
    void cueTrack(const QString& path);
    void setVolumePercent(int percent) override;
    void setRepeat(bool repeat) override;
    void quit() override;

    MprisService* mpris = nullptr;
    // The media keys of Windows (WM_APPCOMMAND), on the application.
    AppCommandFilter* appCommands = nullptr;
    // ---- end of media controls ----

    // ---- Playback diagnostics log (player/mainwindow_log.cpp) ----
    void connectDiagnostics();
    void appendLog(const QString& message);
    void startProgressWatchdog(QMediaPlayer* loadedPlayer);
    void checkPlaybackProgress(QMediaPlayer* loadedPlayer);
    void showDiagnosticsDialog();

    QStringList log;
    // How long a loaded track may go without progress before the log says so.
    int progressWatchdogMs = 15000;
    // ---- end of diagnostics log ----

    // ---- Playlists and queue session (playlist/mainwindow_playlist.cpp) ----
    void connectPlaylists();
    void restoreQueueSession();
    void saveQueueSession();
    void connectQueueSessionWriter();
    void reportQueueSessionSave(const QueueSessionSave& save, bool atClose);
    void loadPlaylist(bool append);
    void takePlaylistLoad(const PlaylistFileLoad& load, bool append);
    void savePlaylist();

    QCheckBox* restoreQueueBox = nullptr;
    QueueSessionWriter* sessionWriter = nullptr;
    QString shownSessionFailure; // the failure of a running write last shown
    int playlistReads = 0;       // long playlists being read on a worker
    friend class PlaylistTestAccess; // tests and the benchmark drive these directly
    // ---- end of playlists and session ----

    // ---- Visualization header: AUTO and full screen (ui/mainwindow_header.cpp) ----
    void connectVisualizationHeader();
    void restartAutoTimer();
    void advanceView();
    void onAutoToggled(bool on);
    void showFirstVisualization();
    bool isPlaying() const;
    void toggleFullScreen();
    void enterFullScreen();
    void leaveFullScreen();
    void setChromeVisible(bool visible);
    friend class HeaderTestAccess; // tests drive AUTO and full screen directly

    QCheckBox* autoCheck = nullptr;
    QSpinBox* autoSeconds = nullptr;
    QPushButton* nextViewButton = nullptr;
    QPushButton* fullScreenButton = nullptr;
    QTimer* autoTimer = nullptr;
    QShortcut* escShortcut = nullptr;
    bool visualizationFullScreen = false;
    QByteArray savedGeometry;
    QByteArray savedSplitterState;
    bool savedMaximized = false;
    // ---- end of visualization header ----

    // ---- Help, about, licence and language (ui/mainwindow_help.cpp) ----
    void connectHelp();
    void setLanguage(const QString& code);
    void showDocument(const QString& title, const QString& fileName);
    void showUserGuide();
    void showAbout();

    // Whether the Italian dictionary was in effect when the menus were built.
    bool italianGuide = false;
    // ---- end of help ----
};
