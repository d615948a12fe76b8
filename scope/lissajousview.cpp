#include "scope/lissajousview.h"

#include "scope/raster/devicepixelframe.h"
#include "scope/raster/lissajouspalette.h"
#include "audio/core/samplerate.h"

#include <cmath>
#include <QHideEvent>
#include <QPainter>

namespace {

constexpr double traceMinDistance = 0.75;
constexpr double glowMinDistance = 1.25;
constexpr double persistenceExponent = 0.85;
constexpr double glowExponent = 0.7;

constexpr double logicalTraceWidth = 1.6;
// How far, in the view's pixels (the halo's for the halo), a stroked chord
// may pass from the points it stands for: a fraction of the antialiasing
// ramp of the pens.
constexpr double traceTolerance = 0.2;
constexpr double glowTolerance = 0.5;
// The halo is a soft blur: it is computed with at most this many of its
// pixels across the plot square, whatever the view's size and ratio, so
// that its cost does not grow with either.
constexpr double glowSquareLimit = 320.0;

// Adds what a refresh drew into a fading image to the record of the last
// refreshes (as many as bring a pixel to rest) and returns the pixels the
// refresh changed: those it drew and those its fade reached.
QRect recordDrawn(std::deque<QRect>& drawn, const QRect& rect, int fadesToRest) {
    drawn.push_back(rect);
    QRect changed;
    for (const QRect& r : drawn)
        changed |= r;
    while (int(drawn.size()) > fadesToRest)
        drawn.pop_front();
    return changed;
}

// The part of a fading image that a fade still changes: outside what the
// last refreshes drew every pixel is at rest.
QRect stillFading(const std::deque<QRect>& drawn) {
    QRect area;
    for (const QRect& r : drawn)
        area |= r;
    return area;
}

const char* sourceLetter(int source) {
    switch (source) {
    case ChannelSelection::Left:
        return "L";
    case ChannelSelection::Right:
        return "R";
    case ChannelSelection::Mid:
        return "M";
    default:
        return "S";
    }
}

} // namespace

LissajousView::LissajousView(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(false);
    // paintEvent covers every pixel: Qt need not clear the area first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(320, 240);
    format.setSampleRate(SampleRate::fallback);
    format.setChannelCount(2);
    rebuildRing();
    refreshTimer.setInterval(1000 / framesPerSecond);
    connect(&refreshTimer, &QTimer::timeout, this, &LissajousView::onRefresh);
}

LissajousView::~LissajousView() = default;

int LissajousView::sampleRate() const {
    return SampleRate::effective(format.sampleRate());
}

void LissajousView::rebuildRing() {
    ring.resize(LissajousTrace::ringCapacity(sampleRate(), settings.points));
    newData = false;
    currentTrace.clear();
    dropImages();
}

void LissajousView::dropImages() {
    persistenceImage = QImage();
    persistenceContent = QRect();
    persistenceDrawn.clear();
    dropGlowImage();
}

void LissajousView::dropGlowImage() {
    glowImage = QImage();
    glowContent = QRect();
    glowDrawn.clear();
}

void LissajousView::setActive(bool on) {
    active = on;
    if (active)
        setFps(framesPerSecond);
    else
        refreshTimer.stop();
    update();
}

void LissajousView::setFormat(const QAudioFormat& newFormat) {
    format = newFormat;
    format.setChannelCount(2);
    rebuildRing();
    if (active && !refreshTimer.isActive())
        refreshTimer.start();
}

void LissajousView::reset() {
    ring.clearIndexes();
    newData = false;
    currentTrace.clear();
    dropImages();
    update();
}

void LissajousView::setPoints(int value) {
    settings.points = qBound(64, value, 50000);
    rebuildRing();
}

void LissajousView::setFps(int value) {
    framesPerSecond = qBound(5, value, 60);
    refreshTimer.setInterval(1000 / framesPerSecond);
    if (active && !refreshTimer.isActive())
        refreshTimer.start();
}

void LissajousView::setGainX(double gain) {
    settings.gainX = qBound(0.01, gain, 100.0);
}

void LissajousView::setGainY(double gain) {
    settings.gainY = qBound(0.01, gain, 100.0);
}

void LissajousView::setPersistence(double value) {
    persistenceFactor = qBound(0.0, value, 0.99);
    if (persistenceFactor <= 0.0) {
        persistenceImage = QImage();
        persistenceContent = QRect();
    }
    // Pixels at rest under the old fade need not be under the new one.
    persistenceDrawn.assign(1, persistenceContent);
    glowDrawn.assign(1, glowContent);
}

void LissajousView::setIntensity(double value) {
    glowIntensity = qBound(0.0, value, 1.0);
    dropGlowImage();
    update();
}

void LissajousView::setGlow(bool on) {
    if (on == glow)
        return;
    glow = on;
    if (!glow)
        dropGlowImage();
    update();
}

void LissajousView::setGrid(bool on) {
    grid = on;
    update();
}

void LissajousView::setSmooth(bool on) {
    smooth = on;
    update();
}

void LissajousView::setColorMode(int mode) {
    colorMode = mode;
    update();
}

void LissajousView::setXSource(int source) {
    settings.xSource = source;
    dropImages();
}

void LissajousView::setYSource(int source) {
    settings.ySource = source;
    dropImages();
}

void LissajousView::feedAudio(const QVector<float>& interleavedStereo, int frames) {
    if (!active || frames <= 0 || ring.capacity() == 0 || interleavedStereo.size() / 2 < frames)
        return;
    // A block longer than the rings leaves only its newest frames in them.
    ring.write(interleavedStereo, frames);
    newData = true;
}

int LissajousView::fadeAlpha(double persistence, double exponent) {
    return int(std::lround(std::pow(qMin(persistence, 0.999), exponent) * 255.0));
}

void LissajousView::onRefresh() {
    if (!active)
        return;
    changedPixels = QRect();
    changedGlow = QRect();
    if (newData) {
        LissajousTrace::build(ring, settings, size(), currentTrace);
        newData = false;
        if (persistenceFactor > 0.0)
            refreshPersistence();
        updateGlow();
    } else {
        // No audio since the last refresh: let the picture die away. Once
        // the trace is gone and the fades change no pixel, the picture is
        // what is on screen and is not painted again.
        bool changed = !currentTrace.isEmpty();
        currentTrace.clear();
        if (persistenceFactor > 0.0) {
            changed = fadePersistence() || changed;
            changedPixels |= recordDrawn(persistenceDrawn, QRect(), persistenceFadesToRest());
        }
        if (!glowImage.isNull()) {
            changed = fadeGlow() || changed;
            changedGlow |= recordDrawn(glowDrawn, QRect(), glowFadesToRest());
        }
        if (!changed)
            return;
    }
    updateChangedPixels();
}

void LissajousView::updateChangedPixels() {
    // Without a trail the trace is drawn at paint time, over the whole view.
    if (persistenceFactor <= 0.0 || persistenceImage.isNull()) {
        update();
        return;
    }
    // Only what the images changed is painted again (and sent to the
    // screen): the rest of the picture on screen is what a full paint would
    // show. The halo is stretched with a filter that reaches a pixel beyond.
    const DevicePixelFrame frame(imageRatio, size());
    QRect device = changedPixels;
    if (!changedGlow.isEmpty() && !glowImage.isNull()) {
        const double sx = double(frame.size().width()) / glowImage.width();
        const double sy = double(frame.size().height()) / glowImage.height();
        const QRect halo = changedGlow.adjusted(-2, -2, 2, 2);
        device |= QRect(QPoint(int(std::floor(halo.left() * sx)), int(std::floor(halo.top() * sy))),
                        QPoint(int(std::ceil((halo.right() + 1) * sx)),
                               int(std::ceil((halo.bottom() + 1) * sy))));
    }
    if (device.isEmpty())
        return;
    update(DevicePixelFrame::logicalAround(device, frame.ratio()).intersected(rect()));
}

int LissajousView::persistenceFadesToRest() const {
    return StrokeRasterizer::fadesToRest(fadeAlpha(persistenceFactor, persistenceExponent));
}

int LissajousView::glowFadesToRest() const {
    return StrokeRasterizer::fadesToRest(
        persistenceFactor <= 0.0 ? 0 : fadeAlpha(persistenceFactor, glowExponent));
}

bool LissajousView::fadePersistence() {
    const int alpha = fadeAlpha(persistenceFactor, persistenceExponent);
    return alpha <= 254 &&
           StrokeRasterizer::fade(persistenceImage, stillFading(persistenceDrawn), alpha);
}

bool LissajousView::fadeGlow() {
    if (persistenceFactor <= 0.0) {
        const bool changed = StrokeRasterizer::fade(glowImage, stillFading(glowDrawn), 0);
        glowContent = QRect();
        return changed;
    }
    const int alpha = fadeAlpha(persistenceFactor, glowExponent);
    return alpha <= 254 && StrokeRasterizer::fade(glowImage, stillFading(glowDrawn), alpha);
}

void LissajousView::refreshPersistence() {
    fadePersistence();
    const DevicePixelFrame frame(imageRatio, size());
    if (persistenceImage.size() != frame.size()) {
        persistenceImage = QImage(frame.size(), QImage::Format_ARGB32_Premultiplied);
        persistenceImage.fill(Qt::transparent);
        persistenceContent = QRect();
        persistenceDrawn.clear();
    }
    const auto blend = glow ? StrokeRasterizer::Blend::Plus : StrokeRasterizer::Blend::SourceOver;
    const QRect drawn = drawTrace(persistenceImage, frame, blend);
    persistenceContent |= drawn;
    changedPixels |= recordDrawn(persistenceDrawn, drawn, persistenceFadesToRest());
}

QSize LissajousView::glowSize() const {
    const int larger = qMax(width(), height());
    const double coarser = larger <= 900 ? 1.0 : larger <= 1400 ? 0.66 : larger <= 2200 ? 0.5 : 0.33;
    const int side = qMax(1, LissajousTrace::plotSquare(rect()).width());
    const double scale = qMin(coarser, glowSquareLimit / side);
    return QSize(qMax(64, int(std::lround(width() * scale))),
                 qMax(64, int(std::lround(height() * scale))));
}

QColor LissajousView::newestColor(int count) const {
    return LissajousPalette::pointColor(colorMode, count - 1, count);
}

void LissajousView::updateGlow() {
    if (!glow || glowIntensity <= 0.0)
        return;
    const QSize wanted = glowSize();
    if (glowImage.size() != wanted || glowImage.format() != QImage::Format_ARGB32_Premultiplied) {
        dropGlowImage();
        glowImage = QImage(wanted, QImage::Format_ARGB32_Premultiplied);
        glowImage.fill(Qt::transparent);
    }
    fadeGlow();
    changedGlow |= recordDrawn(glowDrawn, strokeGlow(), glowFadesToRest());
}

QRect LissajousView::strokeGlow() {
    if (currentTrace.size() < 2)
        return QRect();

    const double sx = double(glowImage.width()) / qMax(1, width());
    const double sy = double(glowImage.height()) / qMax(1, height());
    const double s = qMin(sx, sy);
    const int mx = qMax(2, int(std::lround(8 * sx)));
    const int my = qMax(2, int(std::lround(8 * sy)));
    const QRect square = LissajousTrace::centredSquare(glowImage.rect().adjusted(mx, my, -mx, -my));
    LissajousTrace::map(currentTrace, square, glowMinDistance, mapped);
    // The halo is a soft blur a few pixels wide at a fraction of the
    // resolution: the chords between its points lie within a fraction of a
    // halo pixel of the spline through them, at a sixth of the segments.
    LissajousTrace::strokeLine(mapped.constData(), mapped.size(), false, line);
    LissajousTrace::simplify(line, glowTolerance);
    QColor colour = newestColor(mapped.size());
    colour.setAlpha(255);
    // Three strokes added onto the halo, widest and faintest first; they are
    // the same line, so one pass adds all three.
    StrokeRasterizer::Layer layers[3];
    for (int k = 3; k >= 1; --k)
        layers[3 - k] = {qMax(0.8, (2.6 * k * glowIntensity + 1.4) * s),
                         qBound(0.0, 0.24 * glowIntensity / k, 1.0)};
    const QRect drawn = glowRasterizer.strokeLayers(glowImage, line.constData(), line.size(),
                                                    layers, 3, colour, StrokeRasterizer::Blend::Plus);
    glowContent |= drawn;
    return drawn;
}

QRect LissajousView::strokeLine(QImage& image, double ratio, double width, const QColor& colour,
                                StrokeRasterizer::Blend blend) {
    LissajousTrace::simplify(line, traceTolerance * ratio, ratio);
    return rasterizer.strokePolyline(image, line.constData(), line.size(), width, colour, blend);
}

QRect LissajousView::drawTrace(QImage& image, const DevicePixelFrame& frame,
                               StrokeRasterizer::Blend blend) {
    // In the widget's device pixels: the square and the pen scaled, the
    // points thinned by device pixels.
    const QRect square = frame.map(LissajousTrace::plotSquare(rect()));
    const double traceWidth = frame.length(logicalTraceWidth);
    LissajousTrace::map(currentTrace, square, traceMinDistance, mapped);
    const int n = mapped.size();
    if (n < 2)
        return QRect();
    if (colorMode < LissajousPalette::Time || colorMode > LissajousPalette::Rainbow) {
        LissajousTrace::strokeLine(mapped.constData(), n, smooth, line, frame.ratio());
        return strokeLine(image, frame.ratio(), traceWidth, newestColor(n), blend);
    }
    // The coloured modes draw overlapping chunks, each in one colour.
    QRect touched;
    for (const LissajousTrace::Chunk& chunk : LissajousTrace::chunks(n)) {
        const int count = chunk.last - chunk.first + 1;
        const QPointF* first = mapped.constData() + chunk.first;
        QColor colour;
        if (colorMode == LissajousPalette::Velocity) {
            double travelled = 0.0;
            for (int i = 1; i < count; ++i)
                travelled += QLineF(first[i - 1], first[i]).length();
            colour = LissajousPalette::velocityColor(travelled / qMax(1, count - 1));
        } else {
            colour = LissajousPalette::pointColor(colorMode, chunk.last, n);
        }
        // More than two segments make a curve worth smoothing.
        LissajousTrace::strokeLine(first, count, smooth && count - 1 > 2, line, frame.ratio());
        touched |= strokeLine(image, frame.ratio(), traceWidth, colour, blend);
    }
    return touched;
}

void LissajousView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const DevicePixelFrame frame(p, size());
    if (frame.ratio() != imageRatio) {
        // Moved to a screen of another ratio, or rendered at one: the
        // trail starts again at the new resolution.
        imageRatio = frame.ratio();
        dropImages();
    }
    frame.useDevicePixels(p);
    p.fillRect(QRect(QPoint(0, 0), frame.size()), QColor(12, 12, 14));
    if (glow && glowIntensity > 0.0 && !glowImage.isNull())
        paintGlow(p, frame);
    if (persistenceFactor > 0.0 && !persistenceImage.isNull())
        p.drawImage(persistenceContent.topLeft(), persistenceImage, persistenceContent);
    else
        paintTraceDirectly(p, frame);
    if (grid)
        paintGrid(p, frame);
    paintInfo(p, frame);
}

void LissajousView::paintGlow(QPainter& p, const DevicePixelFrame& frame) {
    if (glowContent.isEmpty())
        return;
    // Only the part of the halo that holds anything is stretched, straight
    // onto the widget; a margin of a pixel lets the filter reach the edges.
    const QRect source = glowContent.adjusted(-1, -1, 1, 1).intersected(glowImage.rect());
    const double sx = double(frame.size().width()) / glowImage.width();
    const double sy = double(frame.size().height()) / glowImage.height();
    const QRectF target(source.x() * sx, source.y() * sy, source.width() * sx,
                        source.height() * sy);
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setCompositionMode(QPainter::CompositionMode_Plus);
    p.drawImage(target, glowImage, QRectF(source));
    p.restore();
}

void LissajousView::paintTraceDirectly(QPainter& p, const DevicePixelFrame& frame) {
    if (directImage.size() != frame.size()) {
        directImage = QImage(frame.size(), QImage::Format_ARGB32_Premultiplied);
        directImage.fill(Qt::transparent);
        directContent = QRect();
    }
    StrokeRasterizer::fade(directImage, directContent, 0);
    directContent = drawTrace(directImage, frame, StrokeRasterizer::Blend::SourceOver);
    if (!directContent.isEmpty())
        p.drawImage(directContent.topLeft(), directImage, directContent);
}

void LissajousView::paintGrid(QPainter& p, const DevicePixelFrame& frame) {
    // One device pixel wide at any ratio, on Qt's thin-line path.
    const QRect square = LissajousTrace::plotSquare(rect());
    const QRect device = frame.map(square);
    p.setRenderHint(QPainter::Antialiasing, false);
    QPen pen(QColor(40, 40, 46), 1, Qt::DotLine);
    pen.setCosmetic(true);
    p.setPen(pen);
    for (int i = 1; i <= 9; ++i) {
        const int x = frame.x(square.left() + square.width() * i / 10);
        const int y = frame.y(square.top() + square.height() * i / 10);
        p.drawLine(x, device.top(), x, device.bottom());
        p.drawLine(device.left(), y, device.right(), y);
    }
    pen.setColor(QColor(70, 70, 80));
    pen.setStyle(Qt::SolidLine);
    p.setPen(pen);
    const int cx = frame.x(square.left() + square.width() / 2);
    const int cy = frame.y(square.top() + square.height() / 2);
    p.drawLine(cx, device.top(), cx, device.bottom());
    p.drawLine(device.left(), cy, device.right(), cy);
}

QString LissajousView::infoText() const {
    return QStringLiteral("X:%1  Y:%2  N:%3  Pers:%4  SR:%5 Hz  Color:%6%7%8")
        .arg(QLatin1String(sourceLetter(settings.xSource)))
        .arg(QLatin1String(sourceLetter(settings.ySource)))
        .arg(settings.points)
        .arg(persistenceFactor, 0, 'f', 2)
        .arg(sampleRate())
        .arg(QLatin1String(LissajousPalette::modeName(colorMode)))
        .arg(glow ? QStringLiteral("  Glow:ON") : QString())
        .arg(QString());
}

void LissajousView::paintInfo(QPainter& p, const DevicePixelFrame& frame) {
    frame.useLogicalPixels(p);
    QFont f = font();
    f.setPointSizeF(qMax(8.0, f.pointSizeF() - 1));
    p.setFont(f);
    p.setPen(QColor(180, 180, 190));
    // Laid out once per text and font, not at every paint.
    const QString text = infoText();
    if (info.text() != text || infoFont != f) {
        info.setText(text);
        info.setTextFormat(Qt::PlainText);
        info.prepare(QTransform(), f);
        infoFont = f;
    }
    p.drawStaticText(QPointF(8, 8), info);
}

void LissajousView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    dropImages();
}

void LissajousView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The images are built at the screen's ratio from the first refresh on.
    if (devicePixelRatioF() != imageRatio) {
        imageRatio = devicePixelRatioF();
        dropImages();
    }
}

void LissajousView::hideEvent(QHideEvent* event) {
    active = false;
    refreshTimer.stop();
    QWidget::hideEvent(event);
}
