/*
 * Draws the newest stretch of stereo audio as traces over a graticule, and repaints only when
 * something has changed. feedAudio writes blocks into the ring and wakes the refresh timer; a tick
 * runs selectWindow, which settles on the newest full window, and then asks for a paint.
 * paintEvent turns that window into layers of pixel runs and lays them over a cached graticule
 * image, straight in the target image where possible, else through the painter. Methods that write
 * or walk the ring lock the mutex themselves, except valueAt, whose caller must hold it. While
 * hidden, blocks are dropped and the timer stands still.
 */
#include "scope/oscilloscope.h"

#include "scope/raster/devicepixelframe.h"
#include "scope/raster/oscilloscopelinerasterizer.h"
#include "scope/analysis/oscilloscopetracemath.h"
#include "audio/core/samplerate.h"
#include "scope/raster/scopenumbertext.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <QBackingStore>
#include <QMutexLocker>
#include <QPaintEngine>
#include <QPainter>

namespace {
const QColor background(12, 12, 14);
const QColor minorColour(30, 30, 35);
const QColor majorColour(45, 45, 52);
const QColor centreColour(85, 85, 95);
const QColor infoColour(160, 160, 170);
const QColor leftColour(100, 240, 140);
const QColor rightColour(240, 100, 255);
constexpr double lineWidth = 2.0; // logical pixels
// The trace layers' colours, in drawing order: envelopes first, lines on top.
const QRgb layerColours[4] = {leftColour.rgb(), rightColour.rgb(), leftColour.rgb(),
                              rightColour.rgb()};
} // namespace

Oscilloscope::Oscilloscope(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    // paintEvent covers every pixel; skip Qt's background fill under it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumHeight(250);
    connect(&refreshTimer, &QTimer::timeout, this, &Oscilloscope::onRefresh);
    setFps(30);
    setWindowMs(100.0);
    // setWindowMs sizes the ring only if the sample count moves by more than 10 from its initial
    // 4800, so the ring is sized here in any case.
    updateCapacity();
}

QSize Oscilloscope::sizeHint() const {
    return QSize(1000, 400);
}

int Oscilloscope::sampleRate() const {
    return SampleRate::effective(format.sampleRate());
}

// Takes the mutex itself, and QMutex is not recursive by default, so callers must not hold it. An
// unchanged capacity leaves the ring and its audio alone.
void Oscilloscope::updateCapacity() {
    const int wanted = OscilloscopeTraceMath::ringCapacity(windowSamples, format.sampleRate());
    QMutexLocker lock(&mutex);
    if (wanted == ring.capacity())
        return;
    ring.resize(wanted);
    // viewStart is an index into the ring as it was before the resize, so the view is dropped
    // until selectWindow sets a new one.
    hasFrame = false;
    polylineValid = false;
}

void Oscilloscope::feedAudio(const QVector<float>& interleavedStereo, int frames) {
    if (!active)
        return;
    // Done before the lock below, because updateCapacity locks the same mutex.
    if (ring.capacity() == 0)
        updateCapacity();
    // A frame is two floats, left then right: 512 frames need at least 1024 values. A block that
    // is too short is dropped whole.
    if (frames <= 0 || interleavedStereo.size() < 2 * frames)
        return;
    QMutexLocker lock(&mutex);
    ring.write(interleavedStereo, frames);
    polylineValid = false;
    dataPending = true;
    // Starting the timer under the lock cannot deadlock: its timeout is delivered later by the
    // event loop, not from within start().
    wakeRefresh();
}

void Oscilloscope::scheduleRepaint() {
    repaintPending = true;
    wakeRefresh();
}

void Oscilloscope::wakeRefresh() {
    if (active && !refreshTimer.isActive())
        refreshTimer.start();
}

// The old samples belong to another format, so the ring is emptied before the new format is
// stored. The inner scope releases the mutex before setWindowMs and updateCapacity, which may lock
// it again.
void Oscilloscope::setFormat(const QAudioFormat& newFormat) {
    {
        QMutexLocker lock(&mutex);
        ring.resize(0);
        viewStart = 0;
        viewCount = 0;
        hasFrame = false;
        polylineValid = false;
    }
    format = newFormat;
    // The length in milliseconds stays, but the sample count depends on the rate and is worked out
    // again.
    setWindowMs(windowMs);
    // If the count hardly changed, setWindowMs left the emptied ring at capacity 0; this call
    // gives it its size back. If it was already resized, nothing happens here.
    updateCapacity();
    if (active && !refreshTimer.isActive())
        refreshTimer.start();
    selectWindow();
    scheduleRepaint();
    update();
}

// Drops the current view but keeps the format and display settings. Until selectWindow finds a
// full window again, paintEvent shows the bare graticule.
void Oscilloscope::reset() {
    {
        QMutexLocker lock(&mutex);
        ring.clearIndexes();
        hasFrame = false;
        viewCount = 0;
    }
    polylineValid = false;
    scheduleRepaint();
    update();
}

void Oscilloscope::setChannelMode(int mode) {
    if (mode == channelMode)
        return;
    channelMode = mode;
    polylineValid = false;
    scheduleRepaint();
    // Asks for a paint without waiting for the next tick. paintEvent clears repaintPending, so
    // that tick does not paint again unless audio has arrived meanwhile.
    update();
}

void Oscilloscope::setTraceMode(int mode) {
    if (mode == traceMode)
        return;
    traceMode = mode;
    polylineValid = false;
    scheduleRepaint();
    update();
}

void Oscilloscope::setWindowMs(double ms) {
    // NaN would pass through std::clamp unchanged, so it is caught first. 2 becomes 5, 9000
    // becomes 5000, and NaN or infinity becomes 100.
    windowMs = std::isfinite(ms) ? std::clamp(ms, 5.0, 5000.0) : 100.0;
    const int previous = windowSamples;
    windowSamples = OscilloscopeTraceMath::windowSamples(windowMs, format.sampleRate());
    scheduleRepaint(); // the info line shows the window
    // Small steps, such as 4800 to 4808 samples, keep the ring and the present view. selectWindow
    // still notices them at the next tick, because it compares windowSamples with viewCount.
    if (std::abs(windowSamples - previous) > 10) {
        updateCapacity();
        hasFrame = false;
        polylineValid = false;
    }
}

void Oscilloscope::setGain(double g) {
    if (!std::isfinite(g))
        return;
    g = std::clamp(g, 0.01, 100.0);
    // Compared after clamping, so asking for 500 when the gain is already 100 changes nothing and
    // keeps the cached lines.
    if (std::fabs(g - gain) <= 1e-6)
        return;
    gain = g;
    polylineValid = false;
    scheduleRepaint();
    update();
}

void Oscilloscope::setFps(int n) {
    fps = std::clamp(n, 5, 60);
    // Whole milliseconds, rounded down: 30 per second gives 33 ms, 60 gives 16 ms. The lower bound
    // of 5 also keeps the divisor from being zero.
    refreshTimer.setInterval(1000 / fps);
    if (active && !refreshTimer.isActive())
        refreshTimer.start();
}

void Oscilloscope::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (active)
        return;
    active = true;
    repaintPending = true;
    shownFrame.invalidate(); // other widgets painted where this one was
    // The rate is unchanged; the call is made because setFps starts the timer now that active is
    // true.
    setFps(fps);
    setUpdatesEnabled(true);
}

void Oscilloscope::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!active)
        return;
    // Cleared before the timer is stopped, so that feedAudio and wakeRefresh no longer start it
    // while the widget is hidden.
    active = false;
    refreshTimer.stop();
    setUpdatesEnabled(false);
}

void Oscilloscope::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    polylineValid = false;
    shownFrame.invalidate();
    scheduleRepaint();
}

void Oscilloscope::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    shownFrame.invalidate();
}

void Oscilloscope::onRefresh() {
    // Without new audio or a change the picture would be the same as the
    // one on screen: the tick then costs next to nothing.
    selectWindow();
    if (!repaintPending) {
        // Asleep until the next block: a page without audio should not
        // wake the program 30 times a second.
        refreshTimer.stop();
        return;
    }
    repaintPending = false;
    update();
}

void Oscilloscope::selectWindow() {
    QMutexLocker lock(&mutex);
    // New audio shows once the window that holds it is selected.
    repaintPending = repaintPending || dataPending;
    dataPending = false;
    // A partly filled window is not drawn: with windowSamples at 4800, 4799 available samples
    // still give no trace.
    if (ring.available() < windowSamples || ring.capacity() == 0) {
        hasFrame = false;
        polylineValid = false;
        return;
    }
    const int start = ring.startOfNewest(windowSamples);
    // Same start and same length: the view stands. New samples at the same place are covered by
    // feedAudio, which has already marked the lines stale and the data pending.
    if (hasFrame && start == viewStart && windowSamples == viewCount)
        return;
    viewStart = start;
    viewCount = windowSamples;
    hasFrame = true;
    polylineValid = false;
}

QVector<float> Oscilloscope::windowValues(int trace) const {
    // The window unrolled oldest first, in at most two runs of the ring.
    QMutexLocker lock(&mutex);
    QVector<float> values(viewCount);
    const int capacity = ring.capacity();
    int index = viewStart;
    // With capacity 9600, viewStart 7200 and viewCount 4800, this reads 7200 to 9599 and then 0 to
    // 2399.
    for (int j = 0; j < viewCount; ++j) {
        values[j] = OscilloscopeTraceMath::signalValue(channelMode, trace, ring.left(index),
                                                       ring.right(index));
        if (++index == capacity)
            index = 0;
    }
    return values;
}

// Takes no lock, since rebuildPolylines calls it with the mutex held. The capacity must not be 0,
// as it is the divisor; position counts from the oldest sample of the window.
float Oscilloscope::valueAt(int position, int trace) const {
    const int index = (viewStart + position) % ring.capacity();
    return OscilloscopeTraceMath::signalValue(channelMode, trace, ring.left(index),
                                              ring.right(index));
}

QString Oscilloscope::infoText() const {
    // The graticule has ten divisions across, hence the tenth: a window of 100 ms reads 10 ms/div.
    return QStringLiteral("SR: %1 kHz  \u2022  TW: %2 ms  \u2022  %3 ms/div")
        .arg(ScopeNumberText::fixed(sampleRate() / 1000.0, 1), ScopeNumberText::fixed(windowMs, 1),
             ScopeNumberText::fixed(windowMs / 10.0, 2));
}

QRect Oscilloscope::plotRect() const {
    return rect().adjusted(10, 10, -10, -10);
}

void Oscilloscope::paintEvent(QPaintEvent*) {
    // The frame is composed in widget device pixels over a graticule layer
    // kept between paints: the traces become runs of pixels per device
    // column (the line stroked by our own rasterizer). In the window only
    // the pixels that differ from the frame shown are written; elsewhere
    // the whole frame. Every pixel is painted, so Qt need not fill the
    // background first.
    repaintPending = false; // what follows shows the current state
    QPainter painter(this);
    const DevicePixelFrame frame(painter, size());
    const QRect plot = frame.map(plotRect());
    // Beside the text, the key holds what decides how lines round to pixels. At ratio 1.5, toPixel
    // puts logical 0.5 on pixel 1 if the origin is 0, but on pixel 0 if it is 0.5, so the same
    // size can need another image.
    const QString key = infoText() + QStringLiteral(" %1 %2 %3")
                                         .arg(frame.ratio())
                                         .arg(frame.x(0.5))
                                         .arg(frame.y(0.5));
    if (graticuleImage.size() != frame.size() || graticuleKey != key) {
        graticuleImage = QImage(frame.size(), QImage::Format_RGB32);
        {
            QPainter layer(&graticuleImage);
            layer.setFont(font());
            layer.setRenderHint(QPainter::Antialiasing, false);
            layer.fillRect(graticuleImage.rect(), background);
            paintGraticule(layer, frame);
        }
        graticuleKey = key;
        frameImage = graticuleImage.copy();
        // An empty row range, last row above the first: the fresh copy has no traces on it yet.
        dirtyTop = 0;
        dirtyBottom = -1;
        shownFrame.invalidate();
    }
    const bool drawable = hasFrame && ring.capacity() > 0 && viewCount >= 2 && !plot.isEmpty();
    // Zero columns each, so layers the present modes do not fill hold nothing from the last paint.
    for (OscilloscopeTraceRuns& layer : layers)
        layer.reset(plot.left(), 0);
    if (drawable)
        buildLayers(plot, frame);
    // Straight into the painter's image when it can be: one pass instead of
    // a composed frame and its copy.
    const QRect part = paintablePart(painter, frame);
    if (QImage* target = frame.directImage(painter, part)) {
        composeOnto(*target, frame, part);
        return;
    }
    // This path does not record what it draws in shownFrame, so the next direct write must not
    // count on the pixels it finds.
    shownFrame.invalidate();
    if (drawable)
        composeFrame();
    frame.useDevicePixels(painter);
    // Without a drawable window frameImage may still carry older traces, so the plain graticule is
    // drawn instead.
    painter.drawImage(0, 0, drawable ? frameImage : graticuleImage);
}

void Oscilloscope::buildLayers(const QRect& plot, const DevicePixelFrame& frame) {
    const bool stereo = channelMode == OscilloscopeTraceMath::Stereo;
    const bool envelope = traceMode == Envelope || traceMode == Both;
    const bool line = traceMode == Line || traceMode == Both;
    // Only the drawn area is clipped to the frame. The full plot is passed along too, because it
    // sets which samples fall on which column.
    const QRect area = plot.intersected(QRect(QPoint(0, 0), frame.size()));
    if (envelope) {
        envelopeRuns(area, plot, 0, layers[0]);
        if (stereo)
            envelopeRuns(area, plot, 1, layers[1]);
    }
    if (line) {
        // The plot is compared as well as the flag, since a new scale factor can move it in device
        // pixels without any setter being called. Envelopes are not cached and are built at each
        // paint.
        if (!polylineValid || polylinePlot != plot)
            rebuildPolylines(plot);
        const float width = float(frame.length(lineWidth));
        OscilloscopeLineRasterizer::stroke(area, polylineLeft.constData(), polylineLeft.size(),
                                           layers[2], width);
        if (stereo)
            OscilloscopeLineRasterizer::stroke(area, polylineRight.constData(),
                                               polylineRight.size(), layers[3], width);
    }
}

QRect Oscilloscope::paintablePart(const QPainter& painter, const DevicePixelFrame& frame) const {
    // A widget larger than the window, or partly under its parent's edge,
    // may paint only the part Qt clips it to.
    const QRect whole(QPoint(0, 0), frame.size());
    const QPaintEngine* engine = painter.paintEngine();
    const QRegion clip = engine ? engine->systemClip() : QRegion();
    if (clip.rectCount() != 1)
        return whole; // unclipped; or several parts, composed apart
    // From device to widget pixels: with the widget at (100, 50), a clip starting at (100, 50)
    // becomes a part starting at (0, 0).
    return clip.boundingRect().translated(-frame.deviceRect().topLeft()).intersected(whole);
}

Oscilloscope::WindowPlace Oscilloscope::windowPlace(const QImage* target,
                                                    const DevicePixelFrame& frame,
                                                    const QRect& part) const {
    WindowPlace place;
    QBackingStore* store = window()->backingStore();
    if (!store || store->paintDevice() != target)
        return place; // a render() into some image: its pixels are not ours to keep
    place.bits = target->constBits();
    place.imageSize = target->size();
    place.bytesPerLine = target->bytesPerLine();
    place.storeSize = store->size();
    place.device = frame.deviceRect();
    place.part = part;
    return place;
}

void Oscilloscope::composeOnto(QImage& target, const DevicePixelFrame& frame, const QRect& part) {
    OscilloscopeTraceRuns* const order[4] = {&layers[0], &layers[1], &layers[2], &layers[3]};
    const WindowPlace place = windowPlace(&target, frame, part);
    // Must be decided before shownPlace is overwritten below. A null bits pointer never counts as
    // unchanged, even when two such places compare equal.
    const bool unchanged = place.bits && place == shownPlace;
    shownFrame.write(target, frame.deviceRect().topLeft(), graticuleImage, part, order,
                     layerColours, 4, unchanged);
    shownPlace = place;
    if (!place.bits)
        shownFrame.invalidate();
}

void Oscilloscope::composeFrame() {
    OscilloscopeTraceRuns* const order[4] = {&layers[0], &layers[1], &layers[2], &layers[3]};
    OscilloscopeTraceRuns::compose(frameImage, graticuleImage, QPoint(0, 0), order, layerColours,
                                   4, dirtyTop, dirtyBottom);
}

// Expects a painter in device pixels. Positions are worked out in logical pixels and mapped
// through the frame one by one.
void Oscilloscope::paintGraticule(QPainter& painter, const DevicePixelFrame& frame) const {
    // Lines in device pixels, one device pixel wide at any ratio: a wider
    // dotted pen would leave Qt's thin-line path, and sharp lines need
    // whole pixels anyway.
    const QRect plot = plotRect();
    const int left = plot.left();
    const int top = plot.top();
    const int w = plot.width();
    const int h = plot.height();
    const int deviceLeft = frame.x(left);
    const int deviceRight = frame.x(plot.right());
    const int deviceTop = frame.y(top);
    const int deviceBottom = frame.y(plot.bottom());
    const auto vertical = [&](int x) {
        painter.drawLine(frame.x(x), deviceTop, frame.x(x), deviceBottom);
    };
    const auto horizontal = [&](int y) {
        painter.drawLine(deviceLeft, frame.y(y), deviceRight, frame.y(y));
    };
    QPen pen(minorColour, 1, Qt::DotLine);
    pen.setCosmetic(true);
    painter.setPen(pen);
    for (int i = 1; i < 50; ++i) {
        // Every fifth line is a major one, drawn below at the same position, since 5 * w / 50
        // equals w / 10.
        if (i % 5 != 0)
            vertical(left + i * w / 50);
    }
    for (int i = 1; i < 40; ++i) {
        if (i % 5 != 0)
            horizontal(top + i * h / 40);
    }
    pen.setColor(majorColour);
    painter.setPen(pen);
    for (int i = 1; i < 10; ++i)
        vertical(left + i * w / 10);
    for (int i = 1; i < 8; ++i)
        horizontal(top + i * h / 8);
    pen.setColor(centreColour);
    pen.setStyle(Qt::SolidLine);
    painter.setPen(pen);
    horizontal(top + h / 2);

    QFont font = painter.font();
    // A font set in pixels reports a point size of -1 and is kept as it is. Otherwise the text is
    // one point smaller, but not below 8.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(std::max(8.0, font.pointSizeF() - 1.0));
    painter.save();
    // The text rectangle and font are logical, so the scale is applied for the text alone and
    // undone by restore().
    frame.useLogicalPixels(painter);
    painter.setFont(font);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setPen(infoColour);
    painter.drawText(plot.adjusted(8, 6, -8, -6), Qt::AlignLeft | Qt::AlignTop, infoText());
    painter.restore();
}

void Oscilloscope::envelopeRuns(const QRect& area, const QRect& plot, int trace,
                                OscilloscopeTraceRuns& out) const {
    out.reset(area.left(), area.width());
    if (area.isEmpty())
        return;
    const int columns = std::max(1, plot.width());
    const float centreY = float(plot.top()) + float(plot.height()) * 0.5f;
    const float height = float(plot.height());
    const float g = float(gain);
    // A copy in time order, so a column's samples lie side by side even where the ring wraps, and
    // the mutex is free while the extrema are sought.
    const QVector<float> values = windowValues(trace);
    const float* v = values.constData();
    for (int i = 0; i < columns; ++i) {
        const int x = plot.left() + i;
        // Columns outside the area are skipped without endColumn, because out was reset to the
        // area's width and starts at its left edge.
        if (x < area.left() || x > area.right())
            continue;
        const auto [first, end] = OscilloscopeTraceMath::envelopeColumn(i, columns, viewCount);
        // The range is half open and must hold at least one sample, as both results are
        // dereferenced.
        const auto [lowest, highest] = std::minmax_element(v + first, v + end);
        // One vertical run per column from y(maximum) down to y(minimum),
        // clipped to the plot.
        const int yTop =
            std::max(area.top(), int(OscilloscopeTraceMath::traceY(centreY, height, *highest, g)));
        const int yBottom = std::min(
            area.bottom(), int(OscilloscopeTraceMath::traceY(centreY, height, *lowest, g)));
        out.add(yTop, yBottom, 256);
        out.endColumn();
    }
}

// Picks one sample per device column, unlike the envelope, which takes the extrema of all samples
// in a column. The lock is held throughout because valueAt reads the ring without one.
void Oscilloscope::rebuildPolylines(const QRect& plot) {
    QMutexLocker lock(&mutex);
    const int columns = std::max(2, plot.width());
    const float height = float(std::max(2, plot.height()));
    const float centreY = float(plot.top()) + float(plot.height()) * 0.5f;
    const float g = float(gain);
    const bool stereo = channelMode == OscilloscopeTraceMath::Stereo;
    polylineLeft.resize(columns);
    // Emptied outside stereo, so no right line from an earlier mode is kept.
    polylineRight.resize(stereo ? columns : 0);
    for (int i = 0; i < columns; ++i) {
        const int j = OscilloscopeTraceMath::lineSample(i, columns, viewCount);
        const double x = plot.left() + i;
        polylineLeft[i] =
            QPointF(x, OscilloscopeTraceMath::traceY(centreY, height, valueAt(j, 0), g));
        if (stereo)
            polylineRight[i] =
                QPointF(x, OscilloscopeTraceMath::traceY(centreY, height, valueAt(j, 1), g));
    }
    polylinePlot = plot;
    polylineValid = true;
}
