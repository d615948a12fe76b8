/*
 * Paints a rounded background and, on top of it, either two blended pictures or a drawn record.
 * setImages stores what to show and requests a repaint; paintEvent works from that stored state
 * alone, so whoever calls setImages also drives the fade, by calling it again with a new progress
 * value.
 */
#include "artwork/albumcanvas.h"

#include <algorithm>
#include <QConicalGradient>
#include <QCoreApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

namespace {

void paintBackground(QPainter& painter, const QRectF& area) {
    QLinearGradient gradient(area.topLeft(), area.bottomRight());
    gradient.setColorAt(0.0, QColor(22, 17, 25));
    gradient.setColorAt(0.56, QColor(46, 28, 38));
    gradient.setColorAt(1.0, QColor(27, 21, 28));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawRoundedRect(area, 7, 7);
}

// Scaled to the largest size that fits (small pictures are enlarged too), centred.
void paintLetterboxed(QPainter& painter, const QImage& image, const QRectF& inner, double opacity) {
    // A picture at zero opacity is skipped, so a finished fade draws just one picture.
    if (image.isNull() || inner.isEmpty() || opacity <= 0.0)
        return;
    // A 600 x 300 picture in a 200 x 200 area becomes 200 x 100, with 50 free above and below.
    QSizeF size = QSizeF(image.size()).scaled(inner.size(), Qt::KeepAspectRatio);
    QRectF target(QPointF(), size);
    target.moveCenter(inner.center());
    painter.setOpacity(std::min(opacity, 1.0));
    painter.drawImage(target, image);
    painter.setOpacity(1.0);
}

void paintRecordDisc(QPainter& painter, const QRectF& inner) {
    const QPointF c = inner.center();
    // The halo reaches 1.28 * 0.39 = 0.4992 of the shorter side, so it just stays inside: a side
    // of 200 gives a radius of 78 and a halo of 99.84. Raising either factor would let it spill
    // over the margin.
    const double r = std::min(0.39 * std::min(inner.width(), inner.height()), 148.0);

    QRadialGradient halo(c, 1.28 * r);
    halo.setColorAt(0.0, QColor(167, 80, 68, 80));
    halo.setColorAt(1.0, QColor(167, 80, 68, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(halo);
    painter.drawEllipse(c, 1.28 * r, 1.28 * r);

    QConicalGradient disc(c, -42);
    // The first and last stops share one colour, so no seam shows where the sweep closes.
    disc.setColorAt(0.0, QColor(33, 25, 39));
    disc.setColorAt(0.16, QColor(121, 67, 69));
    disc.setColorAt(0.38, QColor(32, 24, 37));
    disc.setColorAt(0.65, QColor(69, 40, 55));
    disc.setColorAt(0.82, QColor(107, 57, 64));
    disc.setColorAt(1.0, QColor(33, 25, 39));
    painter.setBrush(disc);
    painter.drawEllipse(c, r, r);

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(241, 161, 133, 53), 0.75));
    // Grooves from 4/18 to 17/18 of the radius. The innermost, at about 0.22, is covered by the
    // label of 0.26 painted afterwards.
    for (int i = 4; i <= 17; ++i)
        painter.drawEllipse(c, i * r / 18, i * r / 18);

    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(209, 127, 103));
    painter.drawEllipse(c, 0.26 * r, 0.26 * r);

    // The lower limit takes over below a radius of 35, where the hole would otherwise become too
    // small to see.
    const double hole = std::max(0.04 * r, 1.4);
    painter.setBrush(QColor(37, 26, 36));
    painter.drawEllipse(c, hole, hole);
}

} // namespace

AlbumCanvas::AlbumCanvas(QWidget* parent) : QWidget(parent) {
    setMinimumSize(72, 72);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void AlbumCanvas::setImages(const QImage& currentImage, const QImage& previousImage,
                            double fadeProgress, const QString& placeholder) {
    current = currentImage;
    previous = previousImage;
    fade = std::clamp(fadeProgress, 0.0, 1.0);
    // The drawn record says nothing to a screen reader, so the placeholder text becomes the
    // accessible name while there is no picture.
    setAccessibleName(current.isNull() ? placeholder
                                       : QCoreApplication::translate("AlbumCanvas", "Album"));
    update();
}

void AlbumCanvas::paintEvent(QPaintEvent*) {
    // The margins take 12 pixels from each dimension: at 12 the inner rectangle is empty, and
    // below that it would have a negative size.
    if (width() <= 11 || height() <= 11)
        return;
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QRectF area = rect();
    const QRectF inner = area.adjusted(6, 6, -6, -6);
    paintBackground(painter, area);
    if (!current.isNull()) {
        // The previous picture goes underneath: at a fade of 0.25 it is drawn at 0.75 and the
        // current one over it at 0.25. Without a current picture the previous one is not drawn
        // either, so the record appears at once.
        paintLetterboxed(painter, previous, inner, 1.0 - fade);
        paintLetterboxed(painter, current, inner, fade);
    } else {
        paintRecordDisc(painter, inner);
    }
}
