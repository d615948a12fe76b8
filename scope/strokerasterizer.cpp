#include "scope/strokerasterizer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ondavox {

namespace {

inline uint mul255(uint x, uint a) {
    const uint t = x * a + 128;
    return (t + (t >> 8)) >> 8;
}

} // namespace

void StrokeRasterizer::prepare(const QImage& image, const QColor& colour, Blend blend) {
    if (image.width() != maskWidth || image.height() != maskHeight) {
        maskWidth = image.width();
        maskHeight = image.height();
        applied.fill(0, maskWidth * maskHeight);
        stamp = 0;
    }
    if (++stamp == 256) { // wrapped: forget every old stamp
        applied.fill(0);
        stamp = 1;
    }
    appliedData = applied.data();
    const QRgb src = qPremultiply(colour.rgba());
    sa = qAlpha(src);
    sr = qRed(src);
    sg = qGreen(src);
    sb = qBlue(src);
    mode = blend;
    left = maskWidth;
    right = -1;
    top = maskHeight;
    bottom = -1;
}

QRect StrokeRasterizer::strokePolyline(QImage& image, const QPointF* points, int count,
                                       double width, const QColor& colour, Blend blend) {
    if (count < 2 || image.isNull() || image.format() != QImage::Format_ARGB32_Premultiplied)
        return QRect();
    QColor c = colour;
    if (width < 1.0) {
        c.setAlphaF(c.alphaF() * qMax(0.0, width));
        width = 1.0;
    }
    prepare(image, c, blend);
    pixels = reinterpret_cast<QRgb*>(image.bits());
    // Coverage is 1 within half the width less half a pixel and falls off
    // linearly to 0 half a pixel beyond it.
    const double radius = width / 2.0;
    for (int i = 1; i < count; ++i)
        addCapsule(points[i - 1], points[i], radius);
    pixels = nullptr;
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

inline void StrokeRasterizer::raise(int index, uint coverage) {
    const uint record = appliedData[index];
    const uint before = (record >> 8) == stamp ? (record & 0xff) : 0u;
    if (coverage <= before)
        return;
    appliedData[index] = quint16((uint(stamp) << 8) | coverage);
    QRgb& d = pixels[index];
    if (mode == Blend::Plus) {
        // Adding is linear: the missing part of the coverage adds the rest.
        const uint c = coverage - before;
        d = qRgba(
            std::min(255u, qRed(d) + mul255(sr, c)), std::min(255u, qGreen(d) + mul255(sg, c)),
            std::min(255u, qBlue(d) + mul255(sb, c)), std::min(255u, qAlpha(d) + mul255(sa, c)));
        return;
    }
    // Source over with coverage c1 and then x equals one blend with c2 when
    // x = (c2 - c1) / (1 - a c1).
    const uint kept = 255 - mul255(sa, before);
    const uint x = kept == 0 ? 255u : std::min(255u, ((coverage - before) * 255 + kept / 2) / kept);
    const uint a = mul255(sa, x);
    const uint keep = 255 - a;
    d = qRgba(mul255(sr, x) + mul255(qRed(d), keep), mul255(sg, x) + mul255(qGreen(d), keep),
              mul255(sb, x) + mul255(qBlue(d), keep), a + mul255(qAlpha(d), keep));
}

void StrokeRasterizer::addCapsule(const QPointF& a, const QPointF& b, double radius) {
    double ax = a.x(), ay = a.y(), bx = b.x(), by = b.y();
    if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(bx) || !std::isfinite(by))
        return;
    // Walk along the major axis: rows for steep segments, columns otherwise.
    const bool steep = std::abs(by - ay) >= std::abs(bx - ax);
    if (!steep) {
        std::swap(ax, ay);
        std::swap(bx, by);
    }
    if (ay > by) {
        std::swap(ax, bx);
        std::swap(ay, by);
    }
    const int majorSize = steep ? maskHeight : maskWidth;
    const int minorSize = steep ? maskWidth : maskHeight;
    const double reach = radius + 0.5;
    const double dx = bx - ax, dy = by - ay; // dy >= |dx|
    const double l2 = dx * dx + dy * dy;
    const double inverse = l2 > 1e-12 ? 1.0 / l2 : 0.0;
    const double slope = dy > 1e-12 ? dx / dy : 0.0;
    // Across a step the band is reach / cos wide; the caps lie within it.
    const double halfSpan = reach * std::sqrt(1.0 + slope * slope);
    const int m0 = qMax(0, int(std::ceil(ay - reach - 0.5)));
    const int m1 = qMin(majorSize - 1, int(std::floor(by + reach - 0.5)));
    for (int m = m0; m <= m1; ++m) {
        const double mc = m + 0.5;
        const double centre = ax + slope * qBound(0.0, mc - ay, dy);
        const int first = qMax(0, int(std::ceil(centre - halfSpan - 0.5)));
        const int last = qMin(minorSize - 1, int(std::floor(centre + halfSpan - 0.5)));
        if (first > last)
            continue;
        const double pm = mc - ay;
        int kept0 = last + 1, kept1 = -1;
        for (int k = first; k <= last; ++k) {
            const double pk = k + 0.5 - ax;
            const double t = qBound(0.0, (pk * dx + pm * dy) * inverse, 1.0);
            const double ek = pk - t * dx;
            const double em = pm - t * dy;
            const double coverage = reach - std::sqrt(ek * ek + em * em);
            if (coverage <= 0.0)
                continue;
            const uint value = coverage >= 1.0 ? 255u : uint(coverage * 255.0 + 0.5);
            if (value == 0)
                continue;
            raise(steep ? m * maskWidth + k : k * maskWidth + m, value);
            kept0 = std::min(kept0, k);
            kept1 = k;
        }
        if (kept1 < 0)
            continue;
        if (steep) {
            left = std::min(left, kept0);
            right = std::max(right, kept1);
            top = std::min(top, m);
            bottom = std::max(bottom, m);
        } else {
            left = std::min(left, m);
            right = std::max(right, m);
            top = std::min(top, kept0);
            bottom = std::max(bottom, kept1);
        }
    }
}

void StrokeRasterizer::fade(QImage& image, const QRect& rect, int alpha) {
    const QRect area = rect.intersected(image.rect());
    if (area.isEmpty() || image.format() != QImage::Format_ARGB32_Premultiplied)
        return;
    const uint a = uint(qBound(0, alpha, 255));
    for (int y = area.top(); y <= area.bottom(); ++y) {
        uchar* bytes = image.scanLine(y) + 4 * area.left();
        const int n = 4 * area.width();
        for (int i = 0; i < n; ++i)
            bytes[i] = uchar(mul255(bytes[i], a));
    }
}

} // namespace ondavox
