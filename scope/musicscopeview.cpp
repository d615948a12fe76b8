/*
 * Keeps one audio capture in step with playback and visibility and routes its blocks to the page
 * on screen. updateCapture() starts or stops it, and captureRunning is the gate that blocks, ticks
 * and snapshots check. packetClock and packetsStale detect a stream that has dried up, while
 * snapshotClock spaces the automatic snapshots; an invalid snapshotClock means that none was taken
 * since the last reset. Stopping, errors, gaps and page changes all go through resetAllViews(), so
 * a page does not go on showing old audio.
 */
#include "scope/musicscopeview.h"

#include "audio/audiocapture.h"
#include "frg/featurerecurrencegraphview.h"
#include "scope/capturetexts.h"
#include "scope/lissajousview.h"
#include "scope/loudnesshistogramview.h"
#include "scope/oscilloscope.h"
#include "scope/spectrumanalyzer.h"
#include "scope/stereolevelmeter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QOpenGLContext>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimer>

// The running panel: capture while playing and visible, the view selection,
// the blocks handed to the view on screen and the tick that drives the level
// meter and the recurrence graph's snapshots. The pages are built in
// musicscopeview_pages.cpp.

MusicScopeView::~MusicScopeView() {
    // Timer and capture stop before the members go away, so that neither a tick nor a block
    // reaches a half-destroyed panel.
    uiTimer->stop();
    capture->stop();
    viewChangedCallback = nullptr;
}

// A repeated state is ignored, because updateCapture() would otherwise clear the views again while
// nothing plays.
void MusicScopeView::setPlaybackActive(bool active) {
    if (active == playbackActive)
        return;
    playbackActive = active;
    updateCapture();
}

// Out-of-range values are ignored; passing -1 on to the combo box would clear its selection.
void MusicScopeView::setCurrentView(int index) {
    if (index >= 0 && index < viewCount())
        modeCombo->setCurrentIndex(index);
}

int MusicScopeView::currentView() const {
    return modeCombo->currentIndex();
}

int MusicScopeView::viewCount() const {
    return modeCombo->count();
}

// Invalidating the clock makes the next tick with a full buffer take a snapshot at once instead of
// waiting for the update interval.
void MusicScopeView::setAutoCycleActive(bool active) {
    autoCycleActive = active;
    if (active)
        snapshotClock.invalidate();
}

// How long a view needs to show something useful. The graph must first fill its window, so 20 s of
// audio give 25; the loudness page's 8 s outlast its 3 s window.
int MusicScopeView::minimumDwellSeconds() const {
    switch (currentPage()) {
    case 4:
        return windowSpin->value() + 5;
    case 3:
        return 8;
    default:
        return 5;
    }
}

void MusicScopeView::resetViews() {
    resetAllViews();
    // Restarting the clock gives the stream a fresh 350 ms before onUiTick() reports a gap.
    if (captureRunning)
        packetClock.restart();
    packetsStale = false;
}

// The scroll area makes this its widget's least height: the least the panel
// needs at that width (the preferred heights of the views would make every
// page scroll on common screens).
int MusicScopeView::heightForWidth(int width) const {
    return layout() ? layout()->minimumHeightForWidth(width) : QWidget::heightForWidth(width);
}

void MusicScopeView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateCapture();
}

void MusicScopeView::hideEvent(QHideEvent* event) {
    stopCapture();
    QWidget::hideEvent(event);
}

// May be called at any time: a running capture is left alone, and after a failed start the next
// call tries again.
void MusicScopeView::updateCapture() {
    const bool wanted = playbackActive && isVisible();
    reconnectButton->setEnabled(wanted);
    if (!wanted) {
        stopCapture();
        statusLabel->setText(CaptureTexts::ready(capture->serviceName()));
        return;
    }
    if (!captureRunning) {
        // Set before the start, since the start itself may replace this text with the format or an
        // error.
        statusLabel->setText(CaptureTexts::connecting(capture->serviceName()));
        packetClock.invalidate();
        packetsStale = false;
        // A failed start has shown its error already; a good one its format.
        captureRunning = capture->startSystemLoopback();
        if (captureRunning) {
            // The clock runs from the start, not from the first block, so a service that never
            // delivers is noticed too.
            packetClock.start();
            uiTimer->start();
        }
    }
    updateViewActivity();
}

void MusicScopeView::stopCapture() {
    // Cleared first: blocks still arriving during the stop are dropped, and updateViewActivity()
    // sees the capture as ended.
    captureRunning = false;
    updateViewActivity();
    uiTimer->stop();
    if (capture->isRunning())
        capture->stop();
    packetClock.invalidate();
    packetsStale = false;
    resetAllViews();
}

// Has to run after each change of captureRunning or of the page, as it reads both. Only these two
// views are switched here.
void MusicScopeView::updateViewActivity() {
    const bool live = captureRunning && isVisible();
    lissajous->setActive(live && currentPage() == 2);
    loudness->setActive(live && currentPage() == 3);
}

void MusicScopeView::resetAllViews() {
    oscilloscope->reset();
    spectrum->reset();
    lissajous->reset();
    loudness->reset();
    restartSnapshotCollection();
    levelMeter->reset();
}

// The button stays disabled until runRecurrenceTick() finds the buffer full again.
void MusicScopeView::restartSnapshotCollection() {
    if (graph)
        graph->reset();
    snapshotClock.invalidate();
    grabButton->setEnabled(false);
    snapshotStatus->setText(tr("Collecting audio for the next snapshot"));
}

// Entries 1 to 3 share page 1, so later entries move down by two: 4 becomes page 2 and 6 becomes
// page 4. A cleared selection of -1 falls back to page 0.
int MusicScopeView::pageForView(int index) {
    if (index <= 0)
        return 0;
    return index <= 3 ? 1 : index - 2;
}

int MusicScopeView::currentPage() const {
    return stack->currentIndex();
}

void MusicScopeView::selectView(int index) {
    if (index >= 1 && index <= 3)
        spectrum->setDisplayMode(index - 1);
    const int page = pageForView(index);
    // The three spectrum entries share one page and keep its history.
    if (page != currentPage()) {
        // Cleared before the switch, so that the new page does not appear with audio from its last
        // visit.
        resetAllViews();
        stack->setCurrentIndex(page);
    }
    // Follows the page switch because it reads the current page; the callback comes last and sees
    // the finished state.
    updateViewActivity();
    if (viewChangedCallback)
        viewChangedCallback();
}

// Without the stop, updateCapture() would find the capture running and do nothing.
void MusicScopeView::reconnect() {
    stopCapture();
    updateCapture();
}

// Can arrive while the capture is still starting, before captureRunning is set, so it must not
// depend on that flag.
void MusicScopeView::onCaptureFormat(const QAudioFormat& fmtStereo) {
    format = fmtStereo;
    oscilloscope->setFormat(format);
    spectrum->setFormat(format);
    lissajous->setFormat(format);
    loudness->setFormat(format);
    if (graph)
        graph->setFormat(format);
    restartSnapshotCollection();
    levelMeter->reset();
    nameCaptureService(); // the server has reported itself now
    showOutputMixStatus();
}

void MusicScopeView::showOutputMixStatus() {
    statusLabel->setText(CaptureTexts::outputMix(capture->serviceName(), format.sampleRate()));
}

void MusicScopeView::nameCaptureService() {
    const QString service = capture->serviceName();
    modeCombo->setToolTip(CaptureTexts::modeTip(service));
    statusLabel->setToolTip(CaptureTexts::statusTip(service));
    lissajous->setToolTip(CaptureTexts::lissajousTip(service));
}

void MusicScopeView::onCaptureBlock(const QVector<float>& interleavedStereo, int frames) {
    if (!captureRunning || frames <= 0)
        return;
    packetClock.restart();
    // The first block after a gap restores the normal status text; the views were already cleared
    // when the gap was noticed.
    if (packetsStale) {
        packetsStale = false;
        showOutputMixStatus();
    }
    switch (currentPage()) {
    case 0:
        oscilloscope->feedAudio(interleavedStereo, frames);
        break;
    case 1:
        spectrum->feedAudio(interleavedStereo, frames);
        break;
    case 2:
        lissajous->feedAudio(interleavedStereo, frames);
        break;
    case 3:
        loudness->feedAudio(interleavedStereo, frames);
        break;
    case 4:
        if (graph)
            graph->feedAudio(interleavedStereo, frames);
        break;
    default:
        break;
    }
    // The level meter gets each accepted block, whichever page is shown.
    levelMeter->addBlock(interleavedStereo, frames);
}

// Leaves reconnectButton as it is, so the user can try again. The message is set last and stays
// until the next status change.
void MusicScopeView::onCaptureError(const QString& message) {
    captureRunning = false;
    updateViewActivity();
    uiTimer->stop();
    resetAllViews();
    statusLabel->setText(CaptureTexts::error(capture->serviceName(), message));
}

void MusicScopeView::onUiTick() {
    if (!captureRunning)
        return;
    if (packetClock.isValid() && packetClock.elapsed() > 350 && !packetsStale) {
        // Not an error: the views are cleared once and capture keeps running.
        packetsStale = true;
        resetAllViews();
        statusLabel->setText(CaptureTexts::noPackets(capture->serviceName()));
    }
    levelMeter->tick();
    if (currentPage() == 4 && !packetsStale)
        runRecurrenceTick();
}

void MusicScopeView::runRecurrenceTick() {
    // Checked on each tick because the context may appear only later; collecting and grabbing
    // resume without further action.
    if (!graph || !graph->context() || !graph->context()->isValid()) {
        grabButton->setEnabled(false);
        snapshotStatus->setText(
            tr("Waiting for desktop OpenGL context (check graphics driver if persistent)"));
        return;
    }
    const bool full = graph->isBufferFull();
    grabButton->setEnabled(full);
    if (!full) {
        snapshotStatus->setText(tr("Collecting audio: %1 / %2 s")
                                    .arg(QString::number(graph->collectedSeconds(), 'f', 1))
                                    .arg(windowSpin->value()));
        return;
    }
    // Auto-cycling takes snapshots even with the box unchecked, as nobody may be there to press
    // the button.
    const bool manual = !autoGrabBox->isChecked() && !autoCycleActive;
    if (manual) {
        // Only until the first snapshot; after that its figures stay in the label.
        if (!snapshotClock.isValid())
            snapshotStatus->setText(tr("Buffer ready - press Grab"));
    } else if (!snapshotClock.isValid() ||
               snapshotClock.elapsed() >= qint64(updateSpin->value()) * 1000) {
        takeSnapshot();
    }
    if (rotateBox->isChecked() && graph->hasGraph())
        graph->setYaw(graph->yaw() + 0.25f);
}

// Repeats the tick's conditions, so takeSnapshot() does nothing when called at the wrong moment.
// The order matters: graph is tested before it is used.
bool MusicScopeView::canSnapshot() const {
    return captureRunning && !packetsStale && currentPage() == 4 && graph &&
           graph->isBufferFull() && graph->context() && graph->context()->isValid();
}

void MusicScopeView::takeSnapshot() {
    if (!canSnapshot())
        return;
    QElapsedTimer build;
    build.start();
    graph->grab(false, 0);
    // Restarted after the build, so a slow one does not shorten the wait for the next snapshot.
    snapshotClock.restart();
    snapshotStatus->setText(tr("Snapshot: %1 s, %2 points/s, k=%3 | build %4 ms")
                                .arg(windowSpin->value())
                                .arg(densitySpin->value())
                                .arg(knnSpin->value())
                                .arg(build.elapsed()));
}
