#pragma once

#include <QPair>
#include <QPointF>
#include <QRect>
#include <QRgb>
#include <vector>

class QImage;

// Antialiased polylines of the spectrum plot, drawn straight into an RGB32
// image. The spectrum's curves have a point or a few per device column and
// jump by many rows from one column to the next; Qt strokes each such
// segment as a line of its own, and at 1920 pixels that took a fifth of the
// page's time, more still when only parts of the plot are repainted.
//
// The curve is drawn column by column: what reaches a pixel column is the
// vertical runs of points at its two edges (each widened by half the line
// width, so covering part of the column) and the segments crossing it (a
// band of the line's thickness, measured across the column for shallow
// segments and along it for steep ones). Each of those is an interval of
// rows with a share of the column's width. A solid line blends them over one
// another, as separately stroked lines do; a dashed one (4 on, 2 off, in
// line widths, running on along the whole polyline, and through each run
// the way it sets off) keeps the highest, as a single stroked path does,
// each weighted by the dashes along its row. Every pixel is written once.
class SpectrumCurveRasterizer {
public:
    enum class Style { Solid, Dashed };

    // The polyline points[0..count) (device pixels, x never decreasing) of
    // the given width, to be drawn within bounds.
    void setPolyline(const QPointF* points, int count, double width, Style style,
                     const QRect& bounds);
    // Draws it into image, clipped to clip (in the points' coordinates);
    // point (x, y) lands on the image at origin + (x, y). Its coverage is
    // worked out at the first draw and kept: a repainted region is many
    // rectangles, and the columns' pieces cost more than their pixels.
    void draw(QImage& image, const QPoint& origin, const QRect& clip, QRgb colour);

    // An interval of rows reaching a pixel column over a share of its width.
    // A steep segment's share varies by row: its horizontal band of half
    // width halfWidth around x = centreAtZero + y * inverseSlope, within
    // [from, to]. Along the line the piece lies at arc length arcAtZero +
    // y * arcPerRow, or within [arcLow, arcHigh] when arcPerRow is zero.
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
        float arcAtZero;
        float arcPerRow;
        float arcLow;
        float arcHigh;
    };

private:
    // The points [begin, end) at one x.
    struct Run {
        double x;
        int begin;
        int end;
    };
    // The segment from the last point of a run to the first of the next,
    // with what of it does not depend on the column it crosses.
    struct Segment {
        int from;
        int to;
        bool steep;
        double slope;
        double stretch; // arc length per unit along x (shallow) or y (steep)
        double inverse; // steep: x per row
        double perRow;  // steep: arc length per row, signed by the direction
    };
    void prepareSegments();
    void collectPieces(double left, double right, int firstRun);
    void addRunPieces(const Run& run, double left, double right);
    void addSegmentPiece(const Segment& segment, double left, double right);
    // Blends the piece's coverage of rows [firstRow, lastRow] of the column
    // into clearance.
    void addPiece(const Piece& piece, int firstRow, int lastRow);
    // Every column's alpha within bounds, into columns and alphas.
    void computeCoverage();
    // A piece of even share across the column: a run or a shallow segment.
    void addFlatPiece(const Piece& piece, float* clear, int from, int to);

    double half = 0.5;
    Style style = Style::Solid;
    double dashPeriod = 6.0;
    double dashOn = 4.0;
    std::vector<QPointF> points;
    std::vector<double> arcs; // arc length of the polyline up to each point
    std::vector<Run> runs;
    std::vector<Segment> segments; // segments[i] runs from runs[i] to runs[i + 1]
    std::vector<Piece> pieces;
    // Per row of the current column: how much of the background shows.
    std::vector<float> clearance;
    // Per column from coverageLeft on: its rows, and where their alpha
    // (0 to 255) starts in alphas.
    struct ColumnCoverage {
        int firstRow;
        int lastRow;
        size_t offset;
    };
    QRect bounds;
    bool coverageReady = false;
    int coverageLeft = 0;
    std::vector<ColumnCoverage> columns;
    std::vector<uchar> alphas;
    static constexpr int groupColumns = 16;
    std::vector<QPair<int, int>> groups; // rows reached per groupColumns columns
    std::vector<float> rowDashes;        // per row of a dashed piece: its share in dashes
};
