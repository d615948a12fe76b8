// Visualization header (AUTO cycling and full screen): MainWindow operations.
#include "artwork/albumview.h"
#include "scope/musicscopeview.h"
#include "ui/elidinglabel.h"
#include "ui/mainwindow.h"

#include <QCheckBox>
#include <QMediaPlayer>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

namespace {
// These are positions in the tab widget, so they must match the order in which its tabs are added.
constexpr int albumTabIndex = 0;
constexpr int visualizationsTabIndex = 1;
} // namespace

void MainWindow::connectVisualizationHeader() {
    autoTimer = new QTimer(this);
    // Each start gives one step. advanceView ends by calling restartAutoTimer, which arms the next
    // one, so the interval is worked out afresh every time.
    autoTimer->setSingleShot(true);
    connect(autoTimer, &QTimer::timeout, this, [this] { advanceView(); });
    connect(nextViewButton, &QPushButton::clicked, this, [this] { advanceView(); });
    connect(autoCheck, &QCheckBox::toggled, this, [this](bool on) { onAutoToggled(on); });
    connect(autoSeconds, qOverload<int>(&QSpinBox::valueChanged), this,
            [this] { restartAutoTimer(); });
    // A tab or view change by any route starts the wait again, so a view picked by hand gets its
    // full time.
    connect(tabs, &QTabWidget::currentChanged, this, [this] { restartAutoTimer(); });
    scopeView->viewChangedCallback = [this] { restartAutoTimer(); };
    scopeView->setAutoCycleActive(autoCheck->isChecked());

    connect(fullScreenButton, &QPushButton::clicked, this, [this] { toggleFullScreen(); });
    auto* f11 = new QShortcut(QKeySequence(Qt::Key_F11), this);
    f11->setContext(Qt::WindowShortcut);
    connect(f11, &QShortcut::activated, this, [this] { toggleFullScreen(); });
    escShortcut = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escShortcut->setContext(Qt::WindowShortcut);
    // Enabled only during full screen, since an active window shortcut would take Escape from
    // other widgets.
    escShortcut->setEnabled(false);
    connect(escShortcut, &QShortcut::activated, this, [this] { leaveFullScreen(); });
}

bool MainWindow::isPlaying() const {
    return player && player->state() == QMediaPlayer::PlayingState;
}

// Also the way to cancel the cycle: the timer is stopped first and stays stopped when the window
// is closing, AUTO is off or nothing is playing. The null check covers calls made before
// connectVisualizationHeader has created the timer.
void MainWindow::restartAutoTimer() {
    if (!autoTimer)
        return;
    autoTimer->stop();
    if (closing || !autoCheck->isChecked() || !isPlaying())
        return;
    int seconds = autoSeconds->value();
    // A view can ask for more time than the user set: with 10 in the spin box and a minimum of 25,
    // the visualizations tab waits 25 s and the album tab 10 s.
    if (tabs->currentIndex() == visualizationsTabIndex)
        seconds = qMax(seconds, scopeView->minimumDwellSeconds());
    autoTimer->start(seconds * 1000);
}

void MainWindow::showFirstVisualization() {
    scopeView->setCurrentView(0);
    tabs->setCurrentIndex(visualizationsTabIndex);
}

// Goes one step round the cycle of artwork and views. With three views and an image the order is
// artwork, 0, 1, 2, artwork; without an image, view 2 is followed by view 0.
void MainWindow::advanceView() {
    // The artwork's own full-screen window freezes the cycle.
    if (!albumView->isFullScreenOpen()) {
        if (tabs->currentIndex() == albumTabIndex) {
            showFirstVisualization();
        } else if (scopeView->currentView() + 1 < scopeView->viewCount()) {
            scopeView->setCurrentView(scopeView->currentView() + 1);
        } else if (!albumView->hasImage()) {
            scopeView->setCurrentView(0);
        } else {
            tabs->setCurrentIndex(albumTabIndex);
        }
    }
    // Rearmed even when the step was skipped, so the cycle picks up again after the artwork window
    // closes.
    restartAutoTimer();
}

void MainWindow::onAutoToggled(bool on) {
    scopeView->setAutoCycleActive(on);
    if (on && isPlaying() && tabs->currentIndex() == albumTabIndex && !albumView->hasImage())
        showFirstVisualization();
    restartAutoTimer();
}

void MainWindow::toggleFullScreen() {
    if (visualizationFullScreen)
        leaveFullScreen();
    else
        enterFullScreen();
}

void MainWindow::setChromeVisible(bool visible) {
    masthead->setVisible(visible);
    statusBar()->setVisible(visible);
    menuBar()->setVisible(visible);
    previewDetails->setVisible(visible);
}

void MainWindow::enterFullScreen() {
    if (visualizationFullScreen)
        return;
    albumView->closeFullScreen();
    // Geometry, splitter sizes and the maximized flag must be read before the panes are hidden and
    // the window goes full screen, or leaveFullScreen would restore the full-screen layout.
    savedGeometry = saveGeometry();
    savedSplitterState = splitter->saveState();
    savedMaximized = isMaximized();
    visualizationFullScreen = true;
    libraryPanel->hide();
    queuePanel->hide();
    setChromeVisible(false);
    albumView->setFullScreenSuppressed(true);
    fullScreenButton->setText(QStringLiteral("Esc"));
    fullScreenButton->setAccessibleName(tr("Exit full screen (Esc)"));
    escShortcut->setEnabled(true);
    showFullScreen();
}

void MainWindow::leaveFullScreen() {
    if (!visualizationFullScreen)
        return;
    visualizationFullScreen = false;
    // Panes the user had hidden stay hidden.
    libraryPanel->setVisible(toggleLibrary->isChecked());
    queuePanel->setVisible(toggleQueue->isChecked());
    setChromeVisible(true);
    albumView->setFullScreenSuppressed(false);
    fullScreenButton->setText(QStringLiteral("F11"));
    fullScreenButton->setAccessibleName(tr("Full screen (F11)"));
    escShortcut->setEnabled(false);
    // Full screen has to end before the saved geometry is applied. The splitter comes last, when
    // the panes are visible again and the window has its size, because resizing shares out the
    // widths anew.
    showNormal();
    restoreGeometry(savedGeometry);
    if (savedMaximized)
        showMaximized();
    splitter->restoreState(savedSplitterState);
}
