/*
 * Reduces a polyline to runs of equal x, then sweeps the pixel columns from left to right,
 * gathering the pieces that reach a column and blending its rows from them. drawPolyline sets half
 * and area before the other two methods read them. The vectors runs and pieces are scratch space
 * refilled on the way, so one object cannot draw from two threads at once. The sweep never goes
 * back to runs it has passed, which is why x must not decrease.
 */
#include "scope/spectrumcurverasterizer.h"

#include <algorithm>
#include <cmath>
#include <QImage>

namespace {
int blendChannel(int source, int target, int alpha) {
    // Adding 127 rounds to nearest; alpha 255 gives exactly source.
    return (source * alpha + target * (255 - alpha) + 127) / 255;
}
} // namespace

// Rows and columns are bounded by clip alone, so clip moved by origin must lie inside the image,
// whose pixels must be 4 bytes wide.
void SpectrumCurveRasterizer::drawPolyline(QImage& image, const QPoint& origin, const QRect& clip,
                                           const QPointF* points, int count, double width,
                                           QRgb colour) {
    if (count < 2 || clip.isEmpty() || width <= 0.0)
        return;
    half = width / 2.0;
    area = clip;
    collectRuns(points, count);
    drawColumns(image, origin, colour);
}

void SpectrumCurveRasterizer::collectRuns(const QPointF* points, int count) {
    runs.clear();
    for (int i = 0; i < count; ++i) {
        const QPointF& p = points[i];
        // Points (5,10), (5,40), (5,20) become one run with first 10, last 20, low 10, high 40:
        // segments join at first and last, while the vertical stroke spans low to high.
        if (!runs.empty() && runs.back().x == p.x()) {
            Run& run = runs.back();
            run.last = p.y();
            run.low = std::min(run.low, p.y());
            run.high = std::max(run.high, p.y());
        } else {
            runs.push_back(Run{p.x(), p.y(), p.y(), p.y(), p.y()});
        }
    }
}

void SpectrumCurveRasterizer::drawColumns(QImage& image, const QPoint& origin, QRgb colour) {
    const int red = qRed(colour), green = qGreen(colour), blue = qBlue(colour);
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    const int runCount = int(runs.size());
    if (runCount == 0)
        return;
    const int firstColumn = std::max(area.left(), int(std::floor(runs.front().x - half)));
    const int lastColumn = std::min(area.right(), int(std::ceil(runs.back().x + half)));
    // Runs whose widened x range reaches past the current column's left edge.
    int firstRun = 0;
    for (int column = firstColumn; column <= lastColumn; ++column) {
        const double left = column, right = column + 1.0;
        pieces.clear();
        // firstRun only moves forward, so the whole sweep skips each run once.
        while (firstRun < runCount && runs[firstRun].x + half <= left)
            ++firstRun;
        // The segment from the run before firstRun may still cross the column.
        for (int i = std::max(0, firstRun - 1); i < runCount; ++i) {
            const Run& run = runs[i];
            if (run.x - half >= right)
                break;
            // With half 0.75 and x 10.5, columns 9, 10 and 11 get shares 0.25, 1 and 0.25.
            const double share = std::min(right, run.x + half) - std::max(left, run.x - half);
            if (share > 0.0)
                pieces.push_back(Piece{float(run.low - half), float(run.high + half), float(share),
                                       false, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f});
            if (i + 1 >= runCount)
                continue;
            const Run& next = runs[i + 1];
            const double from = std::max(left, run.x), to = std::min(right, next.x);
            if (to <= from)
                continue;
            // Here to > from implies next.x > run.x, so the divisor is positive.
            const double slope = (next.first - run.last) / (next.x - run.x);
            if (std::fabs(slope) <= 1.0) {
                const double thickness = half * std::sqrt(1.0 + slope * slope);
                const double centre = run.last + slope * ((from + to) / 2.0 - run.x);
                pieces.push_back(Piece{float(centre - thickness), float(centre + thickness),
                                       float(to - from), false, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f});
                continue;
            }
            const double inverse = 1.0 / slope;
            const double halfWidth = half * std::sqrt(1.0 + inverse * inverse);
            const double y0 = run.last + slope * (from - halfWidth - run.x);
            const double y1 = run.last + slope * (to + halfWidth - run.x);
            // The clamp stops the band at the segment's own end rows. From (10,0) to (12,20) with
            // half 0.5, column 10 computes about -5.02 to 15.02 and keeps 0 to 15.02.
            const double low = std::max(std::min(y0, y1), std::min(run.last, next.first));
            const double high = std::min(std::max(y0, y1), std::max(run.last, next.first));
            pieces.push_back(Piece{float(low), float(high), 1.0f, true,
                                   float(run.x - run.last * inverse), float(inverse),
                                   float(halfWidth), float(from), float(to)});
        }
        if (pieces.empty())
            continue;
        float low = pieces.front().low, high = pieces.front().high;
        for (const Piece& piece : pieces) {
            low = std::min(low, piece.low);
            high = std::max(high, piece.high);
        }
        const int firstRow = std::max(area.top(), int(std::floor(low)));
        // high is exclusive: 12.0 ends at row 11, 12.3 at row 12.
        const int lastRow = std::min(area.bottom(), int(std::ceil(high)) - 1);
        uchar* pixelColumn = bits + qsizetype(origin.x() + column) * 4;
        for (int row = firstRow; row <= lastRow; ++row) {
            const float top = float(row), bottom = top + 1.0f;
            // The fraction of background still showing; two pieces covering half each leave 0.25,
            // giving alpha 191.
            float clear = 1.0f;
            for (const Piece& piece : pieces) {
                const float overlap = std::min(bottom, piece.high) - std::max(top, piece.low);
                if (overlap <= 0.0f)
                    continue;
                float share = piece.share;
                if (piece.steep) {
                    // The band's centre is taken at the row's middle, and this share replaces the
                    // piece's placeholder of 1.
                    const float centre = piece.centreAtZero + (top + 0.5f) * piece.inverseSlope;
                    share = std::min(piece.to, centre + piece.halfWidth) -
                            std::max(piece.from, centre - piece.halfWidth);
                    if (share <= 0.0f)
                        continue;
                }
                clear *= 1.0f - share * std::min(overlap, 1.0f);
            }
            const int alpha = int((1.0f - clear) * 255.0f + 0.5f);
            if (alpha <= 0)
                continue;
            // qRgb stores alpha 255, so touched pixels become opaque.
            QRgb* pixel = reinterpret_cast<QRgb*>(pixelColumn + (origin.y() + row) * stride);
            *pixel = qRgb(blendChannel(red, qRed(*pixel), alpha),
                          blendChannel(green, qGreen(*pixel), alpha),
                          blendChannel(blue, qBlue(*pixel), alpha));
        }
    }
}
