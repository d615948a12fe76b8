#include "scope/spectrumanalyzer.h"

#include "scope/raster/bandedregion.h"
#include "scope/raster/devicepixelframe.h"
#include "scope/analysis/frequencyaxis.h"
#include "scope/raster/scopenumbertext.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <QAudioFormat>
#include <QBackingStore>
#include <QFontDatabase>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>

namespace {
const QColor background(15, 22, 29);
const QColor plotBackground(11, 17, 23);
const QColor titleColour(185, 205, 216);
const QColor gridColour(48, 57, 65);
const QColor labelColour(167, 181, 192);
const QColor peakColour(248, 209, 94);
const QColor curveColour(83, 211, 247);
const QColor hoverLineColour(220, 230, 237);
const QColor hoverBoxColour(8, 12, 16, 220);
constexpr int labelBoxWidth = 47;
constexpr double curveWidth = 1.4; // logical pixels
constexpr int chunkColumns = SpectrumCurveCache::chunkColumns;

qint64 areaOf(const QRect& rect) {
    return rect.isEmpty() ? 0 : qint64(rect.width()) * rect.height();
}

// The part of a chunk of the plot that the curves shown and the new ones
// reach together.
QRect reachedRect(const QRect& plot, int chunk, const QPair<int, int>& shown,
                  const QPair<int, int>& now) {
    return SpectrumCurveCache::chunkRect(plot, chunk, SpectrumCurveCache::unite(shown, now));
}

// One device pixel wide at any ratio: Qt's fast path for thin lines.
QPen thinPen(const QColor& colour, Qt::PenStyle style = Qt::SolidLine) {
    QPen pen(colour, 1.0, style);
    pen.setCosmetic(true);
    return pen;
}
} // namespace

SpectrumAnalyzer::SpectrumAnalyzer(QWidget* parent)
    : QWidget(parent), waterfallRows(gridColour.rgb()) {
    setAttribute(Qt::WA_MouseTracking);
    // paintEvent covers every pixel; skip Qt's background fill under it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Looked up once: each lookup asks fontconfig.
    fixedFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    setMinimumHeight(155);
    reset();
    refreshTimer.setInterval(33);
    connect(&refreshTimer, &QTimer::timeout, this, [this] { onRefresh(); });
    refreshTimer.start();
}

SpectrumAnalyzer::~SpectrumAnalyzer() = default;

QSize SpectrumAnalyzer::sizeHint() const {
    return QSize(600, 350);
}

void SpectrumAnalyzer::feedAudio(const QVector<float>& interleavedStereo, int frames) {
    if (engine.feed(interleavedStereo, frames)) {
        ++generation;
        markForRefresh();
    }
}

void SpectrumAnalyzer::markForRefresh() {
    dirty = true;
    if (!refreshTimer.isActive())
        refreshTimer.start();
}

void SpectrumAnalyzer::setFormat(const QAudioFormat& format) {
    engine.setSampleRate(format.sampleRate());
    markChanged();
}

void SpectrumAnalyzer::reset() {
    engine.reset();
    markChanged();
}

void SpectrumAnalyzer::setFftSize(int requested) {
    engine.setFftSize(requested);
    markChanged();
}

void SpectrumAnalyzer::setChannel(int channel) {
    if (channel == engine.channel())
        return;
    engine.setChannel(channel);
    markChanged();
}

void SpectrumAnalyzer::setLogScale(bool logarithmic) {
    logAxis = logarithmic;
    markChanged();
}

void SpectrumAnalyzer::setDbRange(double floorDb, double ceilingDb) {
    if (engine.setDbRange(floorDb, ceilingDb))
        markChanged();
}

void SpectrumAnalyzer::setPalette(int palette) {
    if (palette == engine.palette())
        return;
    engine.setPalette(palette);
    markChanged();
}

void SpectrumAnalyzer::setPeakHold(bool on) {
    engine.setPeakHold(on);
    markChanged();
}

void SpectrumAnalyzer::setSmoothing(double factor) {
    engine.setSmoothing(factor);
}

void SpectrumAnalyzer::setHistoryRows(int rows) {
    engine.setHistoryRows(rows);
    markChanged();
}

void SpectrumAnalyzer::setDisplayMode(int newMode) {
    mode = newMode;
    markChanged();
}

void SpectrumAnalyzer::markChanged() {
    ++generation;
    dirty = true;
    update();
}

void SpectrumAnalyzer::onRefresh() {
    // With nothing new the timer stops until the next spectrum or mouse
    // move, so a page without audio does not wake the program 30 times a
    // second.
    if (!isVisible() || !dirty) {
        refreshTimer.stop();
        return;
    }
    dirty = false;
    // The hover readout shows the level under the mouse, which a new
    // spectrum changes too.
    if (fullRefresh || hovering) {
        fullRefresh = false;
        update();
        return;
    }
    update(changedRegion());
}

void SpectrumAnalyzer::mouseMoveEvent(QMouseEvent* event) {
    hoverPos = event->pos();
    hovering = true;
    fullRefresh = true;
    markForRefresh();
    QWidget::mouseMoveEvent(event);
}

void SpectrumAnalyzer::leaveEvent(QEvent* event) {
    hovering = false;
    fullRefresh = true;
    markForRefresh();
    QWidget::leaveEvent(event);
}

QString SpectrumAnalyzer::spectrumTitle() const {
    const int n = engine.fftSize();
    const int rate = engine.sampleRate();
    return tr("Spectrum | %1 Hz | FFT %2 | %3 Hz/bin | %4 | dBFS")
        .arg(rate)
        .arg(n)
        .arg(ScopeNumberText::fixed(double(rate) / n, 1))
        .arg(logAxis ? QStringLiteral("LOG") : QStringLiteral("LIN"));
}

QString SpectrumAnalyzer::waterfallTitle() const {
    return tr("Waterfall | %1 s history | newest at top")
        .arg(ScopeNumberText::fixed(engine.historySeconds(), 1));
}

QRect SpectrumAnalyzer::spectrumSection() const {
    if (mode == 2)
        return QRect();
    if (mode == 1)
        return rect();
    return QRect(0, 0, width(), height() * 55 / 100);
}

QRect SpectrumAnalyzer::waterfallSection() const {
    if (mode == 1)
        return QRect();
    if (mode == 2)
        return rect();
    const int top = height() * 55 / 100;
    return QRect(0, top, width(), height() - top);
}

QRect SpectrumAnalyzer::plotRectOf(const QRect& section) {
    const QRect plot = section.adjusted(52, 22, -9, -22);
    if (plot.width() < 20 || plot.height() < 12)
        return QRect();
    return plot;
}

QRect SpectrumAnalyzer::spectrumPlotRect() const {
    return plotRectOf(spectrumSection());
}
QRect SpectrumAnalyzer::waterfallPlotRect() const {
    return plotRectOf(waterfallSection());
}

FrequencyAxis SpectrumAnalyzer::axisFor(const QRect& plot) const {
    return FrequencyAxis(engine.sampleRate(), logAxis, plot.left(), plot.width());
}

QString SpectrumAnalyzer::hoverReadout() const {
    const QRect plot = spectrumPlotRect();
    if (!hovering || plot.isNull() || !plot.contains(hoverPos))
        return QString();
    const int n = engine.fftSize();
    const int bin = axisFor(plot).binForX(hoverPos.x(), n);
    const double frequency = double(bin) * engine.sampleRate() / n;
    return QStringLiteral("%1 Hz | %2 dBFS")
        .arg(ScopeNumberText::fixed(frequency, 1),
             ScopeNumberText::fixed(engine.smoothedDb().at(bin), 1));
}

void SpectrumAnalyzer::paintEvent(QPaintEvent*) {
    // Everything is drawn in widget device pixels with the geometry scaled,
    // so 1-pixel lines stay on Qt's thin-line path and nothing is resampled.
    dirty = false; // this paint shows everything there is
    QPainter painter(this);
    const DevicePixelFrame frame(painter, size());
    const StaticLayerKey key = staticLayerKey(frame);
    if (!staticValid || key != staticKey) {
        paintStaticLayer(frame);
        staticKey = key;
        staticValid = true;
    }
    frame.useDevicePixels(painter);
    painter.setFont(fixedFont);
    // Only the part Qt repaints may be written: after a new spectrum that is
    // the curves' old and new rows and the waterfall.
    QRegion painted(QRect(QPoint(0, 0), frame.size()));
    QImage* direct = frame.directImage(painter, &painted);
    const QRect spectrum = spectrumSection();
    const QRect waterfall = waterfallSection();
    // The waterfall image covers its plot, so that part of the static layer
    // is left out of the copy.
    const QRect waterfallPlot = waterfall.isNull() || engine.waterfall().isNull()
                                    ? QRect()
                                    : frame.map(plotRectOf(waterfall));
    // Written directly, the spectrum's plot is restored with its curves.
    const QRect spectrumPlot =
        spectrum.isNull() || !direct ? QRect() : frame.map(plotRectOf(spectrum));
    for (const QRect& part : painted.subtracted(waterfallPlot).subtracted(spectrumPlot))
        painter.drawImage(part.topLeft(), staticLayer, part);
    if (!spectrum.isNull())
        paintSpectrum(painter, frame, spectrum, direct, painted);
    if (!waterfall.isNull())
        paintWaterfall(painter, frame, waterfall);
}

bool SpectrumAnalyzer::StaticLayerKey::operator==(const StaticLayerKey& other) const {
    return size == other.size && deviceSize == other.deviceSize && ratio == other.ratio &&
           originX == other.originX && originY == other.originY && mode == other.mode &&
           logarithmic == other.logarithmic && sampleRate == other.sampleRate &&
           fftSize == other.fftSize && historyRows == other.historyRows &&
           floorDb == other.floorDb && ceilingDb == other.ceilingDb;
}

SpectrumAnalyzer::StaticLayerKey
SpectrumAnalyzer::staticLayerKey(const DevicePixelFrame& frame) const {
    // The titles show the rate, the length, the axis and the history's
    // seconds (its rows at the hop of that rate and length).
    return StaticLayerKey{size(),           frame.size(),
                          frame.ratio(),    frame.x(0.5),
                          frame.y(0.5),     mode,
                          logAxis,          engine.sampleRate(),
                          engine.fftSize(), engine.historyRows(),
                          engine.dbFloor(), engine.dbCeiling()};
}

void SpectrumAnalyzer::paintStaticLayer(const DevicePixelFrame& frame) {
    staticLayer = QImage(frame.size(), QImage::Format_RGB32);
    QPainter painter(&staticLayer);
    painter.fillRect(staticLayer.rect(), background);
    painter.setFont(fixedFont);
    const QRect spectrum = spectrumSection();
    const QRect waterfall = waterfallSection();
    if (!spectrum.isNull())
        paintSpectrumStatic(painter, frame, spectrum);
    if (!waterfall.isNull())
        paintWaterfallStatic(painter, frame, waterfall);
}

void SpectrumAnalyzer::paintText(QPainter& painter, const DevicePixelFrame& frame, const QRect& box,
                                 int flags, const QString& text, const QColor& colour) const {
    // Text is laid out in logical pixels, as at ratio 1, and drawn scaled.
    painter.save();
    frame.useLogicalPixels(painter);
    painter.setPen(colour);
    painter.drawText(box, flags, text);
    painter.restore();
}

void SpectrumAnalyzer::paintTitle(QPainter& painter, const DevicePixelFrame& frame,
                                  const QRect& section, const QString& title) const {
    paintText(painter, frame, section.adjusted(5, 1, -5, 0), Qt::AlignLeft | Qt::AlignTop, title,
              titleColour);
}

void SpectrumAnalyzer::paintSpectrumStatic(QPainter& painter, const DevicePixelFrame& frame,
                                           const QRect& section) const {
    const QRect logicalPlot = plotRectOf(section);
    if (logicalPlot.isNull())
        return;
    const QRect plot = frame.map(logicalPlot);
    painter.fillRect(plot, plotBackground);
    paintTitle(painter, frame, section, spectrumTitle());
    paintFrequencyGrid(painter, frame, logicalPlot);

    const double floorDb = engine.dbFloor();
    const double ceilingDb = engine.dbCeiling();
    for (int i = 0; i <= 5; ++i) {
        const int y = plot.top() + int(std::lround(i * (plot.height() - 1) / 5.0));
        painter.setPen(thinPen(gridColour));
        painter.drawLine(plot.left(), y, plot.right(), y);
        const int labelY =
            logicalPlot.top() + int(std::lround(i * (logicalPlot.height() - 1) / 5.0));
        paintText(painter, frame, QRect(section.left(), labelY - 8, labelBoxWidth, 16),
                  Qt::AlignRight | Qt::AlignVCenter,
                  ScopeNumberText::fixed(ceilingDb - (ceilingDb - floorDb) * i / 5.0, 0),
                  labelColour);
    }
}

void SpectrumAnalyzer::paintSpectrum(QPainter& painter, const DevicePixelFrame& frame,
                                     const QRect& section, QImage* direct,
                                     const QRegion& writable) {
    // The plot, title, grids and labels are in the static layer.
    const QRect logicalPlot = plotRectOf(section);
    if (logicalPlot.isNull())
        return;
    const QRect plot = frame.map(logicalPlot);
    // The curves go straight into the painter's image when it can take
    // them, else into a copy of the plot that is then drawn.
    // Only what reaches the window is on the screen.
    QBackingStore* store = backingStore();
    const bool onScreen = store && painter.paintEngine()->paintDevice() == store->paintDevice();
    if (direct) {
        paintCurves(*direct, frame.deviceRect().topLeft(), writable, plot, frame.ratio(), true);
        if (onScreen)
            rememberShownCurves(plot, frame.ratio(), writable);
    } else {
        curveImage = staticLayer.copy(plot);
        paintCurves(curveImage, -plot.topLeft(), QRegion(plot), plot, frame.ratio(), false);
        painter.drawImage(plot.topLeft(), curveImage);
        // What this left on the screen is not followed: the next spectrum
        // repaints everything.
        if (onScreen)
            shownPlot = QRect();
    }

    if (!hovering || !logicalPlot.contains(hoverPos))
        return;
    const int hoverX = frame.x(hoverPos.x());
    painter.setPen(thinPen(hoverLineColour, Qt::DashLine));
    painter.drawLine(hoverX, plot.top(), hoverX, plot.bottom());
    const int boxWidth = std::min(logicalPlot.width(), 190);
    const int boxLeft = std::max(logicalPlot.left(),
                                 std::min(logicalPlot.right() - boxWidth + 1, hoverPos.x() + 5));
    const QRect box(boxLeft, logicalPlot.top() + 3, boxWidth, 20);
    painter.fillRect(frame.map(box), hoverBoxColour);
    paintText(painter, frame, box, Qt::AlignCenter, hoverReadout(), Qt::white);
}

SpectrumCurveCache::Frame SpectrumAnalyzer::curveFrame(const QRect& plot) const {
    return SpectrumCurveCache::Frame{plot, logAxis, generation};
}

void SpectrumAnalyzer::paintCurves(QImage& target, const QPoint& origin, const QRegion& parts,
                                   const QRect& plot, double ratio, bool restore) {
    // The peak envelope in 1-pixel dashes, the curve over it.
    const bool peaks = engine.peakHold();
    if (peaks) {
        const QVector<QPointF>& points = curves.points(curveFrame(plot), true);
        peakRasterizer.setPolyline(points.constData(), points.size(), 1.0,
                                   SpectrumCurveRasterizer::Style::Dashed, plot);
    }
    const QVector<QPointF>& points = curves.points(curveFrame(plot), false);
    curveRasterizer.setPolyline(points.constData(), points.size(), curveWidth * ratio,
                                SpectrumCurveRasterizer::Style::Solid, plot);
    // Part by part, the curves blend over the static layer while its pixels
    // are still in the cache: restored all at once, they are not by then.
    for (const QRect& part : parts& plot) {
        if (restore)
            copyStaticLayer(target, origin, part);
        if (peaks)
            peakRasterizer.draw(target, origin, part, peakColour.rgb());
        curveRasterizer.draw(target, origin, part, curveColour.rgb());
    }
}

void SpectrumAnalyzer::copyStaticLayer(QImage& target, const QPoint& origin,
                                       const QRect& part) const {
    const size_t bytes = size_t(part.width()) * 4;
    const qsizetype stride = target.bytesPerLine();
    uchar* to = target.bits() + qsizetype(origin.y() + part.top()) * stride +
                (origin.x() + part.left()) * 4;
    for (int y = part.top(); y <= part.bottom(); ++y, to += stride)
        std::memcpy(to, staticLayer.constScanLine(y) + part.left() * 4, bytes);
}

QVector<QPair<int, int>> SpectrumAnalyzer::curveRows(const QRect& plot, double ratio) {
    // Made once per spectrum, for the refresh and again after the paint.
    return curves.chunkRows(curveFrame(plot), curveWidth * ratio);
}

void SpectrumAnalyzer::rememberShownCurves(const QRect& plot, double ratio,
                                           const QRegion& painted) {
    const QVector<QPair<int, int>> now = curveRows(plot, ratio);
    if (plot != shownPlot || ratio != shownRatio || shownRows.size() != now.size()) {
        // Unknown: whatever was shown may lie anywhere in the plot.
        shownRows.fill({plot.top(), plot.bottom()}, now.size());
        shownPlot = plot;
        shownRatio = ratio;
    }
    // Where a chunk's old rows were all repainted it shows the new curves
    // alone; else the old ones may still be there too. The region's
    // rectangles do not overlap, so a chunk was repainted whole when the
    // parts of it they hold add up to its area; found in one pass over them,
    // where taking each chunk's rectangle from the region walked all of it.
    QVector<QRect> reached(now.size());
    QVector<qint64> repainted(now.size(), 0);
    for (int i = 0; i < now.size(); ++i)
        reached[i] = reachedRect(plot, i, shownRows[i], now[i]);
    const int chunks = SpectrumCurveCache::chunkCount(plot);
    for (const QRect& part : painted) {
        const QRect inPlot = part & plot;
        if (inPlot.isEmpty())
            continue;
        const int last = (inPlot.right() - plot.left()) / chunkColumns;
        for (int chunk = (inPlot.left() - plot.left()) / chunkColumns; chunk <= last; ++chunk)
            for (int i = chunk; i < now.size(); i += chunks)
                repainted[i] += areaOf(reached[i] & part);
    }
    for (int i = 0; i < now.size(); ++i) {
        const bool whole = reached[i].isNull() || repainted[i] == areaOf(reached[i]);
        shownRows[i] = whole ? now[i] : SpectrumCurveCache::unite(shownRows[i], now[i]);
    }
}

QRegion SpectrumAnalyzer::changedRegion() {
    const QRect waterfall = waterfallPlotRect();
    const QRect spectrum = spectrumPlotRect();
    if (!spectrum.isNull() && shownPlot.isNull())
        return QRegion(rect());
    QVector<QRect> parts;
    if (!waterfall.isNull())
        parts.push_back(waterfall.adjusted(-1, -1, 1, 1));
    if (!spectrum.isNull()) {
        const QVector<QPair<int, int>> now = curveRows(shownPlot, shownRatio);
        for (int chunk = 0; chunk < now.size() && chunk < shownRows.size(); ++chunk) {
            const QRect reached = reachedRect(shownPlot, chunk, shownRows[chunk], now[chunk]);
            if (!reached.isNull())
                parts.push_back(DevicePixelFrame::logicalAround(reached, shownRatio) & rect());
        }
    }
    return BandedRegion::unite(parts);
}

void SpectrumAnalyzer::paintFrequencyGrid(QPainter& painter, const DevicePixelFrame& frame,
                                          const QRect& logicalPlot) const {
    // Lines at the ticks' device columns; labels placed and thinned out in
    // logical pixels, as at ratio 1.
    const QRect plot = frame.map(logicalPlot);
    const QVector<FrequencyAxis::Tick> lines = axisFor(plot).ticks();
    const QVector<FrequencyAxis::Tick> labelled = axisFor(logicalPlot).ticks();
    painter.setPen(thinPen(gridColour));
    for (const FrequencyAxis::Tick& tick : lines)
        painter.drawLine(tick.x, plot.top(), tick.x, plot.bottom());
    for (const FrequencyAxis::Tick& tick : labelled) {
        if (tick.label.isEmpty())
            continue;
        const int left =
            std::max(logicalPlot.left(), std::min(logicalPlot.right() - 43, tick.x - 22));
        paintText(painter, frame, QRect(left, logicalPlot.bottom() + 2, 44, 16), Qt::AlignCenter,
                  tick.label, labelColour);
    }
}

void SpectrumAnalyzer::paintWaterfallStatic(QPainter& painter, const DevicePixelFrame& frame,
                                            const QRect& section) const {
    const QRect plot = plotRectOf(section);
    if (plot.isNull() || engine.waterfall().isNull())
        return;
    paintTitle(painter, frame, section, waterfallTitle());
    // The labels; the lines are part of the waterfall's rows.
    paintFrequencyGrid(painter, frame, plot);
    const double seconds = engine.historySeconds();
    for (int i = 0; i <= 4; ++i) {
        const int y = plot.top() + int(std::lround(i * (plot.height() - 1) * 0.25));
        paintText(painter, frame, QRect(section.left(), y - 8, labelBoxWidth, 16),
                  Qt::AlignRight | Qt::AlignVCenter,
                  ScopeNumberText::fixed(i * seconds * 0.25, 1) + QLatin1Char('s'), labelColour);
    }
}

void SpectrumAnalyzer::paintWaterfall(QPainter& painter, const DevicePixelFrame& frame,
                                      const QRect& section) {
    // Title and labels are in the static layer.
    const QRect logicalPlot = plotRectOf(section);
    const QImage& history = engine.waterfall();
    if (logicalPlot.isNull() || history.isNull())
        return;
    const QRect plot = frame.map(logicalPlot);
    waterfallRows.update(history, engine.waterfallHead(), engine.spectrumCount(),
                         WaterfallResampler::Source{plot.width(), history.height(), logAxis,
                                                    engine.fftSize(), engine.sampleRate(),
                                                    engine.resetCount()});
    // Copied row by row at the plot's height, newest row on top, rather
    // than scaled: plot row y shows the history row nearest to its centre.
    // The rows go straight into the painter's image when it can take them,
    // else into an image of the plot that is then drawn.
    QImage* target = frame.directImage(painter, plot);
    QPoint origin = frame.deviceRect().topLeft() + plot.topLeft();
    if (!target) {
        if (waterfallColumns.size() != plot.size())
            waterfallColumns = QImage(plot.size(), QImage::Format_RGB32);
        target = &waterfallColumns;
        origin = QPoint(0, 0);
    }
    waterfallRows.drawRows(*target, origin, plot.height(), engine.waterfallHead());
    if (target == &waterfallColumns)
        painter.drawImage(plot.topLeft(), waterfallColumns);
}
