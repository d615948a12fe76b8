#include "scope/spectrumanalyzer.h"

#include "scope/frequencyaxis.h"
#include "scope/scopenumbertext.h"

#include <algorithm>
#include <cmath>
#include <QAudioFormat>
#include <QFontDatabase>
#include <QMouseEvent>
#include <QPainter>

namespace ondavox {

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
} // namespace

SpectrumAnalyzer::SpectrumAnalyzer(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_MouseTracking);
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
    if (engine.feed(interleavedStereo, frames))
        dirty = true;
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
    dirty = true;
    update();
}

void SpectrumAnalyzer::onRefresh() {
    if (!isVisible() || !dirty)
        return;
    dirty = false;
    update();
}

void SpectrumAnalyzer::mouseMoveEvent(QMouseEvent* event) {
    hoverPos = event->pos();
    hovering = true;
    dirty = true;
    QWidget::mouseMoveEvent(event);
}

void SpectrumAnalyzer::leaveEvent(QEvent* event) {
    hovering = false;
    dirty = true;
    QWidget::leaveEvent(event);
}

QString SpectrumAnalyzer::spectrumTitle() const {
    const int n = engine.fftSize();
    const int rate = engine.sampleRate();
    return QStringLiteral("Spectrum | %1 Hz | FFT %2 | %3 Hz/bin | %4 | dBFS")
        .arg(rate)
        .arg(n)
        .arg(ScopeNumberText::fixed(double(rate) / n, 1))
        .arg(logAxis ? QStringLiteral("LOG") : QStringLiteral("LIN"));
}

QString SpectrumAnalyzer::waterfallTitle() const {
    return QStringLiteral("Waterfall | %1 s history | newest at top")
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

int SpectrumAnalyzer::levelY(const QRect& plot, double db) const {
    const double range = engine.dbCeiling() - engine.dbFloor();
    return plot.top() + int(std::lround((engine.dbCeiling() - db) / range * (plot.height() - 1)));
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
    QPainter painter(this);
    painter.fillRect(rect(), background);
    painter.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    const QRect spectrum = spectrumSection();
    const QRect waterfall = waterfallSection();
    if (!spectrum.isNull())
        paintSpectrum(painter, spectrum);
    if (!waterfall.isNull())
        paintWaterfall(painter, waterfall);
}

void SpectrumAnalyzer::paintTitle(QPainter& painter, const QRect& section,
                                  const QString& title) const {
    painter.setPen(titleColour);
    painter.drawText(section.adjusted(5, 1, -5, 0), Qt::AlignLeft | Qt::AlignTop, title);
}

void SpectrumAnalyzer::paintSpectrum(QPainter& painter, const QRect& section) {
    const QRect plot = plotRectOf(section);
    if (plot.isNull())
        return;
    painter.fillRect(plot, plotBackground);
    paintTitle(painter, section, spectrumTitle());
    paintFrequencyGrid(painter, plot);

    const double floorDb = engine.dbFloor();
    const double ceilingDb = engine.dbCeiling();
    for (int i = 0; i <= 5; ++i) {
        const int y = plot.top() + int(std::lround(i * (plot.height() - 1) / 5.0));
        painter.setPen(gridColour);
        painter.drawLine(plot.left(), y, plot.right(), y);
        painter.setPen(labelColour);
        painter.drawText(QRect(section.left(), y - 8, labelBoxWidth, 16),
                         Qt::AlignRight | Qt::AlignVCenter,
                         ScopeNumberText::fixed(ceilingDb - (ceilingDb - floorDb) * i / 5.0, 0));
    }

    painter.save();
    painter.setClipRect(plot);
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (engine.peakHold()) {
        painter.setPen(QPen(peakColour, 1.0, Qt::DashLine));
        paintCurve(painter, plot, engine.peakDb());
    }
    painter.setPen(QPen(curveColour, 1.4, Qt::SolidLine));
    paintCurve(painter, plot, engine.smoothedDb());
    painter.restore();

    if (!hovering || !plot.contains(hoverPos))
        return;
    painter.setPen(QPen(hoverLineColour, 1.0, Qt::DashLine));
    painter.drawLine(hoverPos.x(), plot.top(), hoverPos.x(), plot.bottom());
    const int boxWidth = std::min(plot.width(), 190);
    const int boxLeft =
        std::max(plot.left(), std::min(plot.right() - boxWidth + 1, hoverPos.x() + 5));
    const QRect box(boxLeft, plot.top() + 3, boxWidth, 20);
    painter.fillRect(box, hoverBoxColour);
    painter.setPen(Qt::white);
    painter.drawText(box, Qt::AlignCenter, hoverReadout());
}

void SpectrumAnalyzer::paintCurve(QPainter& painter, const QRect& plot,
                                  const QVector<double>& levels) const {
    const int n = engine.fftSize();
    const FrequencyAxis axis = axisFor(plot);
    const double binWidth = double(engine.sampleRate()) / n;
    // Many bins share a pixel column at the top of the log axis and on wide
    // transforms. Of each run in one column only the first, lowest, highest
    // and last points change what is drawn; the rest would only make the
    // stroke slower.
    QVector<QPointF> points;
    points.reserve(4 * plot.width() + 8);
    int runStart = -1;
    const auto flushRun = [&](int runEnd) {
        if (runStart < 0)
            return;
        const int lowest =
            int(std::max_element(points.begin() + runStart, points.begin() + runEnd,
                                 [](const QPointF& a, const QPointF& b) { return a.y() < b.y(); }) -
                points.begin());
        const int highest =
            int(std::min_element(points.begin() + runStart, points.begin() + runEnd,
                                 [](const QPointF& a, const QPointF& b) { return a.y() < b.y(); }) -
                points.begin());
        QPointF kept[4] = {points[runStart], points[std::min(lowest, highest)],
                           points[std::max(lowest, highest)], points[runEnd - 1]};
        points.resize(runStart);
        for (const QPointF& p : kept)
            if (points.size() == runStart || points.last() != p)
                points.push_back(p);
    };
    for (int k = 0; k < levels.size(); ++k) {
        if (logAxis && k * binWidth < 20.0)
            continue;
        const QPointF point(axis.curveX(k, n), levelY(plot, levels[k]));
        if (runStart < 0 || point.x() != points[runStart].x()) {
            flushRun(points.size());
            runStart = points.size();
        }
        points.push_back(point);
    }
    flushRun(points.size());
    if (points.size() < 2)
        return;
    if (painter.pen().style() != Qt::SolidLine) {
        painter.drawPolyline(points.constData(), points.size()); // keeps the dashes continuous
        return;
    }
    // A solid wide antialiased polyline is filled as one self-overlapping
    // outline, which is very slow for jagged spectra; separate segments are not.
    QVector<QLineF> segments;
    segments.reserve(points.size());
    for (int i = 0; i + 1 < points.size(); ++i)
        segments.push_back(QLineF(points[i], points[i + 1]));
    painter.drawLines(segments);
}

void SpectrumAnalyzer::paintFrequencyGrid(QPainter& painter, const QRect& plot) const {
    for (const FrequencyAxis::Tick& tick : axisFor(plot).ticks()) {
        painter.setPen(gridColour);
        painter.drawLine(tick.x, plot.top(), tick.x, plot.bottom());
        if (tick.label.isEmpty())
            continue;
        const int left = std::max(plot.left(), std::min(plot.right() - 43, tick.x - 22));
        painter.setPen(labelColour);
        painter.drawText(QRect(left, plot.bottom() + 2, 44, 16), Qt::AlignCenter, tick.label);
    }
}

void SpectrumAnalyzer::paintWaterfall(QPainter& painter, const QRect& section) {
    const QRect plot = plotRectOf(section);
    const QImage& history = engine.waterfall();
    if (plot.isNull() || history.isNull())
        return;
    paintTitle(painter, section, waterfallTitle());

    // Resample the bins to columns once per column, then copy row by row,
    // newest row first.
    const FrequencyAxis axis = axisFor(plot);
    const int columns = plot.width();
    QVector<int> binOfColumn(columns);
    for (int j = 0; j < columns; ++j)
        binOfColumn[j] = axis.binForX(plot.left() + j, engine.fftSize());
    const int rows = history.height();
    if (waterfallColumns.size() != QSize(columns, rows))
        waterfallColumns = QImage(columns, rows, QImage::Format_RGB32);
    const int head = engine.waterfallHead();
    for (int i = 0; i < rows; ++i) {
        const QRgb* source =
            reinterpret_cast<const QRgb*>(history.constScanLine((i + head) % rows));
        QRgb* target = reinterpret_cast<QRgb*>(waterfallColumns.scanLine(i));
        for (int j = 0; j < columns; ++j)
            target[j] = source[binOfColumn[j]];
    }
    painter.drawImage(plot, waterfallColumns);
    paintFrequencyGrid(painter, plot);

    const double seconds = engine.historySeconds();
    painter.setPen(labelColour);
    for (int i = 0; i <= 4; ++i) {
        const int y = plot.top() + int(std::lround(i * (plot.height() - 1) * 0.25));
        painter.drawText(QRect(section.left(), y - 8, labelBoxWidth, 16),
                         Qt::AlignRight | Qt::AlignVCenter,
                         ScopeNumberText::fixed(i * seconds * 0.25, 1) + QLatin1Char('s'));
    }
}

} // namespace ondavox
