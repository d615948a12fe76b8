/*
 * Shows the pictures of a track's folder one at a time, with stepping by hand, a timed slideshow,
 * a cross-fade and an optional full-screen copy. A new folder goes through rescan to showPicture,
 * which looks for a file that decodes, makes it current and restarts the slideshow. feedCanvases
 * then hands the same images and fade value to the embedded canvas and, while it is open, the
 * full-screen one. The picture list, the index and the two images belong together: index is -1
 * while nothing is shown and otherwise points at the current picture's file in the list.
 */
#include "artwork/albumview.h"

#include "artwork/albumcanvas.h"
#include "artwork/core/albumpicturelisting.h"
#include "artwork/guardedimagedecoder.h"
#include "ui/style/tintedicon.h"

#include <algorithm>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int fadeMilliseconds = 300;

QPushButton* iconButton(QWidget* parent, const QIcon& icon, const QString& name,
                        const QString& toolTip) {
    auto* button = new QPushButton(parent);
    button->setIcon(icon);
    button->setIconSize(QSize(14, 14));
    button->setAccessibleName(name);
    button->setToolTip(toolTip);
    button->setProperty("artworkControl", true);
    return button;
}

} // namespace

AlbumView::AlbumView(QWidget* parent) : QWidget(parent) {
    slideshowTimer = new QTimer(this);
    // Single shot, because showPicture starts it again after each picture: the time spent decoding
    // does not shorten how long a picture stays.
    slideshowTimer->setSingleShot(true);
    fadeTimer = new QTimer(this);
    fadeTimer->setInterval(25);
    buildControls();

    const QSettings settings;
    // Restored before the signals are connected, so setting the values does not call
    // restartSlideshow. The spin box clamps a stored number to its range: 500 becomes 120.
    slideshowCheck->setChecked(settings.value("artwork/auto", true).toBool());
    secondsSpin->setValue(settings.value("artwork/seconds", 8).toInt());

    connect(previousButton, &QPushButton::clicked, this, [this] { step(-1); });
    connect(nextButton, &QPushButton::clicked, this, [this] { step(+1); });
    connect(refreshButton, &QPushButton::clicked, this, [this] { rescan(); });
    connect(fullScreenButton, &QPushButton::clicked, this, [this] { openFullScreen(); });
    connect(slideshowCheck, &QCheckBox::toggled, this, [this] { restartSlideshow(); });
    connect(secondsSpin, QOverload<int>::of(&QSpinBox::valueChanged), this,
            [this] { restartSlideshow(); });
    connect(slideshowTimer, &QTimer::timeout, this, [this] { step(+1); });
    connect(fadeTimer, &QTimer::timeout, this, [this] { fadeTick(); });

    updateControls();
    feedCanvases();
}

AlbumView::~AlbumView() {
    // The window is a child and would go anyway, but its finished signal must
    // not reach this half-destroyed view.
    if (fullScreenWindow) {
        disconnect(fullScreenWindow, nullptr, this, nullptr);
        delete fullScreenWindow;
    }
}

void AlbumView::buildControls() {
    canvas = new AlbumCanvas(this);
    caption = new QLabel(this);
    // A file name may contain characters that look like markup; plain text shows them as they are.
    caption->setTextFormat(Qt::PlainText);
    caption->setAlignment(Qt::AlignCenter);
    caption->setObjectName("secondary");
    // With its width ignored by the layout, a long file name cannot force the view wider; the tool
    // tip carries the whole line.
    caption->setSizePolicy(QSizePolicy::Ignored, caption->sizePolicy().verticalPolicy());

    previousButton = iconButton(this, style()->standardIcon(QStyle::SP_ArrowBack), tr("Previous"),
                                tr("Previous album image, not previous music track."));
    nextButton = iconButton(this, style()->standardIcon(QStyle::SP_ArrowForward), tr("Next"),
                            tr("Next album image, not next music track."));
    refreshButton = iconButton(this, style()->standardIcon(QStyle::SP_BrowserReload), tr("Refresh"),
                               tr("Rescan the current album folder for pictures."));
    // The style draws its title bar glyph dark, for a light title bar: tinted
    // light it stands out on the dark button like the arrows beside it.
    fullScreenButton = iconButton(
        this, tintedIcon(style(), QStyle::SP_TitleBarMaxButton, QColor(QStringLiteral("#f2d8d0"))),
        tr("Full screen"),
        tr("Show artwork full screen. Esc closes; Left/Right change "
           "image; Space toggles slideshow."));
    slideshowCheck = new QCheckBox(tr("Slideshow"), this);
    secondsSpin = new QSpinBox(this);
    secondsSpin->setRange(2, 120);
    secondsSpin->setSuffix(tr(" s"));
    secondsSpin->setToolTip(tr("Seconds between album images."));

    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    row->addWidget(previousButton);
    row->addWidget(nextButton);
    row->addWidget(refreshButton);
    row->addStretch();
    row->addWidget(slideshowCheck);
    row->addWidget(secondsSpin);
    row->addWidget(fullScreenButton);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    layout->addWidget(canvas, 1);
    layout->addWidget(caption);
    layout->addLayout(row);
}

void AlbumView::setTrack(const QString& trackPath) {
    const QString trackFolder =
        trackPath.isEmpty() ? QString() : QFileInfo(trackPath).absolutePath();
    // Another track of the same folder keeps the picture, the slideshow's position and any files
    // already dropped from the list.
    if (trackFolder == folder)
        return;
    folder = trackFolder;
    rescan();
}

void AlbumView::closeFullScreen() {
    // reject emits finished, whose handler resets both full-screen pointers, so a repeated call
    // does nothing.
    if (fullScreenWindow)
        fullScreenWindow->reject();
}

void AlbumView::setFullScreenSuppressed(bool suppressed) {
    if (suppressed)
        closeFullScreen();
    fullScreenButton->setVisible(!suppressed);
}

void AlbumView::saveSettings() const {
    QSettings settings;
    settings.setValue("artwork/auto", slideshowCheck->isChecked());
    settings.setValue("artwork/seconds", secondsSpin->value());
}

// Leaves the picture list alone; callers replace it or have already emptied it. The timers stop
// first so that no pending tick acts on the cleared state.
void AlbumView::clear() {
    slideshowTimer->stop();
    fadeTimer->stop();
    index = -1;
    currentImage = QImage();
    previousImage = QImage();
    feedCanvases();
    if (pictureChanged)
        pictureChanged();
}

void AlbumView::rescan() {
    // Clearing first also leaves no previous image, so the first picture of a scan appears at once
    // instead of fading in. pictureChanged is called here for the empty state and again when a
    // picture is found.
    clear();
    images = AlbumPictureListing::listFolder(folder);
    if (images.isEmpty())
        updateControls();
    else
        showPicture(0, +1);
}

// Shows the picture at position, or the nearest one in the given direction that decodes. Files
// that fail are removed on the way, so the loop ends at the latest when the list is empty, and the
// loop condition keeps count from being zero in the modulo.
void AlbumView::showPicture(int position, int direction) {
    while (!images.isEmpty()) {
        const int count = images.size();
        // Wraps at both ends. With 5 pictures, position 5 gives 0; position -1 gives -1 % 5 = -1,
        // then 4, the last one. Adding count is needed because the remainder of a negative number
        // is negative in C++.
        const int p = ((position % count) + count) % count;
        QImage decoded = GuardedImageDecoder::decode(images.at(p)).image;
        if (!decoded.isNull()) {
            // A fade still running is cut short: the new one starts from the picture that was just
            // fading in.
            fadeTimer->stop();
            previousImage = currentImage;
            currentImage = decoded;
            index = p;
            if (!previousImage.isNull()) {
                fadeClock.start();
                fadeTimer->start();
            }
            updateControls();
            feedCanvases();
            restartSlideshow();
            if (pictureChanged)
                pictureChanged();
            return;
        }
        // Dropped for the rest of this folder's visit; Refresh lists it again.
        images.removeAt(p);
        // Removing an earlier entry shifts the shown picture down by one, and the index must
        // follow it.
        if (index > p)
            --index;
        // Going forward, the next file has moved into place p. Going back, the one before is
        // tried: with 5 files and p = 4 failing, position becomes 3; with p = 0 failing, -1 wraps
        // to the last.
        position = direction < 0 ? p - 1 : p;
    }
    clear();
    updateControls();
}

void AlbumView::step(int direction) {
    // A lone picture would otherwise fade into itself.
    if (images.size() > 1)
        showPicture(index + direction, direction);
}

// Starts the full interval anew after a picture change, a toggle or a new number of seconds, so 8
// seconds count from that moment.
void AlbumView::restartSlideshow() {
    slideshowTimer->stop();
    if (slideshowCheck->isChecked() && images.size() > 1)
        slideshowTimer->start(secondsSpin->value() * 1000);
}

void AlbumView::fadeTick() {
    if (fadeClock.elapsed() >= fadeMilliseconds) {
        fadeTimer->stop();
        // Without a previous image feedCanvases passes a fade of exactly 1, so the last frame is
        // complete even when this tick comes late.
        previousImage = QImage();
    }
    feedCanvases();
}

QString AlbumView::placeholderText() const {
    return folder.isEmpty() ? tr("Choose a track to see album artwork")
                            : tr("No readable images in this album folder");
}

void AlbumView::feedCanvases() {
    // The null test comes first because the clock has not been started before the first fade.
    // Halfway, at 150 of 300 ms, the value is 0.5; the clamp covers a tick that comes after the
    // end.
    const double fade = previousImage.isNull()
                            ? 1.0
                            : std::clamp(double(fadeClock.elapsed()) / fadeMilliseconds, 0.0, 1.0);
    const QString placeholder = placeholderText();
    canvas->setImages(currentImage, previousImage, fade, placeholder);
    if (fullScreenCanvas)
        fullScreenCanvas->setImages(currentImage, previousImage, fade, placeholder);
}

void AlbumView::updateControls() {
    const bool several = images.size() > 1;
    previousButton->setEnabled(several);
    nextButton->setEnabled(several);
    fullScreenButton->setEnabled(!currentImage.isNull());
    refreshButton->setEnabled(!folder.isEmpty());
    const QString line = index < 0 ? placeholderText()
                                   : tr("%1 / %2  -  %3")
                                         .arg(index + 1)
                                         .arg(images.size())
                                         .arg(QFileInfo(images.at(index)).fileName());
    caption->setText(line);
    caption->setToolTip(line);
}

void AlbumView::openFullScreen() {
    if (fullScreenWindow || currentImage.isNull())
        return;
    fullScreenWindow = new QDialog(this);
    fullScreenWindow->setAttribute(Qt::WA_DeleteOnClose);
    fullScreenWindow->setWindowTitle(tr("Album artwork - Esc to exit"));
    auto* layout = new QVBoxLayout(fullScreenWindow);
    layout->setContentsMargins(0, 0, 0, 0);
    fullScreenCanvas = new AlbumCanvas(fullScreenWindow);
    layout->addWidget(fullScreenCanvas);
    // The shortcuts below only match while the focus is inside the window, and
    // nothing else in it can take the focus.
    fullScreenCanvas->setFocusPolicy(Qt::StrongFocus);
    fullScreenCanvas->setFocus();

    const auto addShortcut = [this](Qt::Key key, auto action) {
        auto* shortcut = new QShortcut(QKeySequence(key), fullScreenWindow);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, action);
    };
    addShortcut(Qt::Key_Left, [this] { step(-1); });
    addShortcut(Qt::Key_Right, [this] { step(+1); });
    // Toggling the check box, not the timer, keeps the control in the main view right and restarts
    // or stops the slideshow through its toggled signal.
    addShortcut(Qt::Key_Space, [this] { slideshowCheck->toggle(); });
    // The window deletes itself on closing and takes its canvas along. Resetting both pointers
    // keeps feedCanvases from using a deleted canvas and lets the window be opened again.
    connect(fullScreenWindow, &QDialog::finished, this, [this] {
        fullScreenWindow = nullptr;
        fullScreenCanvas = nullptr;
    });

    // The new canvas has no picture yet and would otherwise stay without one until the next change
    // or fade tick.
    feedCanvases();
    fullScreenWindow->showFullScreen();
    fullScreenWindow->activateWindow();
}
