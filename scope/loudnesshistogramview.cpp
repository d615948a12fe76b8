/*
 * Turns captured stereo audio into a loudness histogram picture that is repainted only where it
 * changed. feedAudio() passes samples to the meter, whose block callback sets the changed flag
 * and, once the 3 s window is full, adds the loudness to the histogram. The timer's onRefresh()
 * turns that flag into a repaint of the old and new measurement regions, and paintEvent() clears
 * it. A paint copies a cached image of the static parts and draws band, bars, marker and header
 * over it. Drawing and region code share the same geometry helpers, so a change to what is drawn
 * must be matched in measurementRegion().
 */
#include "scope/loudnesshistogramview.h"

#include "scope/raster/devicepixelframe.h"
#include "audio/core/samplerate.h"

#include <cmath>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

// Blends each channel, alpha included, linearly from a (t = 0) to b (t = 1). A channel of 240
// mixed with 0 at t = 0.9 gives 240 - 216 = 24.
QColor mix(const QColor& a, const QColor& b, double t) {
    t = qBound(0.0, t, 1.0);
    auto channel = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
    return QColor(channel(a.red(), b.red()), channel(a.green(), b.green()),
                  channel(a.blue(), b.blue()), channel(a.alpha(), b.alpha()));
}

// Replaces the colour's alpha rather than scaling it; values outside 0 to 255 are clamped.
QColor withAlpha(QColor c, int alpha) {
    c.setAlpha(qBound(0, alpha, 255));
    return c;
}

const QColor markerColour(255, 235, 140);

} // namespace

// The view starts active. The meter is configured for a fallback rate first, so it has a rate even
// before setFormat() is called.
LoudnessHistogramView::LoudnessHistogramView(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(false);
    // paintEvent covers every pixel: Qt need not clear the area first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(340, 200);
    format.setSampleRate(SampleRate::fallback);
    format.setChannelCount(2);
    meter.configure(format.sampleRate());
    connect(&refreshTimer, &QTimer::timeout, this, &LoudnessHistogramView::onRefresh);
    // Integer division makes this 33 ms, about 30 checks per second; a check without new data
    // paints nothing.
    refreshTimer.setInterval(1000 / 30);
    setActive(true);
}

LoudnessHistogramView::~LoudnessHistogramView() = default;

// While inactive, feedAudio() drops its input and the timer rests, so the measurements stand
// still. Updates stay enabled for a visible view, which can then still repaint when exposed or
// resized.
void LoudnessHistogramView::setActive(bool on) {
    if (on == active)
        return;
    active = on;
    if (active) {
        if (!refreshTimer.isActive())
            refreshTimer.start();
    } else {
        refreshTimer.stop();
    }
    setUpdatesEnabled(active || isVisible());
}

// Shown while inactive (nothing plays), the view still paints its picture:
// it is opaque, so without a paint the page would show what was there before.
void LoudnessHistogramView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    setUpdatesEnabled(true);
}

void LoudnessHistogramView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    setUpdatesEnabled(active);
}

// Two channels are forced because feedAudio() takes interleaved pairs. The reset drops
// measurements made at the previous rate.
void LoudnessHistogramView::setFormat(const QAudioFormat& newFormat) {
    format = newFormat;
    format.setChannelCount(2);
    reset();
}

// The statistics go out last so that listeners receive the values left after clearing. The whole
// widget is repainted because the footer's note depends on the sample rate.
void LoudnessHistogramView::reset() {
    meter.configure(format.sampleRate());
    histogram.clear();
    update();
    emitStats();
}

// The footer names the bin width, so the static layer has to be redrawn too and a repaint of the
// measurements alone would not do.
void LoudnessHistogramView::setBinWidth(float width) {
    histogram.setBinWidth(width);
    update();
}

void LoudnessHistogramView::setDecay(float factor) {
    histogram.setDecay(factor);
}

// Shows or hides the band and also lengthens or shortens the header, hence a full repaint.
void LoudnessHistogramView::setShowPercentiles(bool show) {
    showPercentiles = show;
    update();
}

void LoudnessHistogramView::feedAudio(const QVector<float>& interleavedStereo, int frames) {
    // A block needs two floats per frame: 480 frames need 960 values. The product is taken in 64
    // bits so that a huge frame count cannot overflow int and slip past the check.
    if (!active || frames <= 0 || interleavedStereo.size() < 2 * qint64(frames))
        return;
    meter.process(interleavedStereo.constData(), frames, [this] {
        // Each block moves the short-term marker; the first 3 s only fill
        // the window.
        changed = true;
        if (meter.windowFull() && histogram.add(meter.shortTermLufs()))
            emitStats();
    });
}

// The region of the last paint is included so that a marker or bar that has moved away is erased.
// The flag is cleared in paintEvent(), not here, so a request that leads to no paint is repeated
// at the next tick.
void LoudnessHistogramView::onRefresh() {
    // Everything drawn changes with a 100 ms block or a setting; between
    // them a repaint would show the same picture. A setting repaints all
    // of it; a block only where the measurements were and are drawn.
    if (changed)
        update(paintedMeasurements.united(measurementRegion()));
}

void LoudnessHistogramView::emitStats() {
    emit statsChanged(meter.shortTermLufs(), histogram.p10(), histogram.p95(), histogram.spread());
}

// Until the window is full the header shows no numbers at all. Its length varies with the values,
// which is why headerBox() compares the text before reusing a measured size.
QString LoudnessHistogramView::headerText() const {
    if (!meter.windowFull())
        return QStringLiteral("ST: collecting 3 s");
    QString text = QStringLiteral("ST %1 LUFS").arg(double(meter.shortTermLufs()), 0, 'f', 1);
    if (showPercentiles) {
        const QString dot = QStringLiteral("   \u2022   ");
        text += dot + QStringLiteral("P95-P10 %1 LU").arg(double(histogram.spread()), 0, 'f', 1);
        text += dot + QStringLiteral("P10 %1  P95 %2")
                          .arg(double(histogram.p10()), 0, 'f', 1)
                          .arg(double(histogram.p95()), 0, 'f', 1);
    }
    return text;
}

// This text is part of staticLayerKey(), so a new bin width or a rate that toggles the note
// rebuilds the cached layer.
QString LoudnessHistogramView::footerText() const {
    const QString note = meter.isNominalRate()
                             ? QString()
                             : QStringLiteral("   (Fs != 48k: 48k K-weight coeff approx)");
    return QStringLiteral("Bin %1 LU   Block %2 ms%3")
        .arg(double(histogram.binWidth()), 0, 'f', 2)
        .arg(ShortTermLoudnessMeter::blockMilliseconds)
        .arg(note);
}

// Maps loudness linearly onto the plot's width, clamped to the scale so that silence sits on the
// left edge. On a scale from -60 to 0, for instance, -15 would land at 45/60 = 0.75 of the width.
// The lower bound on the divisor prevents a division by zero.
double LoudnessHistogramView::xForLufs(const QRectF& plot, float lufs) const {
    const float lo = LoudnessHistogram::minimumLufs;
    const float hi = LoudnessHistogram::maximumLufs;
    const double v = qBound(lo, lufs, hi);
    return plot.left() + plot.width() * (v - lo) / qMax(double(hi - lo), 1e-6);
}

// The 30 pixels left below the card hold the footer. At the minimum size of 340 x 200 the card is
// 316 x 160 and the plot inside it 292 x 126.
QRectF LoudnessHistogramView::cardRect() const {
    return QRectF(rect()).adjusted(12, 10, -12, -30);
}

// The wider bottom margin of 22 pixels leaves room for the axis labels between plot and card edge.
QRectF LoudnessHistogramView::plotRect(const QRectF& card) {
    return card.adjusted(12, 12, -12, -22);
}

// Has to cover whatever paintPercentiles(), paintBars(), paintMarker() and paintHeader() draw.
// Anything drawn outside it would leave remnants, since a block repaints nothing else.
QRegion LoudnessHistogramView::measurementRegion() const {
    // Whole columns of the plot from the lowest to the highest loudness
    // drawn: the bars (scaled to the tallest), the band and the marker.
    const QRectF card = cardRect();
    const QRectF plot = plotRect(card);
    // Starting from the marker gives a valid column range even when the histogram is empty and the
    // percentiles are hidden.
    double left = xForLufs(plot, meter.shortTermLufs());
    double right = left;
    if (showPercentiles) {
        left = std::min(left, xForLufs(plot, histogram.p10()));
        right = std::max(right, xForLufs(plot, histogram.p95()));
    }
    const QVector<float>& bins = histogram.display();
    const double w = plot.width() / bins.size();
    // The small floor avoids dividing by zero for an empty histogram. Floor, threshold and minimum
    // bar width repeat those of paintBars() and must stay equal to them.
    float peak = 1e-6f;
    for (float bin : bins)
        peak = qMax(peak, bin);
    for (int i = 0; i < bins.size(); ++i) {
        if (double(bins[i] / peak) <= 0.001)
            continue;
        left = std::min(left, plot.left() + i * w);
        right = std::max(right, plot.left() + i * w + qMax(w, 1.0));
    }
    // Beyond the marker's round cap and the antialiased edges.
    constexpr int margin = 5;
    // Rounds outwards to whole pixels. The marker's 6 pixel pen reaches 3 pixels to each side,
    // which the margin of 5 covers with room for antialiasing.
    QRegion region(QRect(QPoint(int(std::floor(left)) - margin, int(std::floor(plot.top())) - 1),
                         QPoint(int(std::ceil(right)) + margin, int(std::ceil(plot.bottom())) + 1)));
    // The header is added as its own rectangle because it may lie outside the columns; the 2 extra
    // pixels take in its outline.
    const QRectF box = headerBox(card).adjusted(-2, -2, 2, 2);
    region += QRect(QPoint(int(std::floor(box.left())), int(std::floor(box.top()))),
                    QPoint(int(std::ceil(box.right())), int(std::ceil(box.bottom()))));
    return region;
}

void LoudnessHistogramView::paintEvent(QPaintEvent*) {
    // What only the size, palette and settings change (background, card,
    // plot, grid, axis labels, footer) is kept in an image of the widget's
    // device pixels; a paint puts it back and draws the measurements over it.
    changed = false;
    // Recorded before drawing, from the same values the paint uses, so that the next onRefresh()
    // knows what to erase.
    paintedMeasurements = measurementRegion();
    QPainter p(this);
    const DevicePixelFrame frame(p, size());
    const QRectF card = cardRect();
    const QRectF plot = plotRect(card);
    const QString key = staticLayerKey(frame);
    // The layer is rebuilt only when its size or one of its inputs differs; an ordinary block
    // paint reuses it.
    if (staticLayer.size() != frame.size() || key != staticKey) {
        staticLayer = QImage(frame.size(), QImage::Format_RGB32);
        QPainter layer(&staticLayer);
        frame.useLogicalPixels(layer);
        layer.setFont(font());
        paintStaticLayer(layer, card, plot);
        staticKey = key;
    }
    // In device pixels the image is copied one to one, without scaling that would blur its text
    // and lines. The measurements then go back to logical coordinates.
    frame.useDevicePixels(p);
    p.drawImage(0, 0, staticLayer);
    frame.useLogicalPixels(p);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.save();
    // The clip keeps bars and band inside the plot's rounded corners. It is lifted before the
    // header, which is drawn last and covers the bars.
    p.setClipPath(plotClip(plot));
    if (showPercentiles)
        paintPercentiles(p, plot);
    paintBars(p, plot);
    paintMarker(p, plot);
    p.restore();
    paintHeader(p, card);
}

// Lists what the static layer depends on. A new input to paintStaticLayer() must be added here, or
// the old image stays on screen. The Highlight colour is absent because only the measurements use
// it. The last arg() call fills both texts in one pass, so a percent sign in the font key is not
// taken for a placeholder.
QString LoudnessHistogramView::staticLayerKey(const DevicePixelFrame& frame) const {
    const QPalette& colours = palette();
    return QStringLiteral("%1x%2 %3 %4 %5 %6 %7 %8 %9")
        .arg(width())
        .arg(height())
        .arg(frame.ratio())
        .arg(frame.x(0.5))
        .arg(frame.y(0.5))
        .arg(colours.color(QPalette::Window).rgba())
        .arg(colours.color(QPalette::Text).rgba())
        .arg(font().key(), footerText());
}

QPainterPath LoudnessHistogramView::plotClip(const QRectF& plot) {
    QPainterPath clip;
    clip.addRoundedRect(plot, 8, 8);
    return clip;
}

// Only the plot's fill and grid are clipped; labels and footer lie outside the plot and would
// vanish under the clip.
void LoudnessHistogramView::paintStaticLayer(QPainter& p, const QRectF& card,
                                             const QRectF& plot) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    paintBackground(p, card, plot);
    p.save();
    p.setClipPath(plotClip(plot));
    QLinearGradient plotFill(plot.topLeft(), plot.bottomLeft());
    plotFill.setColorAt(0, QColor(0, 0, 0, 28));
    plotFill.setColorAt(1, QColor(0, 0, 0, 55));
    p.fillRect(plot, plotFill);
    paintGrid(p, plot);
    p.restore();
    paintAxisLabels(p, card, plot);
    paintFooter(p);
}

void LoudnessHistogramView::paintBackground(QPainter& p, const QRectF& card, const QRectF&) {
    const QColor window = palette().color(QPalette::Window);
    QLinearGradient background(0, 0, 0, height());
    background.setColorAt(0, mix(window, QColor(8, 8, 10), 0.7).lighter(110));
    background.setColorAt(1, mix(window, QColor(0, 0, 0), 0.9).darker(110));
    // Fills the whole widget first: the new image starts with undefined pixels, and the widget has
    // promised Qt to paint opaquely.
    p.fillRect(rect(), background);

    QLinearGradient cardFill(card.topLeft(), card.bottomLeft());
    cardFill.setColorAt(0, QColor(255, 255, 255, 14));
    cardFill.setColorAt(1, QColor(0, 0, 0, 45));
    p.setPen(QPen(QColor(255, 255, 255, 35), 1));
    p.setBrush(cardFill);
    p.drawRoundedRect(card, 12, 12);
    p.setBrush(Qt::NoBrush);
}

void LoudnessHistogramView::paintGrid(QPainter& p, const QRectF& plot) {
    // Aliased lines one device pixel wide at any ratio.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    const int lo = int(LoudnessHistogram::minimumLufs);
    const int hi = int(LoudnessHistogram::maximumLufs);
    const double pixelsPerLu = plot.width() / double(hi - lo);
    // Minor lines appear only where there is room. 600 pixels for 60 LU would give 10 per LU and a
    // line every 2 LU; below 9 pixels only the multiples of 5 remain.
    const int minorStep = pixelsPerLu >= 16 ? 1 : (pixelsPerLu >= 9 ? 2 : 0);
    QPen major(QColor(255, 255, 255, 22), 1);
    QPen minor(QColor(255, 255, 255, 12), 1);
    major.setCosmetic(true);
    minor.setCosmetic(true);
    for (int v = lo; v <= hi; ++v) {
        const bool isMajor = v % 5 == 0;
        // The test for step 0 comes first, as it keeps the remainder from dividing by zero.
        if (!isMajor && (minorStep == 0 || v % minorStep != 0))
            continue;
        p.setPen(isMajor ? major : minor);
        const double x = xForLufs(plot, float(v));
        p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
    }
    p.setPen(minor);
    for (int q = 1; q <= 3; ++q) {
        const double y = plot.top() + plot.height() * q / 4.0;
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    }
    p.restore();
}

void LoudnessHistogramView::paintPercentiles(QPainter& p, const QRectF& plot) {
    const QColor accent = mix(palette().color(QPalette::Highlight), QColor(0, 210, 255), 0.45);
    const double x10 = xForLufs(plot, histogram.p10());
    const double x95 = xForLufs(plot, histogram.p95());
    p.fillRect(QRectF(QPointF(x10, plot.top()), QPointF(x95, plot.bottom())),
               withAlpha(accent, 28));
    QPen pen(accent, 2, Qt::CustomDashLine, Qt::FlatCap);
    // Qt counts dashes in pen widths, so with a 2 pixel pen the dashes and gaps are 10 pixels
    // long.
    pen.setDashPattern({5, 5});
    p.setPen(pen);
    p.drawLine(QPointF(x10, plot.top()), QPointF(x10, plot.bottom()));
    pen.setColor(mix(QColor(255, 170, 110), accent, 0.15));
    p.setPen(pen);
    p.drawLine(QPointF(x95, plot.top()), QPointF(x95, plot.bottom()));
}

// Heights are relative to the tallest bin, so the picture shows the shape of the distribution, not
// its amounts.
void LoudnessHistogramView::paintBars(QPainter& p, const QRectF& plot) {
    const QVector<float>& bins = histogram.display();
    float peak = 1e-6f;
    for (float bin : bins)
        peak = qMax(peak, bin);
    const double w = plot.width() / bins.size();
    const QColor bar = mix(palette().color(QPalette::Highlight), QColor(0, 210, 255), 0.5);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < bins.size(); ++i) {
        const double h = qBound(0.0, double(bins[i] / peak), 1.0);
        if (h <= 0.001)
            continue;
        const QRectF r(plot.left() + i * w, plot.bottom() - h * plot.height(), qMax(w, 1.0),
                       h * plot.height());
        // The exponent below 1 keeps low bars visible: a bar of height 0.25 gets 81 + 40 = 121,
        // where a linear scale would give 90. The tallest gets 240.
        const int a = int(std::lround(std::pow(h, 0.65) * 200)) + 40;
        QLinearGradient fill(r.topLeft(), r.bottomLeft());
        fill.setColorAt(0, withAlpha(bar.lighter(120), qMin(a, 255)));
        fill.setColorAt(1, withAlpha(bar.darker(130), qMin(int(a * 0.55), 255)));
        p.setBrush(fill);
        // On narrower bars the corner radius of 2.5 would take up nearly the whole width, so they
        // stay plain.
        if (w >= 6)
            p.drawRoundedRect(r, 2.5, 2.5);
        else
            p.drawRect(r);
    }
    p.setBrush(Qt::NoBrush);
}

void LoudnessHistogramView::paintMarker(QPainter& p, const QRectF& plot) {
    const double x = xForLufs(plot, meter.shortTermLufs());
    const QLineF line(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
    // The wide, faint stroke goes first so that the thin, bright one lies on top. A wider pen here
    // needs a larger margin in measurementRegion().
    p.setPen(QPen(withAlpha(markerColour, 70), 6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(line);
    p.setPen(QPen(withAlpha(markerColour, 220), 1.6, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(line);
}

void LoudnessHistogramView::paintAxisLabels(QPainter& p, const QRectF& card, const QRectF& plot) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    QFont f = font();
    // A font sized in pixels reports -1 points; the lower limit turns that into a usable 8.
    f.setPointSizeF(qMax(8.0, f.pointSizeF() - 1));
    p.setFont(f);
    p.setPen(withAlpha(palette().color(QPalette::Text), 170));
    const QFontMetricsF metrics(f);
    const double baseline = card.bottom() - 6;
    for (int v = int(LoudnessHistogram::minimumLufs); v <= int(LoudnessHistogram::maximumLufs);
         ++v) {
        if (v % 10 != 0)
            continue;
        const QString label = QString::number(v);
        // Moves the text left by half its width to centre it under its grid line.
        const double x = xForLufs(plot, float(v)) - metrics.horizontalAdvance(label) / 2;
        p.drawText(QPointF(x, baseline), label);
    }
    p.restore();
}

// Sizes below 10 points become 9, including the -1 of a font sized in pixels; larger ones are
// kept.
QFont LoudnessHistogramView::headerFont() const {
    QFont f = font();
    f.setWeight(QFont::Bold);
    if (f.pointSizeF() < 10)
        f.setPointSizeF(9);
    return f;
}

QRectF LoudnessHistogramView::headerBox(const QRectF& card) const {
    // Measured once per text and font: the region a block repaints and the
    // paint both need it, and measuring lays the text out.
    const QFont f = headerFont();
    const QString text = headerText();
    if (text != measuredHeader || f != measuredFont) {
        const QFontMetricsF metrics(f);
        measuredHeader = text;
        measuredFont = f;
        measuredSize = QSizeF(metrics.horizontalAdvance(text), metrics.height());
    }
    // The 20 extra pixels are 10 on either side of the text, matching the inset in paintHeader();
    // the 12 in height split evenly through vertical centring.
    return QRectF(card.left() + 12, card.top() + 10, measuredSize.width() + 20,
                  measuredSize.height() + 12);
}

void LoudnessHistogramView::paintHeader(QPainter& p, const QRectF& card) {
    p.setFont(headerFont());
    const QString text = headerText();
    const QRectF box = headerBox(card);
    p.setPen(QPen(QColor(255, 255, 255, 35), 1));
    p.setBrush(QColor(0, 0, 0, 130));
    p.drawRoundedRect(box, 10, 10);
    p.setBrush(Qt::NoBrush);
    p.setPen(withAlpha(palette().color(QPalette::Text), 230));
    p.drawText(box.adjusted(10, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
}

// Drawn into the strip below the card, as part of the static layer, so it is not repainted from
// scratch with each block.
void LoudnessHistogramView::paintFooter(QPainter& p) {
    QFont f = font();
    f.setWeight(QFont::Normal);
    f.setPointSizeF(qMax(8.0, f.pointSizeF() - 1));
    p.setFont(f);
    p.setPen(withAlpha(palette().color(QPalette::Text), 140));
    p.drawText(QRectF(rect()).adjusted(12, 0, -12, -6), Qt::AlignLeft | Qt::AlignBottom,
               footerText());
}
