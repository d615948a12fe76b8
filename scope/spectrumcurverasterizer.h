#pragma once

#include <QPointF>
#include <QRect>
#include <QRgb>
#include <vector>

class QImage;

// Antialiased polylines of the spectrum plot, drawn straight into an RGB32
// image. The spectrum's curves have a point or a few per device column and
// jump by many rows from one column to the next; Qt strokes each such
// segment as a wide line of its own, and at 1920 pixels that took a fifth
// of the page's time.
//
// The curve is drawn column by column: what reaches a pixel column is
// the vertical runs of points at its two edges (each widened by half the
// line width, so covering part of the column) and the segments crossing it
// (a band of the line's thickness, measured across the column for shallow
// segments and along it for steep ones). Each of those is an interval
// of rows with a horizontal share of the column; a pixel blends them over
// one another as separately stroked lines do, and is written once.
class SpectrumCurveRasterizer {
public:
    // Draws points[0..count) (device pixels, x never decreasing) of the
    // given width into image, clipped to clip (in the same coordinates);
    // point (x, y) lands on the image at origin + (x, y).
    void drawPolyline(QImage& image, const QPoint& origin, const QRect& clip,
                      const QPointF* points, int count, double width, QRgb colour);

private:
    // An interval of rows reaching a pixel column over a share of its width.
    // A steep segment's share varies by row: its horizontal band of half
    // width halfWidth around x = centreAtZero + y * inverseSlope, within
    // [from, to].
    struct Piece {
        float low;
        float high;
        float share;
        bool steep;
        float centreAtZero;
        float inverseSlope;
        float halfWidth;
        float from;
        float to;
    };
    // A vertical run of points at one x.
    struct Run {
        double x;
        double first;
        double last;
        double low;
        double high;
    };
    void collectRuns(const QPointF* points, int count);
    void drawColumns(QImage& image, const QPoint& origin, QRgb colour);

    QRect area;
    double half = 0.5;
    std::vector<Run> runs;
    std::vector<Piece> pieces;
};
