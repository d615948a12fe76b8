/*
 * Builds the main window, wires it up, restores its last state and takes it apart again. The
 * constructor first creates the widgets pane by pane, then connects them, and only then applies
 * the saved layout and starts the library scan, the queue restore and the media controls, so that
 * these find everything in place. Settings are the link between runs: the build and restore
 * methods read them, and closing writes them back before the player is released. Placing the
 * window on its screen is a separate step that relies on what the restore recorded. File drops on
 * the window pass through one shared check before they reach the queue.
 */
#include "ui/mainwindow.h"
#include "player/queueaddition.h"

#include "artwork/albumview.h"
#include "library/librarysortkeys.h"
#include "library/librarytreewidget.h"
#include "library/core/librarywalk.h"
#include "player/filedrop.h"
#include "player/queuelistwidget.h"
#include "player/seekbar.h"
#include "scope/musicscopeview.h"
#include "ui/elidinglabel.h"
#include "ui/statusmessages.h"
#include "ui/style/tintedicon.h"
#include "ui/core/windowplacement.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QMessageBox>
#include <QSettings>
#include <QShortcut>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The object name gives a style sheet something to select by. It need not be unique: several
// labels share "secondary", so a lookup by that name would not single one out.
QLabel* namedLabel(const QString& text, const char* objectName, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(objectName));
    return label;
}

QPushButton* pushButton(const QString& text, const QString& toolTip, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setToolTip(toolTip);
    return button;
}

QFrame* pane(const char* objectName, QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(QLatin1String(objectName));
    return frame;
}

// Where typing goes: Space and Ctrl+Q are left to it.
bool isTextField(const QWidget* widget) {
    // A spin box has to be listed on its own because it holds the focus for its inner line edit.
    // With no focus widget at all, the casts of null give null and the answer is false, so
    // shortcuts then act.
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
           qobject_cast<const QTextEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget);
}

} // namespace

// The order of the steps matters: panes before the connections that use their widgets, connections
// before the restored state that has to trigger them, and the library scan and queue restore after
// that.
MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Ondavox " ONDAVOX_VERSION_TEXT " - Studio Arvenna"));
    // The size for a start without a saved geometry; restoreWindowState() replaces it when there
    // is one. The minimum set next is also the lower bound that placeOnScreen() hands to the
    // fitting.
    resize(1220, 760);
    setMinimumSize(780, 500);
    applyPalette();

    auto* shell = new QWidget(this);
    shell->setObjectName(QStringLiteral("shell"));
    auto* shellLayout = new QVBoxLayout(shell);
    shellLayout->setContentsMargins(12, 8, 12, 6);
    shellLayout->setSpacing(8);
    setCentralWidget(shell);

    // Comes before the panes because it creates the two toggle buttons connected further down. The
    // splitter in turn has to exist before the three pane builders, which use it as parent.
    buildMasthead(shellLayout);
    splitter = new QSplitter(Qt::Horizontal, shell);
    splitter->setChildrenCollapsible(false);
    splitter->setHandleWidth(7);
    shellLayout->addWidget(splitter, 1);
    buildLibraryPane();
    buildPreviewPane();
    buildQueuePane();
    // The order of these calls fixes the indexes used by the stretch factors, the sizes and the
    // saved splitter state: 0 library, 1 preview, 2 queue. With stretch 0 the side panes keep
    // their width when the window grows and the preview takes the difference.
    splitter->addWidget(libraryPanel);
    splitter->addWidget(previewPanel);
    splitter->addWidget(queuePanel);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setStretchFactor(2, 0);
    splitter->setSizes({220, 670, 245});
    // Connected before restoreWindowState(), whose setChecked(false) then hides the pane. The
    // buttons start checked and the panes start shown, so restoring a checked state emits nothing
    // and needs nothing.
    connect(toggleLibrary, &QToolButton::toggled, libraryPanel, &QWidget::setVisible);
    connect(toggleQueue, &QToolButton::toggled, queuePanel, &QWidget::setVisible);
    buildPlayerPanel(shellLayout);
    applyStyleSheet();

    updateSelectionSummary();
    statusMessages = std::make_unique<StatusMessages>(statusBar());
    statusBar()->showMessage(tr("Choose a music folder and play a selection."));

    // A repeating timer: once started it fires again and again, with a return to the event loop in
    // between, until it is stopped.
    scanTimer = new QTimer(this);
    scanTimer->setInterval(1);
    filterTimer = new QTimer(this);
    // Calling start() on a running single-shot timer begins the wait anew, so starts less than 180
    // ms apart end in one timeout after the last of them.
    filterTimer->setSingleShot(true);
    filterTimer->setInterval(180);
    selectionTimer = new QTimer(this);
    selectionTimer->setSingleShot(true);
    // An interval of 0 fires on the next return to the event loop, so several starts made while
    // one event is handled lead to a single timeout.
    selectionTimer->setInterval(0);

    connectLibrary();
    connectQueue();
    connectQueueAdding();
    connectPlaylists();
    connectPlayer();
    connectDiagnostics();
    updateQueueHeader();

    // Creates the action objects, so code that connects to the language, guide, license or about
    // action has to run after this call.
    buildMenus();
    connectVisualizationHeader();
    connectHelp();
    buildKeyboardShortcuts();
    // Needs the splitter filled with its three panes and the toggles connected, since it sets both
    // from the saved values.
    restoreWindowState();
    // Files dropped anywhere on the window join the queue, as on the queue itself.
    setAcceptDrops(true);

    // With no saved folder the greeting in the status bar stays. With a folder that is gone, for
    // example on an unplugged drive, a message replaces it and the setting is left as it is here,
    // so the next start tries it again unless it has changed by then.
    const QString savedRoot = QSettings().value(QStringLiteral("library/root")).toString();
    if (!savedRoot.isEmpty()) {
        if (QFileInfo(savedRoot).isDir())
            startLibraryScan(savedRoot);
        else
            statusBar()->showMessage(tr("Saved music folder is not available. Choose a folder."));
    }
    // The box already holds the saved choice, read in buildQueuePane(), where a missing setting
    // counts as yes.
    if (restoreQueueBox->isChecked())
        restoreQueueSession();
    startMediaControls();
}

MainWindow::~MainWindow() {
    // Off the bus first: no call from outside may reach a window being taken apart.
    stopMediaControls();
    closing = true;
    // The queue list empties its model as it goes: that is no change to save,
    // and the window is no MainWindow any more by then.
    disconnect(queueList->model(), nullptr, this, nullptr);
    // After a normal close this is the second call, as closeEvent() has made the first, so
    // releasePlayer() has to cope with being repeated. A window destroyed without being closed
    // gets its only call here.
    releasePlayer();
    // The iterator is a plain owned pointer that no parent object deletes. A scan cut short by the
    // end of the window leaves it set; deleting null does nothing.
    delete scanIterator;
    scanIterator = nullptr;
}

void MainWindow::applyPalette() {
    QPalette p = palette();
    // QPalette::All writes the active, inactive and disabled groups in one go.
    const auto all = [&p](QPalette::ColorRole role, const char* colour) {
        p.setBrush(QPalette::All, role, QBrush(QColor(QLatin1String(colour))));
    };
    all(QPalette::Window, "#211b21");
    all(QPalette::WindowText, "#f8eee9");
    all(QPalette::Text, "#f8eee9");
    all(QPalette::ButtonText, "#f8eee9");
    all(QPalette::Base, "#211920");
    all(QPalette::AlternateBase, "#2c232c");
    all(QPalette::PlaceholderText, "#c1aab6");
    all(QPalette::Button, "#30252e");
    all(QPalette::Highlight, "#66433f");
    all(QPalette::HighlightedText, "#fff3ec");
    const QBrush disabled(QColor(QStringLiteral("#97838c")));
    // Has to follow the calls above: they fill the disabled group as well and would overwrite this
    // muted colour if they came later.
    for (QPalette::ColorRole role :
         {QPalette::Text, QPalette::PlaceholderText, QPalette::WindowText, QPalette::ButtonText})
        p.setBrush(QPalette::Disabled, role, disabled);
    // The remaining roles from the same scheme, so that bevels, links and
    // tooltips drawn from the palette are dark as well.
    all(QPalette::Light, "#58424c");
    all(QPalette::Midlight, "#463541");
    all(QPalette::Mid, "#2a222b");
    all(QPalette::Dark, "#17121a");
    all(QPalette::Shadow, "#0d0a0e");
    all(QPalette::BrightText, "#fff3ec");
    all(QPalette::Link, "#f5ac92");
    all(QPalette::LinkVisited, "#d99a86");
    all(QPalette::ToolTipBase, "#392b36");
    all(QPalette::ToolTipText, "#fff3ec");
    setPalette(p);
    // Under a style sheet a widget takes the application's palette, not its
    // parent's, for whatever the sheet leaves out: the item views and headers
    // of the file dialogs, the branch area of a tree. With the default palette
    // those would show the sheet's pale text on white.
    QApplication::setPalette(p);
}

void MainWindow::buildMasthead(QVBoxLayout* shellLayout) {
    masthead = pane("masthead", centralWidget());
    auto* row = new QHBoxLayout(masthead);
    row->setContentsMargins(10, 4, 8, 4);
    row->setSpacing(9);

    auto* logo = new QLabel(masthead);
    logo->setPixmap(QIcon(QStringLiteral(":/icons/ondavox.png")).pixmap(30, 30));
    row->addWidget(logo);
    row->addWidget(namedLabel(QStringLiteral("OndaVox"), "brand", masthead));
    row->addWidget(namedLabel(QStringLiteral("Studio Arvenna"), "secondary", masthead));
    row->addStretch();

    // Both buttons start checked to agree with panes that start visible. If one started unchecked,
    // its pane would stay on screen until the first change of state.
    const auto toggle = [this](const QString& text, const char* name, const QString& tip) {
        auto* button = new QToolButton(masthead);
        button->setText(text);
        button->setObjectName(QLatin1String(name));
        button->setCheckable(true);
        button->setChecked(true);
        button->setToolTip(tip);
        return button;
    };
    toggleLibrary = toggle(tr("Library"), "toggleLibrary", tr("Show or hide the music library."));
    toggleQueue = toggle(tr("Queue"), "toggleQueue", tr("Show or hide the playback queue."));
    row->addWidget(toggleLibrary);
    row->addWidget(toggleQueue);
    shellLayout->addWidget(masthead, 0);
}

void MainWindow::buildLibraryPane() {
    libraryPanel = pane("libraryPanel", splitter);
    // The splitter's children cannot be collapsed, so dragging the handle stops at this width;
    // hiding the pane is left to its toggle button.
    libraryPanel->setMinimumWidth(192);
    auto* layout = new QVBoxLayout(libraryPanel);
    layout->setContentsMargins(9, 8, 9, 8);
    layout->setSpacing(5);

    layout->addWidget(namedLabel(tr("Library"), "sectionTitle", libraryPanel));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    browseButton =
        pushButton(tr("Browse..."), tr("Choose the root folder containing your albums and tracks."),
                   libraryPanel);
    rescanButton = pushButton(tr("Rescan"), tr("Rescan the library or cancel the current scan."),
                              libraryPanel);
    // There is nothing to rescan, filter, add or play before a folder has been chosen, so the
    // controls for these start disabled and have to be enabled once there is.
    rescanButton->setEnabled(false);
    buttons->addWidget(browseButton);
    buttons->addWidget(rescanButton);
    layout->addLayout(buttons);

    rootEdit = new QLineEdit(libraryPanel);
    // The path is displayed, not typed. The field still counts as a text field for isTextField(),
    // so Space and Ctrl+Q do nothing while it has the focus.
    rootEdit->setReadOnly(true);
    rootEdit->setPlaceholderText(tr("Choose a music folder..."));
    layout->addWidget(rootEdit);

    filterEdit = new QLineEdit(libraryPanel);
    filterEdit->setClearButtonEnabled(true);
    filterEdit->setPlaceholderText(tr("Filter albums or tracks..."));
    filterEdit->setToolTip(
        tr("Search the relative path. Selecting a filtered folder includes only visible tracks."));
    filterEdit->setEnabled(false);
    layout->addWidget(filterEdit);

    libraryTree = new LibraryTreeWidget(libraryPanel);
    libraryTree->setHeaderHidden(true);
    libraryTree->setIndentation(15);
    libraryTree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Lets the view measure one row and use its height for all, which spares it work in large
    // trees. It holds only as long as no item is given a different height.
    libraryTree->setUniformRowHeights(true);
    libraryTree->setAlternatingRowColors(true);
    libraryTree->setAnimated(false);
    libraryTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    libraryTree->setToolTip(tr("Ctrl/Shift: multiple selection. Selecting a folder includes its "
                               "visible descendants. Double-click a track to play it."));
    layout->addWidget(libraryTree, 1);

    libraryStatus = namedLabel(tr("No music folder selected."), "secondary", libraryPanel);
    libraryStatus->setWordWrap(true);
    layout->addWidget(libraryStatus);
    selectionLabel = namedLabel(tr("0 tracks selected"), "secondary", libraryPanel);
    layout->addWidget(selectionLabel);

    addSelectionButton =
        pushButton(tr("Add selection to queue"),
                   tr("Add the selected tracks without interrupting playback."), libraryPanel);
    addSelectionButton->setEnabled(false);
    layout->addWidget(addSelectionButton);
    playSelectionButton = pushButton(
        tr("Play selection"), tr("Replace the queue with the selected tracks and start playback."),
        libraryPanel);
    playSelectionButton->setObjectName(QStringLiteral("playSelection"));
    playSelectionButton->setEnabled(false);
    layout->addWidget(playSelectionButton);
}

void MainWindow::buildPreviewPane() {
    previewPanel = pane("preview", splitter);
    auto* layout = new QVBoxLayout(previewPanel);
    layout->setContentsMargins(8, 7, 8, 7);
    layout->setSpacing(4);
    buildVisualizationHeader(layout);

    tabs = new QTabWidget(previewPanel);
    tabs->setDocumentMode(true);
    tabs->tabBar()->setDrawBase(false);
    albumView = new AlbumView(tabs);
    tabs->addTab(albumView, tr("Album"));

    audioScroll = new QScrollArea(tabs);
    audioScroll->setObjectName(QStringLiteral("audioScroll"));
    audioScroll->setFrameShape(QFrame::NoFrame);
    audioScroll->setWidgetResizable(true);
    audioScroll->viewport()->setObjectName(QStringLiteral("scopeViewport"));
    // Created without a parent because setWidget() below hands it to the scroll area, which then
    // owns it. As the area is set to resize its widget, the view fills the viewport and scrolls
    // only when its minimum size does not fit.
    scopeView = new MusicScopeView;
    scopeView->setObjectName(QStringLiteral("scopeContent"));
    audioScroll->setWidget(scopeView);
    tabs->addTab(audioScroll, tr("Visualizations"));
    // The saved number is the position in the order of the addTab() calls: 0 album, 1
    // visualizations. A value out of range is clamped, so 5 selects tab 1 and text that is no
    // number converts to 0. Another tab needs a higher upper bound, here and wherever else the
    // index is interpreted.
    tabs->setCurrentIndex(
        qBound(0, QSettings().value(QStringLiteral("visualization/tab"), 0).toInt(), 1));
    layout->addWidget(tabs, 1);

    previewTitle = new ElidingLabel(previewPanel);
    previewTitle->setObjectName(QStringLiteral("previewTitle"));
    previewTitle->setAlignment(Qt::AlignCenter);
    layout->addWidget(previewTitle);
    previewDetails = new ElidingLabel(previewPanel);
    previewDetails->setObjectName(QStringLiteral("secondary"));
    previewDetails->setAlignment(Qt::AlignCenter);
    layout->addWidget(previewDetails);
}

void MainWindow::buildVisualizationHeader(QVBoxLayout* previewLayout) {
    auto* row = new QHBoxLayout;
    row->setSpacing(5);
    autoCheck = new QCheckBox(tr("AUTO"), previewPanel);
    autoCheck->setToolTip(tr("Cycle through available visualizations while music is playing. "
                             "Artwork is skipped if no image can be decoded."));
    autoSeconds = new QSpinBox(previewPanel);
    autoSeconds->setRange(5, 120);
    autoSeconds->setSuffix(tr(" s"));
    autoSeconds->setToolTip(tr("Time per visualization. Loudness and recurrence graph may need "
                               "extra time to collect audio."));
    nextViewButton =
        pushButton(tr("Next view"),
                   tr("Switch to the next visualization now, without changing the current track."),
                   previewPanel);
    fullScreenButton = pushButton(QStringLiteral("F11"),
                                  tr("Expand the current visualization. F11 or Esc restores the "
                                     "normal layout."),
                                  previewPanel);
    fullScreenButton->setAccessibleName(tr("Full screen (F11)"));

    QSettings settings;
    // The bounds repeat the range of the spin box. A saved 300 becomes 120; text that is no number
    // converts to 0 and becomes 5. Both values are set before the constructor makes its
    // connections, so loading them does not look like a change by the user.
    autoSeconds->setValue(
        qBound(5, settings.value(QStringLiteral("visualization/autoSeconds"), 15).toInt(), 120));
    autoCheck->setChecked(
        settings.value(QStringLiteral("visualization/autoEnabled"), false).toBool());

    row->addWidget(autoCheck);
    row->addWidget(autoSeconds);
    row->addWidget(nextViewButton);
    row->addStretch();
    row->addWidget(fullScreenButton);
    previewLayout->addLayout(row);
}

void MainWindow::buildQueuePane() {
    queuePanel = pane("queuePanel", splitter);
    queuePanel->setMinimumWidth(201);
    auto* layout = new QVBoxLayout(queuePanel);
    layout->setContentsMargins(9, 8, 9, 8);
    layout->setSpacing(5);

    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(namedLabel(tr("Queue"), "sectionTitle", queuePanel));
    titleRow->addStretch();
    playlistMenuButton = new QToolButton(queuePanel);
    playlistMenuButton->setText(tr("Playlist"));
    playlistMenuButton->setObjectName(QStringLiteral("playlistMenu"));
    playlistMenuButton->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(playlistMenuButton);
    // Qt menus do not show the tooltips of their actions unless told to; without this the texts
    // set below would stay unseen.
    menu->setToolTipsVisible(true);
    loadPlaylistAction = menu->addAction(tr("Load playlist..."));
    loadPlaylistAction->setToolTip(
        tr("Replace the queue with a local M3U/M3U8 playlist, without starting playback."));
    appendPlaylistAction = menu->addAction(tr("Append playlist..."));
    appendPlaylistAction->setToolTip(
        tr("Add tracks from a local playlist without interrupting playback."));
    savePlaylistAction = menu->addAction(tr("Save playlist..."));
    savePlaylistAction->setToolTip(
        tr("Save the entire queue in its current order as a UTF-8 M3U8 playlist."));
    // setMenu() does not take ownership; the menu is deleted with the button because the button
    // was passed as its parent.
    playlistMenuButton->setMenu(menu);
    titleRow->addWidget(playlistMenuButton);
    layout->addLayout(titleRow);

    queueInfo = namedLabel(QString(), "secondary", queuePanel);
    queueInfo->setWordWrap(true);
    layout->addWidget(queueInfo);

    queueList = new QueueListWidget(queuePanel);
    queueList->setMinimumHeight(45);
    queueList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // As in the library tree, one measured item stands for all, so the entries have to keep the
    // same size.
    queueList->setUniformItemSizes(true);
    queueList->setAlternatingRowColors(true);
    // This mode moves items within the list, so a drag reorders the queue. Together with the move
    // action it takes the entry from its old place instead of leaving a copy there.
    queueList->setDragDropMode(QAbstractItemView::InternalMove);
    queueList->setDefaultDropAction(Qt::MoveAction);
    queueList->setToolTip(
        tr("Drag tracks to change the queue order. Double-click to play a track."));
    layout->addWidget(queueList, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(4);
    shuffleButton = pushButton(
        tr("Shuffle"), tr("Randomly reorder the upcoming tracks. The current track keeps playing."),
        queuePanel);
    removeButton = pushButton(
        tr("Remove"), tr("Remove selected tracks from the queue, not from disk."), queuePanel);
    clearButton = pushButton(tr("Clear"),
                             tr("Clear the queue and stop playback. Music files are not deleted."),
                             queuePanel);
    buttons->addWidget(shuffleButton);
    buttons->addWidget(removeButton);
    buttons->addWidget(clearButton);
    layout->addLayout(buttons);

    restoreQueueBox = new QCheckBox(tr("Restore queue at startup"), queuePanel);
    // Read this early so that the constructor can ask the box, not the settings, when it decides
    // about restoring the queue. closeEvent() writes the state back under the same key.
    restoreQueueBox->setChecked(QSettings().value(QStringLiteral("queue/restore"), true).toBool());
    restoreQueueBox->setToolTip(
        tr("Remember the queue and last track on normal exit; never start music automatically."));
    layout->addWidget(restoreQueueBox);
}

void MainWindow::buildPlayerPanel(QVBoxLayout* shellLayout) {
    playerPanel = pane("playerPanel", centralWidget());
    auto* layout = new QVBoxLayout(playerPanel);
    layout->setContentsMargins(10, 5, 10, 7);
    layout->setSpacing(4);

    auto* statusRow = new QHBoxLayout;
    playerStatus = new ElidingLabel(playerPanel);
    playerStatus->setObjectName(QStringLiteral("playerStatus"));
    playerStatus->setTexts(tr("Ready - choose a track or album"), QString());
    statusRow->addWidget(playerStatus, 1);
    playbackLogButton = pushButton(
        tr("Playback log..."),
        tr("Inspect or save the local playback diagnostic log, including decoder errors."),
        playerPanel);
    playbackLogButton->setObjectName(QStringLiteral("quietButton"));
    statusRow->addWidget(playbackLogButton);
    layout->addLayout(statusRow);

    auto* seekRow = new QHBoxLayout;
    seekSlider = new SeekBar(Qt::Horizontal, playerPanel);
    // A fixed scale, whatever the length of the track: spread over a 200-second track, one step is
    // 20 ms. Code that sets or reads the slider has to convert between steps and time.
    seekSlider->setRange(0, 10000);
    seekSlider->setToolTip(tr("Seek within the current track."));
    seekSlider->setAccessibleName(tr("Playback position"));
    seekRow->addWidget(seekSlider, 1);
    timeDisplay = namedLabel(QStringLiteral("00:00 / 00:00"), "timeDisplay", playerPanel);
    timeDisplay->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A minimum width keeps the seek bar beside it from changing length with the digits, as long
    // as the text fits within it.
    timeDisplay->setMinimumWidth(106);
    seekRow->addWidget(timeDisplay);
    layout->addLayout(seekRow);

    const QColor iconColour(QStringLiteral("#f2d8d0"));
    auto* transport = new QHBoxLayout;
    previousButton =
        pushButton(tr("Previous"), tr("Play the previous track in the queue."), playerPanel);
    previousButton->setIcon(tintedIcon(style(), QStyle::SP_MediaSkipBackward, iconColour));
    playPauseButton = pushButton(tr("Play"), tr("Play or pause the current track."), playerPanel);
    playPauseButton->setObjectName(QStringLiteral("playPause"));
    playPauseButton->setMinimumWidth(90);
    stopButton = pushButton(tr("Stop"), tr("Stop playback."), playerPanel);
    stopButton->setIcon(tintedIcon(style(), QStyle::SP_MediaStop, iconColour));
    nextButton = pushButton(tr("Next"), tr("Play the next track in the queue."), playerPanel);
    nextButton->setIcon(tintedIcon(style(), QStyle::SP_MediaSkipForward, iconColour));
    repeatBox = new QCheckBox(tr("Repeat queue"), playerPanel);
    repeatBox->setToolTip(tr("Start again from the first track at the end of the queue."));
    muteButton = pushButton(tr("Mute"), tr("Mute or restore the audio output."), playerPanel);
    muteButton->setCheckable(true);
    volumeSlider = new QSlider(Qt::Horizontal, playerPanel);
    volumeSlider->setRange(0, 100);
    volumeSlider->setMinimumWidth(80);
    volumeSlider->setMaximumWidth(150);
    volumeSlider->setToolTip(tr("Set listening volume from 0 to 100%."));
    volumeSlider->setAccessibleName(tr("Volume"));
    volumeLabel = new QLabel(playerPanel);
    // The list type is spelled out because the entries are pointers to different classes, buttons
    // and a check box, from which the compiler could not deduce a common type.
    for (QWidget* w : std::initializer_list<QWidget*>{previousButton, playPauseButton, stopButton,
                                                      nextButton, repeatBox})
        transport->addWidget(w);
    transport->addStretch();
    transport->addWidget(muteButton);
    transport->addWidget(volumeSlider);
    transport->addWidget(volumeLabel);
    layout->addLayout(transport);
    // Runs once the controls of the panel exist and before connectPlayer(), so what it sets on
    // them does not reach handlers connected there.
    loadPlayerSettings();

    shellLayout->addWidget(playerPanel, 0);
}

void MainWindow::applyStyleSheet() {
    QFile file(QStringLiteral(":/style/listening-room.qss"));
    // If the resource cannot be opened the window simply goes without a style sheet, and the
    // colours from applyPalette() are what remains.
    if (file.open(QIODevice::ReadOnly))
        setStyleSheet(QString::fromUtf8(file.readAll()));
}

void MainWindow::buildMenus() {
    QMenu* fileMenu = menuBar()->addMenu(tr("&File"));
    exitAction = fileMenu->addAction(tr("E&xit"));
    // Goes through close(), as Ctrl+Q does, so closeEvent() saves the settings and the queue on
    // this way out too.
    connect(exitAction, &QAction::triggered, this, [this] { close(); });

    QMenu* languageMenu = menuBar()->addMenu(tr("&Language"));
    auto* languages = new QActionGroup(this);
    languages->setExclusive(true);
    // The language names are not passed to tr(): each stays in its own language, so its speakers
    // find it whatever the interface is set to. The exclusive group unchecks one when the other is
    // checked.
    englishAction = languageMenu->addAction(QStringLiteral("English"));
    italianAction = languageMenu->addAction(QStringLiteral("Italiano"));
    for (QAction* action : {englishAction, italianAction}) {
        action->setCheckable(true);
        languages->addAction(action);
    }

    QMenu* helpMenu = menuBar()->addMenu(tr("&Help"));
    helpMenu->setToolTipsVisible(true);
    userGuideAction = helpMenu->addAction(tr("User &guide"));
    userGuideAction->setShortcut(QKeySequence(Qt::Key_F1));
    // The default context would limit F1 to this window. With this one it works from the
    // application's other windows as well, unless a modal dialog blocks this window.
    userGuideAction->setShortcutContext(Qt::ApplicationShortcut);
    userGuideAction->setToolTip(tr("Open the local user guide (F1)."));
    playbackLogAction = helpMenu->addAction(tr("Playback log..."));
    playbackLogAction->setToolTip(tr("Open the playback diagnostic log."));
    connect(playbackLogAction, &QAction::triggered, this, [this] { showDiagnosticsDialog(); });
    licenseAction = helpMenu->addAction(tr("&Freeware license"));
    helpMenu->addSeparator();
    aboutAction = helpMenu->addAction(tr("&About Ondavox"));
}

void MainWindow::restoreWindowState() {
    QSettings settings;
    const QByteArray geometry = settings.value(QStringLiteral("window/geometry")).toByteArray();
    // False for an empty or unreadable state, in which case the window keeps its default size.
    // placeOnScreen() uses this result to tell a first start from a restored window, and the
    // margins as the frame of the latter.
    restoredGeometry = restoreGeometry(geometry);
    restoredFrame = WindowPlacement::savedFrameMargins(geometry);
    // An empty value, as on a first start, is rejected and leaves the sizes from the constructor.
    // The toggles below default to showing both panes.
    splitter->restoreState(
        settings.value(QStringLiteral("window/listeningSplitter")).toByteArray());
    toggleLibrary->setChecked(
        settings.value(QStringLiteral("window/libraryVisible"), true).toBool());
    toggleQueue->setChecked(settings.value(QStringLiteral("window/queueVisible"), true).toBool());
}

// Moves and shrinks the window when needed, starting from the geometry that restoreWindowState()
// or the constructor left. It has to run after the restore, which sets the two members it decides
// by. A maximized or full-screen window is left alone, as its size comes from the window system.
void MainWindow::placeOnScreen() {
    if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    // No screen contains the centre when the window was last on one that is now disconnected. Take
    // geometry() as (2000, 100, 1220, 760) with a single 1920 x 1040 area: the centre (2609, 479)
    // lies outside, the primary screen is used, the window does not fit there, and with margins 8,
    // 32, 8, 8 it moves to (350, 152).
    QScreen* screen = QGuiApplication::screenAt(geometry().center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    // Before its first show a window's frame is unknown: a restored geometry
    // brings the frame it had.
    const QMargins frame = restoredGeometry ? restoredFrame : WindowPlacement::assumedFrame();
    // A window without a restored geometry goes on to be centred even if it would fit where it is.
    // Only a position kept from an earlier run is worth leaving alone.
    if (restoredGeometry && WindowPlacement::fits(geometry(), frame, available))
        return;
    // Both geometry() and setGeometry() deal in client areas without the frame, which is what
    // fitted() takes and returns; using pos() or move() here would shift the window by the frame.
    setGeometry(WindowPlacement::fitted(geometry(), frame, available, minimumSize()));
}

// Writes what the build and restore methods read, under the same keys, so a key changed here has
// to change there too. It runs while the widgets still hold their state, as the values are taken
// straight from them.
void MainWindow::saveWindowSettings() {
    QSettings settings;
    // In full screen the layout on screen is temporary: keep the normal one.
    settings.setValue(QStringLiteral("window/geometry"),
                      visualizationFullScreen ? savedGeometry : saveGeometry());
    settings.setValue(QStringLiteral("window/listeningSplitter"),
                      visualizationFullScreen ? savedSplitterState : splitter->saveState());
    // The state of the button is saved, not the visibility of the pane: isVisible() is also false
    // when the window around the pane is hidden.
    settings.setValue(QStringLiteral("window/libraryVisible"), toggleLibrary->isChecked());
    settings.setValue(QStringLiteral("window/queueVisible"), toggleQueue->isChecked());
    settings.setValue(QStringLiteral("visualization/autoEnabled"), autoCheck->isChecked());
    settings.setValue(QStringLiteral("visualization/autoSeconds"), autoSeconds->value());
    settings.setValue(QStringLiteral("queue/restore"), restoreQueueBox->isChecked());
    savePlayerSettings();
    albumView->saveSettings();
    scopeView->saveSettings();
    settings.setValue(QStringLiteral("visualization/tab"), tabs->currentIndex());
}

// The settings written at the close reach the disk here; a failure (a full disk,
// a folder that cannot be written) is shown and logged as the session's is.
void MainWindow::reportSettingsSave() {
    QSettings settings;
    // setValue() reports no errors. Settings objects of one application share their data within
    // the process, so this new object can write out what the others left pending, and only then
    // does its status tell whether that worked.
    settings.sync();
    if (settings.status() == QSettings::NoError)
        return;
    const QString error = tr("Cannot write the settings file %1.")
                              .arg(QDir::toNativeSeparators(settings.fileName()));
    appendLog(tr("Settings not saved") + QStringLiteral(": ") + error);
    // The box waits for an answer, and closeEvent() waits with it: the queue session is not yet
    // saved and the player not yet released while it is open.
    QMessageBox::warning(this, tr("Settings not saved"), error);
}

// All saving comes first, while the views, the queue and the player are intact. The closing flag
// goes up just before the player is released, so code that checks it can tell the teardown from an
// ordinary stop.
void MainWindow::closeEvent(QCloseEvent* event) {
    saveWindowSettings();
    reportSettingsSave();
    saveQueueSession();
    albumView->closeFullScreen();
    closing = true;
    releasePlayer();
    QMainWindow::closeEvent(event);
    // The player is gone by now, so the close has to go through: accepting last overrides whatever
    // the base handler decided.
    event->accept();
}

void MainWindow::buildKeyboardShortcuts() {
    // A text field takes Space itself (it asks for it before shortcuts are
    // matched); the check also keeps Ctrl+Q from closing the window there.
    const auto unlessTyping = [this](const QKeySequence& keys, auto action) {
        // The action is copied into the handler because the handler outlives this call; capturing
        // the parameter by reference would leave it dangling.
        auto* shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, [action] {
            if (!isTextField(QApplication::focusWidget()))
                action();
        });
    };
    // click() takes the same path as the mouse, and does nothing while the button is disabled. The
    // shortcut is matched before a focused button sees the key, so Space plays or pauses even when
    // the focus is on another button.
    unlessTyping(QKeySequence(Qt::Key_Space), [this] { playPauseButton->click(); });
    unlessTyping(QKeySequence(Qt::CTRL | Qt::Key_Q), [this] { close(); });

    // With the widget context the key works only while the list itself has the focus, so Delete in
    // the filter field still deletes text. The two null arguments stand for the slots, which are
    // connected separately below.
    auto* removeKey = new QShortcut(QKeySequence::Delete, queueList, nullptr, nullptr,
                                    Qt::WidgetShortcut);
    connect(removeKey, &QShortcut::activated, this, [this] { removeButton->click(); });
    // Return on the main keyboard and Enter on the keypad are different keys to Qt, so each needs
    // a shortcut of its own.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* playKey = new QShortcut(QKeySequence(key), queueList, nullptr, nullptr,
                                      Qt::WidgetShortcut);
        connect(playKey, &QShortcut::activated, this, [this] { playCurrentQueueEntry(); });
    }
}

// Files from outside join the queue wherever they are dropped; the library's
// own drags only where the user aims them, on the queue, so that a drag that
// ends back on the tree adds nothing.
bool MainWindow::acceptWindowDrop(QDropEvent* event) {
    // The source is null for a drag from another application, so that passes the first test. For a
    // drag from the tree acceptFileDrop() is not called at all, and the caller hands the event to
    // the base class.
    return event->source() != libraryTree && acceptFileDrop(event);
}

// Qt delivers the later move and drop events only to a widget that accepted the enter event. All
// three event types derive from QDropEvent, which lets one check serve them and keeps their
// answers alike.
void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (!acceptWindowDrop(event))
        QMainWindow::dragEnterEvent(event);
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event) {
    if (!acceptWindowDrop(event))
        QMainWindow::dragMoveEvent(event);
}

void MainWindow::dropEvent(QDropEvent* event) {
    // Checked again, as the drop is an event of its own with its own accepted state. The URLs are
    // read only once the check has passed.
    if (acceptWindowDrop(event))
        appendDroppedUrls(event->mimeData()->urls());
    else
        QMainWindow::dropEvent(event);
}
