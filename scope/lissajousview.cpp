#include "scope/lissajousview.h"

#include "scope/lissajouspalette.h"

#include <cmath>
#include <QHideEvent>
#include <QPainter>
#include <QPainterPath>

namespace ondavox {

namespace {

constexpr double traceMinDistance = 0.75;
constexpr double glowMinDistance = 1.25;
constexpr double persistenceExponent = 0.85;
constexpr double glowExponent = 0.7;

QPen tracePen(const QColor& colour) {
    QPen pen(colour, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setCosmetic(true);
    return pen;
}

const char* sourceLetter(int source) {
    switch (source) {
    case LissajousTrace::Left:
        return "L";
    case LissajousTrace::Right:
        return "R";
    case LissajousTrace::Mid:
        return "M";
    default:
        return "S";
    }
}

} // namespace

LissajousView::LissajousView(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(false);
    setMinimumSize(320, 240);
    format.setSampleRate(48000);
    format.setChannelCount(2);
    rebuildRing();
    refreshTimer.setInterval(1000 / framesPerSecond);
    connect(&refreshTimer, &QTimer::timeout, this, &LissajousView::onRefresh);
}

LissajousView::~LissajousView() = default;

int LissajousView::sampleRate() const {
    return format.sampleRate() > 0 ? format.sampleRate() : 48000;
}

void LissajousView::rebuildRing() {
    ring.rebuild(sampleRate(), settings.points);
    newData = false;
    currentTrace.clear();
    dropImages();
}

void LissajousView::dropImages() {
    persistenceImage = QImage();
    glowImage = QImage();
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
    ring.clear();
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
    if (persistenceFactor <= 0.0)
        persistenceImage = QImage();
}

void LissajousView::setIntensity(double value) {
    glowIntensity = qBound(0.0, value, 1.0);
    glowImage = QImage();
    update();
}

void LissajousView::setGlow(bool on) {
    if (on == glow)
        return;
    glow = on;
    if (!glow)
        glowImage = QImage();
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
    if (!active)
        return;
    if (ring.append(interleavedStereo, frames))
        newData = true;
}

int LissajousView::fadeAlpha(double persistence, double exponent) {
    return int(std::lround(std::pow(qMin(persistence, 0.999), exponent) * 255.0));
}

void LissajousView::fade(QImage& image, int alpha) {
    if (alpha > 254 || image.isNull())
        return;
    QPainter p(&image);
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    p.fillRect(image.rect(), QColor(0, 0, 0, alpha));
}

void LissajousView::onRefresh() {
    if (!active)
        return;
    if (newData) {
        LissajousTrace::build(ring, settings, size(), currentTrace);
        newData = false;
        if (persistenceFactor > 0.0)
            refreshPersistence();
        updateGlow();
    } else {
        currentTrace.clear();
        if (persistenceFactor > 0.0)
            fade(persistenceImage, fadeAlpha(persistenceFactor, persistenceExponent));
        if (!glowImage.isNull()) {
            if (persistenceFactor <= 0.0)
                glowImage.fill(Qt::transparent);
            else
                fade(glowImage, fadeAlpha(persistenceFactor, glowExponent));
        }
    }
    update();
}

void LissajousView::refreshPersistence() {
    fade(persistenceImage, fadeAlpha(persistenceFactor, persistenceExponent));
    if (persistenceImage.size() != size()) {
        persistenceImage = QImage(size(), QImage::Format_ARGB32_Premultiplied);
        persistenceImage.fill(Qt::transparent);
    }
    QPainter p(&persistenceImage);
    p.setRenderHint(QPainter::Antialiasing);
    if (glow)
        p.setCompositionMode(QPainter::CompositionMode_Plus);
    drawTrace(p, LissajousTrace::plotSquare(rect()));
}

QSize LissajousView::glowSize() const {
    const int larger = qMax(width(), height());
    const double scale = larger <= 900 ? 1.0 : larger <= 1400 ? 0.66 : larger <= 2200 ? 0.5 : 0.33;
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
        glowImage = QImage(wanted, QImage::Format_ARGB32_Premultiplied);
        glowImage.fill(Qt::transparent);
    }
    if (persistenceFactor <= 0.0)
        glowImage.fill(Qt::transparent);
    else
        fade(glowImage, fadeAlpha(persistenceFactor, glowExponent));
    if (currentTrace.size() < 2)
        return;

    const double sx = double(glowImage.width()) / qMax(1, width());
    const double sy = double(glowImage.height()) / qMax(1, height());
    const double s = qMin(sx, sy);
    const int mx = qMax(2, int(std::lround(8 * sx)));
    const int my = qMax(2, int(std::lround(8 * sy)));
    const QRect square = LissajousTrace::centredSquare(glowImage.rect().adjusted(mx, my, -mx, -my));
    LissajousTrace::map(currentTrace, square, glowMinDistance, mapped);
    const QPainterPath path = LissajousTrace::path(mapped.constData(), mapped.size(), smooth);
    QColor colour = newestColor(mapped.size());
    colour.setAlpha(255);

    QPainter p(&glowImage);
    p.setRenderHint(QPainter::Antialiasing);
    p.setCompositionMode(QPainter::CompositionMode_Plus);
    p.setBrush(Qt::NoBrush);
    for (int k = 3; k >= 1; --k) {
        colour.setAlphaF(qBound(0.0, 0.24 * glowIntensity / k, 1.0));
        const double width = qMax(0.8, (2.6 * k * glowIntensity + 1.4) * s);
        p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(path);
    }
}

void LissajousView::drawTrace(QPainter& p, const QRect& square) {
    LissajousTrace::map(currentTrace, square, traceMinDistance, mapped);
    if (mapped.size() < 2)
        return;
    p.setBrush(Qt::NoBrush);
    if (colorMode < LissajousPalette::Time || colorMode > LissajousPalette::Rainbow) {
        p.setPen(tracePen(newestColor(mapped.size())));
        p.drawPath(LissajousTrace::path(mapped.constData(), mapped.size(), smooth));
        return;
    }
    drawChunks(p, mapped);
}

void LissajousView::drawChunks(QPainter& p, const QVector<QPointF>& pixels) {
    const int n = pixels.size();
    for (const LissajousTrace::Chunk& chunk : LissajousTrace::chunks(n)) {
        const int count = chunk.last - chunk.first + 1;
        const QPointF* first = pixels.constData() + chunk.first;
        QColor colour;
        if (colorMode == LissajousPalette::Velocity) {
            double travelled = 0.0;
            for (int i = 1; i < count; ++i)
                travelled += QLineF(first[i - 1], first[i]).length();
            colour = LissajousPalette::velocityColor(travelled / qMax(1, count - 1));
        } else {
            colour = LissajousPalette::pointColor(colorMode, chunk.last, n);
        }
        p.setPen(tracePen(colour));
        // More than two segments make a curve worth smoothing.
        if (smooth && count - 1 > 2)
            p.drawPath(LissajousTrace::path(first, count, true));
        else
            p.drawPolyline(first, count);
    }
}

void LissajousView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(12, 12, 14));
    const QRect square = LissajousTrace::plotSquare(rect());
    if (glow && glowIntensity > 0.0 && !glowImage.isNull()) {
        p.save();
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setCompositionMode(QPainter::CompositionMode_Plus);
        p.drawImage(rect(), glowImage);
        p.restore();
    }
    if (persistenceFactor > 0.0 && !persistenceImage.isNull()) {
        p.drawImage(0, 0, persistenceImage);
    } else {
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        drawTrace(p, square);
        p.restore();
    }
    if (grid)
        paintGrid(p, square);
    paintInfo(p);
}

void LissajousView::paintGrid(QPainter& p, const QRect& square) {
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(QColor(40, 40, 46), 1, Qt::DotLine));
    for (int i = 1; i <= 9; ++i) {
        const int x = square.left() + square.width() * i / 10;
        const int y = square.top() + square.height() * i / 10;
        p.drawLine(x, square.top(), x, square.bottom());
        p.drawLine(square.left(), y, square.right(), y);
    }
    p.setPen(QPen(QColor(70, 70, 80), 1));
    const int cx = square.left() + square.width() / 2;
    const int cy = square.top() + square.height() / 2;
    p.drawLine(cx, square.top(), cx, square.bottom());
    p.drawLine(square.left(), cy, square.right(), cy);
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

void LissajousView::paintInfo(QPainter& p) {
    QFont f = font();
    f.setPointSizeF(qMax(8.0, f.pointSizeF() - 1));
    p.setFont(f);
    p.setPen(QColor(180, 180, 190));
    p.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip,
               infoText());
}

void LissajousView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    dropImages();
}

void LissajousView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
}

void LissajousView::hideEvent(QHideEvent* event) {
    active = false;
    refreshTimer.stop();
    QWidget::hideEvent(event);
}

} // namespace ondavox
